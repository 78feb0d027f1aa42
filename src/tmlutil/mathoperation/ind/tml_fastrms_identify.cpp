/*
 * Turns a complex response sampled at angles on the unit circle into a continuous-time state-space
 * model. FitStateSpaceModel tabulates powers of z, has RationalFit solve for the numerator and
 * denominator coefficients, and repeats the solve with row weights taken from the previous
 * denominator. The coefficients then pass through TransferFunctionToStateSpace and BalanceMatrix,
 * the balancing factors are carried over to B and C, and ComputeStateSpaceMatrices applies the
 * bilinear map. Matrices are stored column by column, except for the row-by-row work copy inside
 * BalanceMatrix, so an index formula fits only one of the two layouts.
 */
#include "tmlutil/mathoperation/ind/tml_fastrms_identify.h"

#include <cmath>
#include <cstddef>

#include <Eigen/Dense>

#include "kestra/memory.h"
#include "ospra/tolerance.h"
#include "tmlutil/mathoperation/ind/tml_fastrms_linalg.h"

namespace {

using Complex = ComplexValue<double>;
using Velk::Memory::ScopedSMArray;
using Velk::Memory::SMVector;

constexpr int kReweightedPasses = 20;

std::size_t Size(long long n) { return static_cast<std::size_t>(n); }

// The rational least-squares problem in z: numerator basis (1 + z)^r z^(m-c)
// for c = 0..m, denominator basis -H z^(n-1-c) for c = 0..n-1, right-hand
// side H z^n, every row k weighted by weight[k]. Solved into x
// (m + 1 + n values).
struct RationalFit {
    int M, n, m;
    SMVector<Complex> powers;  // z_k^p at k * (n + 1) + p
    SMVector<Complex> lift;    // (1 + z_k)^r
    const Complex* H;

    Complex Power(int k, int p) const { return powers[Size(k) * (n + 1) + p]; }

    // Fills the real 2M x (m + 1 + n) matrix and its right-hand side as one
    // augmented matrix, and solves. The tall system is first reduced by a
    // Householder QR to its triangular factor, whose least-squares solution
    // (and singular values) are those of the full system, so that the SVD
    // solve works on a square matrix of m + 1 + n columns.
    bool Solve(const SMVector<double>& weight, Eigen::MatrixXd& a, double** x) const {
        // For n = 3 and m = 1 the five columns are the lifted z and 1, then -H z^2, -H z and -H.
        // The solution x has the same order: numerator first, then denominator, both in descending
        // powers.
        const int cols = m + 1 + n;
        a.resize(2 * static_cast<Eigen::Index>(M), cols + 1);
        for (int c = 0; c < cols; ++c) {
            for (int k = 0; k < M; ++k) {
                const Complex v = c <= m ? lift[k] * Power(k, m - c)
                                         : (Complex(-1.0, 0.0) * H[k]) * Power(k, n - 1 - (c - m - 1));
                // A complex equation becomes two real ones, the real part in row k and the
                // imaginary part in row M + k, because the unknown coefficients are real.
                a(k, c) = weight[k] * v.Real();
                a(M + k, c) = weight[k] * v.Imag();
            }
        }
        for (int k = 0; k < M; ++k) {
            const Complex v = H[k] * Power(k, n);
            a(k, cols) = weight[k] * v.Real();
            a(M + k, cols) = weight[k] * v.Imag();
        }
        // The Ref makes the factorisation work inside a and destroys its contents, which is why
        // each call fills the matrix again. Since the right-hand side is the last column, it is
        // transformed together with the others.
        Eigen::HouseholderQR<Eigen::Ref<Eigen::MatrixXd>> qr(a);
        const Eigen::MatrixXd r = a.topRows(cols + 1).triangularView<Eigen::Upper>();
        SMVector<double> square(Size(cols) * cols), rhs(Size(cols));
        for (int j = 0; j < cols; ++j) {
            for (int i = 0; i < cols; ++i) square[Size(j) * cols + i] = r(i, j);
            rhs[j] = r(j, cols);
        }
        // length stays 0 when SolveLeastSquares refuses its arguments. Its bool is not used, as it
        // judges an absolute residual; a solution of full length counts as solved.
        int length = 0;
        double residual = 0.0;
        SolveLeastSquares(square.data(), cols, cols, rhs.data(), cols, x, &length, &residual);
        return length == cols;
    }
};

}  // namespace

