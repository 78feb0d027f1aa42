// The data creator class through its exported entry points, and its random
// generator against numpy's MT19937 with the polar step
// (tests/data/creator/random_signal_reference.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "common/fixtures.h"
#include "kestra/memory.h"
#include "tmlutil/pa_cae_afu_data.h"
#include "tmlutil/pa_cae_afu_data_creator.h"
#include "tmlutil/pa_cae_afu_manager.h"
#include "tmlutil/pac/ind/pa_signal_generators.h"

namespace {

using Rec = TML_AFU_table_func_s;
constexpr double kPi = 3.141592653589793;
constexpr PA_xy_function_unit kSeconds = PA_xy_function_unit_TimeSec;
constexpr PA_xy_function_unit kNewton = PA_xy_function_unit_ForceN;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Read {
    int status = -1;
    std::vector<double> x, y;
    int function_type = -1, abscissa_type = -1, ordinate_type = -1;
    PA_xy_function_unit x_unit{}, y_unit{}, d_unit{};
};

Read read(Rec* o) {
    Read r;
    int n = 0;
    double *x = nullptr, *y = nullptr;
    r.status = XPA_AFU_DATA_get_real_data(o, &n, &x, &y);
    if (r.status == 0 && n > 0) {
        r.x.assign(x, x + n);
        r.y.assign(y, y + n);
    }
    SM_free(x);
    SM_free(y);
    XPA_AFU_DATA_get_function_data_type(o, &r.function_type);
    XPA_AFU_DATA_get_abscissa_and_ordinate_axis_definition(o, &r.abscissa_type, &r.x_unit, &r.ordinate_type,
                                                            &r.y_unit, &r.d_unit);
    return r;
}

// The value as the record keeps it (single precision).
double f(double v) { return static_cast<float>(v); }

void expect_values(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], f(want[i])) << "point " << i;
}

std::vector<double> reference_deviates(std::uint32_t seed, int count) {
    const std::string script = testsupport::TestDataPath("creator/random_signal_reference.py");
    const std::string command = "/usr/bin/python3 " + script + " " + std::to_string(seed) + " " + std::to_string(count);
    std::vector<double> out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    double v = 0;
    while (std::fscanf(pipe, "%lf", &v) == 1) out.push_back(v);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(static_cast<int>(out.size()), count);
    return out;
}

}  // namespace

