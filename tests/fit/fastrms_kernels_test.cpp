// The pieces of the fast RMS fit: resampling, minimum phase and the
// state-space identification, against closed forms and scipy references.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "data/fastrms_refs.h"
#include "kestra/memory.h"
#include "tmlutil/mathoperation/ind/tml_fastrms_identify.h"
#include "tmlutil/mathoperation/ind/tml_fastrms_linalg.h"
#include "tmlutil/mathoperation/ind/tml_fastrms_minphase.h"
#include "tmlutil/mathoperation/ind/tml_fastrms_resample.h"

namespace {

using Complex = ComplexValue<double>;
constexpr double kPi = 3.141592653589793;

// Joins interleaved real and imaginary parts into complex values; p must hold 2n numbers.
std::vector<Complex> Pairs(const double* p, std::size_t n) {
    std::vector<Complex> out;
    for (std::size_t i = 0; i < n; ++i) out.emplace_back(p[2 * i], p[2 * i + 1]);
    return out;
}

// ---- resampling -------------------------------------------------------------

TEST(FastRmsResample, EndsHitsAndOuterModes) {
    // The points lie on y = 10t, so an interpolated value is easy to check: 3 lies halfway between
    // 2 and 4 and gives 30.
    const double x[] = {1.0, 2.0, 4.0};
    const double y[] = {10.0, 20.0, 40.0};
    struct Case {
        int outer;
        double t;
        double expected;
    } cases[] = {
        {0, 0.5, 10.0},          // below: end value
        {1, 0.5, 0.0},           // below: zero in outer mode 1
        {0, 5.0, 40.0},          // above
        {1, 5.0, 0.0},
        {1, 4.0 + 5e-8, 40.0},   // within the tolerance above the last point
        {0, 2.0 + 5e-8, 20.0},   // a data abscissa within the tolerance
        {0, 3.0, 30.0},          // interpolated
    };
    for (const Case& c : cases) {
        // The kernel must overwrite this, since -1 is not an expected result.
        double out = -1.0;
        // The comparison is tight enough to show the tolerance at work: plain interpolation at 2 +
        // 5e-8 would give about 20.0000005 and fail, so the stored ordinate itself has to be
        // returned.
        ResampleLinearLinear(c.outer, 3, 1, x, y, &c.t, &out);
        EXPECT_DOUBLE_EQ(out, c.expected) << "outer " << c.outer << " t " << c.t;
    }
}

TEST(FastRmsResample, LogMembersAndSignAwareInterpolation) {
    // Mixed signs between -4 and 2 shift by s = 14.
    const double x[] = {1.0, 100.0};
    // After the shift the ordinates are 10 and 16, both positive, so their logarithms exist. At t
    // = 10, halfway in the logarithm of the abscissa, the result is sqrt(10 * 16) - 14, about
    // -1.35.
    const double y[] = {-4.0, 2.0};
    const double t[] = {1.0, 10.0, 100.0};
    double out[3];
    // Both members must agree here, as no shifted ordinate is zero and the floor does not come
    // into play.
    for (auto kernel : {ResampleLogLog, ResampleLogLogFloored}) {
        kernel(0, 2, 3, x, y, t, out);
        EXPECT_DOUBLE_EQ(out[0], -4.0);
        EXPECT_NEAR(out[1], std::sqrt(160.0) - 14.0, 1e-12);
        EXPECT_DOUBLE_EQ(out[2], 2.0);
    }
    // The floored member interpolates lg 0 as -7.
    const double y0[] = {0.0, 100.0};
    ResampleLogLogFloored(0, 2, 3, x, y0, t, out);
    // Halfway between -7 and lg 100 = 2 is -2.5, hence the expected power of ten.
    EXPECT_NEAR(out[1], std::pow(10.0, -2.5), 1e-15);
    // Log in the ordinate, linear in the abscissa.
    const double y1[] = {1.0, 100.0};
    // The middle of 1 and 100 on a linear axis; halfway between the logarithms 0 and 2 gives 10^1.
    const double tm = 50.5;
    ResampleLinearLog(0, 2, 1, x, y1, &tm, out);
    EXPECT_NEAR(out[0], 10.0, 1e-12);
    // Log in the abscissa.
    ResampleLogLinear(0, 2, 1, x, y1, &t[1], out);
    // Here 10 is the middle of the logarithmic abscissa and the ordinates are averaged directly:
    // (1 + 100) / 2.
    EXPECT_NEAR(out[0], 50.5, 1e-12);
}

TEST(FastRmsResample, ComplexInRangeAndEvaluationGrid) {
    const double x[] = {0.0, 1.0, 2.0};
    const Complex y[] = {{0, 0}, {1, 2}, {2, 4}};
    const double t[] = {-1.0, 0.5, 2.0};
    // The nines reveal entries left alone. The last abscissa counts as outside the range, so a
    // caller who needs a value there must supply it.
    Complex out[3] = {{9, 9}, {9, 9}, {9, 9}};
    InterpolateComplexLinearInRange(3, x, y, 3, t, out);
    EXPECT_DOUBLE_EQ(out[0].Real(), -1.0);  // extrapolated from the first segment
    EXPECT_DOUBLE_EQ(out[1].Imag(), 1.0);
    EXPECT_DOUBLE_EQ(out[2].Real(), 9.0);   // at the last abscissa: unwritten

    const double w[] = {1.0, 10.0, 100.0};
    const double psd[] = {1.0, 1.0, 1.0};
    std::vector<double> xo(10), yo(10, -5.0);
    // Method 4 is none of the interpolation methods: the grid abscissas are still filled in, but
    // the ordinates keep their -5.
    ResampleOnEvaluationGrid(4, 0, 3, w, psd, 3, xo.data(), yo.data(), 10);
    EXPECT_NEAR(xo.front(), 1.0, 1e-12);
    EXPECT_NEAR(xo.back(), 100.0, 1e-10);
    EXPECT_EQ(yo[3], -5.0);
    // In this mode the grid reaches far beyond the data. With three points, w[1] is the second
    // from either end, so both limits derive from it: 10 / 1000 and 10 * 1000.
    ResampleOnEvaluationGrid(0, 1, 3, w, psd, 3, xo.data(), yo.data(), 10);
    EXPECT_NEAR(xo.front(), 1e-2, 1e-14);   // three decades below w[1]
    EXPECT_NEAR(xo.back(), 1e4, 1e-8);
    EXPECT_EQ(yo.front(), 0.0);             // zero outside the curve
}

// ---- minimum phase ----------------------------------------------------------

TEST(FastRmsMinimumPhase, TransformsRoundTripForEveryLength) {
    // The lengths include powers of two and one that is not, 12.
    for (int n : {8, 12, 4096}) {
        std::vector<Complex> data(n), original;
        for (int i = 0; i < n; ++i) data[i] = Complex(std::sin(0.3 * i) + i % 3, std::cos(1.7 * i));
        // The transform works in place, so the input has to be saved first.
        original = data;
        ASSERT_EQ(ComputeDirectDft(-1, n, data.data()), 0);
        // The first bin is the plain sum.
        Complex sum(0, 0);
        for (const Complex& c : original) sum = sum + c;
        // The first bin equals the unscaled sum, so the forward transform, -1, carries no factor;
        // the division by n falls to the inverse, 1, for the round trip to return the input.
        EXPECT_NEAR(data[0].Real(), sum.Real(), 1e-9 * n);
        ASSERT_EQ(ComputeDirectDft(1, n, data.data()), 0);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(data[i].Real(), original[i].Real(), 1e-12) << n << " " << i;
            EXPECT_NEAR(data[i].Imag(), original[i].Imag(), 1e-12) << n << " " << i;
        }
    }
    Complex one(1, 0);
    // An empty transform is reported with status 1, although the pointer is valid.
    EXPECT_EQ(ComputeDirectDft(1, 0, &one), 1);
}

