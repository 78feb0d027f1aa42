// Interpolation kernels against numpy and scipy (data/math_interp_refs.h,
// made by data/make_math_interp_refs.py) and closed forms, their outer
// rules and refusals, and the interpolation record operations.
#include <cmath>
#include <cstdint>
#include <vector>

#include "data/math_interp_refs.h"
#include "kestra/error.h"
#include "kestra/memory.h"
#include "math_test_util.h"
#include "tmlutil/mathoperation/ind/tml_math_interpolation.h"
#include "tmlutil/tml_math_single.h"

using namespace mathtest;

namespace {

// Arrays in the allocator's memory, as the kernels take and replace them.
struct KernelArrays {
    int count = 0;
    float* x = nullptr;
    float* y = nullptr;
    float* im = nullptr;
    KernelArrays(const std::vector<float>& xs, const std::vector<float>& ys, const std::vector<float>& is = {}) {
        count = static_cast<int>(xs.size());
        x = Copy(xs);
        y = Copy(ys);
        im = Copy(is.empty() ? std::vector<float>(xs.size(), 0.0f) : is);
    }
    ~KernelArrays() {
        SM_free(x);
        SM_free(y);
        SM_free(im);
    }
    KernelArrays(const KernelArrays&) = delete;
    static float* Copy(const std::vector<float>& v) {
        float* p = static_cast<float*>(SM_alloc(v.size() * sizeof(float)));
        for (std::size_t i = 0; i < v.size(); ++i) p[i] = v[i];
        return p;
    }
    int Linear(int outer, float d, float s, float e) {
        return TML_MATH_data_point_linear_interp(outer, d, s, e, &count, &x, &y, &im);
    }
    int Lagrange(int outer, int order, float d, float s, float e) {
        return TML_MATH_data_point_lagrang_interp(outer, order, d, s, e, &count, &x, &y, &im);
    }
    std::vector<float> X() const { return {x, x + count}; }
    std::vector<float> Y() const { return {y, y + count}; }
    std::vector<float> I() const { return {im, im + count}; }
};

template <std::size_t N>
std::vector<float> V(const float (&a)[N]) {
    return {a, a + N};
}

constexpr int kZero = 0, kCurve = 1;

}  // namespace

TEST(InterpolationKernels, LinearMatchesNumpyInsideTheData) {
    using namespace interp_refs;
    KernelArrays k(V(kX), V(kY), V(kI));
    ASSERT_EQ(k.Linear(kZero, kD, kS, kE), 0);
    ASSERT_EQ(k.count, static_cast<int>(std::size(kLinearGridX)));
    for (int i = 0; i < k.count; ++i) {
        EXPECT_EQ(k.x[i], static_cast<float>(kLinearGridX[i])) << i;
        EXPECT_NEAR(k.y[i], kLinearY[i], 2e-5 * (1 + std::fabs(kLinearY[i]))) << i;
        EXPECT_NEAR(k.im[i], kLinearI[i], 2e-5 * (1 + std::fabs(kLinearI[i]))) << i;
    }
}

TEST(InterpolationKernels, LagrangeMatchesScipyOnItsWindows) {
    using namespace interp_refs;
    for (int order = 1; order <= 8; ++order) {
        KernelArrays k(V(kLX), V(kLY), V(kLI));
        ASSERT_EQ(k.Lagrange(kZero, order, kLD, kLS, kLE), 0) << order;
        ASSERT_EQ(k.count, kLagrangeGridCount);
        for (int i = 0; i < k.count; ++i) {
            EXPECT_NEAR(k.y[i], kLagrangeY[order - 1][i], 1e-4 * (1 + std::fabs(kLagrangeY[order - 1][i])))
                << "order " << order << " point " << i;
            EXPECT_NEAR(k.im[i], kLagrangeI[order - 1][i], 1e-4) << "order " << order << " point " << i;
        }
    }
}

