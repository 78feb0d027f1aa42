// The transforms between the time and the frequency domain on stored
// records: the plain FFT, FFT averaging, time to PSD and PSD to time, against
// numpy and scipy (tests/data/make_math_fft_refs.py) and closed forms.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "data/math_fft_refs.h"
#include "herin/fft.h"
#include "kestra/testing_random.h"
#include "math_test_util.h"
#include "tmlutil/mathoperation/ind/tml_math_fft_internal.h"
#include "tmlutil/tml_math_fft.h"

using namespace mathtest;

namespace {

// An even record of the values over time at increment dt.
Source TimeRecord(const std::vector<float>& values, float dt, const char* name = "acc") {
    Source s;
    s.name = name;
    s.x.resize(values.size());
    // Each abscissa is computed from its index and not by adding dt repeatedly, so rounding does
    // not build up along the record.
    for (std::size_t i = 0; i < values.size(); ++i) s.x[i] = static_cast<float>(i) * dt;
    s.a = values;
    return s;
}

// Narrows a reference table of doubles to the float precision that the sources are built from.
std::vector<float> Floats(const double* v, int n) { return std::vector<float>(v, v + n); }

// An empty vector gives 0, which the floor in RelativeError then replaces.
double MaxAbs(const std::vector<double>& v) {
    double m = 0.0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
}

// The largest difference between stored values and a reference, relative to
// the reference's largest magnitude.
double RelativeError(const std::vector<float>& got, const double* want, std::size_t n) {
    std::vector<double> w(want, want + n);
    // The floor keeps the division defined when the reference is all zeros. With a reference peak
    // of 4, a difference of 4e-7 counts as 1e-7, also at points where the reference itself is
    // small. n counts floats, so a complex spectrum of m points is passed as 2 * m.
    const double scale = std::max(MaxAbs(w), 1e-30);
    double err = 0.0;
    for (std::size_t i = 0; i < n; ++i) err = std::max(err, std::fabs(got[i] - want[i]) / scale);
    return err;
}

// Finds the result of an appending call, which lands behind the records already there. The file
// must hold at least one record, since back() is undefined on an empty list.
int Last(const std::string& file) { return Indexes(file).back(); }

// Puts a fixed sequence of values in place of the system's random device.
struct FixedRandomDevice {
    explicit FixedRandomDevice(std::uint32_t first) {
        // The mutable capture is the counter: a first value of 7 yields 7, 8, 9 and so on, one per
        // draw.
        kestra::testing::SetRandomDevice([next = first]() mutable { return next++; });
    }
    // Restoring in the destructor also covers a test that leaves early on a failed ASSERT, so
    // later tests do not inherit the fixed values.
    ~FixedRandomDevice() { kestra::testing::ResetRandomDevice(); }
};

// The forward transform (scaled by 1/n) of stored samples.
std::vector<float> Spectrum(const std::vector<float>& samples) {
    // The transform works in place and needs more room than the samples take: 64 real samples
    // become 64 / 2 + 1 = 33 complex values, which are 66 floats.
    std::vector<float> b(samples.size() + 2);
    std::copy(samples.begin(), samples.end(), b.begin());
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns a vector.
    EXPECT_EQ(fftrcsc(b.data(), static_cast<int>(samples.size()), HERIN_FORWARD, 1), 0);
    return b;
}

}  // namespace

// ---- plain FFT ------------------------------------------------------------------

TEST_F(MathRecords, ForwardFftMatchesNumpyForEvenOddAndPrimeLengths) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    for (const auto& c : fft_refs::kForward) {
        SCOPED_TRACE(c.n);
        // All lengths go into one file under their own names, so the source is addressed by the
        // index Write returns and not by a fixed number.
        const int src = Write(f, TimeRecord(Floats(c.x, c.n), 0.01f, ("t" + std::to_string(c.n)).c_str()));
        ASSERT_EQ(TML_MATH_SINGLE_fft_record(f.c_str(), src, 0, nullptr, true), 0);
        Stored r = Read(f, Last(f));
        // A real signal of n samples is fully described by n / 2 + 1 complex values, with integer
        // division: 8 samples give 5 and 7 samples give 4.
        const int m = c.n / 2 + 1;
        ASSERT_EQ(r.format, 1);
        ASSERT_EQ(static_cast<int>(r.x.size()), m);
        EXPECT_EQ(r.h.point_count, m);
        EXPECT_EQ(r.h.data_type, 5);
        EXPECT_EQ(r.h.spacing, 1);
        EXPECT_EQ(r.h.function_type, 12);
        EXPECT_EQ(r.h.measure_word5, 1);
        EXPECT_EQ(r.h.abscissa_group.data_type, 18);
        EXPECT_EQ(r.h.abscissa_unit, 14);
        EXPECT_EQ(r.h.abscissa_start, 0.0f);
        // The step is derived from 0.01f widened to double, because the record was built with the
        // float. Starting from the double 0.01 would bring in a slightly different increment.
        const float df = static_cast<float>(1.0 / (c.n * double(0.01f)));
        EXPECT_FLOAT_EQ(r.h.abscissa_increment, df);
        EXPECT_FLOAT_EQ(r.x[m - 1], static_cast<float>((m - 1) * double(df)));
        // The ordinates alternate real and imaginary parts, hence 2 * m floats for m points.
        EXPECT_LT(RelativeError(r.y, c.spectrum, 2 * m), 2e-7);
    }
}

