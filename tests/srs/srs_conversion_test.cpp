// The conversion of a stored time history into a stored spectrum: axes,
// end zeros, header words, output modes, the no-store flag and refusals.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "herin/abscissa.h"
#include "marlo/testing.h"
#include "srs_test_util.h"
#include "tmlutil/tml_error_codes.h"

using namespace srstest;

namespace {

// A short decaying burst ending in zeros.
std::vector<float> Burst(int n = 600, bool zero_end = true) {
    // With n = 600 the samples 0 to 199 carry the burst and 200 to 599 stay zero. Sample 0 is zero
    // as well, because sin(0) is 0, so both ends of the default signal are zero.
    std::vector<float> y(n, 0.0f);
    for (int k = 0; k < n / 3; ++k) y[k] = float(20.0 * std::exp(-k / 40.0) * std::sin(0.2 * k));
    // Only the last sample changes, so the signal no longer ends in zero while its start still
    // does. n must be at least 1 here.
    if (!zero_end) y[n - 1] = 1.0f;
    return y;
}

// Records dialogs for the length of a scope. Capturing is switched on before the list is cleared,
// and the list is cleared again before it is switched off, so no dialog passes from one scope to
// the next. The state belongs to marlo::testing and not to the object, so two of these should not
// overlap.
struct Captured {
    Captured() {
        marlo::testing::Capture(true);
        marlo::testing::Clear();
    }
    ~Captured() {
        marlo::testing::Clear();
        marlo::testing::Capture(false);
    }
    // Counts warnings whose first line equals the text exactly. Further lines are ignored, and a
    // dialog without lines is skipped before its first line is read.
    int Warnings(const std::string& text) const {
        int n = 0;
        for (const auto& d : marlo::testing::Dialogs())
            if (d.kind == "warning" && !d.lines.empty() && d.lines[0] == text) ++n;
        return n;
    }
};

// Compared as a whole string with the first line of the dialog, so a change of wording or
// punctuation makes the expected count of 1 fail.
const char* kEndNonZero =
    "Function slope at end is not zero. This might introduce undesired low frequency input in the SRS.";

}  // namespace