// Start 0, end 4.5, increment 0.3: (4.5 - 0) / 0.3 is 14.999999 in single
// precision, and the point on the end is still part of the grid.
TEST(InterpolationKernels, GridIncludesAnEndWithinTolerance) {
    KernelArrays k({0, 5}, {0, 10});
    ASSERT_EQ(k.Linear(kZero, 0.3f, 0.0f, 4.5f), 0);
    ASSERT_EQ(k.count, 16);
    EXPECT_FLOAT_EQ(k.x[15], 4.5f);
    EXPECT_FLOAT_EQ(k.y[15], 9.0f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(k.x[i], static_cast<float>(i) * 0.3f);
}

// The data y = 2x + 1 on 0..3 (values 1, 3, 5, 7 at 0, 1, 2, 3), with
// imaginary parts -x.
TEST(InterpolationKernels, OuterRulesOfTheLinearKernel) {
    struct Case {
        const char* what;
        int outer;
        float d, s, e;
        std::vector<float> y;
    } cases[] = {
        // Wholly after the data: the trailing rule alone.
        {"after, Curve", kCurve, 1, 4, 6, {9, 11, 13}},
        {"after, Zero", kZero, 1, 4, 6, {0, 0, 0}},
        // Wholly before: leading points; a point within one increment before
        // x[0] is not a leading point and comes from the first segment.
        {"before, Curve", kCurve, 1, -3, -1, {-5, -3, -1}},
        {"before, Zero", kZero, 1, -3.5f, -1.5f, {0, 0, 0}},
        {"before, Zero, last within one step", kZero, 1, -2.25f, -0.25f, {0, 0, 0.5f}},
        // Across both ends.
        {"across, Curve", kCurve, 1, -1, 4, {-1, 1, 3, 5, 7, 9}},
        {"across, Zero", kZero, 1, -1, 4, {0, 1, 3, 5, 7, 0}},
        {"across, Zero, half steps", kZero, 0.5f, -0.5f, 3.5f, {0, 1, 2, 3, 4, 5, 6, 7, 0}},
    };
    for (const Case& c : cases) {
        KernelArrays k({0, 1, 2, 3}, {1, 3, 5, 7}, {0, -1, -2, -3});
        ASSERT_EQ(k.Linear(c.outer, c.d, c.s, c.e), 0) << c.what;
        EXPECT_EQ(k.Y(), c.y) << c.what;
        for (int i = 0; i < k.count; ++i) {
            // The imaginary part follows the same rules on -x.
            const float expected = c.y[i] == 0 && c.outer == kZero ? 0.0f : -(c.y[i] - 1) / 2;
            EXPECT_FLOAT_EQ(k.im[i], expected) << c.what << " point " << i;
        }
    }
}

TEST(InterpolationKernels, DataPointsAndRepeatedAbscissas) {
    // A grid point on a data abscissa takes that point's value. The segment
    // of the repeated abscissa 1 is passed over: the grid point on 1 falls to
    // the segment that starts there, and takes its first value.
    KernelArrays k({0, 1, 1, 2}, {0.1f, 0.7f, 5.0f, 0.3f});
    ASSERT_EQ(k.Linear(kZero, 0.5f, 0.0f, 2.0f), 0);
    ASSERT_EQ(k.count, 5);
    EXPECT_EQ(k.y[0], 0.1f);
    EXPECT_FLOAT_EQ(k.y[1], 0.4f);
    EXPECT_EQ(k.y[2], 5.0f);
    EXPECT_FLOAT_EQ(k.y[3], 2.65f);
    EXPECT_EQ(k.y[4], 0.3f);  // the last data point, by the last segment
}

TEST(InterpolationKernels, LagrangeOuterRules) {
    // The cubic y = x^3 - x through 6 points: order 3 reproduces it, also
    // outside the data under Curve.
    const std::vector<float> xs = {0, 1, 2, 3, 4, 5};
    std::vector<float> cubic, square;
    for (float x : xs) {
        cubic.push_back(x * x * x - x);
        square.push_back(x * x + 1);
    }
    KernelArrays k(xs, cubic);
    ASSERT_EQ(k.Lagrange(kCurve, 3, 0.5f, -1.0f, 6.0f), 0);
    ASSERT_EQ(k.count, 15);
    for (int i = 0; i < k.count; ++i) {
        const double x = k.x[i];
        EXPECT_NEAR(k.y[i], x * x * x - x, 5e-4) << x;
    }
    // Zero: two leading points, the windows and the tail up to the last data
    // point, then trailing zeros. The grid points are nodes: exact values.
    KernelArrays z(xs, cubic);
    ASSERT_EQ(z.Lagrange(kZero, 3, 1.0f, -2.0f, 7.0f), 0);
    EXPECT_EQ(z.Y(), (std::vector<float>{0, 0, 0, 0, 6, 24, 60, 120, 0, 0}));
    // A range wholly before the data: order 1 takes the point within one step
    // before x[0] from the first window (the line 1 + x), order 2 leaves it to
    // the trailing rule.
    KernelArrays before1(xs, square), before2(xs, square), inside(xs, square);
    ASSERT_EQ(before1.Lagrange(kZero, 1, 1.0f, -2.5f, -0.5f), 0);
    EXPECT_EQ(before1.Y(), (std::vector<float>{0, 0, 0.5f}));
    ASSERT_EQ(before2.Lagrange(kZero, 2, 1.0f, -2.5f, -0.5f), 0);
    EXPECT_EQ(before2.Y(), (std::vector<float>{0, 0, 0}));
    ASSERT_EQ(inside.Lagrange(kZero, 1, 0.25f, 0.0f, 0.5f), 0);
    EXPECT_EQ(inside.Y(), (std::vector<float>{1, 1.25f, 1.5f}));
}

TEST(InterpolationKernels, Refusals) {
    const std::vector<float> xs = {0, 1, 2};
    struct Case {
        const char* what;
        bool lagrange;
        int order;
        std::vector<float> x;
        float d, s, e;
        int status;
    } cases[] = {
        {"one point", false, 0, {0}, 0.1f, 0, 1, 3802866},
        {"zero increment", false, 0, xs, 0, 0, 1, 3802863},
        {"negative increment", false, 0, xs, -1, 0, 1, 3802863},
        {"NaN increment", false, 0, xs, NAN, 0, 1, 3802863},
        {"end on start", false, 0, xs, 0.1f, 1, 1, 3802864},
        {"increment beyond the range", false, 0, xs, 2, 0, 1, 3802865},
        {"a grid no record holds", false, 0, xs, 1e-6f, 0, 1000, 3803513},
        {"an infinite grid", false, 0, xs, 1, 0, INFINITY, 3803513},
        {"order 0", true, 0, xs, 0.1f, 0, 1, 3802861},
        {"order 9", true, 9, xs, 0.1f, 0, 1, 3802861},
        {"order 3 on 3 points", true, 3, xs, 0.1f, 0, 1, 3802862},
        {"order 2 on 1 point", true, 2, {0}, 0.1f, 0, 1, 3802866},
        {"Lagrange increment beyond the range", true, 2, xs, 2, 0, 1, 3802865},
    };
    for (const Case& c : cases) {
        KernelArrays k(c.x, std::vector<float>(c.x.size(), 1.0f));
        float* before = k.x;
        const int status = c.lagrange ? k.Lagrange(kZero, c.order, c.d, c.s, c.e) : k.Linear(kZero, c.d, c.s, c.e);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(k.x, before) << c.what << ": the arrays stay the caller's";
        EXPECT_EQ(k.count, static_cast<int>(c.x.size())) << c.what;
    }
    int count = 3;
    float* null = nullptr;
    EXPECT_EQ(TML_MATH_data_point_linear_interp(0, 1, 0, 1, &count, &null, &null, &null), 3802501);
    EXPECT_EQ(TML_MATH_data_point_lagrang_interp(0, 1, 1, 0, 1, nullptr, &null, &null, &null), 3802501);
}

TEST(InterpolationKernels, RangeCheck) {
    const float x[] = {0, 1, 2, 3};
    struct Case {
        float s, e;
        int lo, hi, status;
    } cases[] = {
        {-5, -1, 0, 1, 0},      // ends before the data
        {4, 6, 4, 0, 0},        // starts after it
        {0.5f, 2.5f, 1, 4, 0},  // inside
        {-1, 4, 1, 4, 0},       // across
        {0, 1, 1, 2, 0},        // on data points
        {3, 3, 4, 0, 0},        // on the last point: after the data
    };
    for (const Case& c : cases) {
        int lo = 0, hi = 0;
        EXPECT_EQ(TML_MATH_check_x_range(4, x, c.s, c.e, &lo, &hi), c.status) << c.s << " " << c.e;
        EXPECT_EQ(lo, c.lo) << c.s << " " << c.e;
        EXPECT_EQ(hi, c.hi) << c.s << " " << c.e;
        const double xd[] = {0, 1, 2, 3};
        int dlo = 0, dhi = 0;
        EXPECT_EQ(TML_MATH_check_x_range_double(4, xd, c.s, c.e, &dlo, &dhi), c.status);
        EXPECT_EQ(dlo, c.lo);
        EXPECT_EQ(dhi, c.hi);
    }
    // An inverted range inside the data meets no interval: lo equals hi.
    int lo = 0, hi = 0;
    EXPECT_EQ(TML_MATH_check_x_range(4, x, 2.5f, 1.5f, &lo, &hi), 3802858);
    EXPECT_EQ(lo, 3);
    EXPECT_EQ(hi, 3);
    EXPECT_EQ(TML_MATH_check_x_range(0, x, 0, 1, &lo, &hi), 3802501);
    EXPECT_EQ(TML_MATH_check_x_range(4, nullptr, 0, 1, &lo, &hi), 3802501);
}

TEST(InterpolationKernels, LagrangeEvaluator) {
    // Nodes 0, 1, 2 of y = x^2 (i y = 1): the parabola at 3 and -1; with a
    // coinciding node the coinciding one is left out of the other products.
    const float nx[] = {0, 1, 2}, ny[] = {0, 1, 4}, ni[] = {1, 1, 1}, t[] = {3, -1};
    float *y = nullptr, *i = nullptr;
    ASSERT_EQ(TML_MATH_evaluate_lagrange(2, nx, ny, ni, 2, t, &y, &i), 0);
    EXPECT_FLOAT_EQ(y[0], 9);
    EXPECT_FLOAT_EQ(y[1], 1);
    EXPECT_FLOAT_EQ(i[0], 1);
    SM_free(y);
    SM_free(i);
    const float cx[] = {1, 1, 2}, cy[] = {3, 3, 5}, tc[] = {0};
    ASSERT_EQ(TML_MATH_evaluate_lagrange(2, cx, cy, ni, 1, tc, &y, &i), 0);
    // l0 = l1 = (0 - 2)/(1 - 2) = 2, l2 = ((0 - 1)/(2 - 1))^2 = 1: 3*2 + 3*2 + 5.
    EXPECT_FLOAT_EQ(y[0], 17);
    SM_free(y);
    SM_free(i);
    EXPECT_EQ(TML_MATH_evaluate_lagrange(2, nullptr, ny, ni, 1, t, &y, &i), 3802501);
    EXPECT_EQ(TML_MATH_evaluate_lagrange(2, nx, ny, ni, 0, t, &y, &i), 3802501);
}

TEST(InterpolationKernels, ResampleMatchesNumpyInEveryMode) {
    using namespace interp_refs;
    for (int mode = 0; mode < 4; ++mode) {
        TML_MATH_float_vector X, Y;
        ASSERT_EQ(TML_MATH_resample_even(kRN, kRX, static_cast<int>(std::size(kRX)), mode, &X, &Y, kRY), 0);
        ASSERT_EQ(X.size(), static_cast<std::size_t>(kRN + 1));
        for (int k = 0; k <= kRN; ++k) {
            EXPECT_EQ(X[k], static_cast<float>(kRGridX[k])) << mode << " " << k;
            EXPECT_NEAR(Y[k], kResampled[mode][k], 1e-4 * std::fabs(kResampled[mode][k]) + 1e-6)
                << "mode " << mode << " point " << k;
        }
    }
}

TEST(InterpolationKernels, ResampleEdges) {
    // One point: N + 1 points on its abscissa, the first N 0 (1 under a log
    // ordinate).
    const float one_x[] = {2}, one_y[] = {5};
    TML_MATH_float_vector X, Y;
    ASSERT_EQ(TML_MATH_resample_even(3, one_x, 1, 0, &X, &Y, one_y), 0);
    EXPECT_EQ(X, (TML_MATH_float_vector{2, 2, 2, 2}));
    EXPECT_EQ(Y, (TML_MATH_float_vector{0, 0, 0, 5}));
    ASSERT_EQ(TML_MATH_resample_even(3, one_x, 1, 3, &X, &Y, one_y), 0);
    EXPECT_EQ(Y[0], 1.0f);
    EXPECT_FLOAT_EQ(Y[3], 5.0f);
    // Unsorted abscissas: a query in no ascending segment gives 0, or 1 under
    // a log ordinate; the last point is still the source's.
    const float ux[] = {3, 1, 0}, uy[] = {7, 8, 9};
    ASSERT_EQ(TML_MATH_resample_even(3, ux, 3, 0, &X, &Y, uy), 0);
    EXPECT_EQ(X, (TML_MATH_float_vector{3, 2, 1, 0}));
    EXPECT_EQ(Y, (TML_MATH_float_vector{0, 0, 0, 9}));
    ASSERT_EQ(TML_MATH_resample_even(3, ux, 3, 3, &X, &Y, uy), 0);
    EXPECT_EQ(Y[0], 1.0f);
    EXPECT_FLOAT_EQ(Y[3], 9.0f);
    // Ascending abscissas with a repeated one: the interval after it serves.
    const float rx[] = {0, 1, 1, 2}, ry[] = {0, 1, 5, 7};
    ASSERT_EQ(TML_MATH_resample_even(4, rx, 4, 0, &X, &Y, ry), 0);
    EXPECT_EQ(Y, (TML_MATH_float_vector{0, 0.5f, 5, 6, 7}));
    // A last value within tolerance of zero under a log ordinate: exp(ln 1e-12).
    const float zx[] = {1, 2}, zy[] = {1, 0};
    ASSERT_EQ(TML_MATH_resample_even(1, zx, 2, 3, &X, &Y, zy), 0);
    EXPECT_FLOAT_EQ(Y[1], std::exp(std::log(1e-12f)));
    // Refusals: negative values under logs, and arguments.
    const float nx[] = {-1, 2}, ny[] = {1, -2};
    struct Case {
        int mode;
        const float* x;
        const float* y;
        int status;
    } cases[] = {
        {1, nx, zy, 3802877}, {2, nx, zy, 3802877}, {3, zx, ny, 3802878}, {1, zx, ny, 3802878}, {0, nx, ny, 0}};
    for (const Case& c : cases) EXPECT_EQ(TML_MATH_resample_even(2, c.x, 2, c.mode, &X, &Y, c.y), c.status);
    EXPECT_EQ(TML_MATH_resample_even(0, zx, 2, 0, &X, &Y, zy), 3802501);
    EXPECT_EQ(TML_MATH_resample_even(1, zx, 0, 0, &X, &Y, zy), 3802501);
}

TEST(InterpolationKernels, OneValueAndLogRules) {
    const float x[] = {1, 10, 100}, y[] = {1, 100, 10000};
    struct Case {
        float xq;
        int mode;
        double value;
    } cases[] = {
        {5.5f, 0, 50.5},            // linear
        {std::sqrt(10.0f), 1, 10},  // log-log: y = x^2
        {100, 0, 10000},            // on the last abscissa: the last value
        {100, 1, 10000},
        {1, 0, 1},
        {0.5f, 0, 0},  // before the data
        {200, 0, 0},   // after it
        {200, 3, 1},   // after it, log ordinate: exp(0)
        {10, 2, 100},  // log abscissa on a data point
    };
    for (const Case& c : cases) {
        double out = -1;
        ASSERT_EQ(TML_MATH_interpolate_value(&out, c.xq, 3, x, y, c.mode), 0) << c.xq << " " << c.mode;
        EXPECT_NEAR(out, c.value, 1e-4 * std::fabs(c.value)) << c.xq << " mode " << c.mode;
    }
    const float neg[] = {-1, 10, 100};
    double out = 0;
    EXPECT_EQ(TML_MATH_interpolate_value(&out, 5, 3, neg, y, 1), 3802877);
    EXPECT_EQ(TML_MATH_interpolate_value(&out, 5, 3, x, neg, 3), 3802878);
    EXPECT_EQ(TML_MATH_interpolate_value(nullptr, 5, 3, x, y, 0), 3802501);
    EXPECT_EQ(TML_MATH_interpolate_value(&out, 5, 0, x, y, 0), 3802501);
    // Logarithms: the rule for values within tolerance of zero, the flags.
    EXPECT_EQ(TML_MATH_log_value(0.0f, true), std::log(1e-12f));
    EXPECT_EQ(TML_MATH_log_value(-0.0f, true), std::log(1e-12f));
    EXPECT_EQ(TML_MATH_log_value(-3.0f, false), -3.0f);
    EXPECT_EQ(TML_MATH_ask_log_axes(0), std::make_pair(false, false));
    EXPECT_EQ(TML_MATH_ask_log_axes(1), std::make_pair(true, true));
    EXPECT_EQ(TML_MATH_ask_log_axes(2), std::make_pair(true, false));
    EXPECT_EQ(TML_MATH_ask_log_axes(3), std::make_pair(false, true));
    EXPECT_EQ(TML_MATH_ask_log_axes(7), std::make_pair(false, false));
    // The lookup raises 3802877 when a segment's logarithms descend: 0 stands
    // for ln(1e-12), above ln(1e-13).
    const float tiny_x[] = {0, 1e-13f}, tiny_u[] = {std::log(1e-12f), std::log(1e-13f)}, v[] = {1, 2};
    try {
        TML_MATH_interpolate_linear_at(2, 5e-14f, {true, false}, tiny_x, tiny_u, v);
        ADD_FAILURE() << "no exception";
    } catch (const Velk::Error::Exception& e) {
        EXPECT_EQ(e.Code(), 3802877);
    }
    EXPECT_EQ(TML_MATH_interpolate_value(&out, 5e-14f, 2, tiny_x, v, 2), 3802877);
}
