// Shock response spectrum of a 10^6-sample record on 100 one-sixth-octave
// natural frequencies, through the side-by-side road (srs_compute) and the
// one-frequency road (srs_compute_scalar).
// bench/srs_vs_scipy.sh runs this program and scipy.signal.lfilter on the
// same 100 filters in one run and prints the ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "tmlutil/no/ind/tml_srs_steps.h"

namespace {

constexpr int kSamples = 1000000;
constexpr int kFrequencies = 100;
constexpr float kStep = 1e-5f;  // 100 kHz
constexpr float kDamping = 0.05f;

// The samples of bench/srs_vs_scipy.sh: 24-bit hash values, exact as float.
std::vector<float> Samples() {
    std::vector<float> x(kSamples);
    for (int j = 0; j < kSamples; ++j) {
        const unsigned long long h = (static_cast<unsigned long long>(j) * 2654435761ull + 12345ull) & 0xFFFFFFFFull;
        x[j] = static_cast<float>(h >> 8) / 16777216.0f - 0.5f;
    }
    return x;
}

// One-sixth-octave frequencies from 10 Hz: 10 * 2^(k/6).
std::vector<float> Frequencies() {
    std::vector<float> f(kFrequencies);
    for (int k = 0; k < kFrequencies; ++k) f[k] = static_cast<float>(10.0 * std::pow(2.0, k / 6.0));
    return f;
}

template <bool Lanes>
void BM_Srs(benchmark::State& state) {
    std::vector<float> x = Samples(), f = Frequencies(), buffer(kSamples + 100), result(2 * kFrequencies);
    TML_srs_parameters = TML_srs_parameters_s{};
    TML_srs_parameters.frequency_count = kFrequencies;
    int n = kSamples, error = 0;
    float dt = kStep, zeta = kDamping;
    for (auto _ : state) {
        if (Lanes)
            srs_compute(&n, x.data(), &dt, nullptr, nullptr, f.data(), f.data(), &zeta, buffer.data(), result.data(),
                        &error);
        else
            srs_compute_scalar(&n, x.data(), &dt, nullptr, nullptr, f.data(), f.data(), &zeta, buffer.data(),
                               result.data(), &error);
        benchmark::DoNotOptimize(result.data());
    }
    if (error != 0) state.SkipWithError("srs_compute failed");
}

}  // namespace

BENCHMARK(BM_Srs<true>)->Name("BM_SrsLanes")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Srs<false>)->Name("BM_SrsScalar")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
