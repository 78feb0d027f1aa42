// The exported numeric entry points of the fast RMS fit: worked examples,
// scipy/numpy references (tests/data/linalg_refs.h), and the refusal of null
// pointers and of sizes that do not fit together.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "data/linalg_refs.h"
#include "tmlutil/tml_fastrms_numeric.h"

namespace {

using Complex = std::complex<double>;

constexpr double kSentinel = -12345.0;

// ---- eigen decomposition ------------------------------------------------------

TEST(NumericEigendecomposition, DiagonalMatrix) {
    const double a[] = {2, 0, 0, 3};
    double vectors[8], values[4];
    ASSERT_TRUE(TML_MATH_eigendecomposition(a, 2, 2, vectors, values));
    const double wantValues[] = {2, 0, 3, 0};
    const double wantVectors[] = {1, 0, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(values[i], wantValues[i]);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(std::fabs(vectors[i]), wantVectors[i]);
}

TEST(NumericEigendecomposition, MatchesNumpyEig) {
    for (const auto& c : linalg_refs::kEig) {
        SCOPED_TRACE(c.name);
        const int n = c.n;
        std::vector<double> vectors(2 * n * n), values(2 * n);
        ASSERT_TRUE(TML_MATH_eigendecomposition(c.a, n, n, vectors.data(), values.data()));
        // A V = V diag(lambda), and the eigenvalues are numpy's.
        for (int j = 0; j < n; ++j) {
            const Complex lam(values[2 * j], values[2 * j + 1]);
            double best = std::numeric_limits<double>::infinity();
            for (int r = 0; r < n; ++r)
                best = std::fmin(best, std::abs(lam - Complex(c.values[2 * r], c.values[2 * r + 1])));
            EXPECT_LT(best, 1e-11 * (1.0 + std::abs(lam))) << "value " << j;
            for (int i = 0; i < n; ++i) {
                Complex av = 0;
                for (int k = 0; k < n; ++k)
                    av += c.a[i + k * n] * Complex(vectors[2 * (k + j * n)], vectors[2 * (k + j * n) + 1]);
                const Complex lv = lam * Complex(vectors[2 * (i + j * n)], vectors[2 * (i + j * n) + 1]);
                EXPECT_LT(std::abs(av - lv), 1e-11 * (1.0 + std::abs(lam))) << "vector " << j;
            }
        }
    }
}

TEST(NumericEigendecomposition, VeryLargeAndVerySmallMatrices) {
    // The decomposition of s A is A's with the eigenvalues times s: the
    // numpy references of A scaled to the ends of the double range.
    for (const double scale : {1e154, 1e200, 1e300, 1e-200, 1e-300, std::ldexp(1.0, 900), std::ldexp(1.0, -1000)}) {
        for (const auto& c : linalg_refs::kEig) {
            SCOPED_TRACE(std::string(c.name) + " times " + std::to_string(std::log10(scale)));
            const int n = c.n;
            std::vector<double> scaled(c.a, c.a + n * n);
            for (double& v : scaled) v *= scale;
            std::vector<double> vectors(2 * n * n), values(2 * n);
            ASSERT_TRUE(TML_MATH_eigendecomposition(scaled.data(), n, n, vectors.data(), values.data()));
            for (double v : vectors) ASSERT_TRUE(std::isfinite(v));
            for (int j = 0; j < n; ++j) {
                const Complex lam = Complex(values[2 * j], values[2 * j + 1]) / scale;
                double best = std::numeric_limits<double>::infinity();
                for (int r = 0; r < n; ++r)
                    best = std::fmin(best, std::abs(lam - Complex(c.values[2 * r], c.values[2 * r + 1])));
                EXPECT_LT(best, 1e-10 * (1.0 + std::abs(lam))) << "value " << j;
                for (int i = 0; i < n; ++i) {
                    Complex av = 0;
                    for (int k = 0; k < n; ++k)
                        av += c.a[i + k * n] * Complex(vectors[2 * (k + j * n)], vectors[2 * (k + j * n) + 1]);
                    const Complex lv = lam * Complex(vectors[2 * (i + j * n)], vectors[2 * (i + j * n) + 1]);
                    EXPECT_LT(std::abs(av - lv), 1e-10 * (1.0 + std::abs(lam))) << "vector " << j;
                }
            }
        }
    }
    // Eigenvalues beyond the double range: no finite decomposition exists.
    const double huge[] = {1.5e308, 1.5e308, 1.5e308, 1.5e308};
    double vectors[8], values[4];
    EXPECT_FALSE(TML_MATH_eigendecomposition(huge, 2, 2, vectors, values));
    for (double v : values) EXPECT_TRUE(std::isnan(v));
}

TEST(NumericEigendecomposition, Refusals) {
    const double a[] = {1, 2, 3, 4, 5, 6};
    double vectors[18], values[6];
    std::fill(std::begin(vectors), std::end(vectors), kSentinel);
    std::fill(std::begin(values), std::end(values), kSentinel);
    EXPECT_FALSE(TML_MATH_eigendecomposition(a, 2, 2, nullptr, values));
    EXPECT_FALSE(TML_MATH_eigendecomposition(a, 2, 2, vectors, nullptr));
    EXPECT_FALSE(TML_MATH_eigendecomposition(nullptr, 2, 2, vectors, values));
    EXPECT_FALSE(TML_MATH_eigendecomposition(a, 2, 3, vectors, values));  // not square
    EXPECT_FALSE(TML_MATH_eigendecomposition(a, -1, -1, vectors, values));
    for (double v : vectors) EXPECT_EQ(v, kSentinel);
    for (double v : values) EXPECT_EQ(v, kSentinel);
    EXPECT_TRUE(TML_MATH_eigendecomposition(a, 0, 0, vectors, values));
    EXPECT_EQ(values[0], kSentinel);

    // A NaN element: the solver fails, the outputs are NaN and false says so.
    const double bad[] = {1, std::nan(""), 0, 1};
    EXPECT_FALSE(TML_MATH_eigendecomposition(bad, 2, 2, vectors, values));
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(std::isnan(vectors[i]));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(values[i]));
}

// ---- combined state-space computation -------------------------------------------

// The arguments of TML_MATH_eigenfastrms1 in one place, so that tests can
// change one of them.
struct Efr {
    int p, r;
    const double* A;
    int nA;
    const double* G1;
    int g1Rows, g1Cols;
    const double *G2, *G3, *G4, *F;
    int fRows, fCols;
    const double* Cm;
    int nC;
    const double* W;
    int wRows, wCols;
    const double* d;
    int nD;
    double* out;
    int* status;
    bool Call() const {
        return TML_MATH_eigenfastrms1(p, r, A, nA, G1, g1Rows, g1Cols, G2, G3, G4, F, fRows, fCols, Cm, nC, W, wRows,
                                      wCols, d, nD, 0, out, status);
    }
};

TEST(NumericEigenFastRms1, WorkedExample) {
    const double A[] = {1, 0}, one[] = {1}, F[] = {-1, 0}, Cm[] = {-1, 0}, d[] = {-2, 0};
    double out[8];
    std::fill(std::begin(out), std::end(out), kSentinel);
    int status = 77;
    const Efr e{1, 1, A, 1, one, 1, 1, one, one, one, F, 1, 1, Cm, 1, one, 1, 1, d, 1, out, &status};
    ASSERT_TRUE(e.Call());
    const double want[] = {11.0 / 12, 0, 5.0 / 12, 0, 5.0 / 12, 0, 0.25, 0};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i], want[i], 1e-14) << i;
    EXPECT_EQ(status, 77);
}

