// Time histories synthesised from shock response spectra: grids, wavelets,
// the response filter's two roads, generator states, the conversion's unit
// rule, words, flags and refusals.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "kestra/rand.h"
#include "kestra/testing_random.h"
#include "srs_test_util.h"
#include "tmlutil/no/ind/tml_srs_synthesis_steps.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_srs_synthesis.h"
#include "tmlutil/tml_units.h"

using namespace srstest;
using namespace tml::synth;

namespace {

// A shock response spectrum record: (frequency, value) pairs.
struct Spectrum {
    // The default target follows 0.1 f up to 500 Hz and then stays at 50. A test changes just the
    // fields it is about.
    std::string name = "target";
    // f and s are paired by index and need the same non-zero length: WriteSpectrum takes the point
    // count from f and reads its front and back. The last frequency also fixes the time step of
    // the history, 1 / (12 * 1000) s here.
    std::vector<float> f = {100.0f, 200.0f, 500.0f, 1000.0f};
    std::vector<float> s = {10.0f, 20.0f, 50.0f, 50.0f};
    int function_type = 24;
    int data_format = 0;
    int ordinate_measure = 12;  // acceleration
    int ordinate_unit = 28;     // g
    int ordinate_variant = 0;
    std::string label = "";
};

// Adds one spectrum record to the file and returns its index, or 0 when that fails. The callers
// ignore the index and count on the order of writing instead, so the first spectrum in a new file
// is record 1.
int WriteSpectrum(const std::string& file, const Spectrum& sp) {
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    // Both copies stop one byte short of the slot, so a longer text is cut and the last byte keeps
    // what the initialisation left there.
    std::strncpy(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], sp.name.c_str(), TML_PLOVA_TEXT_SLOT_SIZE - 1);
    std::strncpy(h.text_slots[TML_PLOVA_SLOT_ORDINATE_AXIS_LABEL], sp.label.c_str(), TML_PLOVA_TEXT_SLOT_SIZE - 1);
    h.function_type = sp.function_type;
    h.data_type = sp.data_format == 1 ? 5 : 2;
    h.spacing = 0;
    h.point_count = static_cast<int>(sp.f.size());
    h.abscissa_group.data_type = 18;
    h.ordinate_group.data_type = sp.ordinate_measure;
    h.ordinate_group.variant = sp.ordinate_variant;
    h.ordinate_unit = sp.ordinate_unit;
    h.abscissa_unit = 14;
    h.abscissa_start = sp.f.front();
    // With spacing 0 the frequencies themselves are handed over as an array, and this field
    // carries the last frequency rather than a step.
    h.abscissa_increment = sp.f.back();
    std::vector<float> y;
    // In the complex format each value is followed by a zero imaginary part, so y holds twice as
    // many floats as there are points while point_count stays the number of frequencies.
    for (float v : sp.s) {
        y.push_back(v);
        if (sp.data_format == 1) y.push_back(0.0f);
    }
    int status =
        TML_AFU_CreateAfuAndAddRecord(file.c_str(), &h, sp.f.data(), y.data(), h.point_count, 0, sp.data_format);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(status, 0);
    return status == 0 ? h.record_index : 0;
}

// The arguments of one conversion. Option 1 is the damped-sine method and option 2 the wavelet
// method; each has its own trial count. n is an exponent: 10 gives 2^10 = 1024 samples, which at a
// last frequency of 1000 Hz last 1024 / 12000 = 0.085 s.
struct Synthesis {
    int option = 1, index = 1, n = 10, damped_trials = 10, octave = 1, wavelet_trials = 3, strategy = 3;
    int save_srs = 0, no_store = 0;
    float damping = 0.05f;
    std::string output_file, result_name = "history";
    PA_AFU_MATH_OPERATION_output_type output_type = PA_AFU_MATH_OPERATION_output_type_Append;
};

