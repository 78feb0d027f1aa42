// The two-record and overall operations: results against numpy complex64 and
// float32 arithmetic (data/math_multi_refs.h, made by
// data/make_math_multi_refs.py), unit conversion, the measures of products
// and quotients, names, notifications and refusals.
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>

#include "data/math_multi_refs.h"
#include "math_test_util.h"
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_math_multi.h"
#include "tmlutil/tml_units.h"

using namespace mathtest;

namespace {

std::string NextName() {
    static int n = 0;
    return "m" + std::to_string(++n) + "_src";
}

std::vector<float> Steps(std::size_t n) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = 0.5f * static_cast<float>(i);
    return x;
}

Source Real(std::vector<float> values) {
    Source s;
    s.name = NextName();
    s.x = Steps(values.size());
    s.a = std::move(values);
    return s;
}

Source Named(std::string name, std::vector<float> values) {
    Source s = Real(std::move(values));
    s.name = std::move(name);
    return s;
}

Source Complex(std::vector<float> re, std::vector<float> im) {
    Source s = Real(std::move(re));
    s.data_format = 1;
    s.b = std::move(im);
    return s;
}

Stored Last(const std::string& file) { return Read(file, Indexes(file).back()); }

// Within `ulps` units in the last place of the reference's magnitude.
void ExpectNear(float value, double reference, double scale, int ulps, const std::string& what) {
    const float s = static_cast<float>(std::fabs(scale));
    const double ulp = std::nextafter(s, INFINITY) - s;
    EXPECT_NEAR(value, reference, ulps * ulp) << what;
}

}  // namespace

TEST_F(MathRecords, MultiMatchesNumpy) {
    using namespace multi_refs;
    TempDir dir;
    const std::string f = dir / "m.afu";
    const int a = Write(f, Complex(kARe, kAIm));
    const int b = Write(f, Complex(kBRe, kBIm));
    const int r1 = Write(f, Real(kR1));
    const int r2 = Write(f, Real(kR2));
    const char* names[] = {"add", "subtract", "multiply", "conjugate", "divide"};
    for (int op = 0; op < 5; ++op) {
        ASSERT_EQ(TML_MATH_MULTI_operate_records(op, f.c_str(), a, f.c_str(), b, 0, nullptr, true), 0) << op;
        const Stored r = Last(f);
        ASSERT_EQ(r.format, 1);
        for (int i = 0; i < kN; ++i) {
            const double scale = std::abs(std::complex<double>(kMultiRe[op][i], kMultiIm[op][i]));
            ExpectNear(r.y[2 * i], kMultiRe[op][i], scale, 2, std::string(names[op]) + " re " + std::to_string(i));
            ExpectNear(r.y[2 * i + 1], kMultiIm[op][i], scale, 2, std::string(names[op]) + " im " + std::to_string(i));
        }
        if (op == 3) continue;  // a real conjugate is refused
        ASSERT_EQ(TML_MATH_MULTI_operate_records(op, f.c_str(), r1, f.c_str(), r2, 0, nullptr, true), 0) << op;
        const Stored real = Last(f);
        EXPECT_EQ(real.format, 0);
        for (int i = 0; i < kN; ++i)
            ExpectNear(real.y[i], kRealMulti[op][i], kRealMulti[op][i], 2, std::string(names[op]) + " real");
    }
}

