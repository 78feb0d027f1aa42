// Differentiation and integration of records: over time against numpy and
// scipy (data/math_calculus_refs.h, made by data/make_math_calculus_refs.py)
// and closed forms, over frequency against closed forms, the relabelling of
// measures and units with their factors, and the refusals.
#include <cmath>
#include <complex>

#include "data/math_calculus_refs.h"
#include "math_test_util.h"
#include "tmlutil/tml_math_single.h"

using namespace mathtest;

namespace {

constexpr double kTwoPi = 6.283185307179586;

std::string NextName() {
    static int n = 0;
    return "c" + std::to_string(++n) + "_src";
}

Source Time(std::vector<float> x, std::vector<float> y, bool even = true) {
    Source s;
    s.name = NextName();
    s.even = even;
    s.x = std::move(x);
    s.a = std::move(y);
    return s;
}

// A record over frequency: 0, 10, ..., 90 Hz with values v(f).
template <class F>
Source Frequency(F v, int function_type = 4, int measure = 12, int unit = 24) {
    Source s;
    s.name = NextName();
    s.data_format = 1;
    s.abscissa_measure = 18;
    s.function_type = function_type;
    s.ordinate_measure = measure;
    s.ordinate_unit = unit;
    s.x.clear();
    s.a.clear();
    for (int i = 0; i < 10; ++i) {
        const float f = 10.0f * static_cast<float>(i);
        const std::complex<double> z = v(f);
        s.x.push_back(f);
        s.a.push_back(static_cast<float>(z.real()));
        s.b.push_back(static_cast<float>(z.imag()));
    }
    return s;
}

// The last record of the file.
Stored Last(const std::string& file) { return Read(file, Indexes(file).back()); }

double Scale(const std::vector<double>& v) {
    double m = 1.0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
}

}  // namespace

TEST_F(MathRecords, TimeDomainMatchesNumpyAndScipy) {
    using namespace calculus_refs;
    TempDir dir;
    const std::string f = dir / "t.afu";
    for (const Case& c : kCases) {
        const int src = Write(f, Time(c.even ? kEvenX : kUnevenX, kY, c.even));
        const bool two = c.passes == 2;
        const int status = c.differentiate ? TML_MATH_SINGLE_independ_diff_record(f.c_str(), src, 0, nullptr, true, two)
                                           : TML_MATH_SINGLE_independ_integrate_record(true, f.c_str(), src, 0, nullptr,
                                                                                       c.zero_mean, true, two);
        ASSERT_EQ(status, 0) << c.name;
        const Stored r = Last(f);
        ASSERT_EQ(r.x.size(), c.x.size()) << c.name;
        ASSERT_EQ(r.y.size(), c.y.size()) << c.name;
        EXPECT_EQ(r.h.spacing, c.even ? 1 : 0) << c.name;
        const double tol = 2e-5 * Scale(c.y);
        for (std::size_t k = 0; k < c.x.size(); ++k) {
            EXPECT_NEAR(r.x[k], c.x[k], 1e-5 * (1 + std::fabs(c.x[k]))) << c.name << " point " << k;
            EXPECT_NEAR(r.y[k], c.y[k], tol) << c.name << " point " << k;
        }
    }
}

TEST_F(MathRecords, TimeDomainClosedForms) {
    TempDir dir;
    const std::string f = dir / "t.afu";
    struct Case {
        const char* what;
        std::vector<float> x, y;
        bool even, differentiate;
        int correction;
        std::vector<float> expected;
    } cases[] = {
        {"squares differentiated", {0, 1, 2, 3}, {0, 1, 4, 9}, true, true, 0, {1, 1, 3, 5}},
        {"squares differentiated, uneven", {0, 1, 2, 3}, {0, 1, 4, 9}, false, true, 0, {1, 1, 3, 5}},
        {"a ramp differentiated", {0, 0.5f, 1, 1.5f, 2}, {1, 2.5f, 4, 5.5f, 7}, true, true, 0, {3, 3, 3, 3, 3}},
        {"ones integrated", {0, 1, 2}, {1, 1, 1}, true, false, 0, {1, 2, 3}},
        {"ones integrated, zero mean", {0, 1, 2}, {1, 1, 1}, true, false, 1, {-1, 0, 1}},
        {"ones integrated, uneven", {0, 1, 3}, {1, 1, 1}, false, false, 0, {1, 2, 4}},
    };
    for (const Case& c : cases) {
        const int src = Write(f, Time(c.x, c.y, c.even));
        ASSERT_EQ(c.differentiate ? TML_MATH_SINGLE_independ_diff_record(f.c_str(), src, 0, nullptr, true, false)
                                  : TML_MATH_SINGLE_independ_integrate_record(false, f.c_str(), src, 0, nullptr,
                                                                              c.correction, true, false),
                  0)
            << c.what;
        const Stored r = Last(f);
        EXPECT_EQ(r.y, c.expected) << c.what;
        EXPECT_EQ(r.x, c.x) << c.what;
        EXPECT_EQ(r.format, 0) << c.what << ": a real record stays real";
    }
    // cos integrated over one period is sin, plus the integral over the step
    // before the first point.
    std::vector<float> t, y;
    const int n = 1001;
    const float dt = static_cast<float>(kTwoPi / (n - 1));
    for (int k = 0; k < n; ++k) {
        t.push_back(static_cast<float>(k) * dt);
        y.push_back(static_cast<float>(std::cos(static_cast<double>(t.back()))));
    }
    const int src = Write(f, Time(t, y));
    ASSERT_EQ(TML_MATH_SINGLE_independ_integrate_record(false, f.c_str(), src, 0, nullptr, 0, true, false), 0);
    const Stored r = Last(f);
    ASSERT_EQ(r.y.size(), t.size());
    for (int k = 0; k < n; ++k) EXPECT_NEAR(r.y[k], std::sin(t[k]) + std::sin(dt), 2e-5) << k;
}