// Runs the conversion on one record and returns its status. The generator state is set on every
// call, so two calls with equal settings draw the same numbers; the unit test relies on this to
// compare histories from different files. The settings come by value because their addresses are
// passed on, which keeps the caller's copy unchanged.
int Synthesise(const std::string& file, Synthesis s, std::uint64_t state = 0x1234ABCD330Eull) {
    kestra::testing::SetRandomState(state);
    // The odd starting value shows up in the assertions if the conversion returns without setting
    // a status; starting from 0 would look like success.
    int one = 1, status = -12345;
    float zero = 0.0f;
    dufrsp2t(file.c_str(), &s.option, &one, &s.index, &s.index, &s.damping, &zero, &s.n, &one, &s.damped_trials,
             &s.octave, &s.wavelet_trials, &s.strategy, &s.save_srs, &s.no_store, s.output_file.c_str(),
             s.result_name.c_str(), s.output_type, &status);
    return status;
}

}  // namespace

// One-twelfth-octave grid from 10 to 20 Hz: 12 values by repeated
// multiplication; the thirteenth, 20.000000000000014, lies above 20.
TEST(SrsSynthesisGrid, DampedSineGridOfOneOctave) {
    const float f[] = {10.0f, 20.0f}, s[] = {5.0f, 5.0f};
    Grid grid;
    DampedSineGrid(f, s, 2, std::pow(2.0, 1.0 / 12.0), &grid);
    ASSERT_EQ(grid.m, 12);
    // The expected value is built by the same repeated multiplication so that it can be compared
    // exactly. The power 2^(k/12) may differ in the last bits and is therefore checked with a
    // tolerance.
    double g = 10.0;
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(grid.g[k], g) << k;
        EXPECT_NEAR(grid.g[k], 10.0 * std::pow(2.0, k / 12.0), 1e-12);
        EXPECT_EQ(grid.target[k], 5.0);  // a flat target stays flat
        g *= std::pow(2.0, 1.0 / 12.0);
    }
    // The first value beyond the last frequency stays readable at g[m] although m does not count
    // it, so the array needs room for m + 1 values.
    EXPECT_GT(grid.g[12], 20.0);
    EXPECT_NEAR(grid.g[12], 20.000000000000014, 1e-13);
}

// The octave-fraction grids against 10 * 2^(k/b) and the targets of a
// log-log line against its closed form.
TEST(SrsSynthesisGrid, WaveletGridsAndTargets) {
    // The expected m is the whole part of b * log2(2000 / 10), plus one for the first frequency.
    // With log2(200) = 7.644, b = 3 gives 22.9 and so 23 values, b = 6 gives 45.9 and 46, b = 12
    // gives 91.7 and 92.
    struct Case {
        double ratio;
        int bands;
        int m;
    } cases[] = {
        {std::pow(2.0, 1.0 / 3.0), 3, 23}, {std::pow(2.0, 1.0 / 6.0), 6, 46}, {std::pow(2.0, 1.0 / 12.0), 12, 92}};
    // S = 0.5 f on 10-100 Hz, then flat 50 to 2 kHz.
    const float f[] = {10.0f, 100.0f, 2000.0f}, s[] = {5.0f, 50.0f, 50.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bands);
        Grid grid;
        WaveletGrid(f, s, 3, c.ratio, &grid);
        ASSERT_EQ(grid.m, c.m);
        for (int k = 0; k < grid.m; ++k) {
            // The tolerances are relative, since the values span 10 Hz to 2 kHz and rounding grows
            // with their size.
            const double g = 10.0 * std::pow(2.0, double(k) / c.bands);
            EXPECT_NEAR(grid.g[k], g, 1e-12 * g) << k;
            const double want = g <= 100.0 ? 0.5 * g : 50.0;
            EXPECT_NEAR(grid.target[k], want, 1e-9 * want) << k;
        }
        EXPECT_GT(grid.g[grid.m], 2000.0);
    }
    // The second value already beyond the last frequency: one grid value.
    const float f2[] = {10.0f, 11.0f}, s2[] = {1.0f, 1.0f};
    Grid one;
    // The next value would be 10 * 2^(1/3) = 12.6 Hz, above 11 Hz, so 10 Hz alone is counted.
    WaveletGrid(f2, s2, 2, std::pow(2.0, 1.0 / 3.0), &one);
    EXPECT_EQ(one.m, 1);
}

