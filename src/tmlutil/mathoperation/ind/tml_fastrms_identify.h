// State-space identification of the fast RMS fit: a continuous-time
// single-input single-output model whose response approximates a complex
// response given on the unit circle of the bilinear map
// z = (w0 + s) / (w0 - s).
//
// The model of order n and relative order r (0 <= r <= n) is fitted in z as
//   H(z) = (1 + z)^r N(z) / D(z),  N of degree n - r,  D = z^n + ...,
// so that its r zeros at z = -1 become the r zeros at infinity of the
// continuous model: one least-squares solve followed by twenty reweighted
// ones. The fitted transfer function is realised in controller form,
// balanced, and mapped to continuous time.
#pragma once

#include "tmlutil/mathoperation/ind/tml_complex_value.h"

// For the M angles theta (radians) with the responses H there, w0 > 0, the
// order n >= 1 and the numerator degree m (n - m the relative order,
// 0 <= m <= n): the model (A n x n column by column, B and C n values, D) of
// the caller's arrays. Returns the result of BalanceMatrix on the realised
// matrix (0 or 1), or -1 with nothing written for arguments outside these
// ranges, null arrays, or fewer equations (2M) than unknowns (n + m + 1).
int FitStateSpaceModel(int M, const double* theta, const ComplexValue<double>* H, double w0, int order,
                       int numeratorDegree, double* A, double* B, double* C, double* D);

// Controller-form realisation of num(s) / den(s), both in descending powers:
// leading coefficients of den within tolerance of zero are dropped (L
// coefficients remain); num is right-aligned in L entries (or cut to its
// first L); then q = L - 1 states, A (q x q column by column) with first row
// -den[1..]/den[0] and ones below the diagonal, B = e1, C and the
// feed-through *D. *A, *B and *C receive new SM_alloc arrays (the caller
// frees them). Returns 0; 1 with nothing written when no coefficient of den
// survives the trimming or an argument is null.
int TransferFunctionToStateSpace(const double* num, int numLength, const double* den, int denLength, double** A,
                                 double** B, double** C, double* D);

// Balances the n x n matrix A (column by column) in place by a diagonal
// similarity of powers of two: scale receives the n factors (A becomes
// diag(scale)^-1 A diag(scale)), indices the n + 2 ints of the searches
// (indices[n] = lo, indices[n+1] = hi). Returns 1 when lo >= hi (A
// unchanged, every scale 1), else 0.
int BalanceMatrix(double* A, double* scale, int* indices, int n);
// The power of two f with x / 2 <= f^2 < 2x.
double ComputeBalanceScale(double x);
// The searches of BalanceMatrix on its row-by-row work matrix W.
int FindBalanceHighIndex(const double* W, int* indices, int n);
int FindBalanceLowIndex(const double* W, int* indices, int hi, int n);
