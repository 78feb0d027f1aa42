// How close the synthesised histories come to their target: measured and
// printed, not asserted (the algorithms are fixed and promise no bound).
// Target: 50 g flat from 100 Hz to 2 kHz, rising 6 dB per octave from 5 g at
// 10 Hz; damping 0.05 (Q = 10); 2^14 samples. The spectrum of each history is
// computed by the time-history-to-spectrum conversion's own steps at the
// synthesis grid frequencies.
#include <cmath>
#include <cstdio>
#include <vector>

#include "kestra/testing_random.h"
#include "srs_test_util.h"
#include "tmlutil/tml_srs_synthesis.h"

namespace {

double Target(double f) { return f <= 100.0 ? 0.5 * f : 50.0; }

struct Figures {
    double worst_db = 0.0, mean_abs_db = 0.0, end_velocity = 0.0, end_displacement = 0.0;
};

Figures Measure(const std::vector<float>& x, const std::vector<float>& grid, int m, float dt) {
    TML_srs_parameters = TML_srs_parameters_s{};
    TML_srs_parameters.response_type = 3;
    TML_srs_parameters.frequency_count = m;
    std::vector<float> buffer(x.size() + 100), result(2 * m);
    int n = static_cast<int>(x.size()), error = 0;
    float zeta = 0.05f;
    srs_compute(&n, x.data(), &dt, nullptr, nullptr, grid.data(), grid.data(), &zeta, buffer.data(), result.data(),
                &error);
    EXPECT_EQ(error, 0);
    Figures fig;
    for (int k = 0; k < m; ++k) {
        const double db = 20.0 * std::log10(result[2 * k + 1] / Target(grid[k]));
        std::printf("  %9.2f Hz  target %6.2f g  achieved %8.3f g  %+6.2f dB\n", grid[k], Target(grid[k]),
                    result[2 * k + 1], db);
        fig.worst_db = std::max(fig.worst_db, std::fabs(db));
        fig.mean_abs_db += std::fabs(db) / m;
    }
    // Trapezoid integration of the history (in g, times 9.80665 m/s^2).
    double v = 0.0, d = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        const double v_next = v + 0.5 * dt * (double(x[i - 1]) + double(x[i])) * 9.80665;
        d += 0.5 * dt * (v + v_next);
        v = v_next;
    }
    fig.end_velocity = v;
    fig.end_displacement = d;
    return fig;
}

}  // namespace

TEST(SrsSynthesisQuality, MeasuredAgainstTheTarget) {
    std::vector<float> f = {10.0f, 100.0f, 2000.0f}, s = {5.0f, 50.0f, 50.0f};
    int p = 3, n = 1 << 14, m = 0, status = -1;
    const float dt = 1.0f / (12.0f * 2000.0f);
    float period = float(n) * dt, zeta = 0.05f;
    for (int method : {1, 2}) {
        kestra::testing::SetRandomState(0x1234ABCD330Eull);
        std::vector<float> t(n), x(n), grid(200), a(200), q(200);
        int trials = method == 1 ? 10 : 20, octave = 2, strategy = 3;
        if (method == 1)
            rsp2tim1(f.data(), s.data(), &p, &n, &period, &zeta, &trials, t.data(), x.data(), grid.data(), a.data(),
                     q.data(), &m, &status);
        else
            rsp2tim2(&octave, &trials, &strategy, f.data(), s.data(), &p, &n, &period, &zeta, t.data(), x.data(),
                     grid.data(), a.data(), q.data(), &m, &status);
        ASSERT_EQ(status, 0);
        std::printf("%s, %d trials, %d grid frequencies:\n", method == 1 ? "damped sines" : "wavelets", trials, m);
        Figures fig = Measure(x, grid, m, dt);
        std::printf("  largest deviation %.2f dB, mean %.2f dB; end velocity %.4g m/s, end displacement %.4g m\n",
                    fig.worst_db, fig.mean_abs_db, fig.end_velocity, fig.end_displacement);
        EXPECT_TRUE(std::isfinite(fig.worst_db));
        RecordProperty(method == 1 ? "damped_sine_worst_db" : "wavelet_worst_db", std::to_string(fig.worst_db));
    }
}