TEST(FastRmsMinimumPhase, ConstantAmplitudeGivesZeroPhase) {
    const int M = 50;
    std::vector<double> w(M), theta(M);
    std::vector<Complex> amplitude(M, Complex(3.0, 0.0)), response(M);
    // Logarithmic spacing from 0.1 to 100 rad/s.
    for (int i = 0; i < M; ++i) w[i] = std::pow(10.0, -1.0 + 3.0 * i / (M - 1));
    double w0 = 0;
    ASSERT_EQ(ComputeMinimumPhaseResponse(M, w.data(), amplitude.data(), theta.data(), response.data(), &w0), 0);
    // The centre frequency is the geometric mean of the ends, here sqrt(0.1 * 100) = 3.162.
    EXPECT_NEAR(w0, std::sqrt(w.front() * w.back()), 1e-12);
    // Angles are 2 atan(w / w0). The end ratios, 0.0316 and 31.6, are reciprocals of each other,
    // so their angles mirror about pi / 2 and add up to pi.
    EXPECT_NEAR(theta.front() + theta.back(), kPi, 1e-12);
    for (int i = 0; i < M; ++i) {
        // The minimum phase follows from changes in the logarithm of the amplitude; a flat
        // amplitude has none, so the response stays real.
        EXPECT_NEAR(response[i].Real(), 3.0, 1e-9);
        EXPECT_NEAR(response[i].Imag(), 0.0, 1e-9);
    }
}