TEST_F(MathRecords, FftThereAndBackKeepsTheRecord) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    // The values add up to 4.75, so the first spectrum value must be 4.75 / 8 = 0.59375.
    const std::vector<float> v = {1, -2, 3.5f, 0.25f, -1, 4, 2, -3};
    Write(f, TimeRecord(v, 0.01f));
    ASSERT_EQ(TML_MATH_SINGLE_fft_record(f.c_str(), 1, 0, nullptr, true), 0);
    Stored s = Read(f, 2);
    ASSERT_EQ(s.x.size(), 5u);
    // 1 / (8 x 0.01) = 12.5 Hz, and the last of the five points lies at 4 x 12.5 = 50 Hz.
    EXPECT_FLOAT_EQ(s.h.abscissa_increment, 12.5f);
    EXPECT_FLOAT_EQ(s.x[4], 50.0f);
    EXPECT_FLOAT_EQ(s.y[0], std::accumulate(v.begin(), v.end(), 0.0f) / 8);  // the mean
    // The same function goes back to time here. No argument gives the direction; it follows from
    // the abscissa measure of the record, 17 for time and 18 for frequency.
    ASSERT_EQ(TML_MATH_SINGLE_fft_record(f.c_str(), 2, 0, nullptr, true), 0);
    Stored t = Read(f, 3);
    ASSERT_EQ(t.format, 0);
    // Five spectrum points give 2 x (5 - 1) = 8 samples, and the time step returns as 1 / (8 x
    // 12.5) = 0.01.
    ASSERT_EQ(t.x.size(), 8u);
    EXPECT_EQ(t.h.function_type, 1);
    EXPECT_EQ(t.h.abscissa_group.data_type, 17);
    EXPECT_EQ(t.h.abscissa_unit, 11);
    EXPECT_EQ(t.h.data_type, 2);
    EXPECT_FLOAT_EQ(t.h.abscissa_increment, 0.01f);
    EXPECT_FLOAT_EQ(t.x[7], 0.07f);
    // The forward transform is scaled by 1/n and the inverse is not.
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(t.y[i], v[i], 1e-5) << i;
    // A real record over frequency is taken as values with imaginary parts 0;
    // a magnitude-and-phase one as the complex values it holds.
    Source mp;
    mp.name = "mp";
    mp.data_format = 2;
    mp.abscissa_measure = 18;
    mp.x = {0, 10, 20};
    mp.a = {2, 1, 4};
    // Phases are in degrees: magnitude 1 at 90 is i, and magnitude 4 at 180 is -4.
    mp.b = {0, 90, 180};
    const int idx = Write(f, mp);
    ASSERT_EQ(TML_MATH_SINGLE_fft_record(f.c_str(), idx, 0, nullptr, true), 0);
    Stored u = Read(f, Last(f));
    // x_j = X_0 + 2 Re(X_1 e^(i pi j / 2)) + X_2 (-1)^j with X_1 = i, X_2 = -4.
    const float want[] = {-2, 4, -2, 8};
    // Three points give 2 x (3 - 1) = 4 samples. For j = 1 the sum is 2 + 2 Re(i x i) + 4 = 2 - 2
    // + 4 = 4, and for j = 3 it is 2 + 2 Re(i x -i) + 4 = 8.
    ASSERT_EQ(u.y.size(), 4u);
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(u.y[j], want[j], 1e-5) << j;
}