TEST_F(MathRecords, FrequencyDomainClosedForms) {
    TempDir dir;
    const std::string f = dir / "f.afu";
    // A frequency response 1 / (1 + j f / 30): its derivative is j 2 pi f
    // times it, its integral the quotient (0 at 0 Hz).
    auto frf = [](double hz) { return 1.0 / std::complex<double>(1.0, hz / 30.0); };
    const int src = Write(f, Frequency(frf));
    struct Case {
        bool differentiate, two;
        int function_type;
    } cases[] = {{true, false, 4}, {true, true, 4}, {false, false, 4}, {false, true, 4},
                 {true, false, 9}, {true, true, 9}, {false, false, 9}};
    for (const Case& c : cases) {
        const int index = c.function_type == 4 ? src : Write(f, Frequency(frf, c.function_type));
        ASSERT_EQ(c.differentiate
                      ? TML_MATH_SINGLE_freq_diff_record(f.c_str(), index, 0, nullptr, true, c.two)
                      : TML_MATH_SINGLE_freq_integrate_record(true, f.c_str(), index, 0, nullptr, true, c.two),
                  0);
        const Stored r = Last(f);
        ASSERT_EQ(r.y.size(), 20u);
        for (int i = 0; i < 10; ++i) {
            const double hz = r.x[i];
            const std::complex<double> jw(0.0, kTwoPi * hz);
            // A density takes the factor's squared magnitude (real, positive).
            const std::complex<double> factor = c.function_type == 9 ? std::complex<double>(std::norm(jw)) : jw;
            std::complex<double> expected =
                std::complex<double>(static_cast<float>(frf(hz).real()), static_cast<float>(frf(hz).imag()));
            for (int p = 0; p < (c.two ? 2 : 1); ++p)
                expected = c.differentiate ? expected * factor : (i == 0 ? 0.0 : expected / factor);
            const double tol = 1e-6 * std::abs(expected) + 1e-12;
            EXPECT_NEAR(r.y[2 * i], expected.real(), tol) << c.differentiate << c.two << c.function_type << " " << hz;
            EXPECT_NEAR(r.y[2 * i + 1], expected.imag(), tol) << c.differentiate << c.two << c.function_type;
        }
    }
    // A real record over frequency becomes real and imaginary.
    Source real = Frequency(frf);
    real.data_format = 0;
    real.b.clear();
    for (float& v : real.a) v = 2.0f;
    const int r_index = Write(f, real);
    ASSERT_EQ(TML_MATH_SINGLE_freq_diff_record(f.c_str(), r_index, 0, nullptr, true, false), 0);
    const Stored r = Last(f);
    EXPECT_EQ(r.format, 1);
    EXPECT_EQ(r.h.data_type, 5);
    EXPECT_EQ(r.y[0], 0.0f);
    EXPECT_FLOAT_EQ(r.y[3], static_cast<float>(2.0 * kTwoPi * 10.0));  // 2 j 2 pi 10
}