TEST_F(MathRecords, MultiFormatsDivisorsAndUnits) {
    TempDir dir;
    const std::string f = dir / "m.afu";
    // A real record times a magnitude-and-phase one: magnitude and phase,
    // with the second's data type.
    Source mp = Complex({2, 1}, {90, 0});
    mp.data_format = 2;
    const int real = Write(f, Real({3, -1}));
    const int polar = Write(f, mp);
    ASSERT_EQ(TML_MATH_MULTI_operate_records(2, f.c_str(), real, f.c_str(), polar, 0, nullptr, true), 0);
    Stored r = Last(f);
    EXPECT_EQ(r.format, 2);
    EXPECT_EQ(r.h.data_type, 7);
    EXPECT_FLOAT_EQ(r.y[0], 6);
    EXPECT_NEAR(r.y[1], 90, 1e-4);
    EXPECT_FLOAT_EQ(r.y[2], 1);
    EXPECT_NEAR(std::fabs(r.y[3]), 180, 1e-4);
    // Divisors: exactly zero gives 0; a tiny one divides.
    const int num = Write(f, Complex({1, 1, 2}, {0, 1, 0}));
    const int den = Write(f, Complex({0, 1e-20f, 0.5f}, {0, 0, 0}));
    ASSERT_EQ(TML_MATH_MULTI_operate_records(4, f.c_str(), num, f.c_str(), den, 0, nullptr, true), 0);
    r = Last(f);
    EXPECT_EQ(r.y[0], 0.0f);
    EXPECT_EQ(r.y[1], 0.0f);
    EXPECT_FLOAT_EQ(r.y[2], 1e20f);
    EXPECT_FLOAT_EQ(r.y[3], 1e20f);
    EXPECT_FLOAT_EQ(r.y[4], 4.0f);
    // Units: mm/s^2 added to m/s^2 are converted; a temperature offset moves
    // real parts only.
    Source mm = Real({1000, 2000});
    mm.ordinate_unit = 25;
    const int metres = Write(f, Real({1, 1}));
    const int millimetres = Write(f, mm);
    ASSERT_EQ(TML_MATH_MULTI_operate_records(0, f.c_str(), metres, f.c_str(), millimetres, 0, nullptr, true), 0);
    r = Last(f);
    EXPECT_FLOAT_EQ(r.y[0], 2);
    EXPECT_FLOAT_EQ(r.y[1], 3);
    Source kelvin = Complex({0, 0}, {0, 0}), celsius = Complex({1, 2}, {1, 2});
    kelvin.ordinate_measure = celsius.ordinate_measure = 5;
    kelvin.ordinate_unit = 10;
    celsius.ordinate_unit = 8;
    const int k = Write(f, kelvin);
    const int c = Write(f, celsius);
    ASSERT_EQ(TML_MATH_MULTI_operate_records(0, f.c_str(), k, f.c_str(), c, 0, nullptr, true), 0);
    r = Last(f);
    EXPECT_NEAR(r.y[0], 274.15f, 1e-3);
    EXPECT_EQ(r.y[1], 1.0f);
    EXPECT_NEAR(r.y[2], 275.15f, 1e-3);
    EXPECT_EQ(r.y[3], 2.0f);
    // Abscissas in minutes against seconds agree after conversion; the result
    // keeps the first record's abscissas.
    Source seconds = Real({1, 2, 3}), minutes = Real({1, 1, 1});
    seconds.x = {0, 60, 120};
    seconds.abscissa_unit = 11;
    minutes.x = {0, 1, 2};
    minutes.abscissa_unit = 12;
    const int s = Write(f, seconds);
    const int m = Write(f, minutes);
    ASSERT_EQ(TML_MATH_MULTI_operate_records(1, f.c_str(), s, f.c_str(), m, 0, nullptr, true), 0);
    r = Last(f);
    EXPECT_EQ(r.x, (std::vector<float>{0, 60, 120}));
    EXPECT_EQ(r.y, (std::vector<float>{0, 1, 2}));
}