// Time, frequency and order with the axis-label rules, on the header and on
// stored records.
TEST_F(MathRecords, RelabellingByDomainAndAxisLabel) {
    // The first two members are the input, the rest the expected header. The rows show that labels
    // match without regard to case, that an order axis with an empty label turns back into
    // "Revolutions", that "Cycles" and "Harmonic" replace each other, and that an unknown label
    // such as "Engine order" is kept.
    struct Case {
        int measure;
        const char* label;
        int function_type, word5, new_measure, new_unit;
        const char* new_label;
    } cases[] = {
        {17, "", 12, 1, 18, 14, ""},
        {17, "Time", 12, 1, 18, 14, ""},
        {17, "REVOLUTIONS", 12, 1, 20, 54, ""},
        {17, "revolutions", 12, 1, 20, 54, ""},
        {17, "Cycles", 12, 1, 20, 54, "Harmonic"},
        {18, "Frequency", 1, 0, 17, 11, ""},
        {20, "", 1, 0, 17, 11, "Revolutions"},
        {20, "Harmonic", 1, 0, 17, 11, "Cycles"},
        {20, "Engine order", 1, 0, 17, 11, "Engine order"},
        {12, "Other", 4, 0, 12, 7, "Other"},  // not a transform domain: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " over " + std::to_string(c.measure));
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        // Function type 4 and unit 7 occur in no relabelled result, so the last row can tell a
        // header that was left alone from one that was rewritten.
        h.function_type = 4;
        h.abscissa_unit = 7;
        h.abscissa_group.data_type = c.measure;
        std::strcpy(h.text_slots[TML_PLOVA_SLOT_ABSCISSA_AXIS_LABEL], c.label);
        TML_MATH_relabel_after_fft(&h);
        EXPECT_EQ(h.function_type, c.function_type);
        EXPECT_EQ(h.measure_word5, c.word5);
        EXPECT_EQ(h.abscissa_group.data_type, c.new_measure);
        EXPECT_EQ(h.abscissa_unit, c.new_unit);
        EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_ABSCISSA_AXIS_LABEL], c.new_label);
    }
    // On records: time labelled "Cycles" to order labelled "Harmonic" and back.
    TempDir dir;
    const std::string f = dir / "a.afu";
    Source s = TimeRecord({1, 2, 3, 4}, 0.5f);
    s.abscissa_label = "Cycles";
    Write(f, s);
    ASSERT_EQ(TML_MATH_SINGLE_fft_record(f.c_str(), 1, 0, nullptr, true), 0);
    Stored o = Read(f, 2);
    EXPECT_EQ(o.h.abscissa_group.data_type, 20);
    EXPECT_EQ(o.h.abscissa_unit, 54);
    EXPECT_STREQ(o.h.text_slots[TML_PLOVA_SLOT_ABSCISSA_AXIS_LABEL], "Harmonic");
    // The way back relies on the label stored by the first call: "Harmonic" is what distinguishes
    // cycles from revolutions once the measure is 20.
    ASSERT_EQ(TML_MATH_SINGLE_fft_record(f.c_str(), 2, 0, nullptr, true), 0);
    Stored t = Read(f, 3);
    EXPECT_EQ(t.h.abscissa_group.data_type, 17);
    EXPECT_STREQ(t.h.text_slots[TML_PLOVA_SLOT_ABSCISSA_AXIS_LABEL], "Cycles");
}

// ---- checks of the four operations ------------------------------------------------

