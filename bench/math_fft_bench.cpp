// The transform record operations at size: the FFT of a record of a million
// points, FFT averaging of ten million points (frames of 4096 at 50 %
// overlap, Linear) and time to PSD of 2^22 points, each end to end (read the
// record, compute, write the result) and as the transform work alone on the
// samples in memory; and the store's own part, reading the source and
// writing a record of the result's size. bench/math_fft_compare.py runs this
// program beside numpy.fft.rfft, scipy.signal.welch and
// scipy.signal.periodogram on the same samples and prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "herin/fft.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "tmlutil/mathoperation/ind/tml_math_fft_internal.h"
#include "tmlutil/tml_math_fft.h"
#include "tmlutil/tml_math_rec_names.h"

namespace {

constexpr int kFftPoints = 1000000;
constexpr int kAveragePoints = 10000000;
constexpr int kPsdPoints = 1 << 22;
constexpr int kFrame = 4096;
constexpr float kOverlap = 50.0f;
constexpr int kFrames = (kAveragePoints - kFrame) / (kFrame / 2) + 1;
constexpr float kDt = 0.001f;

// The samples of bench/math_fft_compare.py: 24-bit integers of a
// multiplicative hash, exact in single precision.
std::vector<float> samples(int n) {
    std::vector<float> x(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        const std::uint32_t h = static_cast<std::uint32_t>(j) * 2654435761u + 12345u;
        x[static_cast<std::size_t>(j)] = static_cast<float>(h >> 8) / 16777216.0f - 0.5f;
    }
    return x;
}

TML_plova_header_s time_header(int n) {
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::snprintf(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], TML_PLOVA_TEXT_SLOT_SIZE, "t%d", n);
    h.function_type = 1;
    h.data_type = 2;
    h.spacing = 1;
    h.point_count = n;
    h.abscissa_group.data_type = 17;
    h.abscissa_start = 0.0f;
    h.abscissa_increment = kDt;
    return h;
}

// A file holding one even time record of n samples, made once per length.
const std::string& source_file(int n) {
    static std::map<int, std::string> files;
    auto it = files.find(n);
    if (it != files.end()) return it->second;
    std::string f = bench_support::ScratchDir("math-fft-bench") + "/t" + std::to_string(n) + ".afu";
    const std::vector<float> y = samples(n);
    std::vector<float> x(y.size());
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(i) * kDt;
    TML_plova_header_s h = time_header(n);
    TML_AFU_CreateAfuAndAddRecord(f.c_str(), &h, x.data(), y.data(), n, 1, 0);
    return files.emplace(n, f).first->second;
}

// Removes every record but the source (index 1).
void remove_results(const char* file) {
    int count = 0, *indexes = nullptr;
    if (TML_AFU_GetRecordIndexes(file, -1, &count, &indexes, nullptr) != 0) return;
    for (int i = 0; i < count; ++i)
        if (indexes[i] != 1) TML_AFU_DeleteRecord(file, indexes[i], -1);
    SM_free(indexes);
}

// Runs an operation that appends its result to the source file, and removes
// the result outside the timing.
template <class Operation>
void end_to_end(benchmark::State& state, int n, Operation operation) {
    const std::string& f = source_file(n);
    for (auto _ : state) {
        if (int status = operation(f.c_str())) {
            state.SkipWithError(("status " + std::to_string(status)).c_str());
            break;
        }
        state.PauseTiming();
        remove_results(f.c_str());
        Velk::CaeUtils::Tml::MathOperRecNameUtils::ReleaseAfuRecordNames();
        state.ResumeTiming();
    }
}

void BM_FftRecord(benchmark::State& state) {
    end_to_end(state, kFftPoints, [](const char* f) { return TML_MATH_SINGLE_fft_record(f, 1, 0, nullptr, false); });
}

void BM_FftAveragingRecord(benchmark::State& state) {
    end_to_end(state, kAveragePoints, [](const char* f) {
        return TML_MATH_SINGLE_fft_averaging(f, 1, 0, nullptr, 0, 1, 1, kFrame, kOverlap, kFrames, false);
    });
}