TEST_F(MathRecords, MeasuresOfProductsAndQuotients) {
    TempDir dir;
    const std::string f = dir / "m.afu";
    struct Operand {
        int function_type, measure, variant, unit, denominator, denominator_unit;
    };
    struct Case {
        const char* what;
        int op;
        Operand a, b;
        int function_type, measure, variant, unit, denominator, denominator_variant, denominator_unit;
        int exponents[3], denominator_exponents[3];
    } cases[] = {
        {"acceleration times velocity",
         2,
         {1, 12, 0, 24, 0, 0},
         {1, 11, 0, 20, 0, 0},
         1,
         1,
         0,
         0,
         0,
         0,
         0,
         {2, 0, 0},
         {0, 0, 0}},
        {"acceleration squared",
         2,
         {12, 12, 0, 24, 0, 0},
         {12, 12, 0, 24, 0, 0},
         12,
         12,
         2,
         24,
         0,
         0,
         0,
         {0, 0, 0},
         {0, 0, 0}},
        {"times a unitless scalar",
         3,
         {12, 12, 0, 24, 0, 0},
         {12, 32, 0, 86, 0, 0},
         12,
         12,
         0,
         24,
         0,
         0,
         0,
         {0, 0, 0},
         {0, 0, 0}},
        {"a frequency response",
         4,
         {12, 12, 0, 24, 0, 0},
         {12, 13, 0, 40, 0, 0},
         4,
         12,
         0,
         24,
         13,
         0,
         40,
         {0, 0, 0},
         {0, 0, 0}},
        {"over a force, by a force",
         4,
         {4, 12, 0, 24, 13, 40},
         {1, 13, 0, 40, 0, 0},
         4,
         1,
         0,
         0,
         1,
         0,
         0,
         {1, 0, 0},
         {0, 2, 0}},
        {"a square over its base",
         4,
         {1, 12, 2, 24, 0, 0},
         {1, 12, 0, 24, 0, 0},
         1,
         12,
         0,
         24,
         0,
         0,
         0,
         {0, 0, 0},
         {0, 0, 0}},
        {"acceleration over velocity",
         4,
         {1, 12, 0, 24, 0, 0},
         {1, 11, 0, 20, 0, 0},
         1,
         12,
         0,
         24,
         11,
         0,
         20,
         {0, 0, 0},
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto make = [](const Operand& o) {
            Source s = Complex({1, 2}, {1, 1});
            s.function_type = o.function_type;
            s.ordinate_measure = o.measure;
            s.ordinate_variant = o.variant;
            s.ordinate_unit = o.unit;
            s.denominator_measure = o.denominator;
            s.denominator_unit = o.denominator_unit;
            return s;
        };
        const int a = Write(f, make(c.a));
        const int b = Write(f, make(c.b));
        ASSERT_EQ(TML_MATH_MULTI_operate_records(c.op, f.c_str(), a, f.c_str(), b, 0, nullptr, true), 0) << c.what;
        const TML_plova_header_s h = Last(f).h;
        EXPECT_EQ(h.function_type, c.function_type) << c.what;
        EXPECT_EQ(h.ordinate_group.data_type, c.measure) << c.what;
        EXPECT_EQ(h.ordinate_group.variant, c.variant) << c.what;
        EXPECT_EQ(h.ordinate_unit, c.unit) << c.what;
        EXPECT_EQ(h.denominator_group.data_type, c.denominator) << c.what;
        EXPECT_EQ(h.denominator_group.variant, c.denominator_variant) << c.what;
        EXPECT_EQ(h.denominator_unit, c.denominator_unit) << c.what;
        if (c.measure == 1) {
            EXPECT_EQ(h.ordinate_group.length_exponent, c.exponents[0]) << c.what;
            EXPECT_EQ(h.ordinate_group.force_exponent, c.exponents[1]) << c.what;
            EXPECT_EQ(h.denominator_group.length_exponent, c.denominator_exponents[0]) << c.what;
            EXPECT_EQ(h.denominator_group.force_exponent, c.denominator_exponents[1]) << c.what;
        }
    }
}

TEST_F(MathRecords, MultiNamesAndNotifications) {
    TempDir dir;
    const std::string f = dir / "m.afu";
    const std::string other = dir / "other.afu";
    const int a = Write(f, Named("lhs", {1, 2}));
    const int b = Write(f, Real({3, 4}));
    {
        LoadListener listener;
        ASSERT_EQ(TML_MATH_MULTI_operate_records(0, f.c_str(), a, f.c_str(), b, 2, other.c_str(), false), 0);
        ASSERT_EQ(TML_MATH_MULTI_operate_records(0, f.c_str(), a, f.c_str(), b, 2, other.c_str(), false), 0);
        EXPECT_TRUE(listener.files.empty());
        // Nothing entered in the registry: both results take the source's name.
        EXPECT_EQ(Read(other, 1).Name(), "lhs");
        EXPECT_EQ(Read(other, 2).Name(), "lhs");
        ASSERT_EQ(TML_MATH_MULTI_operate_records(1, f.c_str(), a, f.c_str(), b, 1, nullptr, true), 0);
        EXPECT_EQ(listener.files, (std::vector<std::string>{f}));
    }
    const Stored over = Read(f, a);
    EXPECT_EQ(over.Name(), "lhs");  // Overwrite keeps the name
    EXPECT_EQ(over.y, (std::vector<float>{-2, -2}));
}

TEST_F(MathRecords, OverallMatchesNumpy) {
    using namespace multi_refs;
    TempDir dir;
    const std::string f = dir / "o.afu";
    const int r1 = Write(f, Real(kR1)), r2 = Write(f, Real(kR2)), r3 = Write(f, Real(kR3));
    const int a = Write(f, Complex(kARe, kAIm)), b = Write(f, Complex(kBRe, kBIm)), c = Write(f, Complex(kCRe, kCIm));
    const std::string fs_[] = {f, f, f};
    const char* files[] = {fs_[0].c_str(), fs_[1].c_str(), fs_[2].c_str()};
    int reals[] = {r1, r2, r3};
    int complexes[] = {a, b, c};
    struct Case {
        int option;
        const char* name;
        const std::vector<float>* expected;
    } cases[] = {{0, "min_value", &kMinValue}, {1, "max_value", &kMaxValue}, {2, "min_amp", &kMinAbs},
                 {3, "max_amp", &kMaxAbs},     {4, "mean_amp", &kMeanAbs},   {5, "sum_amp", &kSumAbs}};
    LoadListener listener;
    for (const Case& k : cases) {
        ASSERT_EQ(TML_MATH_OVERALL_operate_records(k.option, 3, files, reals, 0, nullptr), 0) << k.name;
        const Stored r = Last(f);
        EXPECT_EQ(r.Name(), k.name);
        EXPECT_EQ(r.format, 0);
        for (int i = 0; i < kN; ++i) ExpectNear(r.y[i], (*k.expected)[i], (*k.expected)[i], 2, k.name);
    }
    EXPECT_EQ(listener.files.size(), 6u);
    ASSERT_EQ(TML_MATH_OVERALL_operate_records(6, 3, files, complexes, 0, nullptr), 0);
    const Stored sum = Last(f);
    EXPECT_EQ(sum.Name(), "sum_complex");
    EXPECT_EQ(sum.format, 1);
    for (int i = 0; i < kN; ++i) {
        EXPECT_EQ(sum.y[2 * i], kSumRe[i]);
        EXPECT_EQ(sum.y[2 * i + 1], kSumIm[i]);
    }
    // A second result of one option gets a name of its own from the store.
    ASSERT_EQ(TML_MATH_OVERALL_operate_records(2, 3, files, reals, 0, nullptr), 0);
    EXPECT_NE(Last(f).Name(), "min_amp");
}

TEST_F(MathRecords, OverallMagnitudesAndMixedRecords) {
    TempDir dir;
    const std::string f = dir / "o.afu";
    const int a = Write(f, Real({-5, 3})), b = Write(f, Real({2, 2}));
    const int z = Write(f, Complex({0, 1}, {1.5f, 0}));
    const char* files[] = {f.c_str(), f.c_str()};
    int ab[] = {a, b};
    // Magnitudes also of real records: max |.| of -5, 2 is 5.
    ASSERT_EQ(TML_MATH_OVERALL_operate_records(3, 2, files, ab, 0, nullptr), 0);
    EXPECT_EQ(Last(f).y, (std::vector<float>{5, 3}));
    ASSERT_EQ(TML_MATH_OVERALL_operate_records(2, 2, files, ab, 0, nullptr), 0);
    EXPECT_EQ(Last(f).y, (std::vector<float>{2, 2}));
    // MinimumValue of a real and a complex record: the value of smallest
    // magnitude, complex, the real record with zero imaginary parts.
    int bz[] = {b, z};
    ASSERT_EQ(TML_MATH_OVERALL_operate_records(0, 2, files, bz, 0, nullptr), 0);
    const Stored r = Last(f);
    EXPECT_EQ(r.format, 1);
    EXPECT_EQ(r.h.data_type, 5);
    EXPECT_EQ(r.y, (std::vector<float>{0, 1.5f, 1, 0}));
}

// Each output type of the overall operation: into another file that does not
// exist yet (created, the result its only record), into that file again (the
// store makes the name unique), appended to the source file and over the
// first source record. Every write announces its file once.
TEST_F(MathRecords, OverallIntoEachOutputType) {
    TempDir dir;
    const std::string f = dir / "o.afu";
    const std::string other = dir / "new.afu";
    const int a = Write(f, Named("first", {1, 4})), b = Write(f, Real({3, 2}));
    const char* files[] = {f.c_str(), f.c_str()};
    int ab[] = {a, b};
    LoadListener listener;
    ASSERT_FALSE(fs::exists(other));
    ASSERT_EQ(TML_MATH_OVERALL_operate_records(1, 2, files, ab, 2, other.c_str()), 0);
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(Indexes(other), (std::vector<int>{1}));
    EXPECT_EQ(Read(other, 1).Name(), "max_value");
    EXPECT_EQ(Read(other, 1).y, (std::vector<float>{3, 4}));
    EXPECT_EQ(listener.files, (std::vector<std::string>{other}));

    ASSERT_EQ(TML_MATH_OVERALL_operate_records(1, 2, files, ab, 2, other.c_str()), 0);
    EXPECT_EQ(Indexes(other), (std::vector<int>{1, 2}));
    EXPECT_NE(Read(other, 2).Name(), "max_value");

    listener.files.clear();
    ASSERT_EQ(TML_MATH_OVERALL_operate_records(0, 2, files, ab, 0, nullptr), 0);
    EXPECT_EQ(Indexes(f), (std::vector<int>{a, b, b + 1}));
    EXPECT_EQ(Read(f, b + 1).Name(), "min_value");
    EXPECT_EQ(Read(f, b + 1).y, (std::vector<float>{1, 2}));
    ASSERT_EQ(TML_MATH_OVERALL_operate_records(0, 2, files, ab, 1, nullptr), 0);
    EXPECT_EQ(Indexes(f), (std::vector<int>{a, b, b + 1}));
    EXPECT_EQ(Read(f, a).Name(), "first");
    EXPECT_EQ(Read(f, a).y, (std::vector<float>{1, 2}));
    EXPECT_EQ(listener.files, (std::vector<std::string>{f, f}));
}

TEST_F(MathRecords, MultiAndOverallRefusals) {
    TempDir dir;
    const std::string f = dir / "r.afu";
    const std::string missing = dir / "missing.afu";
    const int real = Write(f, Real({1, 2, 3}));
    const int complex = Write(f, Complex({1, 2, 3}, {0, 0, 0}));
    const int shorter = Write(f, Real({1, 2}));
    Source moved = Real({1, 2, 3});
    moved.x = {0, 0.5f, 1.0001f};
    moved.even = false;
    Source uneven = Real({1, 2, 3});
    uneven.even = false;
    const int uneven_index = Write(f, uneven);
    const int moved_index = Write(f, moved);
    Source close = Real({1, 2, 3});
    close.even = false;
    close.x = {0, 0.5f, std::nextafter(1.0f, 2.0f)};  // within tolerance
    const int close_index = Write(f, close);
    Source freq = Real({1, 2, 3});
    freq.abscissa_measure = 18;
    const int frequency = Write(f, freq);
    Source velocity = Real({1, 2, 3});
    velocity.ordinate_measure = 11;
    velocity.ordinate_unit = 20;
    const int vel = Write(f, velocity);
    const char* F = f.c_str();
    struct Case {
        const char* what;
        int op;
        const char* file1;
        int record1;
        int record2, output_type;
        int status;
    } cases[] = {
        {"null first file", 0, nullptr, 1, real, 0, 3802501},
        {"index 0", 0, F, 0, real, 0, 3802501},
        {"second index 0", 0, F, real, 0, 0, 3802501},
        {"OtherFile without a file", 0, F, real, real, 2, 3802501},
        {"output type 3", 0, F, real, real, 3, 3802875},
        {"operation 5, before any file access", 5, missing.c_str(), 1, 1, 0, 3802873},
        {"operation -1", -1, F, real, real, 0, 3802873},
        {"conjugate of a real record", 3, F, complex, real, 0, 3802880},
        {"point counts differ", 0, F, real, shorter, 0, 3802852},
        {"spacings differ", 0, F, real, uneven_index, 0, 3802852},
        {"abscissas differ", 0, F, uneven_index, moved_index, 0, 3802852},
        {"abscissa measures differ", 0, F, real, frequency, 0, 3802851},
        {"ordinate measures differ", 0, F, real, vel, 0, 3802853},
        {"a missing file: the store's status", 0, missing.c_str(), 1, 1, 0, 3803502},
    };
    const std::size_t before = Indexes(f).size();
    for (const Case& c : cases)
        EXPECT_EQ(TML_MATH_MULTI_operate_records(c.op, c.file1, c.record1, F, c.record2, c.output_type, nullptr, true),
                  c.status)
            << c.what;
    EXPECT_EQ(Indexes(f).size(), before);
    // Abscissas within tolerance, and measures that products accept.
    EXPECT_EQ(TML_MATH_MULTI_operate_records(0, F, uneven_index, F, close_index, 0, nullptr, true), 0);
    EXPECT_EQ(TML_MATH_MULTI_operate_records(2, F, real, F, vel, 0, nullptr, true), 0);

    const char* files[] = {F, F, F};
    int two[] = {real, shorter, real};
    int pair[] = {real, vel};
    struct OverallCase {
        const char* what;
        int option, count;
        const char** files;
        int* records;
        int output_type, status;
    } overall[] = {
        {"null files", 0, 2, nullptr, two, 0, 3802501},
        {"null records", 0, 2, files, nullptr, 0, 3802501},
        {"output type 3", 0, 2, files, two, 3, 3802875},
        {"OtherFile without a file", 0, 2, files, two, 2, 3802501},
        {"option 7", 7, 2, files, two, 0, 3802874},
        {"one record", 0, 1, files, two, 0, 3802881},
        {"point counts differ", 0, 2, files, two, 0, 3802852},
        {"ordinate measures differ", 0, 2, files, pair, 0, 3802853},
    };
    for (const OverallCase& c : overall)
        EXPECT_EQ(TML_MATH_OVERALL_operate_records(c.option, c.count, c.files, c.records, c.output_type, nullptr),
                  c.status)
            << c.what;
    EXPECT_EQ(Indexes(f).size(), before + 2);
    EXPECT_FALSE(fs::exists(missing));
}

// Every operation in every mix of data formats, bit for bit against the
// steps written plainly: value forms, the conversion of the second record
// into the first's units (every real part scale v + offset, every imaginary
// part scale v, also for the factor (1, 0), which makes a real part -0 into
// +0), the point formula and the packing; blocks of points must not show.
TEST_F(MathRecords, MultiEqualsThePlainStepsBitForBit) {
    TempDir dir;
    const std::string f = dir / "plain.afu";
    const std::size_t n = 2500;  // two whole blocks and a part
    auto values = [&](std::uint32_t seed) {
        std::vector<float> v(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t h = (static_cast<std::uint32_t>(i) + seed) * 2654435761u;
            v[i] = h % 11 == 0 ? -0.0f : h % 13 == 0 ? 0.0f : static_cast<float>(h >> 8) / 8388608.0f - 1.0f;
        }
        return v;
    };
    auto make = [&](int format, std::uint32_t seed, int unit) {
        Source s = format == 0 ? Real(values(seed)) : Complex(values(seed), values(seed + 1));
        s.data_format = format;
        if (format == 2)  // magnitudes and phases in degrees
            for (float& p : s.b) p *= 180.0f;
        s.ordinate_unit = unit;
        return s;
    };
    auto part = [](const Source& s, std::size_t i, bool imaginary) {
        if (s.data_format == 0) return imaginary ? 0.0f : s.a[i];
        if (s.data_format == 1) return imaginary ? s.b[i] : s.a[i];
        return TML_MATH_ask_complex_value_part(2, imaginary ? 1 : 0, s.a[i], s.b[i]);
    };
    const int formats[][2] = {{1, 1}, {0, 1}, {1, 0}, {2, 1}, {1, 2}, {0, 0}, {0, 2}};
    for (const auto& pair : formats)
        for (int second_unit : {24, 25}) {  // m/s^2, and mm/s^2 into m/s^2
            const Source a = make(pair[0], 10, 24), b = make(pair[1], 20, second_unit);
            const int ia = Write(f, a), ib = Write(f, b);
            const TML_UNIT_factor_s factor =
                TML_UNIT_divide_factor(TML_UNIT_ask_factor_by_id(second_unit, 24), TML_UNIT_ask_factor_by_id(0, 0));
            const int format = pair[0] != 0 ? pair[0] : pair[1];
            for (int op = 0; op <= 4; ++op) {
                if (op == 3 && pair[1] == 0) continue;  // the conjugate of a real record is refused
                SCOPED_TRACE(testing::Message() << "formats " << pair[0] << "," << pair[1] << " unit " << second_unit
                                                << " operation " << op);
                const std::string out = dir / "out.afu";
                fs::remove(out);
                ASSERT_EQ(TML_MATH_MULTI_operate_records(op, f.c_str(), ia, f.c_str(), ib, 2, out.c_str(), false), 0);
                const Stored got = Read(out, 1);
                ASSERT_EQ(got.format, format);
                ASSERT_EQ(got.y.size(), n * (format == 0 ? 1 : 2));
                for (std::size_t i = 0; i < n; ++i) {
                    const float p = part(a, i, false), q = part(a, i, true);
                    const float r = factor.scale * part(b, i, false) + factor.offset, s = factor.scale * part(b, i, true);
                    float re = 0, im = 0;
                    switch (op) {
                        case 0: re = p + r, im = q + s; break;
                        case 1: re = p - r, im = q - s; break;
                        case 2: re = p * r - q * s, im = p * s + q * r; break;
                        case 3: re = p * r + q * s, im = q * r - p * s; break;
                        default: {
                            const double m = double(r) * r + double(s) * s;
                            re = m == 0.0 ? 0.0f : static_cast<float>((double(p) * r + double(q) * s) / m);
                            im = m == 0.0 ? 0.0f : static_cast<float>((double(q) * r - double(p) * s) / m);
                        }
                    }
                    float want[2] = {re, im};
                    if (format == 2) {
                        want[0] = TML_MATH_ask_complex_value_part(1, 2, re, im);
                        want[1] = TML_MATH_ask_complex_value_part(1, 3, re, im);
                    }
                    const std::size_t stride = format == 0 ? 1 : 2;
                    for (std::size_t j = 0; j < stride; ++j)
                        ASSERT_EQ(std::memcmp(&got.y[stride * i + j], &want[j], sizeof(float)), 0)
                            << "point " << i << " part " << j << ": " << got.y[stride * i + j] << ", expected "
                            << want[j];
                }
            }
        }
}
