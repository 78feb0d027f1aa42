// The fast RMS PSD fit: a PSD curve fitted by the squared magnitude
// |H(jw)|^2 of a single-input single-output state-space model
// H(s) = C (sI - A)^-1 B + D of a given order and relative order, optionally
// followed by a first-order high-pass section; and the fitted PSD records
// (function type 37) that keep a fit in an AFU file.
//
// Every function returns 0 or a status and never throws. Arrays handed back
// are new blocks of the system allocator that the caller releases with
// SM_free.
#pragma once

#include "plova/plova_types.h"
#include "pavo/afu_file_manager.h"
#include "tmlutil/tml_export.h"

extern "C" {

// Fits the curve (x[n] in Hz, strictly increasing and above 0; y[n] a PSD of
// the ordinate measure: 12 acceleration, 11 velocity or 8 displacement, the
// latter two weighted by w^2 and w^4 so that they are fitted as
// accelerations; any other measure is fitted as it is). `second_part` is only
// tested for null. Settings: `number_of_points` P per segment of the dense
// fitting grid (P > n becomes ceil(P / s) + 1 with s = n + 1 with side lobes,
// else n - 1), `order` >= 1 and `relative_order` 0..order of the model,
// `use_highpass` (corner at `cutoff_fraction`, or 0.5 when it is not above 0,
// times the lowest angular frequency), `add_sidelobes` (one point at half the
// first and one at twice the last frequency, `slope` dB lower), and the
// interpolation method (0 LinearLinear, 1 LogLog, 2 LogLinear, 3 LinearLog).
//
// Outputs: *rms_error, the relative RMS error of the fit on 1000
// log-spaced frequencies; the original curve as fitted (n or n + 2 points, in
// Hz and in the input's units); the fitted curve (1000 points); and the
// (q + 2) q + 1 packed coefficients (q = order, plus 1 with the high-pass):
// A (q x q column by column), B, C, D. The five array outputs are in/out: a
// non-null array passed in is released with SM_free, on success and failure
// alike.
//
// Returns 0 on success; 1 when n is 1 (nothing touched) or the fit fails
// (every array output null, the counts 0, *rms_error 0): a curve with a
// frequency at or below 0 Hz, abscissas that do not increase, a value that
// is not finite, a zero or negative PSD value under a method with a log
// ordinate (1 or 3), a grid of fewer than 2 points per segment or too few
// points for the model, a grid above the memory cap, a model that is zero or
// not finite, or a relative error that is not finite or above 10.
// 3802501 for a null curve array or output, or n below 1; 3802891 for an
// order below 1; 3802892 for a relative order outside 0..order; 3802876 for
// an interpolation method outside 0..3 (nothing touched for these).
TMLUTIL_API int TML_MATH_calculate_fast_rms_psd_fit(
    int measure, int n, const float* x, const float* y, const float* second_part, int number_of_points, int order,
    int relative_order, int use_highpass, double cutoff_fraction, int add_sidelobes, double slope,
    int interpolation_method, double* rms_error, int* original_count, double** original_x, double** original_y,
    int* fitted_count, double** fitted_x, double** fitted_y, int* coefficient_count, double** coefficients);

// Fits record `index` of `afu_file` (a PSD over frequency; of a fitted PSD
// record only its source block) with the settings of the driver and hands
// back the driver's outputs; no record is written (the output type, output
// file and load flag prepare the read as for a result record). Returns 0;
// 3802501 (null file, index below 1, OtherFile without a file), 3802875
// (output type above 2), 3802887 (abscissa measure not Frequency), the
// driver's setting statuses, 3802896 when the fit fails, or the status of the
// source read.
TMLUTIL_API int TML_MATH_SINGLE_fast_rms_psd_fit(
    const char* afu_file, int index, int number_of_points, int order, int relative_order, int use_highpass,
    double cutoff_fraction, int add_sidelobes, double slope, int interpolation_method, int output_type,
    const char* output_file, double* rms_error, int* original_count, double** original_x, double** original_y,
    int* fitted_count, double** fitted_x, double** fitted_y, int* coefficient_count, double** coefficients,
    bool load_flag);

// Stores a fit of record `index` of `afu_file` as a fitted PSD record
// (function type 37): the source curve (of a fitted source its source block),
// the fitted curve (x[n], y[n]), a marker point and the m coefficients, each
// split into trunc(v / 10000) and the remainder, with the settings in the
// header. Overwrite of a source that is not a fitted PSD adds a new record
// instead (under a result name of its own, as Append
// gives); a fitted source is overwritten in place.
// The record is written real for a real source and as real and imaginary
// parts otherwise (a magnitude-and-phase source too, whose phases would fold
// the signs of negative coefficient parts). Returns 0, the checks' statuses
// as for the fit, 3802501 for a null curve or coefficient array or a
// negative count, 3802896 for a coefficient whose quotient by 10000 is not
// finite or does not fit a 32-bit integer (nothing written), or the status
// of the source read or of the write.
TMLUTIL_API int TML_MATH_SINGLE_fast_rms_psdfit_save_afu(
    const char* afu_file, int index, int output_type, const char* output_file, int number_of_points, int order,
    int relative_order, int use_highpass, double cutoff_fraction, int add_sidelobes, double slope,
    int interpolation_method, double rms_error, int n, const double* x, const double* y, int m, const double* v,
    bool load_flag);

// Reads a fitted PSD record back: the settings, the original curve (with the
// side-lobe points rebuilt when the fit added them), the 1000 fitted points,
// the coefficients, the two units of the record object that the file
// manager's lookup of `lookup_text` gives (copied into *first_unit and
// *second_unit), the ordinate measure and the source's even spacing, start
// and increment. What the output pointers held before is not released.
// Returns 0; 3802501 for a null argument or an index below 1; the status of
// the header read, of the lookup or of the data read; 3802888 for a record
// that is not a fitted PSD (function type 37); 3802896 when the record does
// not hold exactly c + 1000 + 1 + 2m points for its settings (m from the
// order and the high-pass flag), or its marker is not 10000. Nothing is
// read past the record; a complex record gives its first parts. A record
// whose source count is 0 gives the settings, units and measure but no
// curves or coefficients, and 0.
TMLUTIL_API int TML_MATH_SINGLE_fast_rms_psdfit_get_afu(
    const char* afu_file, int index, const char* lookup_text, int* number_of_points, int* order, int* relative_order,
    int* use_highpass, double* cutoff_fraction, int* add_sidelobes, double* slope, int* interpolation_method,
    double* rms_error, int* original_count, double** original_x, double** original_y, int* fitted_count,
    double** fitted_x, double** fitted_y, int* coefficient_count, double** coefficients,
    Velk::CaeUtils::Tml::BaseUnit* first_unit, Velk::CaeUtils::Tml::BaseUnit* second_unit, int* ordinate_measure,
    int* even_spacing, double* start, double* increment);

// Writes the fit settings into the header: spacing word 0, special words 1
// to 5 (P, order, relative order, the flag word, |source count|), special
// reals 1 to 5 (cutoff fraction, slope, RMS error, start, increment), and the
// same values in the older format's words. The flag word holds 2 for the
// high-pass, 4 for side lobes, 8, 16, 32 or 64 for methods 0 to 3 and 128 for
// an evenly spaced source. Nothing for a null header.
TMLUTIL_API void TML_MATH_put_fast_rms_info(TML_plova_header_s* header, int source_count, int number_of_points,
                                            int order, int relative_order, int use_highpass, double cutoff_fraction,
                                            int add_sidelobes, double slope, int interpolation_method,
                                            double rms_error, int even_spacing, double start, double increment);

// Reads the settings back from the header's special words (the older
// format's words are not read); a null output is skipped. The method is 0
// when no method bit is set.
TMLUTIL_API void TML_MATH_ask_fast_rms_info(const TML_plova_header_s* header, int* source_count,
                                            int* number_of_points, int* order, int* relative_order,
                                            int* use_highpass, double* cutoff_fraction, int* add_sidelobes,
                                            double* slope, int* interpolation_method, double* rms_error,
                                            int* even_spacing, double* start, double* increment);

}  // extern "C"
