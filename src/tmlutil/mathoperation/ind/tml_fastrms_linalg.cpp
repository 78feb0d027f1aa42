/*
 * Does the dense linear algebra of the fit on plain arrays by copying them into Eigen matrices,
 * solving there and copying the results back. The least-squares routines rest on SvdSolve, apart
 * from a direct division for one equation in one unknown, and a decomposition that fails shows as
 * NaN in the result. Arrays returned through a double pointer are resized in place, so the pointer
 * must be null or come from SM_alloc. The state-space kernels at the end use the same copies and
 * solvers to transform a model and to evaluate its response.
 */
#include "tml_fastrms_linalg.h"

#include <complex>
#include <cstddef>
#include <limits>
#include <new>
#include <stdexcept>

#include "kestra/memory.h"

namespace {

using Eigen::Index;
using Eigen::MatrixXcd;
using Eigen::MatrixXd;
using Eigen::VectorXcd;
using Eigen::VectorXd;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The copy helpers call this before Eigen sees the size. Zero is allowed and gives an empty
// matrix.
void RequireSize(int n) {
    if (n < 0) throw std::invalid_argument("negative matrix size");
}

// Resizes *block (null or from SM_alloc) to count doubles.
double* ResizeDoubles(double* block, std::size_t count) {
    // Without this test the byte count could wrap round: with a 64-bit size_t, 2^61 doubles would
    // ask for 0 bytes.
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(double)) throw std::bad_alloc();
    return static_cast<double*>(SM_realloc(block, count * sizeof(double)));
}

int ToInt(Index n) {
    // A size that does not fit in an int raises an exception, so a caller never receives a
    // truncated dimension.
    if (n > std::numeric_limits<int>::max()) throw std::bad_alloc();
    return static_cast<int>(n);
}

// Minimum-norm least-squares solution X of A X = B by the SVD of A.
template <class Scalar>
Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic> SvdSolve(
    const Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic>& A,
    const Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic>& B) {
    using Mat = Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic>;
    if (A.rows() != B.rows()) throw std::invalid_argument("least-squares operands do not fit together");
    // Without equations or unknowns the minimum-norm solution is zero, and the SVD is not started
    // on an empty matrix.
    if (A.rows() == 0 || A.cols() == 0) return Mat::Zero(A.cols(), B.cols());
    // The SVD also copes with singular and non-square matrices, since negligible singular values
    // are left out of the solve. The single equation x + y = 2 gives (1, 1), the shortest of its
    // solutions.
    Eigen::JacobiSVD<Mat> svd(A, Eigen::ComputeThinU | Eigen::ComputeThinV);
    // Failure is reported through the values, in the expected shape. Residual tests of the form r
    // < limit are then false, because NaN compares false.
    if (svd.info() != Eigen::Success) return Mat::Constant(A.cols(), B.cols(), Scalar(kNaN));
    return svd.solve(B);
}

}  // namespace

// ---- copies -----------------------------------------------------------------

void CopyArrayToMatrix(const double* a, int rows, int cols, MatrixXd& m) {
    RequireSize(rows);
    RequireSize(cols);
    m.resize(rows, cols);
    // The array is read column by column: with 3 rows, element (1, 2) is a[7]. The loop variables
    // are Index, so the offset is not computed in int.
    for (Index j = 0; j < cols; ++j)
        for (Index i = 0; i < rows; ++i) m(i, j) = a[i + j * rows];
}

void CopyArrayToVector(const double* a, int n, VectorXd& v) {
    RequireSize(n);
    v.resize(n);
    for (Index i = 0; i < n; ++i) v(i) = a[i];
}

void CopyRealArrayToComplexMatrix(const double* a, int rows, int cols, MatrixXcd& m) {
    RequireSize(rows);
    RequireSize(cols);
    m.resize(rows, cols);
    for (Index j = 0; j < cols; ++j)
        for (Index i = 0; i < rows; ++i) m(i, j) = std::complex<double>(a[i + j * rows], 0.0);
}

void CopyRealArrayToComplexVector(const double* a, int n, VectorXcd& v) {
    RequireSize(n);
    v.resize(n);
    for (Index i = 0; i < n; ++i) v(i) = std::complex<double>(a[i], 0.0);
}

void CopyArrayToComplexMatrix(const double* pairs, int rows, int cols, MatrixXcd& m) {
    RequireSize(rows);
    RequireSize(cols);
    m.resize(rows, cols);
    for (Index j = 0; j < cols; ++j)
        for (Index i = 0; i < rows; ++i) {
            // Complex values lie as (real, imaginary) pairs, so the offset is doubled: with 3
            // rows, element (1, 2) is at 14 and 15.
            const Index k = 2 * (i + j * rows);
            m(i, j) = std::complex<double>(pairs[k], pairs[k + 1]);
        }
}

