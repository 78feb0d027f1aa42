// The overall operation: the point-wise minimum, maximum, mean or sum of two
// or more records, written as one new record.
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "kestra/error.h"
#include "kestra/memory.h"
#include "kestra/str.h"
#include "plova/plova.h"
#include "tml_math_internal.h"
#include "tml_math_multi_records.h"
#include "tmlutil/no/ind/tml_guarded.h"
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_afu_record_creation.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_math_multi.h"
#include "tmlutil/tml_pa_enums.h"
#include "tmlutil/no/ind/tml_store_codes.h"

namespace {

constexpr const char* kOverallSource = "src/tmlutil/mathoperation/ind/tml_math_overall";

using Velk::Memory::ScopedSMArray;

bool bad_arguments(int count, int n, const void* a, const void* b) { return count < 1 || n < 1 || !a || !b; }

// A running choice over the records: `better`(candidate, kept) replaces the
// kept record's value.
template <class Better>
int choose_value(int count, int n, const float* const* values, float** out, Better better) {
    if (bad_arguments(count, n, values, out)) return TML_ERR_NullValue;
    for (int r = 0; r < count; ++r)
        if (!values[r]) return TML_ERR_NullValue;
    ScopedSMArray<float> result(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        float kept = values[0][i];
        for (int r = 1; r < count; ++r)
            if (better(values[r][i], kept)) kept = values[r][i];
        result[i] = kept;
    }
    *out = result.release();
    return 0;
}

template <class Better>
int choose_magnitude(int count, int n, const float* const* re, const float* const* im, float** out_re, float** out_im,
                     Better better) {
    if (bad_arguments(count, n, re, im) || !out_re || !out_im) return TML_ERR_NullValue;
    for (int r = 0; r < count; ++r)
        if (!re[r] || !im[r]) return TML_ERR_NullValue;
    ScopedSMArray<float> result_re(static_cast<std::size_t>(n)), result_im(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        int kept = 0;
        float kept_norm = re[0][i] * re[0][i] + im[0][i] * im[0][i];
        for (int r = 1; r < count; ++r) {
            const float norm = re[r][i] * re[r][i] + im[r][i] * im[r][i];
            if (better(norm, kept_norm)) {
                kept = r;
                kept_norm = norm;
            }
        }
        result_re[i] = re[kept][i];
        result_im[i] = im[kept][i];
    }
    *out_re = result_re.release();
    *out_im = result_im.release();
    return 0;
}

bool smaller(float a, float b) { return a < b; }
bool larger(float a, float b) { return a > b; }

int sum_values(int count, int n, const float* const* values, float** out, bool mean) {
    if (bad_arguments(count, n, values, out)) return TML_ERR_NullValue;
    for (int r = 0; r < count; ++r)
        if (!values[r]) return TML_ERR_NullValue;
    ScopedSMArray<float> result(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (int r = 0; r < count; ++r) sum += values[r][i];
        result[i] = mean ? sum / static_cast<float>(count) : sum;
    }
    *out = result.release();
    return 0;
}

// An allocation failure inside a kernel becomes its code.
template <class Kernel>
int guarded_kernel(Kernel kernel) {
    return tml::Guarded({"src/tmlutil/mathoperation/ind/tml_math", __LINE__}, kernel);
}

}  // namespace

int TML_MATH_data_point_min_value(int count, int n, const float* const* values, float** out) {
    return guarded_kernel([&] { return choose_value(count, n, values, out, smaller); });
}
int TML_MATH_data_point_max_value(int count, int n, const float* const* values, float** out) {
    return guarded_kernel([&] { return choose_value(count, n, values, out, larger); });
}
int TML_MATH_data_point_mean_value(int count, int n, const float* const* values, float** out) {
    return guarded_kernel([&] { return sum_values(count, n, values, out, true); });
}
int TML_MATH_data_point_sum_value(int count, int n, const float* const* values, float** out) {
    return guarded_kernel([&] { return sum_values(count, n, values, out, false); });
}
int TML_MATH_data_point_min_magnitude(int count, int n, const float* const* re, const float* const* im, float** out_re,
                                      float** out_im) {
    return guarded_kernel([&] { return choose_magnitude(count, n, re, im, out_re, out_im, smaller); });
}
int TML_MATH_data_point_max_magnitude(int count, int n, const float* const* re, const float* const* im, float** out_re,
                                      float** out_im) {
    return guarded_kernel([&] { return choose_magnitude(count, n, re, im, out_re, out_im, larger); });
}