// Counts and lists of the five axes against the abscissa routines and closed
// forms; the stored abscissas are the list.
TEST(SrsAxes, CountsAndListsOfTheFiveAxes) {
    // The counts follow from the closed forms. Axis 1 from 5 to 50 by 2.5 has 45 / 2.5 + 1 = 19
    // entries, and axis 2 has two decades of 10 steps plus 1 = 21. Axis 3 starts at 1000 * 10^-1.8
    // = 15.8 and not at fmin, because one step lower, 7.9, would fall below 10.
    struct Case {
        int axis;
        float fmin, fmax, df;
        int ppd;
        int count;
        // A plain function pointer is enough since the lambdas in the table capture nothing.
        double (*frequency)(int k);
    } cases[] = {
        {1, 0.0f, 100.0f, 10.0f, 0, 11, [](int k) { return 10.0 * k; }},
        {1, 5.0f, 50.0f, 2.5f, 0, 19, [](int k) { return 5.0 + 2.5 * k; }},
        {2, 10.0f, 1000.0f, 0.0f, 10, 21, [](int k) { return k == 20 ? 1000.0 : 10.0 * std::pow(10.0, k / 10.0); }},
        {3, 10.0f, 1000.0f, 0.0f, 0, 7, [](int k) { return 1000.0 * std::pow(10.0, 3.0 * (k - 6) / 10.0); }},
        {4, 10.0f, 1000.0f, 0.0f, 0, 21, [](int k) { return 1000.0 * std::pow(10.0, (k - 20) / 10.0); }},
        {5, 10.0f, 1000.0f, 0.0f, 6, 41, [](int k) { return 1000.0 * std::pow(10.0, 3.0 * (k - 40) / 60.0); }},
    };
    TempDir dir;
    const std::string f = dir / "t.afu";
    History h;
    h.y = Burst();
    Write(f, h);
    for (const Case& c : cases) {
        SCOPED_TRACE("axis " + std::to_string(c.axis) + " from " + std::to_string(c.fmin));
        // The parameters are a global structure shared by the routines, so each case starts from a
        // cleared one and no field of the previous axis stays behind.
        TML_srs_parameters = TML_srs_parameters_s{};
        TML_srs_parameters.axis_type = c.axis;
        TML_srs_parameters.fmin = c.fmin;
        TML_srs_parameters.fmax = c.fmax;
        TML_srs_parameters.df = c.df;
        TML_srs_parameters.points_per_decade = c.ppd;
        int error = -1;
        // Has to run before the list routine: it leaves the count in the global structure, and
        // that count gives the size of the vectors filled next.
        srs_frequency_count(&error);
        ASSERT_EQ(error, 0);
        ASSERT_EQ(TML_srs_parameters.frequency_count, c.count);
        std::vector<float> list(c.count), natural(c.count);
        srs_frequency_list(list.data(), natural.data(), &error);
        ASSERT_EQ(error, 0);
        EXPECT_EQ(list, natural);
        // After the list call the global fmax must be exactly the last listed frequency.
        EXPECT_EQ(TML_srs_parameters.fmax, list.back());

        // The same routine of the numeric library gives the same list.
        std::vector<float> direct(c.count + 8), second(c.count + 8);
        float lo = c.fmin, hi = c.fmax, step = c.df;
        // b sets the step of the band axes, which is 0.3 / b of a decade: 1 on axis 3 gives 0.3, 3
        // on axis 4 gives 0.1, and the 6 points per decade passed on axis 5 give 0.05. These are
        // the exponents of the closed forms above.
        int ppd = c.ppd, capacity = c.count + 8, count = 0, b = c.axis == 3 ? 1 : c.axis == 4 ? 3 : c.ppd;
        if (c.axis == 1)
            abslin(&lo, &hi, &step, &capacity, &count, direct.data(), &error);
        else if (c.axis == 2)
            abslog(&lo, &hi, &ppd, &capacity, &count, direct.data(), &error);
        else
            abspoc(&lo, &hi, nullptr, &b, &count, direct.data(), second.data(), &capacity, &error);
        ASSERT_EQ(count, c.count);
        for (int k = 0; k < c.count; ++k) {
            // The two routines must agree to the bit, while the closed form in double is compared
            // with a tolerance for the rounding to float. The absolute 1e-6 keeps some tolerance
            // at 0 Hz, where the relative part is zero.
            EXPECT_EQ(list[k], direct[k]) << k;
            EXPECT_NEAR(list[k], c.frequency(k), 1e-6 * c.frequency(k) + 1e-6) << k;
        }

        Settings s;
        s.axis = c.axis;
        s.fmin = c.fmin;
        s.fmax = c.fmax;
        s.df = c.df;
        s.ppd = c.ppd;
        ASSERT_EQ(Convert(f, s), 0);
        // The record count is also the number of the last record, so this reads the spectrum just
        // appended. The file grows by one record per case.
        Stored out = Read(f, RecordCount(f));
        ASSERT_EQ(out.status, 0);
        ASSERT_EQ(static_cast<int>(out.x.size()), c.count);
        for (int k = 0; k < c.count; ++k) EXPECT_FLOAT_EQ(out.x[k], list[k]) << k;
    }
}