TEST_F(MathRecords, EveryRefusalWritesNothing) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    // The one valid time record. Its eight samples set the limits for the averaging rows below.
    const int time = Write(f, TimeRecord({1, 2, 3, 4, 5, 6, 7, 8}, 0.1f, "t"));
    Source uneven = TimeRecord({1, 2, 3}, 0.1f, "u");
    uneven.even = false;
    const int uneven_idx = Write(f, uneven);
    Source other = TimeRecord({1, 2, 3}, 0.1f, "o");
    other.abscissa_measure = 8;
    const int other_idx = Write(f, other);
    const int single = Write(f, TimeRecord({1}, 0.1f, "s"));
    Source complex = TimeRecord({1, 2}, 0.1f, "c");
    complex.data_format = 1;
    complex.b = {0, 1};
    const int complex_idx = Write(f, complex);
    Source psd = TimeRecord({1, 1}, 10.0f, "p");
    psd.abscissa_measure = 18;
    const int psd_idx = Write(f, psd);
    Source flat = TimeRecord({1, 2}, 0.0f, "z");
    flat.x = {0, 0};  // an increment of 0
    const int flat_idx = Write(f, flat);
    // Taken after all the sources are written, so the comparison at the end sees only what the
    // refused calls leave behind.
    const std::vector<int> before = Indexes(f);

    const char* F = f.c_str();
    // The calls run while the table is being initialised, from top to bottom, and the loop only
    // compares their results. In the averaging rows eight samples are available: a first sample of
    // 6 with a frame of 4 would need sample 6 + 4 - 1 = 9, and three frames of 4 without overlap
    // would need 12.
    struct Case {
        const char* what;
        int got, want;
    } cases[] = {
        {"null file", TML_MATH_SINGLE_fft_record(nullptr, 1, 0, nullptr, true), 3802501},
        {"index 0", TML_MATH_SINGLE_time_to_psd(F, 0, 0, nullptr, true), 3802501},
        {"other file missing", TML_MATH_SINGLE_psd_to_time(F, psd_idx, 2, nullptr, 0.01f, 64, 0, 0, true), 3802501},
        {"fft output type", TML_MATH_SINGLE_fft_record(F, time, 3, nullptr, true), 3802875},
        {"fft uneven", TML_MATH_SINGLE_fft_record(F, uneven_idx, 0, nullptr, true), 3802867},
        {"fft domain", TML_MATH_SINGLE_fft_record(F, other_idx, 0, nullptr, true), 3802868},
        {"fft one point", TML_MATH_SINGLE_fft_record(F, single, 0, nullptr, true), 3802869},
        {"fft complex time", TML_MATH_SINGLE_fft_record(F, complex_idx, 0, nullptr, true), 3802870},
        {"psd uneven", TML_MATH_SINGLE_time_to_psd(F, uneven_idx, 0, nullptr, true), 3802867},
        {"psd domain", TML_MATH_SINGLE_time_to_psd(F, psd_idx, 0, nullptr, true), 3802899},
        {"psd one point", TML_MATH_SINGLE_time_to_psd(F, single, 0, nullptr, true), 3802869},
        {"psd complex", TML_MATH_SINGLE_time_to_psd(F, complex_idx, 0, nullptr, true), 3802870},
        {"psd increment 0", TML_MATH_SINGLE_time_to_psd(F, flat_idx, 0, nullptr, true), 3802863},
        {"to time domain", TML_MATH_SINGLE_psd_to_time(F, time, 0, nullptr, 0.01f, 64, 0, 0, true), 3802898},
        {"to time 1 point", TML_MATH_SINGLE_psd_to_time(F, psd_idx, 0, nullptr, 0.01f, 1, 0, 0, true), 3802869},
        {"to time negative", TML_MATH_SINGLE_psd_to_time(F, psd_idx, 0, nullptr, 0.01f, -8, 0, 0, true), 3802869},
        {"to time step 0", TML_MATH_SINGLE_psd_to_time(F, psd_idx, 0, nullptr, 0.0f, 64, 0, 0, true), 3802863},
        {"to time step < 0", TML_MATH_SINGLE_psd_to_time(F, psd_idx, 0, nullptr, -0.01f, 64, 0, 0, true), 3802863},
        {"to time step NaN", TML_MATH_SINGLE_psd_to_time(F, psd_idx, 0, nullptr, NAN, 64, 0, 0, true), 3802863},
        {"to time step inf", TML_MATH_SINGLE_psd_to_time(F, psd_idx, 0, nullptr, INFINITY, 64, 0, 0, true), 3802863},
        {"to time too long", TML_MATH_SINGLE_psd_to_time(F, psd_idx, 0, nullptr, 0.01f, INT_MAX, 0, 0, true), 3803513},
        {"to time log of negative x", [&] {
             Source neg = TimeRecord({1, 1, 1}, 10.0f, "n");
             neg.abscissa_measure = 18;
             neg.x = {-5, 0, 10};
             // The steps are 5 and 10, so the record cannot be even. Uneven spacing is accepted by
             // PSD to time, which leaves the negative abscissa as the reason for the refusal in
             // mode 1.
             neg.even = false;
             const int i = Write(f, neg);
             const int status = TML_MATH_SINGLE_psd_to_time(F, i, 0, nullptr, 0.01f, 64, 0, 1, true);
             // The helper record is removed again, after the status is saved, so that the index
             // list still equals the one taken before the table.
             TML_AFU_DeleteRecord(F, i, -1);
             return status;
         }(), 3802877},
        {"to time log of negative y", [&] {
             Source neg = TimeRecord({1, -1, 1}, 10.0f, "n");
             neg.abscissa_measure = 18;
             const int i = Write(f, neg);
             // Mode 3 is used because it refuses a negative ordinate, whereas the previous row
             // uses mode 1 to refuse a negative abscissa.
             const int status = TML_MATH_SINGLE_psd_to_time(F, i, 0, nullptr, 0.01f, 64, 0, 3, true);
             TML_AFU_DeleteRecord(F, i, -1);
             return status;
         }(), 3802878},
        {"avg overlap", TML_MATH_SINGLE_fft_averaging(F, time, 0, nullptr, 0, 1, 1, 4, 100.5f, 1, true), 3802902},
        {"avg overlap < 0", TML_MATH_SINGLE_fft_averaging(F, time, 0, nullptr, 0, 1, 1, 4, -0.5f, 1, true), 3802902},
        {"avg overlap NaN", TML_MATH_SINGLE_fft_averaging(F, time, 0, nullptr, 0, 1, 1, 4, NAN, 1, true), 3802902},
        {"avg frames", TML_MATH_SINGLE_fft_averaging(F, time, 0, nullptr, 0, 1, 1, 4, 50, 0, true), 3802903},
        {"avg first", TML_MATH_SINGLE_fft_averaging(F, time, 0, nullptr, 0, 1, 0, 4, 50, 1, true), 3802904},
        {"avg exponential", TML_MATH_SINGLE_fft_averaging(F, time, 0, nullptr, 1, 0, 1, 4, 50, 1, true), 3802905},
        {"avg first frame", TML_MATH_SINGLE_fft_averaging(F, time, 0, nullptr, 0, 1, 6, 4, 50, 1, true), 3802906},
        {"avg last frame", TML_MATH_SINGLE_fft_averaging(F, time, 0, nullptr, 0, 1, 1, 4, 0, 3, true), 3802906},
        {"avg frame 0", TML_MATH_SINGLE_fft_averaging(F, time, 0, nullptr, 0, 1, 1, 0, 50, 1, true), 3802906},
        {"avg frame < 0", TML_MATH_SINGLE_fft_averaging(F, time, 0, nullptr, 0, 1, 1, -4, 50, 1, true), 3802906},
        {"avg uneven", TML_MATH_SINGLE_fft_averaging(F, uneven_idx, 0, nullptr, 0, 1, 1, 2, 50, 1, true), 3802867},
        {"avg domain", TML_MATH_SINGLE_fft_averaging(F, psd_idx, 0, nullptr, 0, 1, 1, 2, 50, 1, true), 3802907},
        {"avg method 3", TML_MATH_SINGLE_fft_averaging(F, time, 0, nullptr, 3, 1, 1, 4, 50, 1, true), 3802901},
        {"avg method -1", TML_MATH_SINGLE_fft_averaging(F, time, 0, nullptr, -1, 1, 1, 4, 50, 1, true), 3802901},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // Compares indexes only, so it catches a record that a refused call added or removed.
    EXPECT_EQ(Indexes(f), before);
}