TEST(NumericEigenFastRms1, MatchesLyapunovSolutionAndLstsqChain) {
    for (const auto& c : linalg_refs::kEigenFastRms) {
        SCOPED_TRACE(c.name);
        const int pr = c.p * c.r;
        std::vector<double> out(2 * c.N * c.N, kSentinel);
        const Efr e{c.p, c.r, c.A,  c.nA,    c.G1, c.nA,    c.p,  c.G2,       c.G3,   c.G4,   c.F,
                    pr,  c.fCols, c.Cm, c.nA, c.W,  c.nA, c.fCols, c.d, c.fCols, out.data(), nullptr};
        ASSERT_TRUE(e.Call());
        double scale = 0.0;
        for (int i = 0; i < 2 * c.N * c.N; ++i) scale = std::fmax(scale, std::fabs(c.out[i]));
        for (int i = 0; i < 2 * c.N * c.N; ++i) EXPECT_NEAR(out[i], c.out[i], 1e-10 * scale) << "element " << i;
    }
}

TEST(NumericEigenFastRms1, RefusesNullPointersAndMisfittingSizes) {
    const double A[] = {1, 0}, one[] = {1}, F[] = {-1, 0}, Cm[] = {-1, 0}, d[] = {-2, 0};
    double out[8];
    std::fill(std::begin(out), std::end(out), kSentinel);
    const Efr good{1, 1, A, 1, one, 1, 1, one, one, one, F, 1, 1, Cm, 1, one, 1, 1, d, 1, out, nullptr};

    std::vector<Efr> bad;
    for (const double* Efr::*field : {&Efr::A, &Efr::G1, &Efr::G2, &Efr::G3, &Efr::G4, &Efr::F, &Efr::Cm, &Efr::W,
                                      &Efr::d}) {
        Efr e = good;
        e.*field = nullptr;
        bad.push_back(e);
    }
    {
        Efr e = good;
        e.out = nullptr;
        bad.push_back(e);
    }
    for (int Efr::*field : {&Efr::p, &Efr::r, &Efr::nA, &Efr::g1Rows, &Efr::g1Cols, &Efr::fRows, &Efr::fCols,
                            &Efr::nC, &Efr::wRows, &Efr::wCols, &Efr::nD}) {
        Efr e = good;
        e.*field = 2;  // one size that no longer fits the others
        bad.push_back(e);
        e.*field = -1;
        bad.push_back(e);
    }
    {
        Efr e = good;  // p r overflows int
        e.p = e.r = 1 << 20;
        bad.push_back(e);
    }
    for (size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(bad[i].Call()) << "case " << i;
    for (double v : out) EXPECT_EQ(v, kSentinel);
    EXPECT_TRUE(good.Call());
}

// ---- RMS values -------------------------------------------------------------------

float Rms(const double* x, int xc, const double* y, int yc, const double* c, int rows, int cols, bool* ok = nullptr) {
    float out = -1.0f;
    const bool r = TML_MATH_fastrmsComputeRMS(x, xc, y, yc, c, rows, cols, &out);
    if (ok) *ok = r;
    return out;
}

TEST(NumericRms, WorkedExamples) {
    const double one[] = {1}, I[] = {1, 0, 0, 1}, mI[] = {-1, 0, 0, -1}, c[] = {1, 3, 2, 4};
    EXPECT_EQ(Rms(one, 1, one, 1, I, 2, 2), 1.0f);
    EXPECT_EQ(Rms(one, 1, one, 1, mI, 2, 2), 0.0f);
    EXPECT_EQ(Rms(one, 1, one, 1, c, 2, 2), static_cast<float>(std::sqrt(5.0)));
    // s = 1e-46 is positive in double but 0 as a float.
    const double tiny[] = {1e-23}, zero[] = {0};
    EXPECT_EQ(Rms(tiny, 1, zero, 1, I, 2, 2), 0.0f);
    const double nan[] = {std::nan("")};
    EXPECT_EQ(Rms(nan, 1, one, 1, I, 2, 2), 0.0f);
    // Empty parts: only y.
    const double three[] = {3};
    EXPECT_EQ(Rms(one, 0, three, 1, one, 1, 1), static_cast<float>(std::sqrt(4.5)));
}

TEST(NumericRms, MatchesNumpy) {
    for (const auto& c : linalg_refs::kRms) {
        const int n = c.xCount + c.yCount;
        bool ok = false;
        const float got = Rms(c.x, c.xCount, c.y, c.yCount, c.c, n, n, &ok);
        EXPECT_TRUE(ok);
        // The sum's rounding order may differ from numpy's by a float ulp.
        EXPECT_NEAR(got, static_cast<float>(c.out), 1.2e-7 * c.out);
    }
    for (const auto& c : linalg_refs::kVonMises) {
        float got = -1.0f;
        EXPECT_TRUE(TML_MATH_fastrmsComputeVonMisesRMS(c.a, c.n, c.b, c.m, c.c, c.k, &got));
        EXPECT_NEAR(got, static_cast<float>(c.out), 1.2e-7 * c.out);
    }
}

TEST(NumericRms, Refusals) {
    const double one[] = {1}, I[] = {1, 0, 0, 1};
    bool ok = true;
    EXPECT_EQ(Rms(one, 1, one, 1, I, 2, 2, &ok), 1.0f);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(TML_MATH_fastrmsComputeRMS(one, 1, one, 1, I, 2, 2, nullptr));
    const struct {
        const double *x, *y, *c;
        int xc, yc, rows, cols;
    } bad[] = {
        {nullptr, one, I, 1, 1, 2, 2}, {one, nullptr, I, 1, 1, 2, 2}, {one, one, nullptr, 1, 1, 2, 2},
        {one, one, I, 1, 1, 1, 2},     {one, one, I, 1, 1, 2, 1},     {one, one, I, 1, 1, 3, 3},
        {one, one, I, -1, 3, 2, 2},    {one, one, I, 1, -1, 0, 0},
    };
    for (const auto& b : bad) {
        float out = kSentinel;
        EXPECT_FALSE(TML_MATH_fastrmsComputeRMS(b.x, b.xc, b.y, b.yc, b.c, b.rows, b.cols, &out));
        EXPECT_EQ(out, static_cast<float>(kSentinel));
    }
}

TEST(NumericVonMisesRms, WorkedExampleAndRefusals) {
    const double a[] = {2}, b[] = {3}, c[] = {5};
    float out = -1.0f;
    ASSERT_TRUE(TML_MATH_fastrmsComputeVonMisesRMS(a, 1, b, 1, c, 1, &out));
    EXPECT_EQ(out, static_cast<float>(std::sqrt(30.0)));
    // c may be larger than n x n: only its top-left block counts.
    const double c2[] = {5, 100, 100, 100};
    ASSERT_TRUE(TML_MATH_fastrmsComputeVonMisesRMS(a, 1, b, 1, c2, 2, &out));
    EXPECT_EQ(out, static_cast<float>(std::sqrt(30.0)));
    const double neg[] = {-5};
    ASSERT_TRUE(TML_MATH_fastrmsComputeVonMisesRMS(a, 1, b, 1, neg, 1, &out));
    EXPECT_EQ(out, 0.0f);

    out = kSentinel;
    EXPECT_FALSE(TML_MATH_fastrmsComputeVonMisesRMS(a, 1, b, 1, c, 1, nullptr));
    EXPECT_FALSE(TML_MATH_fastrmsComputeVonMisesRMS(nullptr, 1, b, 1, c, 1, &out));
    EXPECT_FALSE(TML_MATH_fastrmsComputeVonMisesRMS(a, 1, nullptr, 1, c, 1, &out));
    EXPECT_FALSE(TML_MATH_fastrmsComputeVonMisesRMS(a, 1, b, 1, nullptr, 1, &out));
    EXPECT_FALSE(TML_MATH_fastrmsComputeVonMisesRMS(a, 2, b, 1, c, 1, &out));  // k < n
    EXPECT_FALSE(TML_MATH_fastrmsComputeVonMisesRMS(a, -1, b, 1, c, 1, &out));
    EXPECT_FALSE(TML_MATH_fastrmsComputeVonMisesRMS(a, 1, b, -1, c, 1, &out));
    EXPECT_EQ(out, static_cast<float>(kSentinel));
}

}  // namespace
