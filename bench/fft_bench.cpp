// Real forward transforms of fftrcsc at the lengths that matter in practice:
// powers of two, round decimal lengths, odd powers of small primes, lengths
// with a large prime factor and large primes (Bluestein).
// bench/fft_compare.py runs this program and numpy's rfft on the same data
// and prints the ratio. Other lengths: --lengths=n1,n2,... (replaces the
// default list).
//
// Each benchmark refills the buffer with the same samples before every
// transform (the refill is outside the timing). Plans are made on the first
// call and kept; the "Cold" variants empty the plan cache before every
// transform, so their time includes making the tables.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "herin/fft.h"
#include "herin/testing.h"

namespace {

// The samples of bench/fft_compare.py: 24-bit integers of a multiplicative
// hash, exact in single precision.
std::vector<float> samples(int n) {
    std::vector<float> x(2 * static_cast<std::size_t>(n / 2 + 1));
    for (int j = 0; j < n; ++j) {
        const std::uint32_t h = static_cast<std::uint32_t>(j) * 2654435761u + 12345u;
        x[j] = static_cast<float>(h >> 8) / 16777216.0f - 0.5f;
    }
    return x;
}

void run(benchmark::State& state, bool cold) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<float> input = samples(n);
    std::vector<float> buffer(input.size());
    for (auto _ : state) {
        state.PauseTiming();
        buffer = input;
        if (cold) herin::testing::ClearPlanCache();
        state.ResumeTiming();
        if (fftrcsc(buffer.data(), n, HERIN_FORWARD, 1) != 0) state.SkipWithError("fftrcsc failed");
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_RealForward(benchmark::State& state) { run(state, false); }
void BM_RealForwardCold(benchmark::State& state) { run(state, true); }

void BM_RoundTrip(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<float> input = samples(n);
    std::vector<float> buffer(input.size());
    for (auto _ : state) {
        state.PauseTiming();
        buffer = input;
        state.ResumeTiming();
        fftrcsc(buffer.data(), n, HERIN_FORWARD, 1);
        fftrcsc(buffer.data(), n, HERIN_INVERSE, 1);
        benchmark::DoNotOptimize(buffer.data());
    }
}

// 2^16, 2^20, 2^24, 10^6, a prime, 3^13, 7^7, 5^2 13 17 181 and 3 x 200003.
const std::vector<long> kDefaultLengths = {1 << 16, 1 << 20, 1 << 24, 1000000, 1000003,
                                           1594323, 823543, 1000025, 600009};

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> lengths = kDefaultLengths;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--lengths=", 10) == 0) {
            lengths.clear();
            for (const char* p = argv[i] + 10; *p;) {
                char* end = nullptr;
                const long n = std::strtol(p, &end, 10);
                if (end == p || n < 1) return 2;
                lengths.push_back(n);
                p = *end == ',' ? end + 1 : end;
            }
        } else {
            rest.push_back(argv[i]);
        }
    }
    for (long n : lengths) {
        benchmark::RegisterBenchmark("BM_RealForward", BM_RealForward)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_RealForwardCold", BM_RealForwardCold)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_RoundTrip", BM_RoundTrip)->Arg(n)->Unit(benchmark::kMillisecond);
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