// The header words of the stored spectrum, on the linear axis (even, values
// only) and on a band axis ((frequency, value) pairs, the last frequency as
// the last abscissa).
TEST(SrsConversion, StoredSpectrumCarriesItsHeaderWords) {
    TempDir dir;
    const std::string f = dir / "t.afu";
    History h;
    h.y = Burst();
    Write(f, h);
    // increment_item differs in meaning between the rows: the step of 20 Hz on the even axis, and
    // the last frequency, 1000 Hz, on the band axis.
    struct Case {
        int axis;
        float fmin, fmax, df;
        int spacing;
        float increment_item;
    } cases[] = {{1, 20.0f, 400.0f, 20.0f, 1, 20.0f}, {4, 10.0f, 1000.0f, 0.0f, 0, 1000.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        Settings s;
        s.axis = c.axis;
        s.fmin = c.fmin;
        s.fmax = c.fmax;
        s.df = c.df;
        ASSERT_EQ(Convert(f, s), 0);
        Stored out = Read(f, RecordCount(f));
        ASSERT_EQ(out.status, 0);
        EXPECT_EQ(out.Name().rfind("shock", 0), 0u) << out.Name();  // appended under the source's name
        EXPECT_EQ(out.iw[4], 24);                                   // shock response spectrum
        EXPECT_EQ(out.iw[11], 2);                                   // real
        EXPECT_EQ(out.iw[12], c.spacing);
        EXPECT_EQ(out.iw[13], static_cast<int>(out.y.size()));
        EXPECT_EQ(out.iw[14], 18);  // frequency
        EXPECT_EQ(out.iw[60], 14);
        EXPECT_EQ(out.iw[8], 12);  // the response id and direction become the reference's
        EXPECT_EQ(out.iw[9], 3);
        EXPECT_EQ(out.iw[24], 0);
        EXPECT_EQ(out.iw[29], 0);
        EXPECT_EQ(out.Item(1009), 5.0f);  // damping 0.05 in percent
        EXPECT_EQ(out.Item(1001), c.fmin);
        EXPECT_EQ(out.Item(1002), c.increment_item);
        EXPECT_EQ(out.h.function_type, 24);
        EXPECT_EQ(out.h.spacing, c.spacing);
        // Holds exactly on the band axis only because fmin lies on the series: 1000 * 10^(-20/10)
        // = 10. A limit between two bands would not come back as the first abscissa.
        EXPECT_EQ(out.x.front(), c.fmin);
        EXPECT_EQ(out.x.back(), c.fmax);
    }
}

// Each response type: the positive maximum is positive, the negative one
// negative, and the absolute one the larger of their magnitudes.
TEST(SrsConversion, ResponseTypesPickTheirExtreme) {
    TempDir dir;
    const std::string f = dir / "t.afu";
    History h;
    h.y = Burst();
    Write(f, h);
    // Response types 1, 2 and 3 are kept at indexes 0, 1 and 2: positive, negative, absolute.
    std::vector<float> values[3];
    for (int response = 1; response <= 3; ++response) {
        Settings s;
        s.response = response;
        ASSERT_EQ(Convert(f, s), 0);
        values[response - 1] = Read(f, RecordCount(f)).y;
    }
    // Without this check an empty spectrum would pass, as the loop below would not run at all.
    ASSERT_FALSE(values[0].empty());
    for (std::size_t i = 0; i < values[0].size(); ++i) {
        EXPECT_GT(values[0][i], 0.0f);
        EXPECT_LT(values[1][i], 0.0f);
        // Exact equality is meant: for extremes of 3 and -5 the absolute spectrum must hold 5,
        // taken from the same responses and not merely close to it.
        EXPECT_EQ(values[2][i], std::max(values[0][i], -values[1][i]));
    }
}

// Two zeros are appended only to a signal whose ends are not zero and only
// when asked; otherwise the warning is shown once and the signal used as it is.
TEST(SrsConversion, EndZerosFlagAndWarning) {
    TempDir dir;
    const std::string f = dir / "t.afu";
    History zero, nonzero;
    zero.y = Burst(600, true);
    nonzero.y = Burst(600, false);
    // Overwrites samples 400 to 599, including the final 1 that Burst had set, so the signal stops
    // at 10 and the appended zeros make a clear difference to the spectrum.
    for (int k = 400; k < 600; ++k) nonzero.y[k] = 10.0f;  // ends in a step
    nonzero.name = "open";
    Write(f, zero);
    Write(f, nonzero);

    // The values of a signal with two appended zeros, computed directly.
    auto direct = [](std::vector<float> y) {
        TML_srs_parameters = TML_srs_parameters_s{};
        TML_srs_parameters.axis_type = 4;
        TML_srs_parameters.fmin = 10.0f;
        TML_srs_parameters.fmax = 2000.0f;
        int error = 0;
        srs_frequency_count(&error);
        const int nf = TML_srs_parameters.frequency_count;
        // result takes two floats for each frequency, and buffer is 100 floats longer than the
        // signal.
        std::vector<float> fr(nf), nat(nf), result(2 * nf), buffer(y.size() + 100);
        srs_frequency_list(fr.data(), nat.data(), &error);
        int n = static_cast<int>(y.size());
        float dt = 1e-4f, z = 0.05f;
        srs_compute(&n, y.data(), &dt, nullptr, nullptr, fr.data(), nat.data(), &z, buffer.data(), result.data(),
                    &error);
        std::vector<float> v;
        // Keeps the second float of each pair, at indexes 1, 3, 5 and so on, which is the value
        // the conversion stores.
        for (int i = 0; i < nf; ++i) v.push_back(result[2 * i + 1]);
        return v;
    };
    // Both copies are taken before the zeros are added, so open has 600 samples and padded 602.
    std::vector<float> open = nonzero.y, padded = nonzero.y;
    padded.push_back(0.0f);
    padded.push_back(0.0f);

    // The signal is the one the conversion should in effect use. Record 1 gives the same spectrum
    // with and without the flag, so a zero-ended signal must not be padded. Only record 2 without
    // the flag warns.
    struct Case {
        int index;
        bool end_zeros;
        int warnings;
        const std::vector<float>* signal;
    } cases[] = {{1, false, 0, &zero.y}, {1, true, 0, &zero.y}, {2, false, 1, &open}, {2, true, 0, &padded}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + (c.end_zeros ? " with" : " without"));
        // Computed before capturing starts, so a dialog from the direct calculation cannot enter
        // the counts below.
        std::vector<float> want = direct(*c.signal);
        Captured cap;
        Settings s;
        s.index = c.index;
        s.end_zeros = c.end_zeros;
        ASSERT_EQ(Convert(f, s), 0);
        EXPECT_EQ(cap.Warnings(kEndNonZero), c.warnings);
        // The total must match too, so no dialog of another kind or text may appear beside the
        // expected warning.
        EXPECT_EQ(static_cast<int>(marlo::testing::Dialogs().size()), c.warnings);
        EXPECT_EQ(Read(f, RecordCount(f)).y, want);
    }
    // The open signal with and without the appended zeros differs.
    EXPECT_NE(direct(open), direct(padded));
}

