// Spectra against independent references: scipy's lfilter on the exact
// filter coefficients cross-checked with an ODE solution (srs_refs.h, made by
// tests/data/make_srs_refs.py), and the tables of the srs fixtures.
#include <cmath>
#include <string>
#include <vector>

#include "common/fixtures.h"
#include "data/srs_refs.h"
#include "srs_test_util.h"

using namespace srstest;

namespace {

// Largest difference from a reference, relative to the largest absolute
// response at the frequency. The recursion runs in single precision; a
// rounding error of one step passes through the filter with its gain at
// 0 Hz of 1/A^2 (A = 2 pi fn dt), so the bound grows towards low
// frequencies: 2e-5 + 1e-8 / A^2 (2.7e-4 at 10 Hz with a step of 1e-4 s,
// 4e-5 at 100 Hz). Measured: at most 1.2e-4 at 10 Hz and 3e-7 above 500 Hz.
double SinglePrecisionBound(double fn, double dt) {
    const double a = 6.283185307 * fn * dt;
    return 2e-5 + 1e-8 / (a * a);
}

struct Signal {
    const char* name;
    const float* values;
    const srsrefs::Row* rows;
    int rows_count;
};

}  // namespace

TEST(SrsReference, HalfSineAndBurstAgreeWithLfilterAndTheOdeSolution) {
    const Signal signals[] = {{"half-sine", srsrefs::kHalfSine, srsrefs::kHalfSineSpectrum, 24},
                              {"burst", srsrefs::kBurst, srsrefs::kBurstSpectrum, 24}};
    for (const Signal& sig : signals) {
        TempDir dir;
        const std::string f = dir / "shock.afu";
        History h;
        h.y.assign(sig.values, sig.values + srsrefs::kPoints);
        h.dt = srsrefs::kStep;
        Write(f, h);
        for (int response = 1; response <= 3; ++response) {
            SCOPED_TRACE(std::string(sig.name) + " response " + std::to_string(response));
            Settings s;
            s.damping = srsrefs::kDamping;
            s.axis = 4;  // one-third-octave band centres, 10 Hz to 2 kHz
            s.response = response;
            ASSERT_EQ(Convert(f, s), 0);
            Stored out = Read(f, RecordCount(f));
            ASSERT_EQ(out.status, 0);
            ASSERT_EQ(static_cast<int>(out.y.size()), sig.rows_count);
            for (int i = 0; i < sig.rows_count; ++i) {
                const srsrefs::Row& r = sig.rows[i];
                EXPECT_FLOAT_EQ(out.x[i], r.frequency);
                const double want = response == 1 ? r.positive : response == 2 ? r.negative : r.absolute;
                EXPECT_LT(std::fabs(out.y[i] - want) / r.absolute, SinglePrecisionBound(r.frequency, srsrefs::kStep))
                    << r.frequency;
            }
        }
    }
}

// The fixtures' half-sines at 20 kHz on 47 one-sixth-octave frequencies:
// with a long tail of zeros the free response is inside the signal and the
// spectrum agrees with the exact one; with a short tail the free response
// is sampled 100 times per period, as the conversion does, and agrees with
// the fixtures' own single-precision rendering of that algorithm.
TEST(SrsReference, FixtureHalfSinesAgreeWithTheirTables) {
    struct Case {
        const char* input;
        const char* spectrum;
        double exact_bound;  // against the lfilter columns
    } cases[] = {{"input_halfsine_11ms_100g_long.csv", "srs_halfsine_11ms_100g_long.csv", 4e-4},
                 {"input_halfsine_11ms_100g_short.csv", "srs_halfsine_11ms_100g_short.csv", 2e-2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Table in = ReadCsv(testsupport::FixturePath(std::string("srs/") + c.input));
        Table table = ReadCsv(testsupport::FixturePath(std::string("srs/") + c.spectrum));
        std::vector<double> t = in.Column("time_s"), a = in.Column("accel_g");
        ASSERT_GT(a.size(), 100u);
        std::vector<float> signal(a.begin(), a.end());
        const float dt = static_cast<float>(t[1] - t[0]);
        std::vector<double> freq = table.Column("freq_hz"), zeta = table.Column("zeta");
        const char* exact[] = {"pos_lfilter", "neg_lfilter", "absmax_lfilter"};
        const char* f32[] = {"pos_recursive_f32", "neg_recursive_f32", "absmax_recursive_f32"};
        for (int response = 1; response <= 3; ++response) {
            std::vector<double> want_exact = table.Column(exact[response - 1]);
            std::vector<double> want_f32 = table.Column(f32[response - 1]);
            std::vector<double> absolute = table.Column("absmax_lfilter");
            double worst_exact = 0.0;
            for (std::size_t i = 0; i < freq.size(); ++i) {
                TML_srs_parameters = TML_srs_parameters_s{};
                TML_srs_parameters.response_type = response;
                TML_srs_parameters.frequency_count = 1;
                float fn = static_cast<float>(freq[i]), z = static_cast<float>(zeta[i]);
                std::vector<float> buffer(signal.size() + 100), result(2);
                int n = static_cast<int>(signal.size()), error = -1;
                srs_compute(&n, signal.data(), &dt, nullptr, nullptr, &fn, &fn, &z, buffer.data(), result.data(),
                            &error);
                ASSERT_EQ(error, 0);
                worst_exact = std::max(worst_exact, std::fabs(result[1] - want_exact[i]) / absolute[i]);
                EXPECT_LT(std::fabs(result[1] - want_f32[i]) / absolute[i], SinglePrecisionBound(fn, dt))
                    << response << " " << fn;
            }
            EXPECT_LT(worst_exact, c.exact_bound) << response;
        }
    }
}
