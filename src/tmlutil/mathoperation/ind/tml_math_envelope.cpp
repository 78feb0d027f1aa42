// The envelope line of a record: its first point, its strict upper (or
// lower) peaks and its last point, as a new real, unevenly spaced record.
#include "tml_math_envelope.h"

#include <cmath>
#include <cstring>

#include "tml_math_single_road.h"
#include "tmlutil/no/ind/tml_store_codes.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_math_single.h"
#include "tmlutil/tml_pa_enums.h"

Velk::Memory::SMVector<float> TML_MATH_ask_envelope_values(const float* y, const float* im, int data_format,
                                                           int record_format, int count) {
    Velk::Memory::SMVector<float> v;
    if (!y || !im || count < 1) return v;
    const std::size_t n = static_cast<std::size_t>(count);
    switch (data_format) {
        case PA_AFU_MATH_OPERATION_data_format_Real: v.assign(y, y + n); break;
        case PA_AFU_MATH_OPERATION_data_format_Imaginary: v.assign(im, im + n); break;
        case PA_AFU_MATH_OPERATION_data_format_Magnitude:
            v.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                v[i] = record_format == 0 ? std::fabs(y[i]) : std::sqrt(im[i] * im[i] + y[i] * y[i]);
            break;
        default: break;
    }
    return v;
}

namespace {

using tml_math_road::guarded_operation;
using tml_math_road::read_source;
using tml_math_road::Working;

// Appends `suffix` to the header's record name, cut to the 80 characters a
// record name may hold.
void append_to_name(TML_plova_header_s& h, const char* suffix) {
    char* name = h.text_slots[TML_PLOVA_SLOT_RECORD_NAME];
    const std::size_t length = strnlen(name, TML_PLOVA_RECORD_NAME_CHARS);
    std::size_t j = length;
    for (const char* p = suffix; *p && j < TML_PLOVA_RECORD_NAME_CHARS; ++p) name[j++] = *p;
    name[j] = '\0';
}

}  // namespace

extern "C" int TML_MATH_SINGLE_envelope_line(const char* afu_file, int index, int output_type, const char* output_file,
                                             int envelope_type, int data_format, bool load_flag) {
    if (!afu_file || index < 1) return TML_ERR_NullValue;
    if (output_type == PA_AFU_MATH_OPERATION_output_type_OtherFile && !output_file) return TML_ERR_NullValue;
    const bool upward = envelope_type == PA_AFU_MATH_OPERATION_envelope_type_Upward;
    if (!upward && envelope_type != PA_AFU_MATH_OPERATION_envelope_type_Downward) return TML_ERR_NullValue;
    if (data_format != PA_AFU_MATH_OPERATION_data_format_Magnitude &&
        data_format != PA_AFU_MATH_OPERATION_data_format_Real &&
        data_format != PA_AFU_MATH_OPERATION_data_format_Imaginary)
        return TML_ERR_InvalidDataFormatRequested;
    return guarded_operation([&] {
        Working w;
        // The envelope names its result itself: the source's name and a suffix.
        if (int status = read_source(w, afu_file, index, output_type, output_file, load_flag, false)) return status;
        if (data_format == PA_AFU_MATH_OPERATION_data_format_Imaginary &&
            w.data_format == tml::store_codes::kFormatReal)
            return static_cast<int>(TML_ERR_InvalidDataFormatRequested);
        if (w.count < 1) return static_cast<int>(TML_ERR_NotEnoughDataPoints);
        const Velk::Memory::SMVector<float> v =
            TML_MATH_ask_envelope_values(w.re, w.im, data_format, w.data_format, w.count);
        const int n = w.count;
        Velk::Memory::SMVector<float> ex, ey;
        ex.push_back(w.abscissa[0]);
        ey.push_back(v[0]);
        for (int i = 1; i + 1 < n; ++i) {
            const bool peak = upward ? v[i] > v[i - 1] && v[i] > v[i + 1] : v[i] < v[i - 1] && v[i] < v[i + 1];
            if (!peak) continue;
            ex.push_back(w.abscissa[i]);
            ey.push_back(v[i]);
        }
        ex.push_back(w.abscissa[n - 1]);
        ey.push_back(v[static_cast<std::size_t>(n - 1)]);
        append_to_name(w.header, upward ? "_max" : "_min");
        const int count = static_cast<int>(ex.size());
        w.header.data_type = tml::store_codes::kRealSingle;
        w.header.spacing = tml::store_codes::kSpacingUneven;
        w.header.point_count = count;
        w.header.abscissa_start = ex.front();
        w.header.abscissa_increment = ex.back();
        return TML_MATH_write_result_record(w.output_file, &w.header, index, count, ex.data(), ey.data(), 0, 0,
                                            output_type, load_flag);
    });
}
