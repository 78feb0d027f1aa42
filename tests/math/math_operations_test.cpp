// The element-wise record operations: their own checks, their kernels on
// stored records, and the header changes they make.
#include <cmath>

#include "math_test_util.h"
#include "tmlutil/tml_math_single.h"

using namespace mathtest;

namespace {

// Each record gets a name of its own.
std::string NextName() {
    static int n = 0;
    return "rec" + std::to_string(++n) + "_src";
}

Source Complex(std::vector<float> re, std::vector<float> im) {
    Source s;
    s.name = NextName();
    s.data_format = 1;
    s.x.resize(re.size());
    for (std::size_t i = 0; i < re.size(); ++i) s.x[i] = 0.5f * static_cast<float>(i);
    s.a = std::move(re);
    s.b = std::move(im);
    return s;
}

Source Real(std::vector<float> values) {
    Source s;
    s.name = NextName();
    s.x.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) s.x[i] = 0.5f * static_cast<float>(i);
    s.a = std::move(values);
    return s;
}

}  // namespace

TEST_F(MathRecords, OperationChecksOnTheSource) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    const int real = Write(f, Real({1, -2, 0, 4}));
    const int complex = Write(f, Complex({1, 2}, {3, 4}));
    LoadListener listener;
    EXPECT_EQ(TML_MATH_SINGLE_complex_conjugate_record(f.c_str(), real, 0, nullptr, true), 3802857);
    EXPECT_EQ(TML_MATH_SINGLE_sign_record(f.c_str(), complex, 0, nullptr, true), 3802856);
    EXPECT_EQ(TML_MATH_SINGLE_inverse_record(f.c_str(), real, 0, nullptr, true), 3802884);  // the 0
    // The window is checked after the common arguments, before any file access.
    const std::string missing = dir / "missing.afu";
    EXPECT_EQ(TML_MATH_SINGLE_moving_average_record(0, missing.c_str(), 1, 0, nullptr, true), 3802860);
    EXPECT_EQ(TML_MATH_SINGLE_moving_average_record(-1, f.c_str(), 1, 4, nullptr, true), 3802875);
    EXPECT_EQ(TML_MATH_SINGLE_moving_average_record(0, nullptr, 1, 0, nullptr, true), 3802501);
    // Modes outside an operation's own return 0 at once.
    for (int mode : {0, 1, 4, -1}) EXPECT_EQ(TML_MATH_SINGLE_offset_record(mode, 1, 1, missing.c_str(), 1, 0, nullptr, true), 0);
    for (int mode : {2, 3, -1}) EXPECT_EQ(TML_MATH_SINGLE_scale_record(mode, 1, 1, missing.c_str(), 1, 0, nullptr, true), 0);
    EXPECT_EQ(TML_MATH_SINGLE_offset_record(0, 1, 1, f.c_str(), 1, 3, nullptr, true), 3802875);
    EXPECT_EQ(Indexes(f), (std::vector<int>{1, 2}));
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(listener.files.empty());
}

TEST_F(MathRecords, SignAbsoluteAndConjugate) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    const int real = Write(f, Real({1.5f, -2, 0, -0.0f}));
    const int complex = Write(f, Complex({3, -1}, {4, 2}));
    ASSERT_EQ(TML_MATH_SINGLE_sign_record(f.c_str(), real, 0, nullptr, true), 0);
    EXPECT_EQ(Read(f, 3).y, (std::vector<float>{1, -1, 1, 1}));
    ASSERT_EQ(TML_MATH_SINGLE_absolute_record(f.c_str(), real, 0, nullptr, true), 0);
    EXPECT_EQ(Read(f, 4).y, (std::vector<float>{1.5f, 2, 0, 0}));
    ASSERT_EQ(TML_MATH_SINGLE_absolute_record(f.c_str(), complex, 0, nullptr, true), 0);
    Stored a = Read(f, 5);
    EXPECT_EQ(a.format, 1);  // a complex source stays complex
    EXPECT_FLOAT_EQ(a.y[0], 5.0f);
    EXPECT_EQ(a.y[1], 0.0f);
    EXPECT_FLOAT_EQ(a.y[2], std::sqrt(5.0f));
    EXPECT_EQ(a.y[3], 0.0f);
    ASSERT_EQ(TML_MATH_SINGLE_complex_conjugate_record(f.c_str(), complex, 0, nullptr, true), 0);
    EXPECT_EQ(Read(f, 6).y, (std::vector<float>{3, -4, -1, -2}));
}

TEST_F(MathRecords, MagnitudeAndPhaseRecordsKeepTheirMagnitudes) {
    // The conjugate of a magnitude-and-phase record: the same magnitudes and
    // the phases negated (closed form), at the ends of the float range too.
    TempDir dir;
    const std::string f = dir / "a.afu";
    Source s = Complex({1e21f, 2.5f, 1e-30f, 3e38f}, {30.0f, -45.0f, 120.0f, 10.0f});
    s.data_format = 2;
    const int index = Write(f, s);
    ASSERT_EQ(TML_MATH_SINGLE_complex_conjugate_record(f.c_str(), index, 0, nullptr, true), 0);
    Stored r = Read(f, index + 1);
    ASSERT_EQ(r.format, 2);
    ASSERT_EQ(r.y.size(), 8u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const float magnitude = s.a[static_cast<std::size_t>(i)], phase = s.b[static_cast<std::size_t>(i)];
        EXPECT_NEAR(r.y[2 * i] / magnitude, 1.0, 1e-6);
        EXPECT_NEAR(r.y[2 * i + 1], -phase, 1e-4);
    }
}

