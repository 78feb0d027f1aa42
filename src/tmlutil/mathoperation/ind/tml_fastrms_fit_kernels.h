// Pieces of the fast RMS fit driver (tml_fastrms_fit.cpp) that its tests
// reach directly.
#pragma once

#include <cstdint>

// The transfer function (n0 s + n1) / (d0 s + d1) as the state-space scalars
// d = n0 / d0, a = -d1 / d0, b = 1, c = n1 - d d1 / d0; numerator[0]
// becomes d. Returns 0.
int FirstOrderToStateSpace(double* numerator, const double* denominator, double* a, double* b, double* c,
                           double* d);

// The relative RMS error of the model (A q x q, B, C, D) against the target
// PSD at the angular frequencies: ||target - |H|^2|| / ||target||, with the
// real and imaginary parts of H rounded to single precision before squaring.
// H(jw) comes from an LU solve per frequency, or from ComputeFitResponse
// where that gives no finite value.
// *model receives a new SM_alloc array of |H|^2 (full precision).
double ComputeFastRmsFitError(const double* A, const double* B, const double* C, double D, int q,
                              const double* frequencies, const double* target, double** model, int count);

// Points of the dense fitting grid for P points per segment and nT curve
// points: (P - 1)(nT - 1) + 1, or -1 when P < 2, nT < 2 or the grid is above
// the cap of the fit for a model of `order` (its least-squares matrix holds
// 2 M (2 order + 1) doubles).
std::int64_t FastRmsGridPoints(std::int64_t P, std::int64_t nT, int order);
