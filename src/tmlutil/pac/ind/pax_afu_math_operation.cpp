// Implementations of the math operation class: each checks its few
// arguments (3520011 for a missing source name or array), then makes one call
// into the record math with the load flag set and returns that call's status.
// The shock response spectrum conversions report through a status argument,
// which the methods return. The fast RMS fit methods are in
// pax_afu_math_fast_rms_fit.cpp.
#include "tmlutil/pac/ind/pa_binding_frame.h"
#include "tmlutil/pac/ind/pa_cae_afu_math_operation_pavo.h"
#include "tmlutil/pac/ind/pa_test_print.h"
#include "tmlutil/tml_math_fft.h"
#include "tmlutil/tml_math_multi.h"
#include "tmlutil/tml_math_single.h"
#include "tmlutil/tml_srs.h"
#include "tmlutil/tml_srs_synthesis.h"

namespace {

constexpr bool kLoad = true;
constexpr int kOtherFile = 2;
// Kinds of the shared scale and offset operations.
constexpr int kScaleReal = 0, kScaleComplex = 1, kOffsetReal = 2, kOffsetComplex = 3;
constexpr int kNoCorrection = 0;

}  // namespace

#define TML_REQUIRE(condition) \
    do {                       \
        if (!(condition)) return PA_STATUS_NULL_OBJECT; \
    } while (0)

int PAX_AFU_MATH_OPERATION_calculate_single_math_scale_by_real(double v, const char* file, int index, int type,
                                                               const char* dest) {
    TML_REQUIRE(file);
    return TML_MATH_SINGLE_scale_record(kScaleReal, v, 0.0, file, index, type, dest, kLoad);
}

int PAX_AFU_MATH_OPERATION_calculate_single_math_scale_by_complex(double re, double im, const char* file, int index,
                                                                  int type, const char* dest) {
    TML_REQUIRE(file);
    return TML_MATH_SINGLE_scale_record(kScaleComplex, re, im, file, index, type, dest, kLoad);
}

int PAX_AFU_MATH_OPERATION_calculate_single_math_offset_by_real(double v, const char* file, int index, int type,
                                                                const char* dest) {
    TML_REQUIRE(file);
    return TML_MATH_SINGLE_offset_record(kOffsetReal, v, 0.0, file, index, type, dest, kLoad);
}

int PAX_AFU_MATH_OPERATION_calculate_single_math_offset_by_complex(double re, double im, const char* file, int index,
                                                                   int type, const char* dest) {
    TML_REQUIRE(file);
    return TML_MATH_SINGLE_offset_record(kOffsetComplex, re, im, file, index, type, dest, kLoad);
}

int PAX_AFU_MATH_OPERATION_calculate_single_math_shift_abscissa(double v, const char* file, int index, int type,
                                                                const char* dest) {
    TML_REQUIRE(file);
    return TML_MATH_SINGLE_shift_record_abs(v, file, index, type, dest, kLoad);
}

// The operations that take only the source parameters and the load flag.
#define TML_SOURCE_ONLY(method, call)                                                                \
    int PAX_AFU_MATH_OPERATION_##method(const char* file, int index, int type, const char* dest) { \
        TML_REQUIRE(file);                                                                           \
        return call(file, index, type, dest, kLoad);                                                 \
    }

TML_SOURCE_ONLY(calculate_single_math_sign_value, TML_MATH_SINGLE_sign_record)
TML_SOURCE_ONLY(calculate_single_math_absolute_value, TML_MATH_SINGLE_absolute_record)
TML_SOURCE_ONLY(calculate_single_math_complex_conjugate, TML_MATH_SINGLE_complex_conjugate_record)
TML_SOURCE_ONLY(calculate_single_math_fourier_transform, TML_MATH_SINGLE_fft_record)
TML_SOURCE_ONLY(calculate_single_math_square_root, TML_MATH_SINGLE_square_root_record)
TML_SOURCE_ONLY(calculate_single_math_square_magnitude, TML_MATH_SINGLE_square_record_magnitude)
TML_SOURCE_ONLY(calculate_single_math_inverse, TML_MATH_SINGLE_inverse_record)
TML_SOURCE_ONLY(time_to_psd, TML_MATH_SINGLE_time_to_psd)
#undef TML_SOURCE_ONLY

int PAX_AFU_MATH_OPERATION_calculate_single_math_linear_interpolation(int outer, double dx, double xmin, double xmax,
                                                                      const char* file, int index, int type,
                                                                      const char* dest) {
    TML_REQUIRE(file);
    return TML_MATH_SINGLE_linear_interp_record(outer, dx, xmin, xmax, file, index, type, dest, kLoad);
}