// Append adds a record, Overwrite replaces the source, OtherFile writes into
// the other file (under the source's name when no name is given); the
// no-store flag writes nothing.
TEST(SrsConversion, OutputModesAndNoStore) {
    TempDir dir;
    const std::string f = dir / "t.afu", other = dir / "other.afu";
    History h;
    h.y = Burst();
    Write(f, h);

    // One Settings object runs through the whole test, each step changing only the fields it
    // needs. The order matters: the appended record 2 is the reference for the later modes, and
    // Overwrite comes last because it destroys the source.
    Settings s;
    s.no_store = 1;
    EXPECT_EQ(Convert(f, s), 0);
    EXPECT_EQ(RecordCount(f), 1);
    // Record 1 still has function type 1, so the run without storing has not replaced the history
    // by a spectrum either.
    EXPECT_EQ(Read(f, 1).h.function_type, 1);

    s.no_store = 0;
    s.output_type = PA_AFU_MATH_OPERATION_output_type_Append;
    ASSERT_EQ(Convert(f, s), 0);
    EXPECT_EQ(RecordCount(f), 2);
    EXPECT_EQ(Read(f, 2).Name(), "shock1");  // the source's name, made unique
    EXPECT_EQ(Read(f, 2).h.function_type, 24);

    s.output_type = PA_AFU_MATH_OPERATION_output_type_OtherFile;
    s.output_file = other;
    s.result_name = "";
    ASSERT_EQ(Convert(f, s), 0);
    EXPECT_EQ(RecordCount(f), 2);
    EXPECT_EQ(RecordCount(other), 1);
    // No number is added here, unlike in the append step, since the new file holds no record of
    // that name yet.
    EXPECT_EQ(Read(other, 1).Name(), "shock");
    EXPECT_EQ(Read(other, 1).y, Read(f, 2).y);

    s.output_type = PA_AFU_MATH_OPERATION_output_type_Overwrite;
    s.output_file = "";
    s.result_name = "over";
    ASSERT_EQ(Convert(f, s), 0);
    EXPECT_EQ(RecordCount(f), 2);
    Stored replaced = Read(f, 1);
    EXPECT_EQ(replaced.h.function_type, 24);
    // The replaced record keeps the name of the source; the result name "over" given above is not
    // used in this mode.
    EXPECT_EQ(replaced.Name(), "shock");
    // Record 2 came from the same history with the same axis and damping, so the values must agree
    // exactly.
    EXPECT_EQ(replaced.y, Read(f, 2).y);
}