void BM_TimeToPsdRecord(benchmark::State& state) {
    end_to_end(state, kPsdPoints, [](const char* f) { return TML_MATH_SINGLE_time_to_psd(f, 1, 0, nullptr, false); });
}

// ---- the transform work alone, on samples in memory ---------------------------------

void BM_FftTransform(benchmark::State& state) {
    const std::vector<float> x = samples(kFftPoints);
    std::vector<float> buffer(2 * x.size());
    for (auto _ : state) {
        std::copy(x.begin(), x.end(), buffer.begin());
        fftrcsc(buffer.data(), kFftPoints, HERIN_FORWARD, 1);
        benchmark::DoNotOptimize(buffer.data());
    }
}

void BM_FftAveragingTransform(benchmark::State& state) {
    const std::vector<float> x = samples(kAveragePoints);
    const int pairs = kFrame / 2 + 1;
    std::vector<float> frame(2 * pairs), re(pairs), im(pairs);
    for (auto _ : state) {
        for (int k = 0; k < kFrames; ++k) {
            const long long origin = TML_MATH_fft_frame_sample_index(kOverlap, kFrame, 1, k, 0);
            std::copy(x.begin() + origin, x.begin() + origin + kFrame, frame.begin());
            fftrcsc(frame.data(), kFrame, HERIN_FORWARD, 1);
            TML_MATH_fft_average_linear(k, kFrames, 0.0f, pairs, frame.data(), re.data(), im.data());
        }
        benchmark::DoNotOptimize(re.data());
    }
}

void BM_TimeToPsdTransform(benchmark::State& state) {
    const std::vector<float> x = samples(kPsdPoints);
    const int m = kPsdPoints / 2 + 1;
    std::vector<float> buffer(2 * static_cast<std::size_t>(m)), psd(m);
    const double df = 1.0 / (kPsdPoints * double(kDt));
    for (auto _ : state) {
        std::copy(x.begin(), x.end(), buffer.begin());
        fftrcsc(buffer.data(), kPsdPoints, HERIN_FORWARD, 1);
        for (int k = 0; k < m; ++k) {
            const float power = buffer[2 * k] * buffer[2 * k] + buffer[2 * k + 1] * buffer[2 * k + 1];
            psd[k] = static_cast<float>(2.0 * power / df);
        }
        benchmark::DoNotOptimize(psd.data());
    }
}

// ---- the store's own part: read the source, write a record of the result's size ----

void store_part(benchmark::State& state, int n, int result_points, int result_format) {
    const std::string& f = source_file(n);
    const std::vector<float> values(static_cast<std::size_t>(result_points) * (result_format ? 2 : 1), 1.0f);
    const std::vector<float> abscissa(static_cast<std::size_t>(result_points), 1.0f);
    for (auto _ : state) {
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        TML_AFU_ReadHeader(f.c_str(), 1, -1, &h);
        float *x = nullptr, *y = nullptr;
        int count = 0, format = 0;
        TML_AFU_ReadData(f.c_str(), 1, -1, &x, &y, &count, &format);
        SM_free(x);
        SM_free(y);
        std::snprintf(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], TML_PLOVA_TEXT_SLOT_SIZE, "result");
        h.point_count = result_points;
        h.data_type = result_format ? 5 : 2;
        TML_AFU_AddRecord(f.c_str(), -1, 1, &h, abscissa.data(), values.data(), result_points, 1, result_format,
                          false);
        state.PauseTiming();
        remove_results(f.c_str());
        state.ResumeTiming();
    }
}

void BM_FftStore(benchmark::State& state) { store_part(state, kFftPoints, kFftPoints / 2 + 1, 1); }
void BM_FftAveragingStore(benchmark::State& state) { store_part(state, kAveragePoints, kFrame / 2 + 1, 1); }
void BM_TimeToPsdStore(benchmark::State& state) { store_part(state, kPsdPoints, kPsdPoints / 2 + 1, 0); }

}  // namespace

BENCHMARK(BM_FftRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftTransform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftAveragingRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftAveragingTransform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftAveragingStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeToPsdRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeToPsdTransform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeToPsdStore)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
