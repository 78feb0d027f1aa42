// The fast RMS fit driver: real PSDs fitted within 5 %, the settings' effect
// on the curves and coefficient counts, and every refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <fstream>
#include <sstream>
#include <string>

#include "common/fixtures.h"
#include "data/fastrms_refs.h"
#include "kestra/memory.h"
#include "tmlutil/mathoperation/ind/tml_fastrms_fit_kernels.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_fastrms_fit.h"

namespace {

// Turns Hz into rad/s, the variable in which acceleration, velocity and displacement PSDs differ
// by powers.
constexpr double kTwoPi = 6.283185307179586;

// A valid starting point for the driver's settings. Tests change single fields, so a refusal can
// be traced to the field changed. Method 1 is LogLog and 3 LinearLog; the slope matters to the
// tests that switch side lobes on.
struct Settings {
    int measure = 12;
    int P = 2000;
    int order = 4;
    int relative = 1;
    int highpass = 0;
    double cutoff = 0.5;
    int sidelobes = 0;
    double slope = 20.0;
    int method = 1;
};

// The driver's outputs; the arrays are freed with it.
struct Fit {
    // The -1 values are marks that no successful or failed fit leaves behind, so a test can tell
    // an output that was reset to 0 from one that was not touched.
    int status = -1;
    double rms = -1;
    int original_count = -1, fitted_count = -1, coefficient_count = -1;
    double *ox = nullptr, *oy = nullptr, *fx = nullptr, *fy = nullptr, *abcd = nullptr;
    Fit() = default;
    // A copy would hold the same array pointers, and both destructors would free them.
    Fit(const Fit&) = delete;
    ~Fit() {
        // The driver's arrays come from the library's allocator and go back through SM_free, not
        // delete or free.
        for (double* p : {ox, oy, fx, fy, abcd}) SM_free(p);
    }
    void Run(const Settings& s, int n, const float* x, const float* y) {
        const float second = 0.0f;
        status = TML_MATH_calculate_fast_rms_psd_fit(s.measure, n, x, y, &second, s.P, s.order, s.relative,
                                                     s.highpass, s.cutoff, s.sidelobes, s.slope, s.method, &rms,
                                                     &original_count, &ox, &oy, &fitted_count, &fx, &fy,
                                                     &coefficient_count, &abcd);
    }
};

// Returns a fresh copy, which a test may alter without affecting the reference data.
std::vector<float> RealX() { return {std::begin(fastrms_refs::real_psd_f), std::end(fastrms_refs::real_psd_f)}; }
std::vector<float> RealY() { return {std::begin(fastrms_refs::real_psd_y), std::end(fastrms_refs::real_psd_y)}; }

TEST(FastRmsFit, RealPsdWithinFivePercentForEverySetting) {
    const std::vector<float> x = RealX(), y = RealY();
    // The rows cover all four methods at order 2 and relative orders 0, 1 and 2 at order 4, then
    // the high-pass and the side lobes, alone and together.
    struct Case {
        int order, relative, highpass, sidelobes, method;
    } cases[] = {
        {2, 1, 0, 0, 0}, {2, 1, 0, 0, 1}, {2, 1, 0, 0, 2}, {2, 1, 0, 0, 3}, {4, 1, 0, 0, 1},
        {2, 1, 1, 0, 1}, {4, 1, 0, 1, 1}, {4, 1, 1, 1, 1}, {4, 0, 0, 0, 1}, {4, 2, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.order << " relative " << c.relative << " high-pass "
                                        << c.highpass << " side lobes " << c.sidelobes << " method " << c.method);
        Settings s;
        s.order = c.order;
        s.relative = c.relative;
        s.highpass = c.highpass;
        s.sidelobes = c.sidelobes;
        s.method = c.method;
        Fit f;
        f.Run(s, static_cast<int>(x.size()), x.data(), y.data());
        ASSERT_EQ(f.status, 0);
        EXPECT_LT(f.rms, 0.05);
        // A failed fit leaves 0 in the error, so a value above 0 shows that it was really
        // computed.
        EXPECT_GT(f.rms, 0.0);
        // The high-pass adds one state to the model. The count is then q * q for A, q each for B
        // and C, and 1 for D: 9 coefficients for q = 2 and 36 for order 4 plus high-pass plus an
        // assumed zero relative loss, or q = 5.
        const int q = c.order + c.highpass;
        EXPECT_EQ(f.coefficient_count, (q + 2) * q + 1);
        EXPECT_EQ(f.fitted_count, 1000);
        // Side lobes add one point below the curve and one above it.
        EXPECT_EQ(f.original_count, static_cast<int>(x.size()) + 2 * c.sidelobes);
        for (int i = 0; i < f.coefficient_count; ++i) EXPECT_TRUE(std::isfinite(f.abcd[i]));
        // The fitted curve near the resonance matches the PSD there.
        for (int i = 0; i < 1000; ++i) {
            // A grid point up to 0.3 Hz away from the resonance is compared with the single value
            // y[49], so the bound is wider than the 5 % for the whole curve.
            if (std::fabs(f.fx[i] - 50.0) < 0.3) {
                EXPECT_NEAR(f.fy[i], y[49], 0.15 * y[49]);
            }
        }
    }
}

// A Welch PSD starts at 0 Hz, as the library's own time-to-PSD does: the fit
// refuses such a curve and takes it from its first frequency above 0.
TEST(FastRmsFit, WelchPsdStartingAtZeroHertz) {
    std::ifstream in(testsupport::FixturePath("psd/psd_scipy_welch_hann1024_n4096.csv"));
    std::string line;
    // Drops the heading row. Rows that do not parse are skipped below, and the check for 513
    // points, 1024 / 2 + 1, catches any that were lost that way.
    std::getline(in, line);
    std::vector<float> x, y;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        float f, p;
        char comma;
        if (row >> f >> comma >> p) {
            x.push_back(f);
            y.push_back(p);
        }
    }
    ASSERT_EQ(x.size(), 513u);
    ASSERT_EQ(x[0], 0.0f);
    Settings s;
    s.order = 2;
    Fit at_zero;
    at_zero.Run(s, static_cast<int>(x.size()), x.data(), y.data());
    // A frequency of 0 has no logarithm, and the default method interpolates in logarithms of both
    // axes.
    EXPECT_EQ(at_zero.status, 1);
    EXPECT_EQ(at_zero.abcd, nullptr);
    Fit above;
    // The count drops by one along with both pointers, so the two arrays stay paired and the last
    // point is still the last one read.
    above.Run(s, static_cast<int>(x.size()) - 1, x.data() + 1, y.data() + 1);
    ASSERT_EQ(above.status, 0);
    EXPECT_TRUE(std::isfinite(above.rms));
    // A loose bound: the test asks for a usable fit of order 2, not for a close one.
    EXPECT_LT(above.rms, 1.0);
}