// Only the plain FFT refuses an output type above 2; the others write it as
// Append.
TEST_F(MathRecords, OutputTypesAboveTwoAppendExceptForThePlainFft) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    Write(f, TimeRecord({1, 2, 3, 4, 5, 6, 7, 8}, 0.1f));
    Source psd = TimeRecord({1, 1}, 10.0f, "p");
    psd.abscissa_measure = 18;
    Write(f, psd);
    EXPECT_EQ(TML_MATH_SINGLE_fft_record(f.c_str(), 1, 7, nullptr, true), 3802875);
    // Two frames of 4 at 50 % overlap start at samples 0 and 2 and end at sample 5, inside the
    // eight available.
    EXPECT_EQ(TML_MATH_SINGLE_fft_averaging(f.c_str(), 1, 7, nullptr, 0, 1, 1, 4, 50, 2, true), 0);
    EXPECT_EQ(TML_MATH_SINGLE_time_to_psd(f.c_str(), 1, -3, nullptr, true), 0);
    EXPECT_EQ(TML_MATH_SINGLE_psd_to_time(f.c_str(), 2, 9, nullptr, 0.05f, 16, 0, 0, true), 0);
    // The sources are 1 and 2. The three accepted calls append 3, 4 and 5, and the refused FFT
    // adds nothing. The negative type -3 appends as well.
    EXPECT_EQ(Indexes(f), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Read(f, 1).x.size(), 8u);  // the sources stay as they were
    // Overwrite replaces the source in place.
    ASSERT_EQ(TML_MATH_SINGLE_time_to_psd(f.c_str(), 1, 1, nullptr, true), 0);
    EXPECT_EQ(Indexes(f), (std::vector<int>{1, 2, 3, 4, 5}));
    // The index list alone cannot show an overwrite; function type 9 proves that record 1 now
    // holds the PSD.
    EXPECT_EQ(Read(f, 1).h.function_type, 9);
}

// ---- time to PSD ------------------------------------------------------------------

TEST_F(MathRecords, TimeToPsdMatchesScipyPeriodogramDoubled) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    for (const auto& c : fft_refs::kPsd) {
        SCOPED_TRACE(c.n);
        const int src = Write(f, TimeRecord(Floats(c.x, c.n), static_cast<float>(c.dt), ("t" + std::to_string(c.n)).c_str()));
        ASSERT_EQ(TML_MATH_SINGLE_time_to_psd(f.c_str(), src, 0, nullptr, false), 0);
        Stored r = Read(f, Last(f));
        const int m = c.n / 2 + 1;
        ASSERT_EQ(r.format, 0);
        ASSERT_EQ(static_cast<int>(r.y.size()), m);
        EXPECT_EQ(r.h.function_type, 9);
        EXPECT_EQ(r.h.data_type, 2);
        EXPECT_EQ(r.h.measure_word5, 1);
        EXPECT_EQ(r.h.ordinate_group.variant, 2);
        EXPECT_EQ(r.h.abscissa_group.data_type, 18);
        EXPECT_EQ(r.h.abscissa_unit, 14);
        // Odd lengths too: the step is the transform's own, 1/(n dt).
        EXPECT_FLOAT_EQ(r.h.abscissa_increment, static_cast<float>(c.f[1]));
        EXPECT_LT(RelativeError(r.x, c.f, m), 1e-7);
        EXPECT_LT(RelativeError(r.y, c.psd, m), 1e-6);
    }
    // A constant signal puts all its power in the first point.
    const int flat = Write(f, TimeRecord(std::vector<float>(16, 2.0f), 0.5f, "flat"));
    // X_0 is the mean, 2, and df is 1 / (16 x 0.5) = 1/8 Hz, so the first point must be 2 x 4 x 8
    // = 64.
    ASSERT_EQ(TML_MATH_SINGLE_time_to_psd(f.c_str(), flat, 0, nullptr, false), 0);
    Stored r = Read(f, Last(f));
    ASSERT_EQ(r.y.size(), 9u);
    EXPECT_FLOAT_EQ(r.y[0], 2.0f * 4.0f / (1.0f / 8.0f));  // 2 |X_0|^2 / df
    // The expected value is 0, which leaves no scale for a relative error, so the bound is
    // absolute.
    for (std::size_t k = 1; k < r.y.size(); ++k) EXPECT_NEAR(r.y[k], 0.0f, 1e-10f) << k;
}

// ---- FFT averaging ----------------------------------------------------------------