TEST_F(MathRecords, MeasuresUnitsAndFactors) {
    TempDir dir;
    const std::string f = dir / "u.afu";
    // The record's values are 1 + 0j at every frequency (or 1 over time); the
    // check is the relabelled measure and unit and the factor on the values
    // beside the plain result of the same operation on a unitless record.
    struct Case {
        const char* what;
        int abscissa, function_type, measure, unit;
        bool differentiate, two, g_inch;
        int to_measure, to_unit;
        double factor;
    } cases[] = {
        {"m over time, once", 17, 1, 8, 1, true, false, true, 11, 20, 1},
        {"m over time, twice", 17, 1, 8, 1, true, true, true, 12, 24, 1},
        {"m over frequency, twice", 18, 4, 8, 1, true, true, true, 12, 24, 1},
        {"m/s^2 over time, integrated twice", 17, 1, 12, 24, false, true, true, 8, 1, 1},
        {"g to in/s", 18, 4, 12, 28, false, false, true, 11, 22, 386.0886},
        {"g to mm/s", 18, 4, 12, 28, false, false, false, 11, 21, 9806.65},
        {"g PSD to in/s", 18, 9, 12, 28, false, false, true, 11, 22, 386.0886 * 386.0886},
        {"g to in over time", 17, 1, 12, 28, false, true, true, 8, 3, 386.0886},
        {"g to mm over frequency", 18, 4, 12, 28, false, true, false, 8, 2, 9806.65},
        {"g PSD to in", 18, 9, 12, 28, false, true, true, 8, 3, 386.0886 * 386.0886},
        {"rev/min to rev", 17, 1, 11, 169, false, false, true, 8, 167, 1.0 / 60},
        {"rev/min^2 to rev", 17, 1, 12, 171, false, true, true, 8, 167, 1.0 / 60},
        {"a denominator: no relabel", 17, 1, 8, 1, true, false, true, 8, 1, 1},
    };
    for (const Case& c : cases) {
        auto make = [&](int measure, int unit) {
            Source s = c.abscissa == 18 ? Frequency([](double) { return std::complex<double>(1.0, 0.0); },
                                                    c.function_type, measure, unit)
                                        : Time({0, 1, 2, 3}, {1, 1, 1, 1});
            s.function_type = c.function_type;
            s.ordinate_measure = measure;
            s.ordinate_unit = unit;
            if (std::string(c.what) == "a denominator: no relabel") {
                s.denominator_measure = 13;
                s.denominator_unit = 40;
            }
            return s;
        };
        auto apply = [&](int index) {
            if (c.differentiate) return TML_MATH_SINGLE_diff_record(f.c_str(), index, 0, nullptr, true, c.two);
            return TML_MATH_SINGLE_integrate_record(c.g_inch, f.c_str(), index, 0, nullptr, 0, true, c.two);
        };
        ASSERT_EQ(apply(Write(f, make(c.measure, c.unit))), 0) << c.what;
        const Stored r = Last(f);
        EXPECT_EQ(r.h.ordinate_group.data_type, c.to_measure) << c.what;
        EXPECT_EQ(r.h.ordinate_unit, c.to_unit) << c.what;
        ASSERT_EQ(apply(Write(f, make(32, 86))), 0) << c.what;  // unitless: no relabel, no factor
        const Stored plain = Last(f);
        ASSERT_EQ(plain.y.size(), r.y.size());
        for (std::size_t i = 0; i < r.y.size(); ++i)
            EXPECT_NEAR(r.y[i], plain.y[i] * c.factor, 1e-6 * std::fabs(plain.y[i] * c.factor) + 1e-30)
                << c.what << " value " << i;
    }
}

TEST_F(MathRecords, TwoPassesEqualTwoSinglePasses) {
    TempDir dir;
    const std::string f = dir / "p.afu";
    struct Case {
        const char* what;
        Source source;
        bool differentiate;
    } cases[] = {
        {"g over time", Time({0, 0.5f, 1.25f, 2, 2.5f}, {1, -2, 0.5f, 3, 1}, false), false},
        {"g over frequency", Frequency([](double hz) { return std::complex<double>(1.0 + hz, -0.5 * hz); }, 4, 12, 28),
         false},
        {"g PSD over frequency", Frequency([](double hz) { return std::complex<double>(1.0 + hz, 0.0); }, 9, 12, 28),
         false},
        {"m over time, repeated abscissas", Time({0, 1, 1, 2, 4, 4, 5}, {0, 1, 2, 2, 3, 1, 7}, false), true},
        {"m over time, even", Time({0, 0.5f, 1, 1.5f}, {0, 1, 4, 9}), true},
    };
    for (Case& c : cases) {
        if (!c.differentiate) {
            c.source.ordinate_measure = 12;
            c.source.ordinate_unit = 28;
        } else {
            c.source.ordinate_measure = 8;
            c.source.ordinate_unit = 1;
        }
        const int src = Write(f, c.source);
        auto apply = [&](int index, bool two) {
            return c.differentiate ? TML_MATH_SINGLE_diff_record(f.c_str(), index, 0, nullptr, true, two)
                                   : TML_MATH_SINGLE_integrate_record(true, f.c_str(), index, 0, nullptr, 1, true, two);
        };
        ASSERT_EQ(apply(src, true), 0) << c.what;
        const Stored both = Last(f);
        ASSERT_EQ(apply(src, false), 0) << c.what;
        ASSERT_EQ(apply(Indexes(f).back(), false), 0) << c.what;
        const Stored one_by_one = Last(f);
        EXPECT_EQ(both.y, one_by_one.y) << c.what;
        EXPECT_EQ(both.x, one_by_one.x) << c.what;
        EXPECT_EQ(both.h.ordinate_unit, one_by_one.h.ordinate_unit) << c.what;
        EXPECT_EQ(both.h.ordinate_unit, c.differentiate ? 24 : 3) << c.what;
    }
}