TEST(FastRmsFit, CurveSpanningEightDecades) {
    const std::vector<float> x(std::begin(fastrms_refs::wide_psd_f), std::end(fastrms_refs::wide_psd_f));
    const std::vector<float> y(std::begin(fastrms_refs::wide_psd_y), std::end(fastrms_refs::wide_psd_y));
    Settings s;
    s.order = 4;
    s.relative = 1;
    Fit f;
    f.Run(s, static_cast<int>(x.size()), x.data(), y.data());
    ASSERT_EQ(f.status, 0);
    EXPECT_LT(f.rms, 0.05);
}

TEST(FastRmsFit, CurvesInTheInputsUnitsAndHz) {
    const std::vector<float> x = RealX(), y = RealY();
    const int n = static_cast<int>(x.size());
    struct Case {
        int measure;
        // Exponent of the angular frequency between the acceleration PSD and the given one: 2 for
        // velocity, 4 for displacement, since each integration divides the PSD by the frequency
        // squared.
        double power;
    } cases[] = {{12, 0}, {11, 2}, {8, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measure);
        // The same acceleration PSD given as velocity or displacement.
        std::vector<float> yy(n);
        // At 1 Hz the divisor for velocity is 6.283 squared, about 39.5. The underlying
        // acceleration curve is the same in all three cases, so the same error bound applies.
        for (int i = 0; i < n; ++i) yy[i] = static_cast<float>(y[i] / std::pow(kTwoPi * x[i], c.power));
        Settings s;
        s.measure = c.measure;
        s.sidelobes = 1;
        s.slope = 10.0;
        Fit f;
        f.Run(s, n, x.data(), yy.data());
        ASSERT_EQ(f.status, 0);
        EXPECT_LT(f.rms, 0.05);
        ASSERT_EQ(f.original_count, n + 2);
        for (int i = 0; i < n; ++i) {
            // Index 0 holds the lower side lobe, so the input starts at index 1. The curve must
            // return in the units it was given in, whatever units the fit works in.
            EXPECT_NEAR(f.ox[i + 1], x[i], 1e-9 * x[i]);
            EXPECT_NEAR(f.oy[i + 1], yy[i], 1e-9 * yy[i]);
        }
        // A slope of 10 dB lowers a PSD by 10^(-10/10) = 0.1 over one octave.
        const double g = 0.1;
        EXPECT_NEAR(f.ox[0], x[0] / 2.0, 1e-12);
        // The drop of 0.1 applies to acceleration. Converting back at half the frequency divides
        // by a smaller number, so velocity gets 0.1 * 4 = 0.4 times the end value and displacement
        // 0.1 * 16 = 1.6 times.
        EXPECT_NEAR(f.oy[0], g * std::pow(2.0, c.power) * yy[0], 1e-9 * f.oy[0]);
        // At the upper end the frequency factor works the other way: 0.1 / 4 = 0.025 for velocity
        // and 0.1 / 16 = 0.00625 for displacement.
        EXPECT_NEAR(f.oy[n + 1], g * yy[n - 1] / std::pow(2.0, c.power), 1e-9 * f.oy[n + 1]);
        // With side lobes the fitted curve runs from x[0]/1000 to 1000 x[n-1].
        EXPECT_NEAR(f.fx[0], x[0] / 1000.0, 1e-9 * f.fx[0]);
        EXPECT_NEAR(f.fx[999], 1000.0 * x[n - 1], 1e-9 * f.fx[999]);
    }
}