int FitStateSpaceModel(int M, const double* theta, const Complex* H, double w0, int order, int numeratorDegree,
                       double* A, double* B, double* C, double* D) {
    const int n = order, m = numeratorDegree;
    if (!theta || !H || !A || !B || !C || !D || n < 1 || m < 0 || m > n || M < 1 || !(w0 > 0.0) ||
        !std::isfinite(w0))
        return -1;
    const int cols = m + 1 + n;
    if (2LL * M < cols) return -1;
    const int r = n - m;

    RationalFit fit{M, n, m, SMVector<Complex>(Size(M) * (n + 1)), SMVector<Complex>(Size(M)), H};
    for (int k = 0; k < M; ++k) {
        const Complex e = Complex(0.0, theta[k]).Exp();
        const Complex z(e.Real(), e.Imag());
        // The powers are tabulated once, because every reweighted pass needs them again for all M
        // angles.
        for (int p = 0; p <= n; ++p) fit.powers[Size(k) * (n + 1) + p] = z.Pow(p);
        const Complex u(z.Real() + 1.0, z.Imag());
        fit.lift[k] = r == 0 ? Complex(1.0, 0.0) : u.Pow(r);
    }

    SMVector<double> weight(Size(M), 1.0);
    Eigen::MatrixXd a;
    // Frees the coefficient array on every return path. The pointer starts as null because the
    // solver resizes the block it is given, and later passes reuse it.
    struct Solution {
        double* p = nullptr;
        ~Solution() { SM_free(p); }
    } x;
    bool solved = fit.Solve(weight, a, &x.p);
    for (int pass = 0; solved && pass < kReweightedPasses; ++pass) {
        for (int k = 0; k < M; ++k) {
            Complex e = fit.Power(k, n);
            // Evaluates the previous denominator at z_k. The linear equations measure the response
            // error multiplied by this value, so the weight takes part of that factor out: a
            // magnitude of 4 gives 0.5. A magnitude of zero or one that is not finite gets weight
            // 1.
            for (int c = 0; c < n; ++c) e = e + fit.Power(k, n - 1 - c).Scale(x.p[m + 1 + c]);
            const double magnitude = e.Abs();
            weight[k] = magnitude > 0.0 && std::isfinite(magnitude) ? 1.0 / std::sqrt(magnitude) : 1.0;
        }
        solved = fit.Solve(weight, a, &x.p);
    }
    if (!solved) return -1;

    // num = (1 + z)^r (a_0 z^m + ... + a_m), n + 1 coefficients in
    // descending powers; den = (1, b_0, ..., b_{n-1}).
    SMVector<double> num(Size(n) + 1, 0.0), den(Size(n) + 1, 0.0);
    for (int c = 0; c <= m; ++c) num[c] = x.p[c];
    for (int step = 0; step < r; ++step)  // multiply by (z + 1)
        for (int i = m + step + 1; i >= 1; --i) num[i] += num[i - 1];
    den[0] = 1.0;
    for (int c = 0; c < n; ++c) den[c + 1] = x.p[m + 1 + c];

    double *a0 = nullptr, *b0 = nullptr, *c0 = nullptr, d0 = 0.0;
    if (TransferFunctionToStateSpace(num.data(), n + 1, den.data(), n + 1, &a0, &b0, &c0, &d0) != 0) return -1;
    // The code below treats A0 as n x n, so it needs the realisation to have kept all n + 1
    // denominator coefficients.
    ScopedSMArray<double> A0(a0), B0(b0), C0(c0);

    SMVector<double> scale(Size(n));
    SMVector<int> indices(Size(n) + 2);
    const int balanced = BalanceMatrix(A0.get(), scale.data(), indices.data(), n);
    for (int i = 0; i < n; ++i) {
        // Balancing multiplied column i by scale[i] and divided row i by it, so B is divided and C
        // multiplied by the same factor. The extra 2 cancels in the product of B and C: a scale of
        // 4 halves B and doubles C.
        const double t = 2.0 / scale[i];
        B0[i] = B0[i] * t;
        C0[i] = C0[i] / t;
    }

    // z = (w0 + s) / (w0 - s).
    const double root = std::sqrt(w0 + w0);
    SMVector<double> identity(Size(n) * n, 0.0), q(Size(n) * n, 0.0), rt(Size(n) * n, 0.0),
        s(Size(n) * n, 0.0);
    for (int i = 0; i < n; ++i) {
        const std::size_t d = Size(i) * n + i;
        identity[d] = 1.0;
        q[d] = -w0;
        rt[d] = root;
        s[d] = -1.0;
    }
    double *ao = nullptr, *bo = nullptr, *co = nullptr, *dout = nullptr;
    // With these diagonal matrices the result is w0 (A - I)(A + I)^-1. For one state with A = 0.5
    // and w0 = 10 it is -10 + 20 * 0.5 / 1.5, about -3.33: a pole inside the unit circle lands in
    // the left half plane.
    ComputeStateSpaceMatrices(n, identity.data(), q.data(), rt.data(), A0.get(), B0.get(), C0.get(), &d0, s.data(),
                              rt.data(), &ao, &bo, &co, &dout);
    ScopedSMArray<double> Ao(ao), Bo(bo), Co(co), Do(dout);
    if (!Ao || !Bo || !Co || !Do) return -1;

    // The transposed realisation (A^T, C^T, B^T, D) has the same response.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) A[Size(i) * n + j] = Ao[Size(i) + Size(j) * n];
    for (int i = 0; i < n; ++i) {
        B[i] = Co[i];
        C[i] = Bo[i];
    }
    // With r >= 1 the fitted function vanishes at z = -1 (s at infinity):
    // the feed-through is zero but for rounding.
    *D = r == 0 ? Do[0] : 0.0;
    return balanced;
}