TEST_F(MathRecords, CalculusRefusals) {
    TempDir dir;
    const std::string f = dir / "r.afu";
    const std::string missing = dir / "missing.afu";
    const int time = Write(f, Time({0, 1, 2}, {1, 2, 3}));
    const int one = Write(f, Time({0}, {1}, false));
    const int flat_even = Write(f, Time({1, 1, 1}, {1, 2, 3}));
    const int flat_uneven = Write(f, Time({1, 1, 1}, {1, 2, 3}, false));
    Source order = Time({0, 1, 2}, {1, 2, 3});
    order.abscissa_measure = 5;
    const int other = Write(f, order);
    const char* F = f.c_str();
    enum Op { Diff, Integrate, FreqDiff, FreqIntegrate, TimeDiff, TimeIntegrate };
    struct Case {
        const char* what;
        Op op;
        const char* file;
        int index, output_type, status;
    } cases[] = {
        {"a record over neither time nor frequency", Diff, F, other, 0, 3802900},
        {"the same, integrated", Integrate, F, other, 0, 3802900},
        {"a missing file: the store's status", Diff, missing.c_str(), 1, 0, 3803502},
        {"no such record: the store's status", Integrate, F, 99, 0, 3803510},
        {"a null file", Diff, nullptr, 1, 0, 3802501},
        {"a null file, integrated", TimeIntegrate, nullptr, 1, 0, 3802501},
        {"output type 3", FreqDiff, F, time, 3, 3802875},
        {"frequency operation on a time record", FreqDiff, F, time, 0, 3802887},
        {"the same, integrated", FreqIntegrate, F, time, 0, 3802887},
        {"one point", TimeDiff, F, one, 0, 3802866},
        {"one point, integrated", TimeIntegrate, F, one, 0, 3802866},
        {"an even increment of zero", TimeDiff, F, flat_even, 0, 3802886},
        {"equal abscissas", TimeDiff, F, flat_uneven, 0, 3802886},
    };
    LoadListener listener;
    const std::size_t before = Indexes(f).size();
    for (const Case& c : cases) {
        int status = -1;
        switch (c.op) {
            case Diff: status = TML_MATH_SINGLE_diff_record(c.file, c.index, c.output_type, nullptr, true, true); break;
            case Integrate:
                status = TML_MATH_SINGLE_integrate_record(true, c.file, c.index, c.output_type, nullptr, 0, true, true);
                break;
            case FreqDiff:
                status = TML_MATH_SINGLE_freq_diff_record(c.file, c.index, c.output_type, nullptr, true, false);
                break;
            case FreqIntegrate:
                status =
                    TML_MATH_SINGLE_freq_integrate_record(true, c.file, c.index, c.output_type, nullptr, true, false);
                break;
            case TimeDiff:
                status = TML_MATH_SINGLE_independ_diff_record(c.file, c.index, c.output_type, nullptr, true, false);
                break;
            case TimeIntegrate:
                status = TML_MATH_SINGLE_independ_integrate_record(true, c.file, c.index, c.output_type, nullptr, 0,
                                                                   true, false);
                break;
        }
        EXPECT_EQ(status, c.status) << c.what;
    }
    EXPECT_EQ(Indexes(f).size(), before);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(listener.files.empty());
    // An abscissa of another measure is differentiated as it is by the time
    // operation itself.
    EXPECT_EQ(TML_MATH_SINGLE_independ_diff_record(F, other, 0, nullptr, true, false), 0);
    EXPECT_EQ(Last(f).y, (std::vector<float>{1, 1, 1}));
}