int PAX_AFU_MATH_OPERATION_calculate_single_math_lagrangian_interpolation(int order, int outer, double dx,
                                                                          double xmin, double xmax, const char* file,
                                                                          int index, int type, const char* dest) {
    TML_REQUIRE(file);
    return TML_MATH_SINGLE_lagrang_interp_record(order, outer, dx, xmin, xmax, file, index, type, dest, kLoad);
}

int PAX_AFU_MATH_OPERATION_calculate_single_math_moving_average(int window, const char* file, int index, int type,
                                                                const char* dest) {
    TML_REQUIRE(file);
    return TML_MATH_SINGLE_moving_average_record(window, file, index, type, dest, kLoad);
}

int PAX_AFU_MATH_OPERATION_calculate_single_math_independent_integration1(bool inch, const char* file, int index,
                                                                          int type, const char* dest,
                                                                          int correction) {
    TML_REQUIRE(file);
    return TML_MATH_SINGLE_independ_integrate_record(inch, file, index, type, dest, correction, kLoad, false);
}

int PAX_AFU_MATH_OPERATION_calculate_single_math_independent_integration(bool inch, const char* file, int index,
                                                                         int type, const char* dest) {
    return PAX_AFU_MATH_OPERATION_calculate_single_math_independent_integration1(inch, file, index, type, dest,
                                                                                 kNoCorrection);
}

int PAX_AFU_MATH_OPERATION_calculate_single_math_independent_differentiation(const char* file, int index, int type,
                                                                             const char* dest) {
    TML_REQUIRE(file);
    return TML_MATH_SINGLE_independ_diff_record(file, index, type, dest, kLoad, false);
}

int PAX_AFU_MATH_OPERATION_calculate_single_math_frequency_integration(bool inch, const char* file, int index,
                                                                       int type, const char* dest) {
    TML_REQUIRE(file);
    return TML_MATH_SINGLE_freq_integrate_record(inch, file, index, type, dest, kLoad, false);
}

int PAX_AFU_MATH_OPERATION_calculate_single_math_integration(bool inch, const char* file, int index, int type,
                                                             const char* dest, int correction, bool twice) {
    TML_REQUIRE(file);
    return TML_MATH_SINGLE_integrate_record(inch, file, index, type, dest, correction, kLoad, twice);
}

int PAX_AFU_MATH_OPERATION_calculate_single_math_frequency_differentiation(const char* file, int index, int type,
                                                                           const char* dest) {
    TML_REQUIRE(file);
    return TML_MATH_SINGLE_freq_diff_record(file, index, type, dest, kLoad, false);
}

int PAX_AFU_MATH_OPERATION_calculate_single_math_differentiation(const char* file, int index, int type,
                                                                 const char* dest, bool twice) {
    TML_REQUIRE(file);
    return TML_MATH_SINGLE_diff_record(file, index, type, dest, kLoad, twice);
}

int PAX_AFU_MATH_OPERATION_calculate_multi_math_records(int operation, const char* file1, int index1,
                                                        const char* file2, int index2, int type, const char* dest) {
    TML_REQUIRE(file1 && file2);
    return TML_MATH_MULTI_operate_records(operation, file1, index1, file2, index2, type, dest, kLoad);
}

// The overall operation always announces the written file; it has no load flag.
int PAX_AFU_MATH_OPERATION_calculate_overall_math_records(int option, int n, const char* const* files,
                                                          const int* indexes, int type, const char* dest) {
    TML_REQUIRE(files && indexes && n >= 1);
    return TML_MATH_OVERALL_operate_records(option, n, const_cast<const char**>(files), const_cast<int*>(indexes),
                                            type, dest);
}

int PAX_AFU_MATH_OPERATION_synchronize_records(double increment, int mode, bool shift, int n,
                                               const char* const* files, const int* indexes, int type,
                                               const char* dest) {
    TML_REQUIRE(files && indexes && n >= 1);
    return TML_MATH_SYNCHRONIZE_records(increment, mode, shift, n, const_cast<char**>(files),
                                        const_cast<int*>(indexes), type, dest, kLoad);
}