TEST_F(MathRecords, FftAveragingMatchesFrameByFrameNumpy) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    // One source serves every case. The results are appended behind it and never read as input, so
    // the cases do not depend on each other.
    const int src = Write(f, TimeRecord(Floats(fft_refs::kAverageX, fft_refs::kAverageLength), 0.001f));
    for (const auto& c : fft_refs::kAverages) {
        SCOPED_TRACE(::testing::Message() << "method " << c.method << " e " << c.exponential << " overlap "
                                          << c.overlap << " frames " << c.frames);
        ASSERT_EQ(TML_MATH_SINGLE_fft_averaging(f.c_str(), src, 0, nullptr, c.method, c.exponential, c.first,
                                                c.frame, static_cast<float>(c.overlap), c.frames, false),
                  0);
        Stored r = Read(f, Last(f));
        // Frames of 64 samples give 64 / 2 + 1 = 33 points. The size and the frequency step depend
        // on the frame length, not on the length of the record or the number of frames.
        ASSERT_EQ(r.x.size(), 33u);
        EXPECT_EQ(r.h.function_type, 12);
        EXPECT_EQ(r.h.measure_word5, 1);
        EXPECT_EQ(r.h.abscissa_group.data_type, 18);
        EXPECT_EQ(r.h.abscissa_unit, 14);
        EXPECT_EQ(r.h.spacing, 1);
        EXPECT_FLOAT_EQ(r.h.abscissa_increment, static_cast<float>(1.0 / (64 * double(0.001f))));
        if (c.method == 2) {
            // Peak hold is written as magnitudes with phase 0.
            EXPECT_EQ(r.format, 2);
            EXPECT_EQ(r.h.data_type, 7);
            std::vector<float> mags;
            for (std::size_t p = 0; p < 33; ++p) {
                mags.push_back(r.y[2 * p]);
                mags.push_back(r.y[2 * p + 1]);
                // The ordinates alternate magnitude and phase. The phase is compared exactly
                // because it is written as 0 and not computed.
                EXPECT_EQ(r.y[2 * p + 1], 0.0f);
            }
            EXPECT_LT(RelativeError(mags, c.spectrum, 66), 1e-6);
        } else {
            EXPECT_EQ(r.format, 1);
            EXPECT_EQ(r.h.data_type, 5);
            EXPECT_LT(RelativeError(r.y, c.spectrum, 66), 1e-6);
        }
    }
}

// The start sample is passed counting from 1, while frame and sample numbers count from 0. Each
// frame moves on by frame length x (1 - overlap / 100), here 256 x 0.5 = 128.
TEST(FftAveraging, FrameLayoutAndChecks) {
    // 1000 samples, frames of 256 at 50 % overlap: frames start at 0, 128,
    // 256 and 384.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(TML_MATH_fft_frame_sample_index(50.0f, 256, 1, k, 0), 128 * k);
    // The last sample of the fourth frame: 3 x 128 + 255 = 639, well inside the 1000 samples
    // checked next.
    EXPECT_EQ(TML_MATH_fft_frame_sample_index(50.0f, 256, 1, 3, 255), 639);
    EXPECT_EQ(TML_MATH_check_fft_averaging(0, 0, 1, 256, 50.0f, 4, 1000, 1, 17), 0);
    // 1000 < 256 - 1 + 800.
    EXPECT_EQ(TML_MATH_check_fft_averaging(0, 0, 800, 256, 50.0f, 4, 1000, 1, 17), 3802906);
    // The first frame fits, the seventh does not (6 x 128 + 255 = 1023).
    EXPECT_EQ(TML_MATH_check_fft_averaging(0, 0, 1, 256, 50.0f, 6, 1000, 1, 17), 0);
    EXPECT_EQ(TML_MATH_check_fft_averaging(0, 0, 1, 256, 50.0f, 7, 1000, 1, 17), 3802906);
    // Many frames at full overlap all lie on the first.
    EXPECT_EQ(TML_MATH_check_fft_averaging(0, 0, 1, 256, 100.0f, INT_MAX, 1000, 1, 17), 0);
    // Sums that overflow int.
    EXPECT_EQ(TML_MATH_check_fft_averaging(0, 0, INT_MAX, INT_MAX, 0.0f, 1, 1000, 1, 17), 3802906);
    // Without overlap each frame moves on by 256 samples, so the position of the last frame is
    // about 256 x INT_MAX, far beyond int. The check must refuse it and not wrap round to a small
    // number that fits.
    EXPECT_EQ(TML_MATH_check_fft_averaging(0, 0, 1, 256, 0.0f, INT_MAX, 1000, 1, 17), 3802906);
    // Overlap bounds within tolerance.
    EXPECT_EQ(TML_MATH_check_fft_averaging(0, 0, 1, 4, std::nextafter(100.0f, 200.0f), 1, 8, 1, 17), 0);
    // Negative zero compares equal to 0, so it must not be taken for a negative overlap.
    EXPECT_EQ(TML_MATH_check_fft_averaging(0, 0, 1, 4, -0.0f, 1, 8, 1, 17), 0);
    // The exponential weight: 0.5 for 1, 0.25 for 2, 0.125 for 3.
    EXPECT_EQ(TML_MATH_fft_exponential_weight(1), 0.5f);
    EXPECT_EQ(TML_MATH_fft_exponential_weight(2), 0.25f);
    EXPECT_EQ(TML_MATH_fft_exponential_weight(3), 0.125f);
}