TEST_F(MathRecords, MovingAverageRecord) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    Write(f, Complex({0, 0, 3, 0, 0}, {0, 6, 0, 0, 0}));
    ASSERT_EQ(TML_MATH_SINGLE_moving_average_record(3, f.c_str(), 1, 0, nullptr, true), 0);
    ASSERT_EQ(TML_MATH_SINGLE_moving_average_record(2, f.c_str(), 1, 0, nullptr, true), 0);
    ASSERT_EQ(TML_MATH_SINGLE_moving_average_record(9, f.c_str(), 1, 0, nullptr, true), 0);
    Stored w3 = Read(f, 2), w2 = Read(f, 3), w9 = Read(f, 4);
    const float want3[] = {0, 0, 1, 2, 1, 2, 1, 0, 0, 0};
    const float want2[] = {0, 0, 0, 3, 1.5f, 3, 1.5f, 0, 0, 0};
    for (int i = 0; i < 10; ++i) {
        EXPECT_FLOAT_EQ(w3.y[i], want3[i]) << i;
        EXPECT_FLOAT_EQ(w2.y[i], want2[i]) << i;
    }
    EXPECT_EQ(w9.y, Read(f, 1).y);  // a window longer than the record
}

TEST_F(MathRecords, InverseSwapsNumeratorAndDenominator) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    Source frf = Complex({0, 2}, {4, 0});
    frf.function_type = 4;
    frf.ordinate_measure = 12;
    frf.ordinate_variant = 1;
    frf.ordinate_unit = 24;
    frf.denominator_measure = 13;
    frf.denominator_unit = 9;
    Write(f, frf);
    Source plain = Real({4, -0.5f});
    plain.function_type = 12;
    Write(f, plain);
    ASSERT_EQ(TML_MATH_SINGLE_inverse_record(f.c_str(), 1, 0, nullptr, true), 0);
    Stored r = Read(f, 3);
    EXPECT_EQ(r.h.function_type, 0);
    EXPECT_EQ(r.h.ordinate_group.data_type, 13);
    EXPECT_EQ(r.h.ordinate_unit, 9);
    EXPECT_EQ(r.h.denominator_group.data_type, 12);
    EXPECT_EQ(r.h.denominator_group.variant, 1);
    EXPECT_EQ(r.h.denominator_unit, 24);
    EXPECT_EQ(r.y, (std::vector<float>{0, -0.25f, 0.5f, 0}));
    // Without a denominator the numerator becomes unitless.
    ASSERT_EQ(TML_MATH_SINGLE_inverse_record(f.c_str(), 2, 0, nullptr, true), 0);
    r = Read(f, 4);
    EXPECT_EQ(r.h.function_type, 0);
    EXPECT_EQ(r.h.ordinate_group.data_type, 32);
    EXPECT_EQ(r.h.ordinate_unit, 86);
    EXPECT_EQ(r.h.denominator_group.data_type, 12);
    EXPECT_EQ(r.h.denominator_unit, 24);
    EXPECT_EQ(r.y, (std::vector<float>{0.25f, -2}));
    // A zero point writes nothing.
    Write(f, Complex({1, 0}, {1, 0}));
    EXPECT_EQ(TML_MATH_SINGLE_inverse_record(f.c_str(), 5, 0, nullptr, true), 3802884);
    EXPECT_EQ(Indexes(f), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(MathRecords, SquareAndSquareRootRelabel) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    Write(f, Complex({0, 3}, {4, 4}));
    ASSERT_EQ(TML_MATH_SINGLE_square_record_magnitude(f.c_str(), 1, 0, nullptr, true), 0);
    Stored sq = Read(f, 2);
    EXPECT_EQ(sq.y, (std::vector<float>{16, 0, 25, 0}));
    EXPECT_EQ(sq.h.ordinate_group.data_type, 12);
    EXPECT_EQ(sq.h.ordinate_group.variant, 2);
    EXPECT_EQ(sq.h.ordinate_unit, 24);
    ASSERT_EQ(TML_MATH_SINGLE_square_root_record(f.c_str(), 2, 0, nullptr, true), 0);
    Stored rt = Read(f, 3);
    EXPECT_EQ(rt.h.ordinate_group.variant, 0);
    EXPECT_EQ(rt.y, (std::vector<float>{4, 0, 5, 0}));
    // (0, 4) has the root (sqrt 2, sqrt 2).
    ASSERT_EQ(TML_MATH_SINGLE_square_root_record(f.c_str(), 1, 0, nullptr, true), 0);
    Stored c = Read(f, 4);
    EXPECT_FLOAT_EQ(c.y[0], std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(c.y[1], std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(c.y[2], 2.0f);  // sqrt(3 + 4i) = 2 + i
    EXPECT_FLOAT_EQ(c.y[3], 1.0f);
    // A real record stays real: a negative value gives 0.
    Write(f, Real({-4, 9}));
    ASSERT_EQ(TML_MATH_SINGLE_square_root_record(f.c_str(), 5, 0, nullptr, true), 0);
    Stored r = Read(f, 6);
    EXPECT_EQ(r.format, 0);
    EXPECT_EQ(r.y, (std::vector<float>{0, 3}));
}
