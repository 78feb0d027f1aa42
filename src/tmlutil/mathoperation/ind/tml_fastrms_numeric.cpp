// Numeric entry points of the fast RMS fit: each checks its pointers and the
// sizes that must fit together (a mismatch never reaches Eigen, which does
// not check sizes in a release build), then forwards to its body.
#include "tmlutil/tml_fastrms_numeric.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>

#include "tml_fastrms_linalg.h"

namespace {

using Eigen::Index;
using Eigen::MatrixXcd;
using Eigen::MatrixXd;
using Complex = std::complex<double>;

// x / e computed as x conj(e) / |e|^2.
Complex DivideByConjugate(const Complex& x, const Complex& e) {
    const double n = e.real() * e.real() + e.imag() * e.imag();
    const Complex t = x * std::conj(e);
    return Complex(t.real() / n, t.imag() / n);
}

// sqrt(0.5 s) for s rounded to float when that is positive, else 0
// (NaN included).
float RmsOf(double s) {
    const float sigma = static_cast<float>(s);
    if (!(sigma > 0.0f)) return 0.0f;
    return static_cast<float>(std::sqrt(0.5 * static_cast<double>(sigma)));
}

bool FitsInt(std::int64_t v) { return v >= 0 && v <= std::numeric_limits<int>::max(); }

// The solver squares and sums elements on the way: a matrix whose largest
// element lies outside [2^-300, 2^300] is solved scaled by a power of two
// (exact), which leaves the eigenvectors as they are and scales the
// eigenvalues, which are then scaled back. Ordinary matrices are solved as
// given.
constexpr int kSafeExponent = 300;

bool AllFinite(const MatrixXcd& m) {
    for (Index j = 0; j < m.cols(); ++j)
        for (Index i = 0; i < m.rows(); ++i)
            if (!std::isfinite(m(i, j).real()) || !std::isfinite(m(i, j).imag())) return false;
    return true;
}

bool EigenDecomposeMatrix(const double* a, int n, double* vectors, double* values) {
    MatrixXd M;
    CopyArrayToMatrix(a, n, n, M);
    double largest = 0.0;
    bool finite = true;
    for (Index j = 0; j < M.cols(); ++j)
        for (Index i = 0; i < M.rows(); ++i) {
            if (!std::isfinite(M(i, j))) finite = false;
            else largest = std::max(largest, std::fabs(M(i, j)));
        }
    int exponent = 0;
    if (finite && largest > 0.0) {
        const int e = std::ilogb(largest);
        if (e > kSafeExponent || e < -kSafeExponent) {
            exponent = e;
            for (Index j = 0; j < M.cols(); ++j)
                for (Index i = 0; i < M.rows(); ++i) M(i, j) = std::ldexp(M(i, j), -exponent);
        }
    }
    MatrixXcd V, lambda;
    bool ok = ComputeEigenVectorsAndValues(M, V, lambda);
    if (exponent != 0)
        for (Index j = 0; j < lambda.cols(); ++j)
            for (Index i = 0; i < lambda.rows(); ++i)
                lambda(i, j) = Complex(std::ldexp(lambda(i, j).real(), exponent),
                                       std::ldexp(lambda(i, j).imag(), exponent));
    // A result that holds a value that is not finite is no decomposition.
    if (ok && !(AllFinite(V) && AllFinite(lambda))) {
        ok = false;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        V.fill(Complex(nan, nan));
        lambda.fill(Complex(nan, nan));
    }
    int r = 0, c = 0;
    CopyComplexMatrixToArray(V, vectors, &r, &c);
    CopyComplexMatrixToArray(lambda, values, &r, &c);
    return ok;
}

void EigenFastRms1(int p, int r, const double* A, int nA, const double* G1, const double* G2, const double* G3,
                   const double* G4, const double* F, int fCols, const double* Cm, const double* W, const double* d,
                   double* out) {
    const int pr = p * r;
    MatrixXcd mA, mF, mCm, mDm;
    MatrixXd mG1, mG2, mG3, mG4, mW;
    CopyArrayToComplexMatrix(A, nA, nA, mA);
    CopyArrayToMatrix(G1, nA, p, mG1);
    CopyArrayToMatrix(G2, pr, p, mG2);
    CopyArrayToMatrix(G3, p, pr, mG3);
    CopyArrayToMatrix(G4, p, p, mG4);
    CopyArrayToComplexMatrix(F, pr, fCols, mF);
    CopyArrayToComplexMatrix(Cm, nA, nA, mCm);
    CopyArrayToMatrix(W, nA, fCols, mW);
    MakeComplexDiagonalMatrix(d, fCols, fCols, mDm);

    // X1 solves (-A) X1 = G1 G3 F.
    const MatrixXcd rhs1 = (mG1 * mG3).cast<Complex>() * mF;
    MatrixXcd X1;
    SolveComplexLeastSquaresMatrix(-mA, rhs1, X1);

    // Q = X1 ./ (Cm W - W Dm).
    const MatrixXcd mWc = mW.cast<Complex>();
    const MatrixXcd E = mCm * mWc - mWc * mDm;
    MatrixXcd Q(nA, fCols);
    for (Index j = 0; j < fCols; ++j)
        for (Index i = 0; i < nA; ++i) Q(i, j) = DivideByConjugate(X1(i, j), E(i, j));

    // Bg = [[A, A Q], [0, F]], N x k.
    const Index N = nA + pr;
    const Index k = nA + fCols;
    MatrixXcd Bg = MatrixXcd::Zero(N, k);
    Bg.topLeftCorner(nA, nA) = mA;
    Bg.topRightCorner(nA, fCols) = mA * Q;
    Bg.bottomRightCorner(pr, fCols) = mF;

    // lambda = (diagonal of Cm, then d).
    Eigen::VectorXcd lambda(k);
    for (Index i = 0; i < nA; ++i) lambda(i) = mCm(i, i);
    for (Index i = 0; i < fCols; ++i) lambda(nA + i) = mDm(i, i);

    // P = U U^T with U = [G1 G4; G2].
    MatrixXd U(N, p);
    U.topRows(nA) = mG1 * mG4;
    U.bottomRows(pr) = mG2;
    const MatrixXd P = U * U.transpose();

    // Y Bg^H = P, then Bg X2 = Y.
    const MatrixXcd BgH = Bg.adjoint();
    MatrixXcd Y, X2;
    SolveComplexLeastSquaresFromRight(P, BgH, Y);
    SolveComplexLeastSquaresMatrix(Bg, Y, X2);

    // S = Lambda J + J conj(Lambda), R = -X2 ./ S.
    const MatrixXcd J = MatrixXcd::Ones(k, k);
    const MatrixXcd S = lambda.asDiagonal() * J + J * lambda.conjugate().asDiagonal();
    MatrixXcd R(k, k);
    for (Index j = 0; j < k; ++j)
        for (Index i = 0; i < k; ++i) R(i, j) = DivideByConjugate(-X2(i, j), S(i, j));

    const MatrixXcd Out = Bg * R * BgH;
    int rows = 0, cols = 0;
    CopyComplexMatrixToArrayByRows(Out, out, &rows, &cols);
}

float FastRmsComputeRms(const double* x, int xCount, const double* y, int yCount, const double* c) {
    const int n = xCount + yCount;
    Eigen::RowVectorXd v(n);
    for (Index i = 0; i < xCount; ++i) v(i) = x[i];
    for (Index i = 0; i < yCount; ++i) v(xCount + i) = y[i];
    MatrixXd C;
    CopyArrayToMatrix(c, n, n, C);
    const Eigen::RowVectorXd w = v * C.transpose();
    double s = 0.0;
    for (Index i = 0; i < n; ++i) s += v(i) * w(i);
    return RmsOf(s);
}

float FastRmsComputeVonMisesRms(const double* a, int n, const double* b, int m, const double* c, int k) {
    MatrixXd Ma, Mb, Mc;
    CopyArrayToMatrix(a, m, n, Ma);
    CopyArrayToMatrix(b, m, m, Mb);
    CopyArrayToMatrix(c, k, k, Mc);
    const MatrixXd T = Ma.transpose() * Mb * Ma;
    const MatrixXd Wv = Mc.topLeftCorner(n, n);
    double s = 0.0;
    for (Index j = 0; j < n; ++j)
        for (Index i = 0; i < n; ++i) s += T(i, j) * Wv(i, j);
    return RmsOf(s);
}

}  // namespace

