// The element-wise kernels against numpy (tests/data/math_elementwise_refs.h,
// made by make_math_elementwise_refs.py) and against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "data/math_elementwise_refs.h"
#include "tmlutil/mathoperation/ind/tml_complex_value.h"
#include "tmlutil/mathoperation/ind/tml_math_internal.h"
#include "tmlutil/no/ind/tml_value_statistics.h"
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_math_single.h"

namespace {

using elementwise_refs::kPoints;

float Ulp(float x) {
    x = std::fabs(x);
    return std::nextafter(x, std::numeric_limits<float>::infinity()) - x;
}

// |got - want| within k ulp (single precision) of `scale`.
::testing::AssertionResult Near(float got, double want, double scale, int k) {
    const double unit = Ulp(static_cast<float>(std::fabs(scale)));
    if (std::fabs(got - want) <= k * unit) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " vs " << want << " (" << std::fabs(got - want) / unit
                                         << " ulp of " << scale << ")";
}

struct Parts {
    std::vector<float> re, im;
};

Parts Inputs() {
    Parts p;
    for (const auto& c : kPoints) {
        p.re.push_back(static_cast<float>(c.v[0]));
        p.im.push_back(static_cast<float>(c.v[1]));
    }
    return p;
}

int Count() { return static_cast<int>(std::size(kPoints)); }

}  // namespace

TEST(MathKernels, NullArraysAndEmptyCounts) {
    float a[2] = {1, 2}, b[2] = {3, 4};
    EXPECT_EQ(TML_MATH_data_point_shift(1, 2, nullptr), 3802501);
    EXPECT_EQ(TML_MATH_data_point_shift(1, 0, a), 3802501);
    EXPECT_EQ(TML_MATH_data_point_offset(1, 1, 2, a, nullptr), 3802501);
    EXPECT_EQ(TML_MATH_data_point_scale(1, 1, -1, a, b), 3802501);
    EXPECT_EQ(TML_MATH_data_point_absolute(2, nullptr, b), 3802501);
    EXPECT_EQ(TML_MATH_data_point_complex_conjugate(0, a, b), 3802501);
    EXPECT_EQ(TML_MATH_data_point_square_magnitude(2, a, nullptr), 3802501);
    EXPECT_EQ(TML_MATH_data_point_square_root(0, a, b), 3802501);
    EXPECT_EQ(TML_MATH_data_point_inverse(2, 1, nullptr, b), 3802501);
    EXPECT_EQ(TML_MATH_data_point_moving_average(3, 2, a, nullptr), 3802501);
    EXPECT_EQ(TML_MATH_data_point_sign(0, a), 3802501);
    // Nothing was changed by a refused call.
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(b[1], 4.0f);
}