void MakeComplexDiagonalMatrix(const double* pairs, int n, int, MatrixXcd& m) {
    RequireSize(n);
    // The matrix is cleared first because the loop writes only the diagonal. pairs holds n pairs
    // and not a full matrix.
    m = MatrixXcd::Zero(n, n);
    for (Index i = 0; i < n; ++i) m(i, i) = std::complex<double>(pairs[2 * i], pairs[2 * i + 1]);
}

void CopyMatrixToNewArray(const MatrixXd& m, double** out, int* rows, int* cols) {
    *rows = ToInt(m.rows());
    *cols = ToInt(m.cols());
    // Resizes the block the caller already has, so *out may move. The old pointer must not be used
    // afterwards.
    double* p = ResizeDoubles(*out, static_cast<std::size_t>(m.rows()) * static_cast<std::size_t>(m.cols()));
    *out = p;
    for (Index j = 0; j < m.cols(); ++j)
        for (Index i = 0; i < m.rows(); ++i) p[i + j * m.rows()] = m(i, j);
}

// Allocates nothing: out must already have room for 2 * rows * cols doubles.
void CopyComplexMatrixToArray(const MatrixXcd& m, double* out, int* rows, int* cols) {
    *rows = ToInt(m.rows());
    *cols = ToInt(m.cols());
    for (Index j = 0; j < m.cols(); ++j)
        for (Index i = 0; i < m.rows(); ++i) {
            const Index k = 2 * (i + j * m.rows());
            out[k] = m(i, j).real();
            out[k + 1] = m(i, j).imag();
        }
}

void CopyComplexMatrixToArrayByRows(const MatrixXcd& m, double* out, int* rows, int* cols) {
    *rows = ToInt(m.rows());
    *cols = ToInt(m.cols());
    for (Index i = 0; i < m.rows(); ++i)
        for (Index j = 0; j < m.cols(); ++j) {
            // Here the column index runs fastest: with 3 columns, element (1, 2) is at 10 and 11.
            const Index k = 2 * (j + i * m.cols());
            out[k] = m(i, j).real();
            out[k + 1] = m(i, j).imag();
        }
}

// ---- solves and decompositions -------------------------------------------

bool IsLeastSquaresResidualSmall(const MatrixXd& A, const MatrixXd& B, const MatrixXd& X) {
    // An empty right-hand side counts as solved, whatever the other dimensions are.
    if (B.size() == 0) return true;
    if (A.rows() != B.rows() || A.cols() != X.rows() || X.cols() != B.cols())
        throw std::invalid_argument("least-squares operands do not fit together");
    // The limit applies to the sum of squares and is absolute, not relative to B. One entry that
    // is off by 0.003 gives 9e-6 and passes; 0.004 gives 1.6e-5 and does not.
    const double r = (A * X - B).squaredNorm();
    return r < 1e-5;
}

bool SolveLeastSquaresMatrix(const MatrixXd& A, const MatrixXd& B, MatrixXd& X) {
    // X is stored whatever the verdict, so a false result still comes with the best solution
    // found.
    X = SvdSolve<double>(A, B);
    return IsLeastSquaresResidualSmall(A, B, X);
}

double SolveComplexLeastSquares(const MatrixXcd& A, const VectorXcd& b, VectorXcd& x) {
    x = SvdSolve<std::complex<double>>(A, b);
    if (b.size() == 0) return 0.0;
    return (A * x - b).squaredNorm();
}

double SolveComplexLeastSquaresMatrix(const MatrixXcd& A, const MatrixXcd& B, MatrixXcd& X) {
    X = SvdSolve<std::complex<double>>(A, B);
    return 0.0;
}

double SolveComplexLeastSquaresFromRight(const MatrixXd& P, const MatrixXcd& A, MatrixXcd& Y) {
    // Solves Y A = P in the transposed form A^T Y^T = P^T. Plain transposes are used on both
    // sides; an adjoint would conjugate the coefficients.
    const MatrixXcd At = A.transpose();
    const MatrixXcd Pt = P.transpose().cast<std::complex<double>>();
    const MatrixXcd Z = SvdSolve<std::complex<double>>(At, Pt);
    Y = Z.transpose();
    return 0.0;
}