// The shock response spectrum conversions refuse a missing input file, and a
// missing output file when the result goes to another file, with 3520011;
// a missing record name is passed as empty (the conversion then names the
// result after its source).
int PAX_AFU_MATH_OPERATION_srs_to_time1(const char* input, int record, int option, double damping, int points,
                                        int iterations, int octave, int trials, int strategy, bool save_srs,
                                        const char* output, const char* name, int type) {
    TML_REQUIRE(input && (output || type != kOtherFile));
    int status = 0;
    int option_copy = option;
    int one = 1;
    int record_copy = record;
    int record_again = record;
    float damping_f = static_cast<float>(damping);
    float unused = 0.0f;
    int points_copy = points;
    int one_again = 1;
    int iterations_copy = iterations;
    int octave_copy = octave;
    int trials_copy = trials;
    int strategy_copy = strategy;
    int save = save_srs ? 1 : 0;
    int no_store = 0;
    dufrsp2t(input, &option_copy, &one, &record_copy, &record_again, &damping_f, &unused, &points_copy, &one_again,
             &iterations_copy, &octave_copy, &trials_copy, &strategy_copy, &save, &no_store, output ? output : "",
             name ? name : "", static_cast<PA_AFU_MATH_OPERATION_output_type>(type), &status);
    return status;
}

int PAX_AFU_MATH_OPERATION_srs_to_time(const char* input, int record, int option, double damping, int points,
                                       int iterations, int octave, int trials, int strategy, bool save_srs,
                                       const char* output, const char* name) {
    return PAX_AFU_MATH_OPERATION_srs_to_time1(input, record, option, damping, points, iterations, octave, trials,
                                               strategy, save_srs, output, name, kOtherFile);
}

int PAX_AFU_MATH_OPERATION_time_to_srs2(const char* input, int record, double damping, int axis, double fmin,
                                        double fmax, double df, int per_decade, int response, bool end_zeros,
                                        const char* output, const char* name, int type) {
    TML_REQUIRE(input && (output || type != kOtherFile));
    int status = 0;
    int one = 1;
    int record_copy = record;
    int record_again = record;
    float damping_f = static_cast<float>(damping);
    int axis_copy = axis;
    float fmin_f = static_cast<float>(fmin);
    float fmax_f = static_cast<float>(fmax);
    float df_f = static_cast<float>(df);
    int per_decade_copy = per_decade;
    int response_copy = response;
    int zero = 0;
    int no_store = 0;
    duft2rsp(input, &one, &record_copy, &record_again, &damping_f, &axis_copy, &fmin_f, &fmax_f, &df_f,
             &per_decade_copy, &response_copy, end_zeros, &zero, &no_store, output ? output : "", name ? name : "",
             static_cast<PA_AFU_MATH_OPERATION_output_type>(type), &status);
    return status;
}

int PAX_AFU_MATH_OPERATION_time_to_srs1(const char* input, int record, double damping, int axis, double fmin,
                                        double fmax, double df, int per_decade, int response, bool end_zeros,
                                        const char* output, const char* name) {
    return PAX_AFU_MATH_OPERATION_time_to_srs2(input, record, damping, axis, fmin, fmax, df, per_decade, response,
                                               end_zeros, output, name, kOtherFile);
}

int PAX_AFU_MATH_OPERATION_time_to_srs(const char* input, int record, double damping, int axis, double fmin,
                                       double fmax, double df, int per_decade, int response, const char* output,
                                       const char* name) {
    return PAX_AFU_MATH_OPERATION_time_to_srs2(input, record, damping, axis, fmin, fmax, df, per_decade, response,
                                               false, output, name, kOtherFile);
}

// The seed is journalled as given; the conversion draws its phases from the
// system's random device and does not use it.
int PAX_AFU_MATH_OPERATION_psd_to_time(const char* file, int index, int type, const char* dest, double dx,
                                       int points, int seed, int mode) {
    TML_REQUIRE(file);
    return TML_MATH_SINGLE_psd_to_time(file, index, type, dest, static_cast<float>(dx), points, seed, mode, kLoad);
}

int PAX_AFU_MATH_OPERATION_fft_averaging(const char* file, int index, int type, const char* dest, int method,
                                         int exponential, int first, int frame, double overlap, int frames) {
    TML_REQUIRE(file);
    return TML_MATH_SINGLE_fft_averaging(file, index, type, dest, method, exponential, first, frame,
                                         static_cast<float>(overlap), frames, kLoad);
}

int PAX_AFU_MATH_OPERATION_envelope_line(const char* file, int index, int type, const char* dest, int envelope,
                                         int format) {
    TML_REQUIRE(file);
    return TML_MATH_SINGLE_envelope_line(file, index, type, dest, envelope, format, kLoad);
}

int PAX_AFU_MATH_OPERATION_interpolate_data(const char* file, int index, int type, const char* dest, int points,
                                            int mode) {
    TML_REQUIRE(file);
    return TML_MATH_SINGLE_interpolate_data(file, index, type, dest, points, mode, kLoad);
}

#undef TML_REQUIRE

void CAE_AfuMathOperation_TestPrint(void* object_reference, const char* name, int flag) {
    tml::pa::PrintTagFrame(object_reference, name, flag, "KZOpen.CAE.AfuMathOperation");
}