TEST(MathKernels, PrincipalSquareRootMatchesNumpy) {
    Parts p = Inputs();
    ASSERT_EQ(TML_MATH_data_point_square_root(Count(), p.re.data(), p.im.data()), 0);
    for (int i = 0; i < Count(); ++i) {
        const double* v = kPoints[i].v;
        SCOPED_TRACE(::testing::Message() << "z = (" << v[0] << ", " << v[1] << ")");
        const double scale = std::hypot(v[2], v[3]);
        EXPECT_TRUE(Near(p.re[i], v[2], scale, 4));
        EXPECT_TRUE(Near(p.im[i], v[3], scale, 4));
    }
    // (0, 4) gives (sqrt 2, sqrt 2); a point at zero stays as it is.
    float re[2] = {0.0f, 0.0f}, im[2] = {4.0f, -0.0f};
    ASSERT_EQ(TML_MATH_data_point_square_root(2, re, im), 0);
    EXPECT_FLOAT_EQ(re[0], std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(im[0], std::sqrt(2.0f));
    EXPECT_EQ(re[1], 0.0f);
    EXPECT_TRUE(std::signbit(im[1]));
}

TEST(MathKernels, InverseMatchesNumpyAndStopsAtZero) {
    Parts p = Inputs();
    ASSERT_EQ(TML_MATH_data_point_inverse(Count(), 1, p.re.data(), p.im.data()), 0);
    for (int i = 0; i < Count(); ++i) {
        const double* v = kPoints[i].v;
        SCOPED_TRACE(::testing::Message() << "z = (" << v[0] << ", " << v[1] << ")");
        const double scale = std::hypot(v[4], v[5]);
        EXPECT_TRUE(Near(p.re[i], v[4], scale, 2));
        EXPECT_TRUE(Near(p.im[i], v[5], scale, 2));
    }
    // A real record: 1/re in double, imaginary parts 0; a zero stops the
    // kernel there with the points before it already changed.
    float re[4] = {4.0f, -0.5f, 0.0f, 2.0f}, im[4] = {7.0f, 7.0f, 7.0f, 7.0f};
    EXPECT_EQ(TML_MATH_data_point_inverse(4, 0, re, im), 3802884);
    EXPECT_EQ(re[0], 0.25f);
    EXPECT_EQ(re[1], -2.0f);
    EXPECT_EQ(im[1], 0.0f);
    EXPECT_EQ(re[3], 2.0f);
    EXPECT_EQ(im[3], 7.0f);
    float zr[1] = {0.0f}, zi[1] = {std::numeric_limits<float>::denorm_min()};
    EXPECT_EQ(TML_MATH_data_point_inverse(1, 1, zr, zi), 3802884);
    // Small values whose squares leave the float range still invert.
    float sr[1] = {1e-30f}, si[1] = {0.0f};
    ASSERT_EQ(TML_MATH_data_point_inverse(1, 1, sr, si), 0);
    EXPECT_FLOAT_EQ(sr[0], 1e30f);
}

TEST(MathKernels, ScaleAbsoluteAndSquaredMagnitudeMatchNumpy) {
    Parts s = Inputs(), a = Inputs(), q = Inputs();
    const float fr = static_cast<float>(elementwise_refs::kFactor[0]);
    const float fi = static_cast<float>(elementwise_refs::kFactor[1]);
    ASSERT_EQ(TML_MATH_data_point_scale(fr, fi, Count(), s.re.data(), s.im.data()), 0);
    ASSERT_EQ(TML_MATH_data_point_absolute(Count(), a.re.data(), a.im.data()), 0);
    ASSERT_EQ(TML_MATH_data_point_square_magnitude(Count(), q.re.data(), q.im.data()), 0);
    for (int i = 0; i < Count(); ++i) {
        const double* v = kPoints[i].v;
        SCOPED_TRACE(::testing::Message() << "z = (" << v[0] << ", " << v[1] << ")");
        const double scale = std::hypot(v[6], v[7]);
        EXPECT_TRUE(Near(s.re[i], v[6], scale, 3));
        EXPECT_TRUE(Near(s.im[i], v[7], scale, 3));
        EXPECT_TRUE(Near(a.re[i], std::sqrt(v[8]), std::sqrt(v[8]), 1));
        EXPECT_EQ(a.im[i], 0.0f);
        EXPECT_TRUE(Near(q.re[i], v[8], v[8], 1));
        EXPECT_EQ(q.im[i], 0.0f);
    }
}

TEST(MathKernels, ShiftOffsetConjugateAndSign) {
    float p[3] = {1, 2, 3}, q[3] = {-1, 0, 1};
    ASSERT_EQ(TML_MATH_data_point_offset(0.5f, -2.0f, 3, p, q), 0);
    EXPECT_EQ(p[2], 3.5f);
    EXPECT_EQ(q[0], -3.0f);
    ASSERT_EQ(TML_MATH_data_point_complex_conjugate(3, p, q), 0);
    EXPECT_EQ(q[0], 3.0f);
    EXPECT_EQ(p[0], 1.5f);
    // Zero, the smallest subnormals and positive values are +1.
    const float tiny = std::numeric_limits<float>::denorm_min();
    float s[6] = {0.0f, -0.0f, -tiny, 2.5f, -1e-30f, -3.0f};
    ASSERT_EQ(TML_MATH_data_point_sign(6, s), 0);
    const float want[6] = {1, 1, 1, 1, -1, -1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s[i], want[i]) << i;
}

// Each mean is of the source values: window 3 of 0, 0, 3, 0, 0 gives 0, 1,
// 1, 1, 0 and window 2 gives 0, 0, 1.5, 1.5, 0 (one more point before than
// after); windows longer than the record and window 1 change nothing.
TEST(MathKernels, MovingAverageOfTheSourceValues) {
    struct Case {
        int window;
        std::vector<float> want;
    };
    const std::vector<float> source = {0, 0, 3, 0, 0};
    const Case cases[] = {
        {3, {0, 1, 1, 1, 0}}, {2, {0, 0, 1.5f, 1.5f, 0}}, {1, source},
        {4, {0, 0, 0.75f, 0.75f, 0}}, {5, {0, 0, 0.6f, 0, 0}}, {6, source}, {1000, source},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        std::vector<float> re = source, im(5, 0.0f);
        ASSERT_EQ(TML_MATH_data_point_moving_average(c.window, 5, re.data(), im.data()), 0);
        for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(re[i], c.want[i]) << i;
    }
    float a[1] = {1}, b[1] = {1};
    EXPECT_EQ(TML_MATH_data_point_moving_average(0, 1, a, b), 3802860);
    EXPECT_EQ(TML_MATH_data_point_moving_average(-5, 1, a, b), 3802860);
}

TEST(MathKernels, MovingAverageMatchesNumpy) {
    using namespace elementwise_refs;
    for (const auto& c : kAverages) {
        SCOPED_TRACE(c.window);
        std::vector<float> re(kSeries, kSeries + kSeriesLength), im(kSeriesIm, kSeriesIm + kSeriesLength);
        ASSERT_EQ(TML_MATH_data_point_moving_average(c.window, kSeriesLength, re.data(), im.data()), 0);
        for (int i = 0; i < kSeriesLength; ++i) {
            // Single-precision sums of up to seven terms of magnitude ~30.
            EXPECT_TRUE(Near(re[i], c.re[i], 30.0, 8)) << i;
            EXPECT_TRUE(Near(im[i], c.im[i], 3.0, 8)) << i;
        }
    }
}

TEST(MathKernels, ValuesWhoseSquaresLeaveTheFloatRangeKeepTheirMagnitudes) {
    // Closed forms: |(3k, 4k)| = 5k; the RMS of {v, 0} is |v| / sqrt 2.
    struct Case {
        float x, y, magnitude;
    } cases[] = {
        {3.0f, 4.0f, 5.0f},             // ordinary: the float formula
        {3e20f, 4e20f, 5e20f},          // squares beyond the float range
        {3e-30f, 4e-30f, 5e-30f},       // squares below it
        {1e21f, 0.0f, 1e21f},
        {0.0f, -3e38f, 3e38f},
        {0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_TRUE(Near(TML_MATH_ask_complex_value_part(1, 2, c.x, c.y), c.magnitude, c.magnitude, 1));
        const double abs = ComplexValue<double>(c.x, c.y).Abs();
        EXPECT_TRUE(Near(static_cast<float>(abs), c.magnitude, c.magnitude, 1));
        const float rms_values[] = {c.magnitude, 0.0f};
        EXPECT_TRUE(Near(TML_MATH_ask_rms(2, rms_values), c.magnitude / std::sqrt(2.0), c.magnitude, 2));
    }
    // The float formula itself where nothing leaves the range.
    EXPECT_EQ(TML_MATH_ask_complex_value_part(1, 2, 0.1f, 0.2f), std::sqrt(0.1f * 0.1f + 0.2f * 0.2f));
    // Double magnitudes beyond the square range of double.
    EXPECT_DOUBLE_EQ(ComplexValue<double>(3e200, 4e200).Abs(), 5e200);
    EXPECT_DOUBLE_EQ(ComplexValue<double>(3e-200, -4e-200).Abs(), 5e-200);
    EXPECT_TRUE(std::isinf(ComplexValue<double>(std::numeric_limits<double>::infinity(), 1.0).Abs()));

    // Square roots near the top of the float range: sqrt(3e38) = 1.7320508e19.
    float re[3] = {3e38f, -3e38f, 0.0f}, im[3] = {0.0f, 0.0f, 3e38f};
    ASSERT_EQ(TML_MATH_data_point_square_root(3, re, im), 0);
    EXPECT_TRUE(Near(re[0], std::sqrt(3e38), std::sqrt(3e38), 2));
    EXPECT_EQ(im[0], 0.0f);
    EXPECT_TRUE(Near(im[1], std::sqrt(3e38), std::sqrt(3e38), 2));
    EXPECT_TRUE(Near(re[2], std::sqrt(1.5e38), std::sqrt(1.5e38), 2));
    EXPECT_TRUE(Near(im[2], std::sqrt(1.5e38), std::sqrt(1.5e38), 2));
}