bool SolveLeastSquares(const double* a, int rows, int cols, const double* b, int bLength, double** x, int* xLength,
                       double* residual) {
    if (!a || !b || !x || !xLength || !residual) return false;
    if (rows < 0 || cols < 0 || rows != bLength) return false;
    // One equation in one unknown is answered by plain division without an SVD. *residual keeps
    // the value it had on this path.
    if (rows == 1 && cols == 1) {
        *x = ResizeDoubles(*x, 1);
        *xLength = 1;
        (*x)[0] = b[0] / a[0];
        return true;
    }
    MatrixXd M;
    CopyArrayToMatrix(a, rows, cols, M);
    VectorXd v;
    CopyArrayToVector(b, bLength, v);
    const VectorXd xh = SvdSolve<double>(M, v);
    const double r = bLength == 0 ? 0.0 : (M * xh - v).squaredNorm();
    double* p = ResizeDoubles(*x, static_cast<std::size_t>(cols));
    *x = p;
    for (Index i = 0; i < cols; ++i) p[i] = xh(i);
    *xLength = cols;
    *residual = r;
    // False has two meanings: arguments refused with nothing written, or a solution that was
    // stored but leaves a squared residual of 1e-4 or more. *xLength tells them apart if the
    // caller sets it to 0 first.
    return r < 1e-4;
}

bool ComputeThinMatrixU(const MatrixXd& M, MatrixXd& U) {
    // The thin factor has as many columns as the smaller dimension: a 3 x 2 matrix gives a 3 x 2
    // U, and an empty one gives a U without columns.
    const Index k = M.rows() < M.cols() ? M.rows() : M.cols();
    if (k == 0) {
        U.resize(M.rows(), 0);
        return true;
    }
    Eigen::JacobiSVD<MatrixXd> svd(M, Eigen::ComputeThinU);
    if (svd.info() != Eigen::Success) {
        U = MatrixXd::Constant(M.rows(), k, kNaN);
        return false;
    }
    U = svd.matrixU();
    return true;
}

bool ComputeLeftSingularVectors(const double* a, int rows, int cols, double** U, int* uRows, int* uCols) {
    if (!a || !U || !uRows || !uCols || rows < 0 || cols < 0) return false;
    MatrixXd M;
    CopyArrayToMatrix(a, rows, cols, M);
    MatrixXd u;
    const bool ok = ComputeThinMatrixU(M, u);
    // Copied even when the decomposition failed, so the caller then finds an array of NaN in the
    // usual shape together with the false result.
    CopyMatrixToNewArray(u, U, uRows, uCols);
    return ok;
}

bool ComputeEigenVectorsAndValues(const MatrixXd& M, MatrixXcd& V, MatrixXcd& lambda) {
    if (M.rows() != M.cols()) throw std::invalid_argument("eigen decomposition of a non-square matrix");
    const Index n = M.rows();
    if (n == 0) {
        V.resize(0, 0);
        lambda.resize(0, 1);
        return true;
    }
    // A matrix with an infinite or NaN element has no meaningful
    // decomposition (the solver may even report success on some of them).
    Eigen::EigenSolver<MatrixXd> solver;
    if (M.allFinite()) solver.compute(M, true);
    // The finite test must come first: info() on a solver that has not computed anything trips an
    // Eigen assertion.
    if (!M.allFinite() || solver.info() != Eigen::Success) {
        V = MatrixXcd::Constant(n, n, std::complex<double>(kNaN, kNaN));
        lambda = MatrixXcd::Constant(n, 1, std::complex<double>(kNaN, kNaN));
        return false;
    }
    V = solver.eigenvectors();
    // The eigenvalues form an n x 1 column in the order of the columns of V. They are complex even
    // though M is real, since a real matrix may have conjugate pairs.
    lambda = solver.eigenvalues();
    return true;
}

double ComputeOperatorNorm(const double* a, int rows, int cols) {
    if (!a || rows < 0 || cols < 0 || rows == 0 || cols == 0) return 0.0;
    // The largest singular value of a single row or column is its Euclidean length, so no SVD is
    // needed. stableNorm scales as it sums, so entries such as 1e200 do not overflow when squared.
    if (rows == 1 || cols == 1) {
        VectorXd v;
        CopyArrayToVector(a, rows * cols, v);
        return v.stableNorm();
    }
    MatrixXd M;
    CopyArrayToMatrix(a, rows, cols, M);
    // Only the singular values are computed. Eigen sorts them in descending order, so the first
    // one is the norm.
    Eigen::JacobiSVD<MatrixXd> svd(M);
    // A matrix with an infinite or NaN element: its largest magnitude
    // (infinity or NaN) stands for the norm.
    if (svd.info() != Eigen::Success) return M.cwiseAbs().maxCoeff<Eigen::PropagateNaN>();
    return svd.singularValues()(0);
}

// ---- state-space kernels ---------------------------------------------------