int TransferFunctionToStateSpace(const double* num, int numLength, const double* den, int denLength, double** A,
                                 double** B, double** C, double* D) {
    if (!num || !den || !A || !B || !C || !D || numLength < 0 || denLength < 1) return 1;
    int first = 0;
    while (first < denLength && std::fabs(den[first]) <= Velk::Math::GetULPTolerance(den[first])) ++first;
    const int L = denLength - first;
    if (L < 1) return 1;
    const double* d = den + first;

    SMVector<double> numAligned(Size(L), 0.0);
    if (L > numLength) {
        // A shorter numerator lacks its high powers, so zeros go in front: a single 5 over three
        // denominator coefficients becomes 0, 0, 5.
        for (int i = 0; i < numLength; ++i) numAligned[L - numLength + i] = num[i];
    } else {
        for (int i = 0; i < L; ++i) numAligned[i] = num[i];
    }
    SMVector<double> beta(Size(L)), alpha(Size(L > 1 ? L - 1 : 0));
    for (int i = 0; i < L; ++i) beta[i] = numAligned[i] / d[0];
    for (int i = 0; i + 1 < L; ++i) alpha[i] = d[i + 1] / d[0];

    const int q = L - 1;
    // Only the first row and the ones below the diagonal are written, so the remaining entries
    // depend on SM_alloc returning zeroed memory.
    double* a = static_cast<double*>(SM_alloc(sizeof(double) * Size(q) * q));
    double* b = static_cast<double*>(SM_alloc(sizeof(double) * Size(q)));
    double* c = static_cast<double*>(SM_alloc(sizeof(double) * Size(q)));
    for (int j = 0; j < q; ++j) {
        a[Size(j) * q] = -alpha[j];
        if (j + 1 < q) a[Size(j) * q + j + 1] = 1.0;
        // Splits off the constant part beta[0], which becomes D. For (2z + 3) / (z + 0.5), D is 2
        // and C is 3 - 2 * 0.5 = 2.
        c[j] = beta[j + 1] - beta[0] * alpha[j];
    }
    if (q > 0) b[0] = 1.0;
    *A = a;
    *B = b;
    *C = c;
    *D = beta[0];
    return 0;
}

