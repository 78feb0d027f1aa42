// Element-wise single-record math operations and their exported kernels.
//
// Every operation reads one record of an AFU file, changes each point on its
// own and writes the result: the last five arguments are the source AFU
// file, the 1-based record index, the output type
// (PA_AFU_MATH_OPERATION_output_type: Append 0 adds the result to the source
// file, Overwrite 1 replaces the source record, OtherFile 2 adds it to the
// other file, created when missing), the other file (needed with OtherFile
// only) and the load flag; an operation's own arguments come first. A result
// added takes the source record's name, made unique in the output file: with
// the load flag by the store (and the host is told to reload the output
// file), without it against the result-name registry (tml_math_rec_names.h).
// They return 0 or a status:
//   3802501  null source file, index below 1, or OtherFile without a file;
//   3802875  an output type above 2 (negative values too);
//   3803531  with the load flag, an existing output file that may not be
//            written;
//   the operation's own codes (below) and every store status, unchanged.
// Nothing is written when a check or the computation fails; no exception
// leaves an operation.
#pragma once
#include "tmlutil/tml_export.h"

extern "C" {

// ---- kernels: in place on n points; 3802501 for a null array or n below 1 --
// p += a.
TMLUTIL_API int TML_MATH_data_point_shift(float a, int n, float* p);
// p += a, q += b.
TMLUTIL_API int TML_MATH_data_point_offset(float a, float b, int n, float* p, float* q);
// (p, q) becomes (p a - q b, q a + p b): the complex product with a + ib.
TMLUTIL_API int TML_MATH_data_point_scale(float a, float b, int n, float* p, float* q);

// ---- record operations ----------------------------------------------------------
// The magnitude of every value (imaginary parts, or phases, become 0; the
// record keeps its data format).
TMLUTIL_API int TML_MATH_SINGLE_absolute_record(const char* afu_file, int index, int output_type,
                                                const char* output_file, bool load_flag);
// The complex conjugate; a real record gives 3802857.
TMLUTIL_API int TML_MATH_SINGLE_complex_conjugate_record(const char* afu_file, int index, int output_type,
                                                         const char* output_file, bool load_flag);
// The reciprocal of every value; a value within tolerance of zero gives
// 3802884. The result has function type 0 (General) and numerator and
// denominator measures swapped (no denominator: the numerator becomes
// unitless).
TMLUTIL_API int TML_MATH_SINGLE_inverse_record(const char* afu_file, int index, int output_type,
                                               const char* output_file, bool load_flag);
// The moving average over `window` points (odd: centred; even: one more
// point before than after); points whose window does not fit keep their
// values. A window below 1 gives 3802860.
TMLUTIL_API int TML_MATH_SINGLE_moving_average_record(int window, const char* afu_file, int index, int output_type,
                                                      const char* output_file, bool load_flag);
// Adds a + ib (in single precision). Mode 2 (real offset) or 3 (complex
// offset, which makes a real record real and imaginary); any other mode
// returns 0 and does nothing.
TMLUTIL_API int TML_MATH_SINGLE_offset_record(int mode, double a, double b, const char* afu_file, int index,
                                              int output_type, const char* output_file, bool load_flag);
// Multiplies by a + ib (in single precision). Mode 0 (real factor) or 1
// (complex factor, which makes a real record real and imaginary); any other
// mode returns 0 and does nothing.
TMLUTIL_API int TML_MATH_SINGLE_scale_record(int mode, double a, double b, const char* afu_file, int index,
                                             int output_type, const char* output_file, bool load_flag);
// Adds the shift (in single precision) to every abscissa.
TMLUTIL_API int TML_MATH_SINGLE_shift_record_abs(double shift, const char* afu_file, int index, int output_type,
                                                 const char* output_file, bool load_flag);
// 1 for every value above minus its tolerance (zero included), else -1; a
// complex record gives 3802856.
TMLUTIL_API int TML_MATH_SINGLE_sign_record(const char* afu_file, int index, int output_type,
                                            const char* output_file, bool load_flag);
// The squared magnitude of every value, with the measure relabelled as squared.
TMLUTIL_API int TML_MATH_SINGLE_square_record_magnitude(const char* afu_file, int index, int output_type,
                                                        const char* output_file, bool load_flag);
// The principal square root of every value, with the measure relabelled.
TMLUTIL_API int TML_MATH_SINGLE_square_root_record(const char* afu_file, int index, int output_type,
                                                   const char* output_file, bool load_flag);

// ---- differentiation and integration ------------------------------------------------
// A record over frequency (abscissa measure 18) is differentiated by
// multiplying every value by j 2 pi f (a cross, power or energy spectral
// density, function types 3, 9 and 10, by (2 pi f)^2) and integrated by
// dividing by it (a value at 0 Hz becomes 0); a real record becomes real and
// imaginary. A record over time is differentiated by backward differences
// (the first point: the forward difference of the first two) and integrated
// by cumulative trapezoids from one step before its first point, so that
// the result has as many points as the source; correctionType
// (PA_AFU_MATH_OPERATION_rigid_correction_type) ZeroMean 1 then subtracts
// the mean of the result. The two-pass flag runs the operation twice. Each
// pass relabels the ordinate: displacement, velocity and acceleration with
// their units; an acceleration in g integrates to in/s with its values
// multiplied by 386.0886 (gUnitInchFormat true) or to mm/s by 9806.65
// (false), a velocity in rev/min to rev by 1/60 (squared factors for the
// density types); two passes give what two single passes in a row give.
// Own codes: 3802900 a record over neither time nor frequency (the
// dispatchers; a header that cannot be read gives the store's status),
// 3802887 a record not over frequency (the frequency operations), 3802866
// fewer than 2 points, 3802886 an even increment of zero or an uneven record
// without two distinct abscissas (time derivatives).
// Differentiates over frequency or over time, as the abscissa measure says.
TMLUTIL_API int TML_MATH_SINGLE_diff_record(const char* afu_file, int index, int output_type,
                                            const char* output_file, bool load_flag, bool dodoubledifferentiation);
// Integrates over frequency or over time, as the abscissa measure says (the
// correction type counts over time only).
TMLUTIL_API int TML_MATH_SINGLE_integrate_record(bool gUnitInchFormat, const char* afu_file, int index,
                                                 int output_type, const char* output_file, int correctiontype,
                                                 bool load_flag, bool dodoubleintegration);
// Differentiates a record over frequency.
TMLUTIL_API int TML_MATH_SINGLE_freq_diff_record(const char* afu_file, int index, int output_type,
                                                 const char* output_file, bool load_flag, bool two_passes);
// Integrates a record over frequency.
TMLUTIL_API int TML_MATH_SINGLE_freq_integrate_record(bool gUnitInchFormat, const char* afu_file, int index,
                                                      int output_type, const char* output_file, bool load_flag,
                                                      bool two_passes);
// Differentiates over the abscissa as it is, whatever its measure (by
// differences, as over time).
TMLUTIL_API int TML_MATH_SINGLE_independ_diff_record(const char* afu_file, int index, int output_type,
                                                     const char* output_file, bool load_flag, bool two_passes);
// Integrates over the abscissa as it is, whatever its measure (by trapezoids,
// as over time).
TMLUTIL_API int TML_MATH_SINGLE_independ_integrate_record(bool gUnitInchFormat, const char* afu_file, int index,
                                                          int output_type, const char* output_file,
                                                          int correctiontype, bool load_flag, bool two_passes);

// ---- interpolation and envelope ---------------------------------------------------
// The record on the even grid newXMinimum, newXMinimum + newXIncrement, ...
// up to newXMaximum (a grid point within tolerance past it included),
// interpolated linearly between the data points. Outside the data,
// outerInterpolation 1 (Curve) continues the first or last data segment;
// any other value (Zero) gives 0. The result is evenly spaced in the
// source's data format. Own codes, in the order checked: 3802863 increment
// below 1e-10; 3802864 end not after start; 3802865 increment beyond the
// range; 3803513 a grid of more points than a record may hold (before any
// file is touched); 3802859 a sequence (spacing word above 1); 3802866 fewer
// than 2 points; 3802858 a range that does not meet the data.
TMLUTIL_API int TML_MATH_SINGLE_linear_interp_record(int outerInterpolation, double newXIncrement,
                                                     double newXMinimum, double newXMaximum, const char* afu_file,
                                                     int index, int output_type, const char* output_file,
                                                     bool load_flag);
// As the linear operation, through Lagrange polynomials of polynomialOrder
// (1 to 8) over windows of polynomialOrder + 1 data points; Curve continues
// the polynomial of the first or last window. Further codes: 3802861 an
// order outside 1 to 8 (checked after the common arguments), 3802862 fewer
// points than the order + 1.
TMLUTIL_API int TML_MATH_SINGLE_lagrang_interp_record(int polynomialOrder, int outerInterpolation,
                                                      double newXIncrement, double newXMinimum, double newXMaximum,
                                                      const char* afu_file, int index, int output_type,
                                                      const char* output_file, bool load_flag);
// The record resampled onto numberOfPoints even steps from its first to its
// last abscissa, plus the last point (numberOfPoints + 1 points, the last
// with the source's last value), interpolated linearly in the axes that
// interpolationMode (PA_AFU_MATH_OPERATION_interpolation_mode) makes
// logarithmic. An output type above 2 writes as Append does; a number of
// points below 1 gives 3802501, one that a record cannot hold 3803513;
// 3802877 a negative abscissa under a log abscissa, 3802878 a negative value
// under a log ordinate. A point in no segment of the source (unsorted
// abscissas) is 0, or 1 under a log ordinate.
TMLUTIL_API int TML_MATH_SINGLE_interpolate_data(const char* afu_file, int index, int output_type,
                                                 const char* output_file, int numberOfPoints, int interpolationMode,
                                                 bool load_flag);
// The envelope line: the first point, every strict upper peak (envelopeType
// Upward 0) or lower peak (Downward 1) of the values that dataFormat
// (PA_AFU_MATH_OPERATION_data_format: Magnitude 0, Real 1, Imaginary 2)
// selects, and the last point, written as a real, unevenly spaced record
// named after the source with "_max" or "_min" appended (not made unique).
// An output type above 2 writes as Append does. Codes: 3802501 an envelope
// type other than 0 and 1; 3802908 a data format other than 0 to 2, or
// Imaginary of a real record.
TMLUTIL_API int TML_MATH_SINGLE_envelope_line(const char* afu_file, int index, int output_type,
                                              const char* output_file, int envelopeType, int dataFormat,
                                              bool load_flag);

}  // extern "C"
