// The minimum-phase step of the fast RMS fit: the complex response with a
// given magnitude and minimum phase, by the real cepstrum on the unit circle
// of the bilinear map z = (w0 + s) / (w0 - s) of the frequency axis.
#pragma once

#include "tmlutil/mathoperation/ind/tml_complex_value.h"

// Size of the uniform angle table over (0, pi) and of the response table
// over the full circle; the cepstrum transform has 2 kMinPhaseTable entries.
inline constexpr int kMinPhaseTable = 4096;

// Discrete Fourier transform in place: data[k] becomes
// sum over m of data[m] e^(j (-direction) 2 pi m k / n), divided by n when
// direction is 1. Powers of two go through a radix-2 transform, other
// lengths through the direct sum; both take their angles from one table of
// n twiddle factors. Returns 0, or 1 (data untouched) when the work arrays
// cannot be allocated or n < 1.
int ComputeDirectDft(int direction, int n, ComplexValue<double>* data);

// For the M increasing positive angular frequencies w and the complex
// amplitudes (the square roots of the PSD on them): the centre frequency
// *w0 = sqrt(w[0] w[M-1]), the mapped angles theta[k] = 2 atan(w[k] / w0) in
// (0, pi), and the minimum-phase response with the amplitudes' magnitude at
// every angle (the response table is interpolated up to pi, and held there).
// Returns 0; 1 with nothing written when M < 2 or an array is null.
int ComputeMinimumPhaseResponse(int M, const double* w, const ComplexValue<double>* amplitude, double* theta,
                                ComplexValue<double>* response, double* w0);
