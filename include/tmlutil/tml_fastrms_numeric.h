// Numeric entry points of the fast RMS fit for host programs: the eigen
// decomposition of a real matrix, a combined state-space computation that
// solves a Lyapunov-type equation in the coordinates of given eigenvalues,
// and the RMS value of a quadratic form and of a von Mises quadratic form.
//
// Real matrices are arrays of doubles column by column (element (i, j) of an
// r x c matrix at index i + j*r); complex matrices are (real, imaginary)
// pairs column by column. Output arrays belong to the caller and must be
// large enough; nothing is allocated for the caller.
//
// Each function returns false, writing nothing, when a pointer argument is
// null or the sizes do not fit together as stated below. Otherwise it
// returns true; a rank-deficient operand or a poorly fitting solve shows only
// in the values written. An allocation failure raises std::bad_alloc.
#pragma once

#include "tmlutil/tml_export.h"

// Eigen decomposition of the real rows x cols matrix a, which must be
// square (n = rows = cols, n >= 0). vectors receives the n x n complex
// eigenvector matrix (one unit eigenvector per column, 2n^2 doubles),
// values the n complex eigenvalues (2n doubles). When the decomposition does
// not succeed (an infinite or NaN element, or a result that is not finite),
// both are filled with NaN and the result is false. Matrices of very large or
// very small elements are solved scaled by a power of two.
TMLUTIL_API bool TML_MATH_eigendecomposition(const double* a, int rows, int cols, double* vectors, double* values);

// With Dm = diag(d), lambda = (diagonal of Cm, then d) and Lambda = diag(lambda):
//   X1 = least-squares solution of (-A) X1 = G1 G3 F,
//   Q = X1 ./ (Cm W - W Dm) element by element,
//   Bg = [[A, A Q], [0, F]],
//   P = U U^T with U = G1 G4 stacked above G2,
//   Y = least-squares solution of Y Bg^H = P,
//   X2 = least-squares solution of Bg X2 = Y,
//   R(i, j) = -X2(i, j) / (lambda_i + conj(lambda_j)),
//   out = Bg R Bg^H, N x N with N = nA + p r, written ROW BY ROW as
//   (real, imaginary) pairs (2 N^2 doubles).
// A is complex nA x nA, G1 real (g1Rows = nA) x (g1Cols = p), G2 real (p r) x p,
// G3 real p x (p r), G4 real p x p, F complex (fRows = p r) x fCols,
// Cm complex nC x nC with nC = nA, W real (wRows = nA) x (wCols = fCols),
// d nD = fCols complex values. unused is not read; status is never read or
// written and may be null. When Bg is square and invertible, out solves
// Ab out + out Ab^H + P = 0 with Ab = Bg Lambda Bg^-1.
TMLUTIL_API bool TML_MATH_eigenfastrms1(int p, int r, const double* A, int nA, const double* G1, int g1Rows,
                                        int g1Cols, const double* G2, const double* G3, const double* G4,
                                        const double* F, int fRows, int fCols, const double* Cm, int nC,
                                        const double* W, int wRows, int wCols, const double* d, int nD, int unused,
                                        double* out, int* status);

// s = v C v^T for the row v = (x[0..xCount-1], y[0..yCount-1]) and the
// rows x cols matrix c, which must be square of size xCount + yCount;
// *out = sqrt(0.5 s) when s, rounded to float, is positive, else 0.
TMLUTIL_API bool TML_MATH_fastrmsComputeRMS(const double* x, int xCount, const double* y, int yCount, const double* c,
                                            int rows, int cols, float* out);

// s = sum over i, j of T(i, j) Wv(i, j) with T = a^T b a (a is m x n, b is
// m x m) and Wv the top-left n x n block of the k x k matrix c (k >= n);
// *out as for TML_MATH_fastrmsComputeRMS.
TMLUTIL_API bool TML_MATH_fastrmsComputeVonMisesRMS(const double* a, int n, const double* b, int m, const double* c,
                                                    int k, float* out);