namespace {

// The result names of the options 0 to 6.
constexpr const char* kResultNames[] = {"min_value", "max_value", "min_amp",    "max_amp",
                                        "mean_amp",  "sum_amp",   "sum_complex"};

bool uses_magnitudes(int option) {
    return option >= PA_AFU_MATH_OPERATION_overall_MinimumMagnitude &&
           option <= PA_AFU_MATH_OPERATION_overall_SumMagnitude;
}

// Magnitudes (a real record's absolute values) and phases in degrees: a
// magnitude-and-phase record as stored.
void magnitude_form(const TML_MATH_stored_record_s& r, int n, TML_MATH_floats* mag, TML_MATH_floats* phase) {
    mag->assign(static_cast<std::size_t>(n), 0.0f);
    phase->assign(static_cast<std::size_t>(n), 0.0f);
    const int m = r.count < n ? r.count : n;
    for (int i = 0; i < m; ++i) {
        if (r.format == 2) {
            (*mag)[i] = r.y[2 * i];
            (*phase)[i] = r.y[2 * i + 1];
        } else if (r.format == 1) {
            (*mag)[i] = TML_MATH_ask_complex_value_part(1, 2, r.y[2 * i], r.y[2 * i + 1]);
            (*phase)[i] = TML_MATH_ask_complex_value_part(1, 3, r.y[2 * i], r.y[2 * i + 1]);
        } else {
            (*mag)[i] = std::fabs(r.y[i]);
        }
    }
}

int operate(int option, int count, const char** files, int* records, int output_type, const char* output_file_arg) {
    Velk::Memory::ScopedSMArray<char> output_file(
        SM_string_copy(output_type == PA_AFU_MATH_OPERATION_output_type_OtherFile ? output_file_arg : files[0]));
    if (int status = TML_MATH_check_overall_records(count, files, records)) return status;
    TML_plova_header_s result;
    if (int status = TML_MATH_read_stored_header(files[0], records[0], &result)) return status;
    const int n = result.point_count;
    std::vector<TML_MATH_floats> first(static_cast<std::size_t>(count)), second(static_cast<std::size_t>(count));
    Velk::Memory::ScopedSMArray<float> abscissa;
    bool complex_seen = false;
    for (int i = 0; i < count; ++i) {
        TML_MATH_stored_record_s r;
        if (int status = TML_MATH_read_stored_record(files[i], records[i], &r)) return status;
        if (i == 0) abscissa.reset(std::exchange(r.x, nullptr));
        if (uses_magnitudes(option)) {
            magnitude_form(r, n, &first[i], &second[i]);
            result.data_type = tml::store_codes::kRealSingle;
        } else {
            TML_MATH_ask_value_form(r, n, &first[i], &second[i]);
            if (!complex_seen && (r.format == tml::store_codes::kFormatComplex ||
                                  r.format == tml::store_codes::kFormatMagnitudePhase)) {
                complex_seen = true;
                result.data_type = tml::store_codes::DataTypeOfDataFormat(r.format);
            }
        }
        TML_MATH_convert_to_units_of(r.header, result, &first[i], &second[i]);
    }
    // The option's name, made unique in the output file by the store; an
    // output file that does not exist yet (the write creates it) holds no
    // names, so there the name is only made valid.
    if (output_type != PA_AFU_MATH_OPERATION_output_type_Overwrite) {
        STR_copy(kResultNames[option], TML_PLOVA_TEXT_SLOT_SIZE, result.text_slots[TML_PLOVA_SLOT_RECORD_NAME]);
        if (int status = TML_MATH_choose_result_name(output_file.get(), true, &result)) return status;
    }
    std::vector<const float*> p1, p2;
    for (int i = 0; i < count; ++i) {
        p1.push_back(first[i].data());
        p2.push_back(second[i].data());
    }
    float *out1 = nullptr, *out2 = nullptr;
    int status = 0;
    const bool real = result.data_type != tml::store_codes::kComplexSingle &&
                      result.data_type != tml::store_codes::kMagnitudePhaseSingle;
    switch (option) {
        case PA_AFU_MATH_OPERATION_overall_MinimumValue:
            status = real ? TML_MATH_data_point_min_value(count, n, p1.data(), &out1)
                          : TML_MATH_data_point_min_magnitude(count, n, p1.data(), p2.data(), &out1, &out2);
            break;
        case PA_AFU_MATH_OPERATION_overall_MaximumValue:
            status = real ? TML_MATH_data_point_max_value(count, n, p1.data(), &out1)
                          : TML_MATH_data_point_max_magnitude(count, n, p1.data(), p2.data(), &out1, &out2);
            break;
        case PA_AFU_MATH_OPERATION_overall_MinimumMagnitude:
            status = TML_MATH_data_point_min_value(count, n, p1.data(), &out1);
            break;
        case PA_AFU_MATH_OPERATION_overall_MaximumMagnitude:
            status = TML_MATH_data_point_max_value(count, n, p1.data(), &out1);
            break;
        case PA_AFU_MATH_OPERATION_overall_MeanMagnitude:
            status = TML_MATH_data_point_mean_value(count, n, p1.data(), &out1);
            break;
        case PA_AFU_MATH_OPERATION_overall_SumMagnitude:
            status = TML_MATH_data_point_sum_value(count, n, p1.data(), &out1);
            break;
        default:
            status = TML_MATH_data_point_sum_value(count, n, p1.data(), &out1);
            if (status == 0) status = TML_MATH_data_point_sum_value(count, n, p2.data(), &out2);
            break;
    }
    Velk::Memory::ScopedSMArray<float> owned1(out1), owned2(out2);
    if (status) return status;
    TML_MATH_floats re(out1, out1 + n), im(static_cast<std::size_t>(n), 0.0f);
    if (out2) im.assign(out2, out2 + n);
    // Real results (and a data type without a rule of its own) are written
    // as real values.
    const int format = tml::store_codes::DataFormatOfDataType(result.data_type);
    if (format == tml::store_codes::kFormatReal) result.data_type = tml::store_codes::kRealSingle;
    const TML_MATH_floats values = TML_MATH_pack_values(format, re, im);
    return TML_MATH_write_operation_result(output_file.get(), records[0], output_type, &result, abscissa.get(), values,
                                           n, format, true);
}

}  // namespace

extern "C" int TML_MATH_OVERALL_operate_records(int option, int count, const char** files, int* records,
                                                int output_type, const char* output_file) {
    if (!files || !records) return TML_ERR_NullValue;
    if (int status = TML_MATH_check_output_type(output_type, output_file)) return status;
    if (static_cast<unsigned>(option) > PA_AFU_MATH_OPERATION_overall_SumComplex)
        return TML_ERR_InvalidOptionForOverallMath;
    return tml::Guarded({kOverallSource, __LINE__},
                        [&] { return operate(option, count, files, records, output_type, output_file); });
}