bool ComputeStateSpaceMatrices(int n, const double* P, const double* Q, const double* R, const double* A,
                               const double* B, const double* C, const double* D, const double* S, const double* T,
                               double** Ao, double** Bo, double** Co, double** Do) {
    if (!P || !Q || !R || !A || !B || !C || !D || !S || !T || !Ao || !Bo || !Co || !Do || n < 0) return false;
    MatrixXd mP, mQ, mR, mA, mB, mC, mD, mS, mT;
    CopyArrayToMatrix(P, n, n, mP);
    CopyArrayToMatrix(Q, n, n, mQ);
    CopyArrayToMatrix(R, n, n, mR);
    CopyArrayToMatrix(A, n, n, mA);
    CopyArrayToMatrix(B, n, 1, mB);
    CopyArrayToMatrix(C, 1, n, mC);
    CopyArrayToMatrix(D, 1, 1, mD);
    CopyArrayToMatrix(S, n, n, mS);
    CopyArrayToMatrix(T, n, n, mT);

    MatrixXd X1;
    // X1 solves (P - S A) X1 = T and serves both Ao = Q + R A X1 and Co = C X1, so the inverse is
    // never formed.
    const bool ok1 = SolveLeastSquaresMatrix(mP - mS * mA, mT, X1);
    const MatrixXd mAo = mQ + mR * mA * X1;
    MatrixXd X2;
    // Here S stands to the right of A, so this is a different system from the first unless the two
    // matrices commute. X2 serves both Bo = R X2 and Do = D + C S X2.
    const bool ok2 = SolveLeastSquaresMatrix(mP - mA * mS, mB, X2);
    const MatrixXd mBo = mR * X2;
    const MatrixXd mCo = mC * X1;
    const MatrixXd mDo = mD + mC * mS * X2;

    int r = 0, c = 0;
    // The four arrays are written even if a solve left a large residual; only the return value
    // tells. Each pointer must hold null or an SM_alloc block on entry.
    CopyMatrixToNewArray(mAo, Ao, &r, &c);
    CopyMatrixToNewArray(mBo, Bo, &r, &c);
    CopyMatrixToNewArray(mCo, Co, &r, &c);
    CopyMatrixToNewArray(mDo, Do, &r, &c);
    return ok1 && ok2;
}

bool ComputeStateSpaceResponse(const double* w, const double* identity, const double* A, const double* B,
                               const double* C, const double* D, int n, int count, double* out) {
    if (!w || !identity || !A || !B || !C || !D || !out || n < 0 || count < 0) return false;
    MatrixXcd mI, mA, mC, mD;
    VectorXcd vB;
    // The model is converted once before the loop, so each frequency costs one matrix build and
    // one SVD.
    CopyRealArrayToComplexMatrix(identity, n, n, mI);
    CopyRealArrayToComplexMatrix(A, n, n, mA);
    CopyRealArrayToComplexVector(B, n, vB);
    CopyRealArrayToComplexMatrix(C, 1, n, mC);
    CopyRealArrayToComplexMatrix(D, 1, 1, mD);
    VectorXcd x;
    for (Index k = 0; k < count; ++k) {
        const std::complex<double> s(0.0, w[k]);
        const MatrixXcd M = s * mI - mA;
        // The least-squares solve still gives a usable x when jw meets an eigenvalue of A and the
        // matrix is singular. Its residual is not looked at.
        SolveComplexLeastSquares(M, vB, x);
        const MatrixXcd y = mC * x + mD;
        out[2 * k] = y(0, 0).real();
        out[2 * k + 1] = y(0, 0).imag();
    }
    return true;
}

int ComputeFitResponse(const double* A, const double* B, const double* C, double D, int n, const double* w, int count,
                       double* out) {
    if (!out || count < 0) return 0;
    // Cleared before n is tested, so a negative n yields zeros and no leftovers. The result is 0
    // on every path and therefore carries no status.
    for (Index i = 0; i < 2 * static_cast<Index>(count); ++i) out[i] = 0.0;
    if (n < 0) return 0;
    const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    if (nn > std::numeric_limits<std::size_t>::max() / sizeof(double)) throw std::bad_alloc();
    // Only the diagonal is set afterwards, so the zeros of the identity depend on SM_alloc
    // returning zeroed memory.
    Velk::Memory::ScopedSMArray<double> identity(static_cast<double*>(SM_alloc(nn * sizeof(double))));
    for (Index i = 0; i < n; ++i) identity[static_cast<std::size_t>(i + i * n)] = 1.0;
    // D arrives by value, and its address serves as the 1 x 1 feed-through matrix during the call.
    ComputeStateSpaceResponse(w, identity.get(), A, B, C, &D, n, count, out);
    return 0;
}
