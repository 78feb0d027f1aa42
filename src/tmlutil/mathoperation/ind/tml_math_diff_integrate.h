// Kernels of differentiation (tml_math_differentiate.cpp) and integration
// (tml_math_integrate.cpp) of a record's values with respect to its
// abscissa. Each returns 0 or a status: 3802501 for a null array or count.
//
// The frequency-domain kernels work on n points in place, in double
// precision with the result stored as float; `power` set (a cross, power or
// energy spectral density) applies the factor squared. The time-domain
// kernels take the record with one extrapolated point in front (n points),
// need n >= 2 (3802866) and set *n to the number of result points.
#pragma once
#include "kestra/memory.h"

// Without power: (re, im) times j 2 pi f; with it: times (2 pi f)^2.
int TML_MATH_data_point_freq_diff(int power, int n, float* f, float* re, float* im);
// Without power: (re, im) divided by j 2 pi f; with it: by (2 pi f)^2. A point
// whose f is within tolerance of zero becomes 0.
int TML_MATH_data_point_freq_integrate(int power, int n, float* f, float* re, float* im);

// Differences over an even step dx: point i becomes (v[i + 1] - v[i]) / dx
// for i = 0 .. n - 2; *n drops by 1. A dx within tolerance of zero gives
// 3802886.
int TML_MATH_data_point_independ_diff_even(float dx, int* n, float* re, float* im);
// Differences over the abscissas x: each interval i .. i + 1 whose width is
// not within tolerance of zero gives the next result point (x[i + 1], its
// difference quotients); intervals of no width are skipped, and *n becomes
// the number of points written.
int TML_MATH_data_point_independ_diff_uneven(int* n, float* x, float* re, float* im);

// Cumulative trapezoids over an even step dx: point i becomes the integral
// from the first point to point i + 1, for i = 0 .. n - 2; *n drops by 1.
int TML_MATH_data_point_independ_integrate_even(float dx, int* n, float* re, float* im);
// Cumulative trapezoids over the abscissas x (x[i] becomes x[i + 1]); no
// interval is skipped; *n drops by 1.
int TML_MATH_data_point_independ_integrate_uneven(int* n, float* x, float* re, float* im);

// Subtracts the vector's mean (summed in double, rounded to float) from each
// element; an empty vector is left alone.
void TML_MATH_subtract_mean(Velk::Memory::SMVector<float>& values);
// Subtracts `constant` from every element of [first, last).
void TML_MATH_subtract_value(float* first, float* last, float constant);

// One pass over a time history held in growable vectors: `re` and `im` get
// the extrapolated point 2 v[0] - v[1] in front, `x` the abscissas of the
// pass (for an uneven record the current abscissas with 2 x[0] - x[1] in
// front), then `kernel` (even or uneven, by `even`) runs and the vectors are
// cut to its count. For an even record the result's abscissas are start +
// k dx. Needs at least 2 points (3802886 otherwise: the intervals of an
// earlier pass had no width).
struct TML_MATH_time_series_s {
    Velk::Memory::SMVector<float> x, re, im;
};
int TML_MATH_run_time_pass(TML_MATH_time_series_s& series, bool even, float start, float dx, bool differentiate);

// The abscissa measure of record `index` of `afu_file` (the header's
// abscissa data type): 0, 3802501 for a null argument, or the store's status
// of the header read.
int TML_MATH_ask_abscissa_measure(const char* afu_file, int index, int* measure);