TEST(FastRmsFit, GridSizes) {
    // P becomes ceil(P / s) + 1; the grid has (P - 1)(nT - 1) + 1 points.
    EXPECT_EQ(FastRmsGridPoints(224, 10, 4), 2008);
    // Neighbouring segments share their end point. For 183 frequencies and P = 2000 there are 182
    // segments, ceil(2000 / 182) + 1 = 12 points in each, and 11 * 182 + 1 = 2003 in the grid.
    EXPECT_EQ(FastRmsGridPoints(183, 12, 4), 2003);
    EXPECT_EQ(FastRmsGridPoints(5, 10, 4), 37);
    // A single frequency forms no segment, so there is no grid.
    EXPECT_EQ(FastRmsGridPoints(1, 10, 4), -1);
    EXPECT_EQ(FastRmsGridPoints(1 << 30, 1 << 30, 4), -1);       // would overflow 32 bits
    // The product, 99999 * 999 + 1 = 99899002, fits in 32 bits, so here it is the cap that refuses
    // and not the overflow check.
    EXPECT_EQ(FastRmsGridPoints(100000, 1000, 8), -1);           // above the cap
}

TEST(FastRmsFit, FirstOrderSectionAndErrorOfAModel) {
    // Coefficients run from the highest power down, so this is 2s / (2s + 1) = 1 - 0.5 / (s +
    // 0.5). The constant becomes d, the pole a = -0.5, and the remainder is split into b = 1 and c
    // = -0.5.
    double numerator[2] = {2.0, 0.0};
    const double denominator[2] = {2.0, 1.0};
    double a, b, c, d;
    EXPECT_EQ(FirstOrderToStateSpace(numerator, denominator, &a, &b, &c, &d), 0);
    EXPECT_EQ(a, -0.5);
    EXPECT_EQ(b, 1.0);
    EXPECT_EQ(c, -0.5);
    EXPECT_EQ(d, 1.0);
    // 1 / (s + 1): |H|^2 = 1 / (1 + w^2), fitted exactly.
    const double A = -1, B = 1, C = 1;
    const double w[] = {0.5, 1.0, 2.0};
    double target[3];
    for (int i = 0; i < 3; ++i) target[i] = 1.0 / (1.0 + w[i] * w[i]);
    // The function allocates the model curve and hands it over; the test has to release it.
    double* model = nullptr;
    const double e = ComputeFastRmsFitError(&A, &B, &C, 0.0, 1, w, target, &model, 3);
    EXPECT_LT(e, 1e-7);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(model[i], target[i], 1e-15);
    SM_free(model);
}

