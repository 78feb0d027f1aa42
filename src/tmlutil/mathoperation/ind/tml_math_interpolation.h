// Interpolation kernels of the record math (tml_math_interpolation.cpp):
// the two grid kernels (linear and Lagrange) onto an even grid, the check of
// a requested abscissa range against a record's abscissas, the Lagrange
// evaluator, and the lin/log interpolation of values at given abscissas.
// They work on single-precision arrays (the range check has a
// double-precision twin) and return 0 or a status; none of them throws
// except TML_MATH_interpolate_linear_at (below).
//
// Abscissas are compared with tol(v) = Velk::Math::GetULPTolerance(v).
#pragma once
#include <utility>

#include "kestra/memory.h"

using TML_MATH_float_vector = Velk::Memory::SMVector<float>;

// Where a requested range [s, e] meets the record's abscissas x[0..count-1]
// (the caller sets *lo and *hi to 0 first): a range ending before the data
// gives hi = 1; a range starting after it lo = count; otherwise lo is the
// first index i >= 1 with x[i] beyond s and hi = j + 2 for the last j <=
// count - 2 with x[j] before e. 3802858 when lo equals hi, 3802501 for a null
// argument or count below 1.
int TML_MATH_check_x_range(int count, const float* x, float s, float e, int* lo, int* hi);
int TML_MATH_check_x_range_double(int count, const double* x, double s, double e, int* lo, int* hi);

// Linear interpolation of (x, y + i im) onto the grid s, s + d, ... up to e
// (a grid point within tolerance past e included). outer 1 (Curve) continues
// the first and the last data segment outside the data, any other value
// (Zero) gives 0 there. On success the three arrays are freed and replaced
// by the grid abscissas, real and imaginary parts and *count is the grid
// size; on a failure they are left as they were. Statuses: 3802501 null
// argument; 3802866 fewer than 2 points; 3802863 increment not above zero;
// 3802864 end not after start; 3802865 increment beyond the range (or a
// grid that is not finite); 3803513 a grid of more points than a record may
// hold (refused before anything is allocated); 3802858 from the range check.
int TML_MATH_data_point_linear_interp(int outer, float d, float s, float e, int* count, float** x, float** y,
                                      float** im);

// Lagrange interpolation of the given order (1 to 8) through windows of
// order + 1 data points onto the same grid, with the contract of the linear
// kernel; outside the data, Curve continues the polynomial of the first or
// last order + 1 points. Further statuses: 3802861 order outside 1 to 8,
// 3802862 fewer points than order + 1.
int TML_MATH_data_point_lagrang_interp(int outer, int order, float d, float s, float e, int* count, float** x,
                                       float** y, float** im);

// The polynomial through the order + 1 nodes (node_x, node_y + i node_i),
// evaluated at the m abscissas t: two new arrays of m values (SM_free).
// Nodes that coincide with another within tolerance are left out of its
// products. 3802501 for a null array, m below 1 or a negative order.
int TML_MATH_evaluate_lagrange(int order, const float* node_x, const float* node_y, const float* node_i, int m,
                               const float* t, float** out_y, float** out_i);

// Log flags (abscissa, ordinate) of an interpolation mode
// (PA_AFU_MATH_OPERATION_interpolation_mode): LogLog both, LogLinear the
// abscissa, LinearLog the ordinate, any other value neither.
std::pair<bool, bool> TML_MATH_ask_log_axes(int mode);

// v itself with the flag clear; otherwise ln(v) in single precision, or
// ln(1e-12) for a v within tolerance of zero.
float TML_MATH_log_value(float v, bool flag);

// The abscissas and values under the log flags, in *u and *v (count each).
// Stops at the first point that cannot be taken: 3802877 a negative
// abscissa under a log abscissa, 3802878 a negative value under a log
// ordinate; 3802501 for a null argument or count below 1.
int TML_MATH_transform_log_axes(int count, const float* x, const float* values, std::pair<bool, bool> flags,
                                TML_MATH_float_vector* u, TML_MATH_float_vector* v);

// The value at xq interpolated linearly in the transformed axes u, v of the
// abscissas x (as TML_MATH_transform_log_axes gives them), in transformed
// form (the caller takes exp under a log ordinate). The segment is the one
// with x[i] <= xq < x[i + 1]; a query on the last abscissa gives the last
// value; a query in no segment, or count below 2, gives 0. Throws the host's
// error exception 3802877 when a segment's transformed abscissas descend.
double TML_MATH_interpolate_linear_at(int count, float xq, std::pair<bool, bool> flags, const float* x, const float* u,
                                      const float* v);

// One value of (x, values) at xq under an interpolation mode, in *out (exp of
// the interpolated logarithm under a log ordinate). Returns 0, 3802501 for a
// null argument or count below 1, or the status of the transform (3802877,
// 3802878). Never throws.
int TML_MATH_interpolate_value(double* out, float xq, int count, const float* x, const float* values, int mode);

// Resamples (x, values) onto n even steps from x[0] to x[count - 1] plus that
// last point: *X and *Y receive n + 1 abscissas and values (the last the
// source's last value), interpolated under the mode. Returns 0, 3802501 for a
// null argument, n below 1 or count below 1, or the transform's status; the
// lookup's 3802877 comes as the host's error exception.
int TML_MATH_resample_even(int n, const float* x, int count, int mode, TML_MATH_float_vector* X,
                           TML_MATH_float_vector* Y, const float* values);