TEST(FftAveraging, KernelsFoldOneFrameAtATime) {
    // Each frame holds two complex points as real and imaginary pairs. In the linear case the real
    // parts average to (1 + 3 + 5) / 3 = 3 and (3 - 5 + 0) / 3 = -2/3, and the imaginary parts
    // cancel to 0.
    const float frames[3][4] = {{1, 2, 3, 4}, {3, -2, -5, 0}, {5, 0, 0, -4}};
    struct Case {
        TML_MATH_fft_average_kernel kernel;
        float weight;
        float re[2], im[2];
    } cases[] = {
        {TML_MATH_fft_average_linear, 0, {3, -2.0f / 3}, {0, 0}},
        // (1, 2), then 0.5 (3, -2) + 0.5 (1, 2) = (2, 0), then 0.5 (5, 0) + 0.5 (2, 0)
        {TML_MATH_fft_average_exponential, 0.5f, {3.5f, -0.5f}, {0, -1}},
        // |(5, 0)| beats |(1, 2)| and |(3, -2)|; |(3, 4)| = |(-5, 0)| above |(0, -4)|
        {TML_MATH_fft_peak_hold, 0, {5, 5}, {0, 0}},
    };
    for (const Case& c : cases) {
        // The buffers start with 9 to show that frame 0 replaces what they hold. A kernel that
        // added to them without initialising would carry the 9 into the result.
        float re[2] = {9, 9}, im[2] = {9, 9};
        // The running result lives in re and im between calls, so the frames must come in order
        // from 0. For the second point the exponential kernel goes from (3, 4) to 0.5 (-5, 0) +
        // 0.5 (3, 4) = (-1, 2), then to 0.5 (0, -4) + 0.5 (-1, 2) = (-0.5, -1).
        for (int k = 0; k < 3; ++k) c.kernel(k, 3, c.weight, 2, frames[k], re, im);
        for (int p = 0; p < 2; ++p) {
            EXPECT_FLOAT_EQ(re[p], c.re[p]) << p;
            EXPECT_FLOAT_EQ(im[p], c.im[p]) << p;
        }
    }
}

// ---- PSD to time ------------------------------------------------------------------

// A PSD record over frequency.
Source PsdRecord(std::vector<float> x, std::vector<float> y, const char* name = "psd") {
    // The points may have any spacing, since PSD to time interpolates between them at the
    // frequencies it needs.
    Source s = Uneven(name, std::move(x), std::move(y));
    s.function_type = 9;
    s.abscissa_measure = 18;
    return s;
}

TEST_F(MathRecords, PsdToTimeWithAReplacedRandomDevice) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    using namespace fft_refs;
    const int src = Write(f, PsdRecord(Floats(kPsdAbscissa, 4), Floats(kPsdValues, 4)));
    {
        // The enclosing block limits the replacement to this one call. The last part of the test
        // needs the real device back.
        FixedRandomDevice device(kSeed);
        // The seed argument is not used.
        ASSERT_EQ(TML_MATH_SINGLE_psd_to_time(f.c_str(), src, 0, nullptr, static_cast<float>(kTimeStep),
                                              kTimePoints, 99, 0, false),
                  0);
    }
    Stored r = Read(f, Last(f));
    ASSERT_EQ(r.format, 0);
    ASSERT_EQ(static_cast<int>(r.y.size()), kTimePoints);
    EXPECT_EQ(r.h.function_type, 1);
    EXPECT_EQ(r.h.data_type, 2);
    EXPECT_EQ(r.h.abscissa_group.data_type, 17);
    EXPECT_EQ(r.h.abscissa_unit, 11);
    EXPECT_EQ(r.h.ordinate_group.variant, 1);
    EXPECT_FLOAT_EQ(r.h.abscissa_increment, static_cast<float>(kTimeStep));
    EXPECT_FLOAT_EQ(r.x[kTimePoints - 1], static_cast<float>((kTimePoints - 1) * kTimeStep));
    EXPECT_LT(RelativeError(r.y, kHistory, kTimePoints), 1e-5);
    // The phases of the spectrum are those of the generator, in radians.
    const std::vector<float> s = Spectrum(r.y);
    // Starts at 1 because the value at frequency 0 of a real signal is real and carries no phase
    // to compare.
    for (int k = 1; k < 8; ++k) {
        const double got = std::atan2(s[2 * k + 1], s[2 * k]);
        // Angles that differ by a full turn are the same phase. With 3.14 against -3.14 the plain
        // difference is 6.28, and the remainder brings it to about -0.003.
        const double diff = std::remainder(got - kPhases[k], 2 * M_PI);
        EXPECT_NEAR(diff, 0.0, 1e-4) << k;
    }
    // The real device gives a new history on every call.
    ASSERT_EQ(TML_MATH_SINGLE_psd_to_time(f.c_str(), src, 0, nullptr, 0.002f, 64, 99, 0, false), 0);
    ASSERT_EQ(TML_MATH_SINGLE_psd_to_time(f.c_str(), src, 0, nullptr, 0.002f, 64, 99, 0, false), 0);
    const std::vector<int> idx = Indexes(f);
    // Both calls had identical arguments, seed included, so a difference can only come from the
    // random device.
    EXPECT_NE(Read(f, idx[idx.size() - 1]).y, Read(f, idx[idx.size() - 2]).y);
}