// One wavelet against its formula, zero outside its support; after fitting,
// every wavelet of every placement ends by T.
TEST(SrsSynthesisWavelet, FormulaSupportAndEveryWaveletEndsByT) {
    // Filled by hand with a single 50 Hz entry for the formula check, then overwritten by
    // WaveletGrid for the placement check below.
    Grid grid;
    grid.m = 1;
    grid.g[0] = 50.0;
    double a = 2.0, tau = 0.013;
    // Seven half-cycles of 50 Hz last 7 / (2 * 50) = 0.07 s, so the wavelet runs from 0.013 s to
    // 0.083 s. The 0.2 s of samples thus hold zeros on both sides of it.
    int h = 7;
    const int n = 2000;
    const double dt = 1e-4;
    std::vector<double> x(n);
    // A WaveletRow points into arrays owned by the caller: amplitude, delay and half-cycle count,
    // one of each per grid frequency. They must outlive the row.
    WaveletSum(grid, WaveletRow{&a, &tau, &h}, n, dt, x.data());
    for (int i = 0; i < n; ++i) {
        const double t = i * dt;
        // Whether a sample that falls on an end of the support counts as inside makes no
        // difference beyond rounding: the slow sine is zero at tau and again, as sin(pi), at tau +
        // h / (2 f).
        const double want = t >= tau && t <= tau + h / (2.0 * 50.0)
                                ? a * std::sin(2 * M_PI * 50.0 * (t - tau) / h) * std::sin(2 * M_PI * 50.0 * (t - tau))
                                : 0.0;
        EXPECT_NEAR(x[i], want, 1e-12) << i;
    }

    const float f[] = {10.0f, 2000.0f}, s[] = {1.0f, 50.0f};
    WaveletGrid(f, s, 2, std::pow(2.0, 1.0 / 6.0), &grid);
    // At 10 Hz a half-cycle takes 0.05 s, so at most 8 fit into 0.4 s, and 7 is the largest odd
    // count. The lowest frequencies are thus the ones that press hardest against the end.
    const double period = 0.4;
    std::vector<double> amp(grid.m), delay(grid.m);
    std::vector<int> count(grid.m);
    // Set once, ahead of all 200 placements, so the whole sequence repeats from run to run.
    kestra::testing::SetRandomState(42);
    for (int placement = 1; placement <= 4; ++placement)
        for (int trial = 0; trial < 50; ++trial) {
            WaveletRow row{amp.data(), delay.data(), count.data()};
            PlaceWavelets(placement, grid, period, row);
            // An odd count makes the wavelet symmetric about its middle. From three half-cycles
            // up, its integral and its double integral then both end at zero, so it leaves no net
            // velocity or displacement. Oddness is checked here before the fitting, the end time
            // after it.
            for (int k = 0; k < grid.m; ++k) EXPECT_EQ(count[k] % 2 != 0, true);
            // Changes the row in place, so it has to come before the shapes are built and the sums
            // are taken.
            FitWavelets(grid, period, row);
            for (int k = 0; k < grid.m; ++k)
                EXPECT_LE(count[k] / (2.0 * grid.g[k]) + delay[k], period) << placement << " " << k;
            // The kept shapes give the bits of the sum computed afresh.
            const int samples = 9600;
            // 0.4 / 9600 s is 1 / 24000 s, or 12 samples per period of the last frequency, 2000
            // Hz.
            const double step = period / samples;
            std::vector<double> fresh(samples), kept(samples);
            // Shapes belong to one grid, row, sample count and step. Each trial places new
            // wavelets and therefore builds its shapes anew; reusing those of an earlier trial
            // would sum the wrong wavelets.
            WaveletShapes shapes;
            ASSERT_TRUE(shapes.Build(grid, row, samples, step));
            WaveletSum(grid, row, samples, step, fresh.data());
            WaveletSum(grid, row, samples, step, kept.data(), &shapes);
            EXPECT_EQ(std::memcmp(fresh.data(), kept.data(), samples * sizeof(double)), 0);
        }
}