TEST(DataCreatorClass, SignalsMatchTheirClosedForms) {
    struct Case {
        const char* name;
        int (*make)(Rec**);
        std::vector<double> x, y;
        int function_type, abscissa_type;
    } cases[] = {
        {"half sine",
         [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_half_sine_data("a.afu", "hs", 2, 1, 1, 2, kNewton, kSeconds, o); },
         {0, 0.5, 1}, {0, 2, std::fabs(2 * std::sin(kPi))}, 1, 0},
        {"haversine",
         [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_haversine_data("a.afu", "hv", 2, 1, 1, 4, kNewton, kSeconds, o); },
         {0, 0.25, 0.5, 0.75, 1}, {0, 1, 2, 1, 0}, 1, 0},
        {"triangle",
         [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_triangle_data("a.afu", "tr", 1, 2, 2, kNewton, kSeconds, o); },
         {0, 1, 2, 3, 4}, {0, 1, 0, 1, 0}, 1, 0},
        {"square",
         [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_square_data("a.afu", "sq", 1, 0.25, 1, 2, kNewton, kSeconds, o); },
         {0, 0.25, 0.25, 1, 1, 1.25, 1.25, 2}, {1, 1, 0, 0, 1, 1, 0, 0}, 1, 1},
        {"ramp",
         [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_ramp_data("a.afu", "rp", 3, 1, 2, kNewton, kSeconds, o); },
         {0, 1, 2}, {0, 3, 3}, 1, 1},
        {"rectangle",
         [](Rec** o) {
             return XPA_AFU_DATA_CREATOR_get_rectangle_data("a.afu", "re", 1, 1, 2, 1, 1, kNewton, kSeconds, o);
         },
         {0, 1, 1, 3, 3, 4}, {0, 0, 1, 1, 0, 0}, 1, 1},
        {"unbalanced force",
         [](Rec** o) {
             return XPA_AFU_DATA_CREATOR_get_unbalanced_force_data("a.afu", "uf", 10, 5, 1, 1, kNewton,
                                                                    PA_xy_function_unit_FrequencyHz, o);
         },
         {0, 5, 10}, {0, 100 * kPi * kPi, 400 * kPi * kPi}, 12, 0},
        {"psd excitation",
         [](Rec** o) {
             return XPA_AFU_DATA_CREATOR_get_psd_excitation_data("a.afu", "psd", 1, 3, 6, 10, 20, 100, 200, kNewton, o);
         },
         {10, 20, 100, 200}, {std::pow(10.0, -0.3), 1, 1, std::pow(10.0, -0.6)}, 9, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rec* o = nullptr;
        ASSERT_EQ(c.make(&o), 0);
        ASSERT_NE(o, nullptr);
        Read r = read(o);
        ASSERT_EQ(r.status, 0);
        expect_values(r.x, c.x);
        expect_values(r.y, c.y);
        EXPECT_EQ(r.function_type, c.function_type);
        EXPECT_EQ(r.abscissa_type, c.abscissa_type);
        EXPECT_EQ(r.ordinate_type, 0);
        EXPECT_EQ(r.y_unit, kNewton);
        EXPECT_EQ(r.d_unit, PA_xy_function_unit_Unknown);
        if (c.function_type == 9) {
            EXPECT_EQ(r.x_unit, PA_xy_function_unit_FrequencyHz);
        }
        EXPECT_STREQ(o->id.reference, "x+");
        EXPECT_STREQ(o->id.response, "x+");
        EXPECT_EQ(o->id.reference_id, 1);
        EXPECT_EQ(o->id.response_id, 1);
        EXPECT_STREQ(o->afu_file, "a.afu");
        EXPECT_EQ(XPA_AFU_DATA_dispose(o), 0);
    }
}

TEST(DataCreatorClass, PulseAreasAndSquareRms) {
    // Half-sine pulses of A over T have the area 2 A T / pi each, haversine
    // pulses A T / 2; the trapezoidal sum of 2000 intervals is within 1e-6.
    Rec* o = nullptr;
    ASSERT_EQ(XPA_AFU_DATA_CREATOR_get_half_sine_data("a.afu", "hs", 1.5, 0.5, 3, 2000, kNewton, kSeconds, &o), 0);
    Read hs = read(o);
    XPA_AFU_DATA_dispose(o);
    ASSERT_EQ(XPA_AFU_DATA_CREATOR_get_haversine_data("a.afu", "hv", 1.5, 0.5, 3, 2000, kNewton, kSeconds, &o), 0);
    Read hv = read(o);
    XPA_AFU_DATA_dispose(o);
    auto area = [](const Read& r) {
        double s = 0;
        for (std::size_t i = 1; i < r.x.size(); ++i) s += 0.5 * (r.y[i] + r.y[i - 1]) * (r.x[i] - r.x[i - 1]);
        return s;
    };
    ASSERT_EQ(hs.x.size(), 6001u);
    EXPECT_NEAR(area(hs), 3 * 2 * 1.5 * 0.5 / kPi, 1e-5);
    EXPECT_NEAR(area(hv), 3 * 1.5 * 0.5 / 2, 1e-5);
    // A square wave of width w in period T has the mean square A^2 w / T.
    ASSERT_EQ(XPA_AFU_DATA_CREATOR_get_square_data("a.afu", "sq", 2, 0.25, 1, 4, kNewton, kSeconds, &o), 0);
    Read sq = read(o);
    XPA_AFU_DATA_dispose(o);
    double ms = 0;
    for (std::size_t i = 1; i < sq.x.size(); ++i)
        ms += 0.5 * (sq.y[i] * sq.y[i] + sq.y[i - 1] * sq.y[i - 1]) * (sq.x[i] - sq.x[i - 1]);
    EXPECT_NEAR(std::sqrt(ms / 4), 2 * std::sqrt(0.25), 1e-6);
}

TEST(DataCreatorClass, BadArgumentsAreRefusedBeforeAnythingIsMade) {
    struct Case {
        const char* name;
        int (*make)(Rec**);
        int status;
    } cases[] = {
        {"half sine c 0", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_half_sine_data("a", "b", 1, 1, 0, 2, kNewton, kSeconds, o); }, 3803057},
        {"half sine n 1", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_half_sine_data("a", "b", 1, 1, 1, 1, kNewton, kSeconds, o); }, 3803058},
        {"haversine T NaN", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_haversine_data("a", "b", 1, kNaN, 1, 2, kNewton, kSeconds, o); }, 3803060},
        {"half sine too many points", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_half_sine_data("a", "b", 1, 1, 2000000000, 2000000000, kNewton, kSeconds, o); }, 3803513},
        {"triangle T 0", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_triangle_data("a", "b", 1, 0, 1, kNewton, kSeconds, o); }, 3803060},
        {"square T 0 before width", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_square_data("a", "b", 1, -1, 0, 1, kNewton, kSeconds, o); }, 3803060},
        {"square w above T", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_square_data("a", "b", 1, 1.5, 1, 1, kNewton, kSeconds, o); }, 3803061},
        {"square w inf", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_square_data("a", "b", 1, kInf, 1, 1, kNewton, kSeconds, o); }, 3803062},
        {"ramp w 0", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_ramp_data("a", "b", 1, 0, 1, kNewton, kSeconds, o); }, 3803062},
        {"ramp w above T", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_ramp_data("a", "b", 1, 3, 2, kNewton, kSeconds, o); }, 3803061},
        {"rectangle final 0", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_rectangle_data("a", "b", 1, 1, 2, 0, 1, kNewton, kSeconds, o); }, 3803062},
        {"rectangle c 0", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_rectangle_data("a", "b", 1, 1, 2, 1, 0, kNewton, kSeconds, o); }, 3803057},
        {"random dt 0", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_random_signal_data("a", "b", 0, 1, 0, 1, 0, 1, 1, kNewton, kSeconds, o); }, 3803059},
        {"random tmin -1", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_random_signal_data("a", "b", -1, 1, 0.1, 1, 0, 1, 1, kNewton, kSeconds, o); }, 3803056},
        {"random tmin NaN", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_random_signal_data("a", "b", kNaN, 1, 0.1, 1, 0, 1, 1, kNewton, kSeconds, o); }, 3803056},
        {"random tmax 0", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_random_signal_data("a", "b", 0, 0, 0.1, 1, 0, 1, 1, kNewton, kSeconds, o); }, 3803054},
        {"random tmin above tmax", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_random_signal_data("a", "b", 2, 1, 0.1, 1, 0, 1, 1, kNewton, kSeconds, o); }, 3803055},
        {"random too many points", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_random_signal_data("a", "b", 0, 1e300, 1e-300, 1, 0, 1, 1, kNewton, kSeconds, o); }, 3803513},
        {"force df 0", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_unbalanced_force_data("a", "b", 10, 0, 1, 1, kNewton, kSeconds, o); }, 3803052},
        {"force W NaN", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_unbalanced_force_data("a", "b", kNaN, 1, 1, 1, kNewton, kSeconds, o); }, 3803062},
        {"force m 0", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_unbalanced_force_data("a", "b", 10, 1, 0, 1, kNewton, kSeconds, o); }, 3803053},
        {"force e -1", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_unbalanced_force_data("a", "b", 10, 1, 1, -1, kNewton, kSeconds, o); }, 3803051},
        {"force too many points", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_unbalanced_force_data("a", "b", 1e300, 1e-300, 1, 1, kNewton, kSeconds, o); }, 3803513},
        {"psd rise 0", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_psd_excitation_data("a", "b", 1, 0, 6, 10, 20, 100, 200, kNewton, o); }, 3803064},
        {"psd fall NaN", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_psd_excitation_data("a", "b", 1, 3, kNaN, 10, 20, 100, 200, kNewton, o); }, 3803064},
        {"psd f3 0", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_psd_excitation_data("a", "b", 1, 3, 6, 10, 20, 0, 200, kNewton, o); }, 3803063},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rec* untouched = reinterpret_cast<Rec*>(0x1);
        EXPECT_EQ(c.make(&untouched), c.status);
        EXPECT_EQ(untouched, reinterpret_cast<Rec*>(0x1));
    }
}