TEST(FastRmsMinimumPhase, PhaseOfAKnownSystemOverEightDecades) {
    using namespace fastrms_refs;
    const int M = static_cast<int>(std::size(mp_w));
    std::vector<double> theta(M);
    std::vector<Complex> amplitude(M), response(M, Complex(-9, -9));
    // Only the amplitude goes in; the phase has to be recovered from it.
    for (int i = 0; i < M; ++i) amplitude[i] = Complex(mp_magnitude[i], 0.0);
    double w0 = 0;
    ComputeMinimumPhaseResponse(M, mp_w, amplitude.data(), theta.data(), response.data(), &w0);
    double worst = 0;
    int checked = 0;
    for (int i = 0; i < M; ++i) {
        // Every angle is written, up to the last one.
        ASSERT_NE(response[i].Real(), -9.0) << i;
        // The phase at one frequency depends on the amplitude at all others, including those
        // beyond the grid, so the ends are left out of the accuracy check.
        if (mp_w[i] < 0.1 || mp_w[i] > 1e3) continue;
        worst = std::fmax(worst, std::fabs(response[i].Arg() - mp_phase[i]));
        EXPECT_NEAR(response[i].Abs(), mp_magnitude[i], 2e-3 * mp_magnitude[i]) << mp_w[i];
        ++checked;
    }
    // Guards against a pass with hardly any points compared, which would leave the worst deviation
    // at its starting zero.
    EXPECT_GT(checked, 1000);
    EXPECT_LT(worst, 1e-3);
}

// ---- identification ---------------------------------------------------------

struct Model {
    // Borrowed pointers to static reference data. The responses and poles are interleaved real and
    // imaginary parts, while m and em count complex points, not numbers. The second frequency set
    // serves only for checking.
    const char* name;
    int order, relative;
    const double *w, *h, *ew, *eh, *poles;
    std::size_t m, em;
};

