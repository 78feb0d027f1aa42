// The two syntheses of a time history from a shock response spectrum on the
// target of bench/srs_synthesis_vs_numpy.py (50 g from 100 Hz to 2 kHz with a
// 6 dB/octave rise from 5 g at 10 Hz, damping 0.05, 2^14 samples):
// rsp2tim2 with 1000 trials on the one-sixth-octave grid (Combination) and
// rsp2tim1 with 20 trials, each run once; the counter "s_per_trial" is the
// time of one trial. The script runs a numpy implementation of the same trial
// loops beside this program and prints the ratios.
//
// BM_DampedSinePass/<log2 N>: one correction pass of rsp2tim1 (the signal
// from its m x N waveform table, then the response spectra) against one
// sequential read of the same table plus the same spectra, in 15
// interleaved pairs in this run (bench_support::RunPairs: "ratio" is the
// median over the pairs of pass / (read + spectra), "ms" and "base_ms" the
// median times). It also runs rsp2tim1 with 10 trials and reports the passes
// per trial and the call's time per pass (table fills included).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_support.h"
#include "kestra/rand.h"
#include "tmlutil/no/ind/tml_srs_synthesis_steps.h"
#include "tmlutil/tml_srs_synthesis.h"

namespace {

constexpr int kSamples = 1 << 14;

void BM_Synthesis(benchmark::State& state) {
    const int method = static_cast<int>(state.range(0)), trials = static_cast<int>(state.range(1));
    std::vector<float> f = {10.0f, 100.0f, 2000.0f}, s = {5.0f, 50.0f, 50.0f};
    int p = 3, n = kSamples, m = 0, status = 0, octave = 2, strategy = 3, count = trials;
    float zeta = 0.05f, period = float(kSamples) * (1.0f / (12.0f * 2000.0f));
    std::vector<float> t(n), x(n), g(200), a(200), q(200);
    for (auto _ : state) {
        if (method == 1)
            rsp2tim1(f.data(), s.data(), &p, &n, &period, &zeta, &count, t.data(), x.data(), g.data(), a.data(),
                     q.data(), &m, &status);
        else
            rsp2tim2(&octave, &count, &strategy, f.data(), s.data(), &p, &n, &period, &zeta, t.data(), x.data(),
                     g.data(), a.data(), q.data(), &m, &status);
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["s_per_trial"] = benchmark::Counter(double(trials) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (status != 0) state.SkipWithError("synthesis failed");
}

// The sum of the table's values read from start to end, with eight running
// sums so that the read, not the additions, sets the pace.
double sequential_read(const double* v, std::size_t cells) {
    double s[8] = {};
    std::size_t i = 0;
    for (; i + 8 <= cells; i += 8)
        for (int j = 0; j < 8; ++j) s[j] += v[i + j];
    for (; i < cells; ++i) s[0] += v[i];
    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

void BM_DampedSinePass(benchmark::State& state) {
    using namespace tml::synth;
    const int n = 1 << state.range(0);
    std::vector<float> f = {10.0f, 100.0f, 2000.0f}, s = {5.0f, 50.0f, 50.0f};
    const double dt = 1.0 / (12.0 * 2000.0), zeta = 0.05;
    Grid grid;
    DampedSineGrid(f.data(), s.data(), 3, std::pow(2.0, 1.0 / 12.0), &grid);
    const int m = grid.m;
    Filter filter;
    FilterCoefficients(grid, zeta, dt, &filter);
    const int tail_steps = static_cast<int>(1.0 / (dt * grid.g[m]));
    std::vector<int> tail(m, tail_steps);
    DampedSineComponents c{};
    for (int k = 0; k < m; ++k) {
        c.omega[k] = 6.283185307179586 * grid.g[k];
        c.amplitude[k] = grid.target[k] / 10.0;
        c.phase[k] = RAND_drand48() * 6.283185307179586;
        c.delay[k] = RAND_drand48() * 0.015 * n * dt;
        c.decay[k] = RAND_drand48() * 0.035 + 0.003;
    }
    DampedSineWaveforms waveforms(m, n);
    waveforms.Fill(c, dt);
    if (!waveforms.Table()) {
        state.SkipWithError("table not kept");
        return;
    }
    std::vector<double> x(n), pk(m), qk(m);
    double sink = 0;
    auto pass = [&] {
        waveforms.Signal(c, dt, x.data());
        ResponseSpectra(filter, m, x.data(), n, tail_steps, tail.data(), pk.data(), qk.data());
        return true;
    };
    auto baseline = [&] {
        sink += sequential_read(waveforms.Table(), waveforms.Cells());
        ResponseSpectra(filter, m, x.data(), n, tail_steps, tail.data(), pk.data(), qk.data());
        return true;
    };
    bench_support::RunPairs(state, pass, baseline);
    benchmark::DoNotOptimize(sink);
    state.counters["m"] = m;
    state.counters["table_MB"] = double(waveforms.Cells()) * 8.0 / 1e6;

    // The whole synthesis: passes per trial and its time per pass.
    int p = 3, count = n, mm = 0, status = 0, trials = 10;
    float zf = 0.05f, period = float(n) * float(dt);
    std::vector<float> t(n), xs(n), g(200), a(200), q(200);
    DampedSineCounts counts;
    const double call_ms = 1e3 * bench_support::SecondsOf([&] {
        DampedSineSynthesis(f.data(), s.data(), &p, &count, &period, &zf, &trials, t.data(), xs.data(), g.data(),
                            a.data(), q.data(), &mm, &status, &counts);
    });
    state.counters["passes_per_trial"] = double(counts.passes) / double(counts.trials);
    state.counters["call_ms_per_pass"] = call_ms / double(counts.passes);
}

}  // namespace

BENCHMARK(BM_Synthesis)->Name("BM_Wavelets")->Args({2, 1000})->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Synthesis)->Name("BM_DampedSines")->Args({1, 20})->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DampedSinePass)->Arg(12)->Arg(14)->Arg(16)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