TEST(DataCreatorClass, NullResultLocationGives3520011AfterTheChecks) {
    // Good arguments without a result location: 3520011, nothing made (the
    // leak check of the sanitizer build sees no object).
    struct Case {
        const char* name;
        int (*make)(Rec**);
    } cases[] = {
        {"half sine", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_half_sine_data("a", "b", 2, 1, 1, 2, kNewton, kSeconds, o); }},
        {"haversine", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_haversine_data("a", "b", 2, 1, 1, 4, kNewton, kSeconds, o); }},
        {"triangle", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_triangle_data("a", "b", 1, 2, 2, kNewton, kSeconds, o); }},
        {"square", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_square_data("a", "b", 1, 0.25, 1, 2, kNewton, kSeconds, o); }},
        {"ramp", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_ramp_data("a", "b", 3, 1, 2, kNewton, kSeconds, o); }},
        {"random", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_random_signal_data("a", "b", 0, 1, 0.25, 1, 0, 1, 7, kNewton, kSeconds, o); }},
        {"force", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_unbalanced_force_data("a", "b", 10, 5, 1, 1, kNewton, kSeconds, o); }},
        {"rectangle", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_rectangle_data("a", "b", 1, 1, 2, 1, 1, kNewton, kSeconds, o); }},
        {"psd", [](Rec** o) { return XPA_AFU_DATA_CREATOR_get_psd_excitation_data("a", "b", 1, 3, 6, 10, 20, 100, 200, kNewton, o); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.make(nullptr), 3520011);
        // The same arguments with a location make the object.
        Rec* o = nullptr;
        EXPECT_EQ(c.make(&o), 0);
        ASSERT_NE(o, nullptr);
        XPA_AFU_DATA_dispose(o);
    }
    // A failing check keeps its own code; a null name, which fails only once
    // the object is made, gives 3520011 and makes nothing.
    EXPECT_EQ(XPA_AFU_DATA_CREATOR_get_half_sine_data("a", "b", 1, 1, 0, 2, kNewton, kSeconds, nullptr), 3803057);
    EXPECT_EQ(XPA_AFU_DATA_CREATOR_get_ramp_data("a", nullptr, 1, 1, 2, kNewton, kSeconds, nullptr), 3520011);
    // The record manager's own CreateAfuData keeps 0 for a null output.
    EXPECT_EQ(XPA_AFU_MANAGER_create_afu_data(0, nullptr), 0);
}

