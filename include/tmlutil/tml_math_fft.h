// Record operations between the time and the frequency (or order) domain:
// the plain FFT in either direction, the averaged FFT of overlapping frames
// of a time history, the one-sided PSD of a time history and a random-phase
// time history of a PSD.
//
// Every operation reads one record of an AFU file and writes its result as a
// new record or over the source, as the other single-record operations do
// (tml_math_single.h): `afu_file` and the 1-based `index` name the source,
// `output_type` is PA_AFU_MATH_OPERATION_output_type (Append 0, Overwrite 1,
// OtherFile 2; `output_file` is needed with OtherFile only) and `load_flag`
// chooses the load-file notification or the result-name registry. Only the
// plain FFT refuses an output type above 2 (3802875); the other three write
// any value other than 1 and 2 as Append. Each returns 0 or a status:
//   3802501  null source file, index below 1, or OtherFile without a file;
//   3803531  with the load flag, an existing output file that may not be
//            written;
//   the operation's own codes (below), the transform's status and every
//   store status, unchanged (3803513 for a result longer than a record may
//   be).
// Nothing is written when a check or the computation fails; no exception
// leaves an operation.
#pragma once
#include "tmlutil/tml_export.h"

extern "C" {

// Forward transform of an even time record (real values: 3802870 for
// complex ones) into n/2 + 1 complex values, scaled by 1/n, at the increment
// 1/(n dt), labelled as a spectrum over frequency (over order when the time
// axis is labelled "Revolutions" or "Cycles"); inverse transform of an even
// frequency or order record of M values into 2M - 2 time samples. Codes:
// 3802875 output type above 2; 3802867 not evenly spaced; 3802868 abscissa
// neither time, frequency nor order; 3802869 fewer than 2 points.
TMLUTIL_API int TML_MATH_SINGLE_fft_record(const char* afu_file, int index, int output_type,
                                           const char* output_file, bool load_flag);

// The spectra of `frames_per_average` frames of `frame_size` samples of an
// even time record (the real parts), the first starting at the 1-based
// `first_start_point`, each further frame (1 - overlap/100) frame_size
// samples after the one before, combined by `averaging_method`
// (PA_AFU_MATH_OPERATION_ftt_averaging_method): Linear 0 the mean, Exponential
// 1 each new frame weighted by 0.5^exponential_value, PeakHold 2 the largest
// magnitude (written as magnitude with phase 0). Frames are transformed one
// at a time. Codes: 3802902 overlap outside 0 to 100; 3802903 frames per
// average below 1; 3802904 first start point below 1; 3802905 Exponential
// with an exponential value below 1; 3802906 a frame size below 1 or a frame
// that reaches past the record's last point; 3802867 not evenly spaced;
// 3802907 not over time; 3802901 an averaging method outside 0 to 2.
TMLUTIL_API int TML_MATH_SINGLE_fft_averaging(const char* afu_file, int index, int output_type,
                                              const char* output_file, int averaging_method,
                                              int exponential_value, int first_start_point, int frame_size,
                                              float overlap_percentage, int frames_per_average, bool load_flag);

// The PSD of an even real time record of n samples at dt: n/2 + 1 values
// 2 |X_k|^2 / df at f_k = k df, df = 1/(n dt), X_k the transform scaled by
// 1/n. Every bin is doubled, the first and (for even n) the last included.
// Codes: 3802867 not evenly spaced; 3802899 not over time; 3802869 fewer than
// 2 points; 3802870 complex values; 3802863 an increment that is not
// positive and finite.
TMLUTIL_API int TML_MATH_SINGLE_time_to_psd(const char* afu_file, int index, int output_type,
                                            const char* output_file, bool load_flag);

// A time history of 2 (num_time_points / 2) samples at `new_x_increment`
// whose spectrum has the PSD's amplitude sqrt(PSD df / 2) at every frequency
// k df (df = 1 / (2 new_x_increment) / (num_time_points / 2)) within the PSD's
// abscissa range and 0 outside it, with random phases. The PSD is
// interpolated in `interpolation_mode` (PA_AFU_MATH_OPERATION_interpolation_mode).
// The random generator is seeded from the system's random device on every
// call: two calls give different histories; `seed` is accepted and not used.
// Codes: 3802898 not over frequency; 3802869 num_time_points below 2;
// 3802863 an increment that is not positive and finite; 3803513 more points
// than a record may hold; 3802877 and 3802878 a negative abscissa or value
// under a logarithmic axis.
TMLUTIL_API int TML_MATH_SINGLE_psd_to_time(const char* afu_file, int index, int output_type,
                                            const char* output_file, float new_x_increment, int num_time_points,
                                            int seed, int interpolation_mode, bool load_flag);

}  // extern "C"