// A linear axis from 0 Hz: the oscillator without stiffness gives 0 there,
// and the other values are those of the axis from the first step.
TEST(SrsConversion, LinearAxisFromZeroHertzGivesZeroThere) {
    TempDir dir;
    const std::string f = dir / "t.afu";
    History h;
    h.y = Burst();
    Write(f, h);
    Settings s;
    // From 0 to 500 Hz by 50 Hz there are 11 frequencies. Raising fmin to 50 leaves 10, so entry k
    // + 1 of the first spectrum is set against entry k of the second.
    s.axis = 1;
    s.fmin = 0.0f;
    s.fmax = 500.0f;
    s.df = 50.0f;
    ASSERT_EQ(Convert(f, s), 0);
    std::vector<float> from_zero = Read(f, RecordCount(f)).y;
    s.fmin = 50.0f;
    ASSERT_EQ(Convert(f, s), 0);
    std::vector<float> from_step = Read(f, RecordCount(f)).y;
    ASSERT_EQ(from_zero.size(), 11u);
    EXPECT_EQ(from_zero[0], 0.0f);
    EXPECT_EQ(std::vector<float>(from_zero.begin() + 1, from_zero.end()), from_step);
}

// Every refusal once: the status, and nothing written.
TEST(SrsConversion, RefusalsGiveTheirStatusAndWriteNothing) {
    TempDir dir;
    const std::string f = dir / "t.afu";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The records are written in this order, which gives them the indexes used in the table: th 1,
    // fm 2, cx 3, uneven 4, nostep 5. Each of the last four departs from a valid history in one
    // property besides its name.
    History th, fm, cx, uneven, nostep;
    th.y = Burst();
    fm.y = Burst();
    fm.function_type = 4;
    fm.name = "fm";
    cx.y = Burst();
    cx.data_format = 1;
    cx.name = "cx";
    uneven.y = Burst();
    uneven.even = false;
    uneven.name = "uneven";
    nostep.y = Burst();
    nostep.dt = 0.0f;
    nostep.name = "nostep";
    for (const History* h : {&th, &fm, &cx, &uneven, &nostep}) Write(f, *h);
    // Baseline for the checks below. As no case may write, the same number holds after each of
    // them, and index 9 stays beyond the last record.
    const int records = RecordCount(f);
    ASSERT_EQ(records, 5);

    // Each change is applied to fresh Settings, so the fields it sets are the only cause of the
    // refusal. From 10 to 11 Hz is about 0.04 of a decade, too little for three frequencies at one
    // point per decade. The octave series around 100 to 110 Hz has 63.1 and 125.9 as neighbours,
    // so no band falls inside.
    struct Case {
        const char* what;
        void (*change)(Settings&);
        int status;
    } cases[] = {
        {"frequency-magnitude record", [](Settings& s) { s.index = 2; }, 3802882},
        {"complex record", [](Settings& s) { s.index = 3; }, 3802882},
        {"uneven record", [](Settings& s) { s.index = 4; }, 3802882},
        {"no time step", [](Settings& s) { s.index = 5; }, 3803059},
        {"axis 0", [](Settings& s) { s.axis = 0; }, 3802872},
        {"axis 6", [](Settings& s) { s.axis = 6; }, 3802872},
        {"response 0", [](Settings& s) { s.response = 0; }, 3802872},
        {"response 4", [](Settings& s) { s.response = 4; }, 3802872},
        {"negative damping", [](Settings& s) { s.damping = -0.01f; }, 3802872},
        {"damping 1", [](Settings& s) { s.damping = 1.0f; }, 3802872},
        {"damping NaN", [](Settings& s) { s.damping = std::numeric_limits<float>::quiet_NaN(); }, 3802872},
        {"band axis from 0 Hz", [](Settings& s) { s.fmin = 0.0f; }, -1},
        {"log axis to 0 Hz", [](Settings& s) { s.axis = 2, s.fmax = 0.0f; }, -1},
        {"linear fmax below fmin", [](Settings& s) { s.axis = 1, s.fmin = 100.0f, s.fmax = 50.0f; }, 3803063},
        {"linear negative fmin", [](Settings& s) { s.axis = 1, s.fmin = -10.0f; }, 3803063},
        {"linear fmax infinite", [](Settings& s) { s.axis = 1, s.fmax = INFINITY; }, 3803063},
        {"linear df 0", [](Settings& s) { s.axis = 1, s.df = 0.0f; }, 3803052},
        {"linear df negative", [](Settings& s) { s.axis = 1, s.df = -5.0f; }, 3803052},
        {"linear too many frequencies", [](Settings& s) { s.axis = 1, s.df = 1e-5f; }, 3802872},
        {"log 0 points per decade", [](Settings& s) { s.axis = 2, s.ppd = 0; }, 3802872},
        {"decade 0 points per decade", [](Settings& s) { s.axis = 5, s.ppd = 0; }, 3802872},
        {"log fewer than 3 frequencies", [](Settings& s) { s.axis = 2, s.fmin = 10.0f, s.fmax = 11.0f, s.ppd = 1; },
         3803063},
        {"decade too many frequencies", [](Settings& s) { s.axis = 5, s.ppd = 1000000; }, 3802872},
        {"octave band empty", [](Settings& s) { s.axis = 3, s.fmin = 100.0f, s.fmax = 110.0f; }, 1020010},
        {"missing record", [](Settings& s) { s.index = 9; }, TML_PLOVA_RecordNotFound},
    };
    (void)nan;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s;
        c.change(s);
        EXPECT_EQ(Convert(f, s), c.status);
        // A status alone would not show a record written before the refusal, so the count is
        // compared after each case.
        EXPECT_EQ(RecordCount(f), records);
    }

    // A missing file gives the store's status of the header read.
    Settings s;
    EXPECT_NE(Convert(dir / "missing.afu", s), 0);
    // Null settings.
    int error = -1, unused = 0;
    float z = 0.05f, lo = 10.0f, hi = 100.0f, df = 1.0f;
    int axis = 4, ppd = 6, response = 3, no_store = 0;
    // The null pointer is the fourth argument. The damping, axis and limits around it are ordinary
    // values, so that they give no other cause for a refusal.
    duft2rsp(f.c_str(), &unused, &unused, nullptr, &z, &axis, &lo, &hi, &df, &ppd, &response, false, &unused, &no_store,
             "", "x", PA_AFU_MATH_OPERATION_output_type_Append, &error);
    EXPECT_EQ(error, 3802501);
    // An empty signal has no spectrum.
    TML_srs_parameters = TML_srs_parameters_s{};
    // Set by hand in place of the count routine, to match the single frequency fn and the two
    // floats of result. That leaves the sample count n = 0 as the cause of the refusal.
    TML_srs_parameters.frequency_count = 1;
    int n = 0;
    // The buffer keeps the rule of signal length plus 100, here 0 + 100.
    float fn = 100.0f, dt = 1e-4f, buffer[100], result[2];
    srs_compute(&n, nullptr, &dt, nullptr, nullptr, &fn, &fn, &z, buffer, result, &error);
    EXPECT_EQ(error, 3802890);
    srs_compute_scalar(&n, nullptr, &dt, nullptr, nullptr, &fn, &fn, &z, buffer, result, &error);
    EXPECT_EQ(error, 3802890);
}