// Builds the names of one model's reference arrays from its identifier. The sizes are taken here
// because std::size needs the arrays themselves, not the pointers kept in Model.
#define FASTRMS_MODEL(id)                                                                                      \
    Model {                                                                                                    \
        #id, fastrms_refs::id##_order, fastrms_refs::id##_relative_order, fastrms_refs::id##_w,               \
            fastrms_refs::id##_h, fastrms_refs::id##_eval_w, fastrms_refs::id##_eval_h, fastrms_refs::id##_poles, \
            std::size(fastrms_refs::id##_w), std::size(fastrms_refs::id##_eval_w)                              \
    }

TEST(FastRmsIdentification, RecoversKnownModels) {
    const Model models[] = {FASTRMS_MODEL(id_o2_r1), FASTRMS_MODEL(id_o2_r0), FASTRMS_MODEL(id_o4_r1),
                            FASTRMS_MODEL(id_o4_r0)};
    for (const Model& md : models) {
        SCOPED_TRACE(md.name);
        const int M = static_cast<int>(md.m), n = md.order;
        const double w0 = std::sqrt(md.w[0] * md.w[M - 1]);
        std::vector<double> theta(M);
        // Maps the frequencies from 0 to infinity onto angles from 0 to pi, with w0 at pi / 2. The
        // same w0 must go to the fit, which needs it to map back.
        for (int i = 0; i < M; ++i) theta[i] = 2.0 * std::atan(md.w[i] / w0);
        const std::vector<Complex> H = Pairs(md.h, M);
        std::vector<double> A(n * n), B(n), C(n);
        // Starts away from 0 so that the exact zero expected below has to be written by the fit.
        double D = -1;
        // The last size is the numerator's degree: order 4 with relative order 1 gives 3. A result
        // of 0 or more is success, and -1 is the refusal.
        EXPECT_GE(FitStateSpaceModel(M, theta.data(), H.data(), w0, n, n - md.relative, A.data(), B.data(),
                                     C.data(), &D),
                  0);
        if (md.relative > 0) {
            // A numerator of lower degree than the denominator has no direct term, so D must be
            // exactly 0 and not merely small.
            EXPECT_EQ(D, 0.0);
        }

        // The response against scipy's on other frequencies.
        std::vector<double> out(2 * md.em);
        ComputeFitResponse(A.data(), B.data(), C.data(), D, n, md.ew, static_cast<int>(md.em), out.data());
        double num = 0, den = 0;
        for (std::size_t i = 0; i < 2 * md.em; ++i) {
            num += (out[i] - md.eh[i]) * (out[i] - md.eh[i]);
            den += md.eh[i] * md.eh[i];
        }
        // The deviation is relative to the norm of the whole response, so points near a zero of
        // the response do not dominate.
        EXPECT_LT(std::sqrt(num / den), 1e-6);

        // The poles, which a similarity transform keeps.
        Eigen::MatrixXd Am(n, n);
        // The fit stores A by columns: element (i, j) is at i + j * n.
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) Am(i, j) = A[i + j * n];
        Eigen::VectorXcd ev = Am.eigenvalues();
        std::vector<std::complex<double>> got(ev.data(), ev.data() + n);
        // The eigenvalue solver promises no order. Sorting by real part and then imaginary part
        // lines the poles up with the reference, the conjugate with the negative imaginary part
        // first.
        std::sort(got.begin(), got.end(), [](auto a, auto b) {
            return a.real() != b.real() ? a.real() < b.real() : a.imag() < b.imag();
        });
        for (int i = 0; i < n; ++i) {
            // Both parts are measured against the pole's modulus, since the real part of a lightly
            // damped pole is small beside its frequency.
            EXPECT_NEAR(got[i].real(), md.poles[2 * i], 1e-5 * std::abs(got[i]));
            EXPECT_NEAR(got[i].imag(), md.poles[2 * i + 1], 1e-5 * std::abs(got[i]));
        }
    }
}

TEST(FastRmsIdentification, RefusesWhatItCannotFit) {
    const double theta[4] = {0.1, 0.2, 0.3, 0.4};
    const Complex H[4] = {{1, 0}, {1, 0}, {1, 0}, {1, 0}};
    double A[16], B[4], C[4], D;
    struct Case {
        // In turn: no order, a numerator above the order, a negative one, a zero centre frequency,
        // and too few points. In the last, two complex points give four real equations for the
        // five coefficients of a second-order model with a second-degree numerator.
        int M, order, numerator;
        double w0;
    } cases[] = {{4, 0, 0, 1.0}, {4, 2, 3, 1.0}, {4, 2, -1, 1.0}, {4, 2, 1, 0.0}, {2, 2, 2, 1.0}};
    for (const Case& c : cases)
        EXPECT_EQ(FitStateSpaceModel(c.M, theta, H, c.w0, c.order, c.numerator, A, B, C, &D), -1)
            << c.M << " " << c.order << " " << c.numerator;
}