TEST(FastRmsFit, RefusalsAndFailedFits) {
    const std::vector<float> x = RealX(), y = RealY();
    const int n = static_cast<int>(x.size());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        int expected;
        // A plain function pointer, so the lambdas below may capture nothing and build the values
        // they need themselves. Each edits the settings or the copied curve in place.
        void (*change)(Settings&, std::vector<float>&, std::vector<float>&);
    } cases[] = {
        {"order 0", TML_ERR_TmlAfuFunctionOrder, [](Settings& s, auto&, auto&) { s.order = 0; }},
        {"relative order -1", TML_ERR_TmlAfuFunctionRelativeOrder, [](Settings& s, auto&, auto&) { s.relative = -1; }},
        {"relative order above the order", TML_ERR_TmlAfuFunctionRelativeOrder,
         [](Settings& s, auto&, auto&) { s.relative = 5; }},
        {"method 4", TML_ERR_InvalidInterpolationMethod, [](Settings& s, auto&, auto&) { s.method = 4; }},
        {"starts at 0 Hz", 1, [](Settings&, auto& xs, auto&) { xs[0] = 0.0f; }},
        {"negative frequency", 1, [](Settings&, auto& xs, auto&) { xs[0] = -1.0f; }},
        {"abscissas not increasing", 1, [](Settings&, auto& xs, auto&) { xs[5] = xs[4]; }},
        {"zero PSD under LogLog", 1, [](Settings& s, auto&, auto& ys) { s.method = 1; ys[7] = 0.0f; }},
        {"negative PSD under LinearLog", 1, [](Settings& s, auto&, auto& ys) { s.method = 3; ys[7] = -1.0f; }},
        {"NaN value", 1, [](Settings& s, auto&, auto& ys) { s.method = 0; ys[7] = std::numeric_limits<float>::quiet_NaN(); }},
        {"infinite abscissa", 1, [](Settings&, auto& xs, auto&) { xs.back() = std::numeric_limits<float>::infinity(); }},
        {"zero PSD everywhere", 1, [](Settings& s, auto&, auto& ys) { s.method = 0; for (float& v : ys) v = 0.0f; }},
        {"one point per segment", 1, [](Settings& s, auto&, auto&) { s.P = 1; }},
        {"too few grid points for the model", 1, [](Settings& s, auto& xs, auto& ys) {
             // Three frequencies make two segments, and P = 2 gives ceil(2 / 2) + 1 = 2 points in
             // each, so the grid has only 1 * 2 + 1 = 3 points for a model of order 8.
             s.P = 2; s.order = 8; xs.resize(3); ys.resize(3); }},
        {"grid above the cap", 1, [](Settings& s, auto&, auto&) { s.P = 2000000000; s.order = 8; }},
    };
    (void)nan;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s;
        // Every case starts from an intact curve; otherwise one case's damage would cause the next
        // one's refusal.
        std::vector<float> xs = x, ys = y;
        c.change(s, xs, ys);
        // Arrays passed in are released on failure (ASan checks the frees).
        Fit f;
        // These come from SM_alloc because the driver releases them itself. It must also null the
        // pointers, or the destructor of Fit would free them again.
        f.ox = static_cast<double*>(SM_alloc(8));
        f.abcd = static_cast<double*>(SM_alloc(8));
        f.Run(s, static_cast<int>(xs.size()), xs.data(), ys.data());
        EXPECT_EQ(f.status, c.expected);
        // Two kinds of failure: status 1 releases the arrays and zeroes the counts and the error,
        // while the specific error codes are returned before any output is changed.
        if (c.expected == 1) {
            EXPECT_EQ(f.ox, nullptr);
            EXPECT_EQ(f.abcd, nullptr);
            EXPECT_EQ(f.original_count, 0);
            EXPECT_EQ(f.fitted_count, 0);
            EXPECT_EQ(f.coefficient_count, 0);
            EXPECT_EQ(f.rms, 0.0);
        } else {
            EXPECT_NE(f.ox, nullptr);  // settings refusals touch nothing
            EXPECT_EQ(f.original_count, -1);
        }
    }
    (void)n;
}

TEST(FastRmsFit, NullArgumentsAndSinglePoint) {
    const float x[] = {1.0f, 2.0f}, y[] = {1.0f, 1.0f}, z[] = {0.0f, 0.0f};
    // The sevens mark outputs that have not been written.
    double rms = 7;
    int oc = 7, fc = 7, cc = 7;
    double *ox = nullptr, *oy = nullptr, *fx = nullptr, *fy = nullptr, *co = nullptr;
    // Only the pointers and the point count vary. The remaining arguments are valid, so each
    // refusal below comes from the argument that was changed.
    auto run = [&](int n, const float* a, const float* b, const float* c, double* r) {
        return TML_MATH_calculate_fast_rms_psd_fit(12, n, a, b, c, 2000, 2, 1, 0, 0.5, 0, 0, 1, r, &oc, &ox, &oy,
                                                   &fc, &fx, &fy, &cc, &co);
    };
    EXPECT_EQ(run(2, nullptr, y, z, &rms), TML_ERR_NullValue);
    EXPECT_EQ(run(2, x, nullptr, z, &rms), TML_ERR_NullValue);
    EXPECT_EQ(run(2, x, y, nullptr, &rms), TML_ERR_NullValue);
    // An empty curve gets the same code as a missing one.
    EXPECT_EQ(run(0, x, y, z, &rms), TML_ERR_NullValue);
    EXPECT_EQ(run(2, x, y, z, nullptr), TML_ERR_NullValue);
    // A single point also returns 1, but unlike the failures tested above it leaves the outputs as
    // they were. A caller cannot rely on zeroed counts from the status alone.
    EXPECT_EQ(run(1, x, y, z, &rms), 1);
    EXPECT_EQ(rms, 7.0);
    EXPECT_EQ(oc, 7);
}

}  // namespace