TEST(DataCreatorClass, NamesAndEmptyRangesEndWithTheObjectInPlace) {
    Rec* o = nullptr;
    EXPECT_EQ(XPA_AFU_DATA_CREATOR_get_ramp_data("a.afu", nullptr, 1, 1, 2, kNewton, kSeconds, &o), 3520011);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->record_name, "");
    XPA_AFU_DATA_dispose(o);
    o = nullptr;
    EXPECT_EQ(XPA_AFU_DATA_CREATOR_get_random_signal_data("a.afu", "r", 1, 1, 0.25, 1, 0, 1, 7, kNewton, kSeconds, &o),
              3520011);
    ASSERT_NE(o, nullptr);
    XPA_AFU_DATA_dispose(o);
    o = nullptr;
    // The frequencies may come in descending order.
    EXPECT_EQ(XPA_AFU_DATA_CREATOR_get_psd_excitation_data("a.afu", "p", 1, 3, 6, 200, 100, 20, 10, kNewton, &o), 0);
    XPA_AFU_DATA_dispose(o);
}

TEST(DataCreatorRandom, GeneratorGivesTheStandardCheckValue) {
    tml::signals::PolarNormal g(5489);
    std::uint32_t v = 0;
    for (int i = 0; i < 10000; ++i) v = g.NextRaw();
    EXPECT_EQ(v, 4123659995u);
}

TEST(DataCreatorRandom, DeviatesMatchTheReferenceAndTheirMoments) {
    const int seeds[] = {0, 42, 5489, -7};
    for (int seed : seeds) {
        SCOPED_TRACE(seed);
        const auto want = reference_deviates(static_cast<std::uint32_t>(seed), 200);
        tml::signals::Points p;
        ASSERT_EQ(tml::signals::RandomSignal(0, 200, 1, 1, 0, 1, seed, p), 0);
        ASSERT_EQ(p.y.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_DOUBLE_EQ(p.y[i], want[i]) << i;
    }
    // Four points at 0, 0.25, 0.5, 0.75, the same on every call.
    Rec* o = nullptr;
    ASSERT_EQ(XPA_AFU_DATA_CREATOR_get_random_signal_data("a.afu", "r", 0, 1, 0.25, 1, 0, 1, 42, kNewton, kSeconds, &o),
              0);
    Read first = read(o);
    XPA_AFU_DATA_dispose(o);
    expect_values(first.x, {0, 0.25, 0.5, 0.75});
    const auto want = reference_deviates(42, 4);
    expect_values(first.y, want);
    ASSERT_EQ(XPA_AFU_DATA_CREATOR_get_random_signal_data("a.afu", "r", 0, 1, 0.25, 1, 0, 1, 42, kNewton, kSeconds, &o),
              0);
    EXPECT_EQ(read(o).y, first.y);
    XPA_AFU_DATA_dispose(o);
    // Mean 2, deviation 0: 2 A everywhere.
    tml::signals::Points p;
    ASSERT_EQ(tml::signals::RandomSignal(0, 10, 1, 3, 2, 0, 1, p), 0);
    for (double y : p.y) EXPECT_EQ(y, 6.0);
    // Sample moments of 100000 deviates with mean 1 and deviation 2.
    ASSERT_EQ(tml::signals::RandomSignal(0, 100000, 1, 1, 1, 2, 11, p), 0);
    double mean = 0, var = 0;
    for (double y : p.y) mean += y;
    mean /= p.y.size();
    for (double y : p.y) var += (y - mean) * (y - mean);
    var /= p.y.size() - 1;
    EXPECT_NEAR(mean, 1.0, 0.02);
    EXPECT_NEAR(std::sqrt(var), 2.0, 0.02);
}
