// Piecewise interpolation kernels of the fast RMS fit: they move a curve from
// one increasing abscissa list onto another (the dense fitting grid, the
// evaluation grid of the fit error, the angle tables of the minimum-phase
// step).
//
// Every kernel takes the data (x[n], y[n]) and the targets t[m] and writes
// out[m]. Abscissas are compared with the tolerance kResampleTolerance. A
// target below x[0] - tol or above x[n-1] + tol gets 0 in outer mode 1 and
// the end value of the data in any other mode. Inside the data the search
// starts at the segment of the previous target, so targets are expected in
// increasing order; a target within the tolerance of a data abscissa gets
// that point's ordinate (the left end of a segment first). Nothing is written
// for n < 1 or m < 1; a one-point curve gives y[0] to every target. The
// kernels return 0 and keep no state.
#pragma once

#include "tmlutil/mathoperation/ind/tml_complex_value.h"

// The single-precision 1e-7 widened to double.
inline constexpr double kResampleTolerance = 1.0000000116860974e-7;

// y0 + (t - x0) / (x1 - x0) (y1 - y0).
int ResampleLinearLinear(int outer, int n, int m, const double* x, const double* y, const double* t, double* out);
// 10^(lg y0 + (lg y1 - lg y0) (t - x0) / (x1 - x0)).
int ResampleLinearLog(int outer, int n, int m, const double* x, const double* y, const double* t, double* out);
// y0 + r (y1 - y0), r = (lg t - L0) / (lg x1 - L0), L0 = lg x0 or -7 for
// x0 <= 0.
int ResampleLogLinear(int outer, int n, int m, const double* x, const double* y, const double* t, double* out);
// Sign-aware log-log interpolation with r = (lg t - lg x0) / (lg x1 - lg x0):
// both ordinates >= 0 in log10, both < 0 on their negatives, mixed signs
// shifted by s = max(|y0|, |y1|) + 10.
int ResampleLogLog(int outer, int n, int m, const double* x, const double* y, const double* t, double* out);
// As ResampleLogLog with r as in ResampleLogLinear and, in the non-negative
// case, lg y of an ordinate <= 0 taken as -7.
int ResampleLogLogFloored(int outer, int n, int m, const double* x, const double* y, const double* t,
                          double* out);

// Complex linear interpolation y0 + ((t - x0) / (x1 - x0), 0) (y1 - y0).
int InterpolateComplexLinear(int outer, int n, int m, const double* x, const ComplexValue<double>* y,
                             const double* t, ComplexValue<double>* out);
// The same without end or equality tests: each target is interpolated in the
// first segment k (from the current one up) with x[k] - tol > t; a target at
// or above x[n-1] - tol is left unwritten.
int InterpolateComplexLinearInRange(int n, const double* x, const ComplexValue<double>* y, int m, const double* t,
                                    ComplexValue<double>* out);

// The evaluation grid of the fit error: `count` angular frequencies evenly
// spaced in log10 (with side lobes from `decades` below w[1] to `decades`
// above w[nT-2]; without them from w[0], or 1e-7 when w[0] <= 0, to w[nT-1]),
// and the PSD on them, 0 outside the curve, by interpolation method
// (0 LinearLinear, 1 LogLogFloored, 2 LogLinear, 3 LinearLog). Another
// method fills xOut only. Returns 0.
int ResampleOnEvaluationGrid(int method, int sidelobes, int decades, const double* w, const double* psd, int nT,
                             double* xOut, double* yOut, int count);