// The response spectra side by side give the bits of the one-frequency road.
TEST(SrsSynthesisFilter, LanesGiveTheBitsOfTheScalarRoad) {
    const float f[] = {10.0f, 2000.0f}, s[] = {1.0f, 50.0f};
    // The two ratios give 23 and 92 frequencies. As 23 is odd, it cannot fill vectors of any even
    // width completely, so the remainder is exercised too.
    for (double ratio : {std::pow(2.0, 1.0 / 3.0), std::pow(2.0, 1.0 / 12.0)}) {
        Grid grid;
        WaveletGrid(f, s, 2, ratio, &grid);
        Filter filter;
        const double dt = 1.0 / (12.0 * 2000.0);
        FilterCoefficients(grid, 0.05, dt, &filter);
        std::vector<double> x(3001);
        kestra::testing::SetRandomState(7);
        for (double& v : x) v = RAND_drand48() - 0.5;
        std::vector<int> tail(grid.m);
        // The free response is followed for 1.2 periods after the signal: about 2880 samples at 10
        // Hz and 14 at 2 kHz. The grid ascends, so tail[0] is the longest and is passed below as
        // the upper limit.
        for (int k = 0; k < grid.m; ++k) tail[k] = static_cast<int>(1.2 / (dt * grid.g[k]));
        std::vector<double> p1(grid.m), q1(grid.m), p2(grid.m), q2(grid.m);
        // The two calls differ just in the last argument, which selects the road, and in their
        // result arrays.
        ResponseSpectra(filter, grid.m, x.data(), 3001, tail[0], tail.data(), p1.data(), q1.data(), true);
        ResponseSpectra(filter, grid.m, x.data(), 3001, tail[0], tail.data(), p2.data(), q2.data(), false);
        EXPECT_EQ(std::memcmp(p1.data(), p2.data(), p1.size() * sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(q1.data(), q2.data(), q1.size() * sizeof(double)), 0);
        // The result arrays start as zeros, so two roads that wrote nothing would also compare
        // equal; a positive response at each frequency rules that out.
        for (int k = 0; k < grid.m; ++k) EXPECT_GT(p1[k], 0.0);
    }
}

// The damped-sine signal from its blocked waveform table equals the sum
// written plainly, x_i = sum over k (ascending) of A_k e^(-u zeta_k)
// sin(u + phi_k), bit for bit, over sizes that fill no block exactly and
// delays that silence a waveform's start.
TEST(SrsSynthesis, DampedSineSignalEqualsThePlainSum) {
    kestra::testing::SetRandomState(31);
    const double dt = 1.0 / 12000.0;
    for (int n : {4, 511, 1500, 2 * DampedSineWaveforms::kBlock}) {
        const int m = 7;
        DampedSineComponents c{};
        for (int k = 0; k < m; ++k) {
            c.omega[k] = 6.283185307179586 * 100.0 * (k + 1);
            c.amplitude[k] = RAND_drand48() * 3.0 - 1.0;
            c.phase[k] = RAND_drand48() * 6.283185307179586;
            c.delay[k] = RAND_drand48() * 0.3 * n * dt;
            c.decay[k] = RAND_drand48() * 0.035 + 0.003;
        }
        DampedSineWaveforms waveforms(m, n);
        ASSERT_TRUE(waveforms.Table());
        waveforms.Fill(c, dt);
        std::vector<double> x(n), plain(n, 0.0);
        waveforms.Signal(c, dt, x.data());
        for (int k = 0; k < m; ++k)
            for (int i = 0; i < n; ++i) {
                const double t = double(i) * dt;
                double w = 0.0;
                if (t > c.delay[k]) {
                    const double u = (t - c.delay[k]) * c.omega[k];
                    w = std::exp(-u * c.decay[k]) * std::sin(u + c.phase[k]);
                }
                plain[i] += c.amplitude[k] * w;
            }
        EXPECT_EQ(std::memcmp(x.data(), plain.data(), n * sizeof(double)), 0) << n;
        EXPECT_EQ(x[0], 0.0);  // every delay is positive: nothing at t = 0
    }
}

// A fixed generator state gives one exact history; another state another.
TEST(SrsSynthesis, GeneratorStateFixesTheHistory) {
    std::vector<float> f = {100.0f, 1000.0f}, s = {10.0f, 50.0f};
    int p = 2, n = 1024, trials = 10, m = 0, status = -1, octave = 2, wtrials = 4, strategy = 3;
    float zeta = 0.05f, period = n * (1.0f / (12.0f * 1000.0f));
    // Sets the state, runs one method and returns its history. The output arrays are new for each
    // call, while m and status are shared with the test body. The 200 entries for the grid are
    // ample: one-twelfth octaves from 100 Hz to 1 kHz need 40.
    auto run = [&](int method, std::uint64_t state) {
        kestra::testing::SetRandomState(state);
        std::vector<float> t(n), x(n), g(200), a(200), q(200);
        if (method == 1)
            rsp2tim1(f.data(), s.data(), &p, &n, &period, &zeta, &trials, t.data(), x.data(), g.data(), a.data(),
                     q.data(), &m, &status);
        else
            rsp2tim2(&octave, &wtrials, &strategy, f.data(), s.data(), &p, &n, &period, &zeta, t.data(), x.data(),
                     g.data(), a.data(), q.data(), &m, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(x[0], 0.0f);
        return x;
    };
    for (int method : {1, 2}) {
        SCOPED_TRACE(method);
        std::vector<float> first = run(method, 1234), again = run(method, 1234), other = run(method, 99);
        EXPECT_EQ(first, again);
        EXPECT_NE(first, other);
    }
    // Damped sines: a trial count of 3 runs 10 trials, 1000 runs 500, each
    // drawing three numbers per grid frequency.
    for (int asked : {3, 1000}) {
        trials = asked;
        std::vector<float> t(n), x(n), g(200), a(200), q(200);
        kestra::testing::SetRandomState(5);
        rsp2tim1(f.data(), s.data(), &p, &n, &period, &zeta, &trials, t.data(), x.data(), g.data(), a.data(), q.data(),
                 &m, &status);
        // Read before the state is set again for the replay. The same number of plain draws from
        // the same start must end in the same state, so one draw too many or too few shows. With m
        // = 40 that is 10 * 3 * 40 = 1200 draws for a count of 3 and 60000 for 1000.
        const std::uint64_t after = kestra::testing::RandomState();
        kestra::testing::SetRandomState(5);
        const int draws = (asked < 10 ? 10 : 500) * 3 * m;
        for (int d = 0; d < draws; ++d) (void)RAND_drand48();
        EXPECT_EQ(after, kestra::testing::RandomState()) << asked;
        // The time axis does not depend on the trial count, so one check is enough.
        if (asked == 3) {
            for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(t[i], static_cast<float>(i * (1.0 / 12000.0)));
        }
    }
}

// The stored history: 2^n samples from 0 with step 1 / (12 f_last), time
// words, bit patterns of start and step, the variant rule; save-SRS and
// no-store flags.
TEST(SrsSynthesis, StoredHistoryWordsAndFlags) {
    TempDir dir;
    const std::string file = dir / "s.afu";
    Spectrum sp;
    sp.ordinate_variant = 2;
    WriteSpectrum(file, sp);
    for (int n : {4, 10, 12}) {
        SCOPED_TRACE(n);
        Synthesis s;
        s.n = n;
        ASSERT_EQ(Synthesise(file, s), 0);
        // Results are appended, so the newest history is the last record; record 1 stays the
        // source for the next n.
        Stored out = Read(file, RecordCount(file));
        ASSERT_EQ(out.status, 0);
        // Computed in single precision so that the stored step can be compared exactly. The time
        // read back for the second sample is allowed a few units in the last place.
        const float dt = 1.0f / (12.0f * 1000.0f);
        EXPECT_EQ(static_cast<int>(out.y.size()), 1 << n);
        EXPECT_EQ(out.iw[4], 1);
        EXPECT_EQ(out.iw[12], 1);
        EXPECT_EQ(out.iw[13], 1 << n);
        EXPECT_EQ(out.iw[14], 17);
        EXPECT_EQ(out.iw[60], 11);
        EXPECT_EQ(out.iw[20], 0);  // variant 2 becomes 0
        EXPECT_EQ(out.Item(1001), 0.0f);
        EXPECT_EQ(out.Item(1002), dt);
        EXPECT_EQ(out.x.front(), 0.0f);
        EXPECT_FLOAT_EQ(out.x[1], dt);
    }
    // Four records by now: the source and three histories. The run without storing leaves four,
    // and the save-SRS run brings the file to seven.
    const int before = RecordCount(file);
    Synthesis s;
    s.no_store = 1;
    EXPECT_EQ(Synthesise(file, s), 0);
    EXPECT_EQ(RecordCount(file), before);

    // Save-SRS: the history and its two spectra, appended.
    s.no_store = 0;
    s.save_srs = 1;
    ASSERT_EQ(Synthesise(file, s), 0);
    ASSERT_EQ(RecordCount(file), before + 3);
    Stored hist = Read(file, before + 1), abs = Read(file, before + 2), neg = Read(file, before + 3);
    EXPECT_EQ(hist.h.function_type, 1);
    for (const Stored* sp2 : {&abs, &neg}) {
        EXPECT_EQ(sp2->h.function_type, 24);
        EXPECT_EQ(sp2->iw[12], 0);
        EXPECT_EQ(sp2->iw[39], 16);
        // 12 * log2(10) = 39.9, so k runs from 0 to 39 and the last frequency is about 951 Hz, not
        // 1 kHz.
        ASSERT_EQ(sp2->x.size(), 40u);  // one-twelfth octave from 100 Hz to 1 kHz
        EXPECT_EQ(sp2->x.front(), 100.0f);
    }

    // Overwrite with save-SRS: the history replaces the source, the spectra
    // are added behind it.
    s.output_type = PA_AFU_MATH_OPERATION_output_type_Overwrite;
    const int records = RecordCount(file);
    ASSERT_EQ(Synthesise(file, s), 0);
    EXPECT_EQ(RecordCount(file), records + 2);
    EXPECT_EQ(Read(file, 1).h.function_type, 1);
    EXPECT_EQ(Read(file, records + 1).h.function_type, 24);
    EXPECT_EQ(Read(file, records + 2).h.function_type, 24);
}

// The unit rule: "g" by unit or by label is used as it stands; m/s^2 and
// mm/s^2 are converted with the unit table's factor and the history goes
// back in the source's unit.
TEST(SrsSynthesis, SpectraInOtherUnitsAreConvertedByTheUnitTable) {
    TempDir dir;
    Spectrum g;
    g.s = {10.0f, 20.0f, 50.0f, 50.0f};
    struct Case {
        const char* what;
        int unit;
        const char* label;
        int measure;
        int factor_unit;  // 0: in g
    } cases[] = {{"g label on m/s^2", 24, "G", 12, 0},
                 {"g label on a general ordinate", 0, "g", 1, 0},
                 {"gravitational g", 65, "", 28, 0},
                 {"m/s^2", 24, "", 12, 24},
                 {"mm/s^2", 25, "", 12, 25}};
    const std::string reference = dir / "g.afu";
    for (int option : {1, 2}) {
        SCOPED_TRACE(option);
        // Without the removal, the second option's spectrum and history would become records 3 and
        // 4, and reading record 2 would return the first option's history. Removing a file that
        // does not exist is no error.
        std::filesystem::remove(reference);
        WriteSpectrum(reference, g);
        Synthesis s;
        s.option = option;
        ASSERT_EQ(Synthesise(reference, s), 0);
        const std::vector<float> want = Read(reference, 2).y;
        ASSERT_EQ(want.size(), 1024u);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // The name depends on the unit alone, so the two cases with unit 24 share a file; it
            // is removed before each case to keep the history at record 2.
            const std::string file = dir / (std::string("u") + std::to_string(c.unit) + ".afu");
            std::filesystem::remove(file);
            Spectrum sp = g;
            sp.ordinate_unit = c.unit;
            sp.ordinate_measure = c.measure;
            sp.label = c.label;
            double to_g = 1.0;
            if (c.factor_unit != 0) {
                // The spectrum in the unit: g values over the table's factor
                // to g; the expected g values are what that factor gives back.
                to_g = TML_UNIT_ask_factor_by_id(c.factor_unit, 28).scale;
                EXPECT_NEAR(to_g, (c.factor_unit == 24 ? 1.0 : 1e-3) / 9.80665, 1e-6 * to_g);
                // For example 10 g becomes 10 / 0.10197 = 98.07 m/s^2. The conversion multiplies
                // by the factor again and gets 10 g back to within float rounding.
                for (float& v : sp.s) v = static_cast<float>(v / to_g);
            }
            WriteSpectrum(file, sp);
            ASSERT_EQ(Synthesise(file, s), 0);
            std::vector<float> got = Read(file, 2).y;
            ASSERT_EQ(got.size(), want.size());
            if (c.factor_unit == 0) {
                // No factor is applied to these, and the generator state is the same, so the
                // samples must be identical and not merely close.
                EXPECT_EQ(got, want);
            } else {
                // The same synthesis in g (targets equal to float rounding),
                // scaled back: compare relative to the peak.
                double peak = 0.0, worst = 0.0;
                // The difference is taken relative to the peak, since a ratio sample by sample
                // would blow up wherever the history crosses zero.
                for (float v : want) peak = std::max(peak, std::fabs(double(v)));
                for (std::size_t i = 0; i < got.size(); ++i)
                    worst = std::max(worst, std::fabs(got[i] * to_g - want[i]) / peak);
                EXPECT_LT(worst, 1e-3);
            }
        }
    }
}

// Every refusal once: the status, and nothing written.
TEST(SrsSynthesis, RefusalsGiveTheirStatusAndWriteNothing) {
    TempDir dir;
    const std::string file = dir / "r.afu";
    // Each spectrum but the first departs from the accepted default in one respect, so a refusal
    // can be traced to that one cause.
    Spectrum ok, th, cx, zero, one, down;
    th.function_type = 1;
    th.name = "th";
    cx.data_format = 1;
    cx.name = "cx";
    // Targets are interpolated on a log-log line, and zero has no logarithm.
    zero.s[1] = 0.0f;
    zero.name = "zero";
    one.f = {100.0f};
    one.s = {10.0f};
    one.name = "one";
    down.f = {100.0f, 300.0f, 200.0f, 1000.0f};
    down.name = "down";
    // The order of this list sets the record numbers used by the cases: ok is 1, th 2, cx 3, zero
    // 4, one 5 and down 6. A new spectrum belongs at the end.
    for (const Spectrum* sp : {&ok, &th, &cx, &zero, &one, &down}) WriteSpectrum(file, *sp);
    const int records = RecordCount(file);
    struct Case {
        const char* what;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*change)(Synthesis&);
        int status;
    } cases[] = {
        {"time history", [](Synthesis& s) { s.index = 2; }, 3802883},
        {"complex", [](Synthesis& s) { s.index = 3; }, 3802883},
        {"zero value", [](Synthesis& s) { s.index = 4; }, 3802505},
        {"one point", [](Synthesis& s) { s.index = 5; }, 3802883},
        {"not ascending", [](Synthesis& s) { s.index = 6; }, 3802883},
        {"option 3", [](Synthesis& s) { s.option = 3; }, 3802883},
        {"damping 0", [](Synthesis& s) { s.damping = 0.0f; }, 3802872},
        {"damping 1", [](Synthesis& s) { s.damping = 1.0f; }, 3802872},
        {"n 1", [](Synthesis& s) { s.n = 1; }, 3802872},
        {"n 25", [](Synthesis& s) { s.n = 25; }, 3802872},
        {"no wavelet trial", [](Synthesis& s) { s.option = 2, s.wavelet_trials = 0; }, 3802872},
        {"missing record", [](Synthesis& s) { s.index = 40; }, TML_PLOVA_RecordNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New settings for each case, so that one change does not carry over into the next.
        Synthesis s;
        c.change(s);
        EXPECT_EQ(Synthesise(file, s), c.status);
        EXPECT_EQ(RecordCount(file), records);
    }
    // The wavelet trial count is not read by the damped-sine method.
    Synthesis s;
    s.wavelet_trials = 0;
    // Nothing is stored, so the accepted run leaves the file as it was.
    s.no_store = 1;
    EXPECT_EQ(Synthesise(file, s), 0);
}