double ComputeBalanceScale(double x) {
    if (!(x > 0.0) || !std::isfinite(x)) return 1.0;
    // A first guess from the logarithm, which the two loops then correct. For x = 100, e is 2 and
    // f starts at 4; 100 > 32 doubles it to 8, and 100 > 128 stops there.
    const int e = static_cast<int>(std::log(0.5 * x) / std::log(4.0));
    double f = e == 2 ? 4.0 : std::pow(2.0, e);
    while (f * f * 0.5 >= x) f *= 0.5;
    while (x > 2.0 * f * f) f *= 2.0;
    return f;
}

namespace {

// Whether every entry of row (or column) j outside the diagonal is exactly
// zero; a NaN counts as non-zero.
bool OffDiagonalRowZero(const double* W, int j, int n) {
    for (int c = 0; c < n; ++c)
        if (c != j && !(W[Size(j) * n + c] == 0.0)) return false;
    return true;
}
bool OffDiagonalColumnZero(const double* W, int j, int n) {
    for (int r = 0; r < n; ++r)
        if (r != j && !(W[Size(r) * n + j] == 0.0)) return false;
    return true;
}

}  // namespace

// Fills indices from the end with the rows that are zero off the diagonal and returns n - 1 less
// their number. A 1 x 1 matrix has no off-diagonal entry, so the result is -1 and BalanceMatrix
// returns 1.
int FindBalanceHighIndex(const double* W, int* indices, int n) {
    int hi = n - 1;
    for (int j = n - 1; j >= 0; --j) {
        if (OffDiagonalRowZero(W, j, n)) {
            indices[hi] = j;
            --hi;
        }
    }
    return hi;
}

int FindBalanceLowIndex(const double* W, int* indices, int hi, int n) {
    if (hi < 1) return 0;
    int lo = 0, j = 0;
    while (j < hi) {
        if (OffDiagonalColumnZero(W, j, n)) {
            if (j > lo) {
                indices[lo] = j;
                ++lo;
            } else {
                ++lo;
                ++j;
            }
        } else {
            ++j;
        }
    }
    return lo;
}

int BalanceMatrix(double* A, double* scale, int* indices, int n) {
    if (!A || !scale || !indices || n < 1) return 1;
    // The work is done on a copy, so the early return leaves A untouched.
    SMVector<double> W(Size(n) * n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) W[Size(r) * n + c] = A[Size(r) + Size(c) * n];
    for (int i = 0; i < n; ++i) {
        indices[i] = i;
        scale[i] = 1.0;
    }
    const int hi = FindBalanceHighIndex(W.data(), indices, n);
    indices[n + 1] = hi;
    const int lo = FindBalanceLowIndex(W.data(), indices, hi, n);
    indices[n] = lo;
    if (lo >= hi) return 1;

    auto w = [&](int r, int c) -> double& { return W[Size(r) * n + c]; };
    bool changed = true;
    while (changed) {
        changed = false;
        for (int i = lo; i <= hi; ++i) {
            double c = 0.0, r = 0.0;
            for (int j = lo; j <= hi; ++j) {
                if (j == i) continue;
                c += std::fabs(w(j, i));
                r += std::fabs(w(i, j));
            }
            if (c == 0.0 || r == 0.0) continue;
            const double f = ComputeBalanceScale(r / c);
            const double g = 1.0 / f;
            // A change is made only if it cuts the combined sum by more than 5 percent, which lets
            // the loop end. With r = 100 and c = 1, f is 8 and the sum falls from 101 to 12.5 + 8
            // = 20.5. NaN sums fail the comparison and change nothing.
            if ((r + c) * 0.95 > g * r + f * c) {
                scale[i] *= f;
                // The diagonal entry is multiplied by f here and by 1 / f in the next loop, so it
                // keeps its value. Powers of two add no rounding error short of overflow or
                // underflow.
                for (int j = 0; j <= hi; ++j) w(j, i) *= f;
                for (int j = lo; j < n; ++j) w(i, j) *= g;
                changed = true;
            }
        }
    }
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) A[Size(r) + Size(c) * n] = W[Size(r) * n + c];
    return 0;
}