TEST_F(MathRecords, PsdToTimeCountsAndRange) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    // Keeps the run repeatable. The checks below look at magnitudes, counts and zeros, none of
    // which depend on the phases drawn.
    FixedRandomDevice device(7);
    // A power law c / f^2 between 40 and 125 Hz, exact under log-log
    // interpolation; 64 samples at 1 ms give bins of 15.625 Hz, one of them
    // (k = 8) on the last abscissa.
    const float c = 2000.0f;
    std::vector<float> x = {40.0f, 60.0f, 100.0f, 125.0f}, y;
    for (float v : x) y.push_back(c / (v * v));
    const int src = Write(f, PsdRecord(x, y));
    ASSERT_EQ(TML_MATH_SINGLE_psd_to_time(f.c_str(), src, 0, nullptr, 0.001f, 64, 0, 1, false), 0);
    const std::vector<float> s = Spectrum(Read(f, Last(f)).y);
    const double df = 15.625;
    for (int k = 0; k <= 32; ++k) {
        const double fk = k * df;
        // Inverts the PSD formula 2 |X|^2 / df, giving |X| = sqrt(0.5 df PSD). At k = 4 the
        // frequency is 62.5 Hz and the PSD 2000 / 3906.25 = 0.512, so |X| = sqrt(0.5 x 15.625 x
        // 0.512) = 2. Both ends of the range are inclusive: k = 8 falls exactly on 125 Hz and must
        // give 1, not 0.
        const double want = fk >= 40.0 && fk <= 125.0 ? std::sqrt(0.5 * df * c / (fk * fk)) : 0.0;
        // The absolute part of the tolerance serves the bins outside the range, where the expected
        // magnitude is 0.
        EXPECT_NEAR(std::hypot(s[2 * k], s[2 * k + 1]), want, 1e-5 + 1e-4 * want) << k;
    }
    // 1024 points give 1024 samples, 1023 give 1022.
    ASSERT_EQ(TML_MATH_SINGLE_psd_to_time(f.c_str(), src, 0, nullptr, 0.001f, 1024, 0, 0, false), 0);
    EXPECT_EQ(Read(f, Last(f)).x.size(), 1024u);
    // 1023 / 2 + 1 = 512 spectrum points, and going back to time these give 2 x 511 = 1022
    // samples. An odd request therefore comes out one sample short.
    ASSERT_EQ(TML_MATH_SINGLE_psd_to_time(f.c_str(), src, 0, nullptr, 0.001f, 1023, 0, 0, false), 0);
    EXPECT_EQ(Read(f, Last(f)).x.size(), 1022u);
    // A PSD whose range holds no frequency gives a history of zeros.
    const int high = Write(f, PsdRecord({1000, 2000}, {1, 1}, "high"));
    ASSERT_EQ(TML_MATH_SINGLE_psd_to_time(f.c_str(), high, 0, nullptr, 0.001f, 64, 0, 0, false), 0);
    for (float v : Read(f, Last(f)).y) ASSERT_EQ(v, 0.0f);
}

// Parseval: the RMS of a history equals the square root of the PSD's area.
TEST_F(MathRecords, PsdToTimeKeepsThePowerOfThePsd) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    // 0.01 between 20 and 400 Hz with ramps to 0 at 0 and 500 Hz: area 4.4.
    const int src = Write(f, PsdRecord({0, 20, 400, 500}, {0, 0.01f, 0.01f, 0}));
    for (int mode : {0}) {
        // 65536 samples at 1 ms give bins about 0.015 Hz wide, narrow enough for the sum over the
        // bins to stand for the area.
        ASSERT_EQ(TML_MATH_SINGLE_psd_to_time(f.c_str(), src, 0, nullptr, 0.001f, 1 << 16, 0, mode, true), 0);
        Stored r = Read(f, Last(f));
        ASSERT_EQ(r.y.size(), std::size_t(1) << 16);
        double sum = 0.0;
        // Squares are summed in double, because a float total would lose the small terms over
        // 65536 samples.
        for (float v : r.y) sum += double(v) * v;
        const double rms = std::sqrt(sum / r.y.size());
        // Each bin has |X|^2 = 0.5 df PSD and counts twice, for the positive and the negative
        // frequency, so the mean square is the sum of df x PSD, which is the area. The phases do
        // not enter, so the check holds with the real random device.
        EXPECT_NEAR(rms / std::sqrt(4.4), 1.0, 0.01) << "mode " << mode;
    }
}
