// The two syntheses of a time history from a shock response spectrum on the
// target of bench/srs_synthesis_vs_numpy.py (50 g from 100 Hz to 2 kHz with a
// 6 dB/octave rise from 5 g at 10 Hz, damping 0.05, 2^14 samples):
// rsp2tim2 with 1000 trials on the one-sixth-octave grid (Combination) and
// rsp2tim1 with 20 trials, each run once; the counter "s_per_trial" is the
// time of one trial. The script runs a numpy implementation of the same trial
// loops beside this program and prints the ratios.
#include <benchmark/benchmark.h>

#include <vector>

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

}  // namespace

BENCHMARK(BM_Synthesis)->Name("BM_Wavelets")->Args({2, 1000})->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Synthesis)->Name("BM_DampedSines")->Args({1, 20})->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