TEST(FastRmsIdentification, RealisationAndBalancing) {
    struct Case {
        // Coefficients run from the highest power down and A is stored by columns. The first case
        // drops the leading zero and divides by 2, giving 0.5 / (s^2 + 2s + 3); the second becomes
        // (s + 2) / (s^2 + 3s + 2).
        std::vector<double> num, den, A, B, C;
        double D;
    } cases[] = {
        {{1}, {0, 2, 4, 6}, {-2, 1, -3, 0}, {1, 0}, {0, 0.5}, 0.0},
        {{2, 4}, {2, 6, 4}, {-3, 1, -2, 0}, {1, 0}, {1, 2}, 0.0},
    };
    for (const Case& c : cases) {
        // The function allocates the three matrices, and the test frees them after each case.
        double *A = nullptr, *B = nullptr, *C = nullptr, D = -1;
        ASSERT_EQ(TransferFunctionToStateSpace(c.num.data(), int(c.num.size()), c.den.data(), int(c.den.size()), &A,
                                               &B, &C, &D),
                  0);
        for (std::size_t i = 0; i < c.A.size(); ++i) EXPECT_DOUBLE_EQ(A[i], c.A[i]);
        for (std::size_t i = 0; i < c.B.size(); ++i) EXPECT_DOUBLE_EQ(B[i], c.B[i]);
        for (std::size_t i = 0; i < c.C.size(); ++i) EXPECT_DOUBLE_EQ(C[i], c.C[i]);
        EXPECT_DOUBLE_EQ(D, c.D);
        SM_free(A);
        SM_free(B);
        SM_free(C);
    }
    const double zeros[] = {0.0, 0.0};
    double *A = nullptr, *B = nullptr, *C = nullptr, D = 0;
    // A denominator of zeros leaves nothing to divide by; the call returns 1 and no matrix is
    // allocated for A.
    EXPECT_EQ(TransferFunctionToStateSpace(zeros, 1, zeros, 2, &A, &B, &C, &D), 1);
    EXPECT_EQ(A, nullptr);

    struct Scale {
        double x, f;
    } scales[] = {{10000, 128}, {2.0, 1}, {0.5, 0.5}, {16.0, 4}, {0.0, 1}, {NAN, 1}};
    // The scale is a power of two near the square root of the ratio: 16 gives 4, and 10000, whose
    // root is 100, gives 128. Zero and NaN fall back to 1, which changes nothing.
    for (const Scale& s : scales) EXPECT_EQ(ComputeBalanceScale(s.x), s.f) << s.x;

    double m[4] = {1, 0.01, 100, 1};  // rows (1, 100) and (0.01, 1)
    double scale[2];
    int indices[4];
    EXPECT_EQ(BalanceMatrix(m, scale, indices, 2), 0);
    // The off-diagonal ratio 100 / 0.01 = 10000 gives the scale 128. One element is divided by it
    // and the other multiplied, 0.01 * 128 = 1.28, so the eigenvalues are kept.
    EXPECT_DOUBLE_EQ(m[2], 100.0 / 128);
    EXPECT_DOUBLE_EQ(m[1], 1.28);
    EXPECT_EQ(scale[0], 128.0);
    EXPECT_EQ(scale[1], 1.0);
    // The off-diagonal sizes 2 and 1 have the ratio 2, for which the scale is 1, so this matrix
    // must stay as it is.
    double companion[4] = {-3, 1, -2, 0};
    EXPECT_EQ(BalanceMatrix(companion, scale, indices, 2), 0);
    EXPECT_EQ(companion[0], -3.0);
    EXPECT_EQ(companion[2], -2.0);
    double single = 5.0;
    // A 1 by 1 matrix has nothing to balance and returns 1, but its scale is still set to 1.
    EXPECT_EQ(BalanceMatrix(&single, scale, indices, 1), 1);
    EXPECT_EQ(scale[0], 1.0);
}

}  // namespace