bool TML_MATH_eigendecomposition(const double* a, int rows, int cols, double* vectors, double* values) {
    if (!vectors || !values || !a) return false;
    if (rows < 0 || rows != cols) return false;
    return EigenDecomposeMatrix(a, rows, vectors, values);
}

bool TML_MATH_eigenfastrms1(int p, int r, const double* A, int nA, const double* G1, int g1Rows, int g1Cols,
                            const double* G2, const double* G3, const double* G4, const double* F, int fRows,
                            int fCols, const double* Cm, int nC, const double* W, int wRows, int wCols,
                            const double* d, int nD, int /*unused*/, double* out, int* /*status*/) {
    if (!out || !A || !G1 || !G2 || !G3 || !G4 || !F || !Cm || !W || !d) return false;
    if (p < 0 || r < 0 || nA < 0 || fCols < 0) return false;
    const std::int64_t pr = static_cast<std::int64_t>(p) * r;
    if (!FitsInt(pr) || !FitsInt(nA + pr) || !FitsInt(static_cast<std::int64_t>(nA) + fCols)) return false;
    if (g1Rows != nA || g1Cols != p) return false;
    if (fRows != pr) return false;
    if (nC != nA || wRows != nA) return false;
    if (wCols != fCols || nD != fCols) return false;
    EigenFastRms1(p, r, A, nA, G1, G2, G3, G4, F, fCols, Cm, W, d, out);
    return true;
}

bool TML_MATH_fastrmsComputeRMS(const double* x, int xCount, const double* y, int yCount, const double* c, int rows,
                                int cols, float* out) {
    if (!out || !x || !y || !c) return false;
    if (xCount < 0 || yCount < 0) return false;
    const std::int64_t n = static_cast<std::int64_t>(xCount) + yCount;
    if (!FitsInt(n) || rows != n || cols != n) return false;
    *out = FastRmsComputeRms(x, xCount, y, yCount, c);
    return true;
}

bool TML_MATH_fastrmsComputeVonMisesRMS(const double* a, int n, const double* b, int m, const double* c, int k,
                                        float* out) {
    if (!out || !a || !b || !c) return false;
    if (n < 0 || m < 0 || k < n) return false;
    *out = FastRmsComputeVonMisesRms(a, n, b, m, c, k);
    return true;
}
