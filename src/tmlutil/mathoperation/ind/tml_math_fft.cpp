// The plain FFT of a record: forward from time to frequency (or order),
// inverse from frequency or order to time, with the header relabelled for the
// new domain.
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>

#include "herin/fft.h"
#include "kestra/memory.h"
#include "kestra/str.h"
#include "plova/plova.h"
#include "tml_math_fft_internal.h"
#include "tml_math_internal.h"
#include "tml_math_single_road.h"
#include "tmlutil/no/ind/tml_store_codes.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_math_fft.h"
#include "tmlutil/tml_math_record_io.h"
#include "tmlutil/tml_pa_enums.h"

namespace {

using tml_math_road::Working;
using Floats = Velk::Memory::ScopedSMArray<float>;

using namespace tml::store_codes;

// One row of the relabelling after a transform: a source over `measure`
// whose abscissa label is `label` (lower case; null: any label) gets these
// words and the label `new_label` (null: the label stays). The first row that
// matches holds.
struct AxisRelabel {
    int measure;
    const char* label;
    int function_type;
    bool marks_spectrum;  // measure-part word 5 becomes 1
    int new_measure;
    int new_unit;
    const char* new_label;
};

constexpr AxisRelabel kAxisRelabels[] = {
    {kMeasureTime, "revolutions", kFunctionSpectrum, true, kMeasureOrder, kUnitOrder, ""},
    {kMeasureTime, "cycles", kFunctionSpectrum, true, kMeasureOrder, kUnitOrder, "Harmonic"},
    {kMeasureTime, nullptr, kFunctionSpectrum, true, kMeasureFrequency, kUnitHertz, ""},
    {kMeasureFrequency, nullptr, kFunctionTime, false, kMeasureTime, kUnitSecond, ""},
    {kMeasureOrder, "", kFunctionTime, false, kMeasureTime, kUnitSecond, "Revolutions"},
    {kMeasureOrder, "harmonic", kFunctionTime, false, kMeasureTime, kUnitSecond, "Cycles"},
    {kMeasureOrder, nullptr, kFunctionTime, false, kMeasureTime, kUnitSecond, nullptr},
};

std::string lower_case(const char* text) {
    std::string s(text, strnlen(text, TML_PLOVA_TEXT_SLOT_SIZE));
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool is_transform_domain(int measure) {
    return measure == kMeasureTime || measure == kMeasureFrequency || measure == kMeasureOrder;
}

// The FFT's own checks on the source, in order.
int check_fft_source(const Working& w) {
    if (w.spacing != kSpacingEven) return TML_ERR_InvalidSpacingOfAfuRecordForFFT;
    const int measure = w.header.abscissa_group.data_type;
    if (!is_transform_domain(measure)) return TML_ERR_InvalidDomainForFFT;
    if (w.count < 2) return TML_ERR_TooLessPointsForFFT;
    if (measure == kMeasureTime && w.data_format != tml::store_codes::kFormatReal)
        return TML_ERR_InvalidAfuRecordForForwardFFT;
    // An inverse transform gives 2n - 2 samples; a record holds at most
    // TML_PLOVA_MAX_POINTS (which also keeps 2n - 2 within int).
    if (measure != kMeasureTime && w.count > TML_PLOVA_MAX_POINTS / 2 + 1) return TML_PLOVA_TooManyPoints;
    return 0;
}

int transform(const char* afu_file, int index, int output_type, const char* output_file, bool load_flag) {
    Working w;
    int status = tml_math_road::read_source(w, afu_file, index, output_type, output_file, load_flag);
    if (status) return status;
    if ((status = check_fft_source(w))) return status;

    // The buffer: the real samples of a time record with room for its n/2 + 1
    // complex values, else the record's (real, imaginary) pairs.
    const bool forward = w.header.abscissa_group.data_type == kMeasureTime;
    const std::size_t n = static_cast<std::size_t>(w.count);
    Floats buffer(forward ? 2 * (n / 2 + 1) : 2 * n);
    if (forward) {
        for (std::size_t i = 0; i < n; ++i) buffer[i] = w.re[i];
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            buffer[2 * i] = w.re[i];
            buffer[2 * i + 1] = w.im[i];
        }
    }

    float increment = w.header.abscissa_increment;
    int type = TML_MATH_ask_type_of_data_format(w.data_format);
    int direction = forward ? HERIN_FORWARD : HERIN_INVERSE;
    int length = forward ? w.count : 2 * w.count - 2;
    int count_out = 0, unused = 0;
    if ((status = fftrcsc(buffer.get(), length, direction, 1))) return status;
    ftrqat(&direction, &type, &length, &increment, &type, &count_out, &increment, &unused);
    const int data_format = TML_MATH_ask_data_format_of_type(type);

    TML_plova_header_s& h = w.header;
    h.data_type = type;
    h.spacing = kSpacingEven;
    h.point_count = count_out;
    h.abscissa_start = 0.0f;
    h.abscissa_increment = increment;
    TML_MATH_relabel_after_fft(&h);

    Floats abscissa = TML_MATH_fft_even_abscissa(count_out, increment);
    return TML_MATH_write_result_record(w.output_file, &h, index, count_out, abscissa.get(), buffer.get(), 1,
                                        data_format, output_type, load_flag);
}

}  // namespace

Velk::Memory::ScopedSMArray<float> TML_MATH_fft_even_abscissa(int count, float increment) {
    Floats x(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) x[k] = static_cast<float>(static_cast<double>(k) * increment);
    return x;
}

void TML_MATH_relabel_after_fft(TML_plova_header_s* header) {
    if (!header) return;
    char* label = header->text_slots[TML_PLOVA_SLOT_ABSCISSA_AXIS_LABEL];
    const std::string former = lower_case(label);
    for (const AxisRelabel& row : kAxisRelabels) {
        if (row.measure != header->abscissa_group.data_type) continue;
        if (row.label && former != row.label) continue;
        header->function_type = row.function_type;
        if (row.marks_spectrum) header->measure_word5 = 1;
        header->abscissa_group.data_type = row.new_measure;
        header->abscissa_unit = row.new_unit;
        if (row.new_label) STR_copy(row.new_label, TML_PLOVA_TEXT_SLOT_SIZE, label);
        return;
    }
}

extern "C" int TML_MATH_SINGLE_fft_record(const char* afu_file, int index, int output_type, const char* output_file,
                                          bool load_flag) {
    if (int status = tml_math_road::check_common(afu_file, index, output_type, output_file)) return status;
    return tml_math_road::guarded_operation(
        [&] { return transform(afu_file, index, output_type, output_file, load_flag); });
}
