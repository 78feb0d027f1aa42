// Small-record writes of the AFU store against a plain write-and-sync of the
// same bytes: each round adds (or saves) one record of 16 or 1,000 points and
// then appends the record's bytes (its header structure and its values) to a
// plain file in the same folder with fwrite and fdatasync. The printed ratio
// is the median over the rounds of the two times of one round. A second
// figure is the file size per record against the bytes of its values.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "plova/plova.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 200;

std::string bench_dir() { return bench_support::ScratchDir("store-small-writes"); }

// A header as a record made by the host carries it: name, id lines, labels.
TML_plova_header_s typical_header(int i) {
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::snprintf(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], TML_PLOVA_TEXT_SLOT_SIZE, "acc_%d", i);
    std::snprintf(h.text_slots[TML_PLOVA_SLOT_ID_LINE1], TML_PLOVA_TEXT_SLOT_SIZE, "Test run 12, channel %d", i);
    std::snprintf(h.text_slots[TML_PLOVA_SLOT_ID_LINE2], TML_PLOVA_TEXT_SLOT_SIZE, "Wheel hub, vertical");
    std::snprintf(h.text_slots[TML_PLOVA_SLOT_ABSCISSA_AXIS_LABEL], TML_PLOVA_TEXT_SLOT_SIZE, "Time");
    std::snprintf(h.text_slots[TML_PLOVA_SLOT_ABSCISSA_UNIT_LABEL], TML_PLOVA_TEXT_SLOT_SIZE, "s");
    std::snprintf(h.text_slots[TML_PLOVA_SLOT_ORDINATE_AXIS_LABEL], TML_PLOVA_TEXT_SLOT_SIZE, "Acceleration");
    std::snprintf(h.text_slots[TML_PLOVA_SLOT_ORDINATE_UNIT_LABEL], TML_PLOVA_TEXT_SLOT_SIZE, "m/s^2");
    std::snprintf(h.text_slots[TML_PLOVA_SLOT_OWNER], TML_PLOVA_TEXT_SLOT_SIZE, "tester");
    std::snprintf(h.text_slots[TML_PLOVA_SLOT_RESPONSE_DIRECTION], TML_PLOVA_TEXT_SLOT_SIZE, "X+");
    h.function_type = 1;
    h.data_type = 2;
    h.spacing = 0;
    h.response_id = 1000 + i;
    h.abscissa_unit = 1;
    h.ordinate_unit = 12;
    return h;
}

std::vector<float> values(int n, int i) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = 0.001f * static_cast<float>(k) + static_cast<float>(i);
    return v;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// One record's bytes appended to a plain file and made durable.
struct PlainFile {
    explicit PlainFile(const std::string& path) : f(std::fopen(path.c_str(), "wb")) {}
    ~PlainFile() {
        if (f) std::fclose(f);
    }
    bool Write(const TML_plova_header_s& h, const std::vector<float>& x, const std::vector<float>& y) {
        bool ok = std::fwrite(&h, sizeof h, 1, f) == 1 && std::fwrite(x.data(), sizeof(float), x.size(), f) == x.size() &&
                  std::fwrite(y.data(), sizeof(float), y.size(), f) == y.size();
        return ok && std::fflush(f) == 0 && ::fdatasync(::fileno(f)) == 0;
    }
    std::FILE* f;
};

enum Mode { kAddThroughHandle = 0, kAddByName = 1, kSaveThroughHandle = 2 };

// Paired rounds: the store's write, then the plain write of the same bytes.
void BM_SmallRecordWrite(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Mode mode = static_cast<Mode>(state.range(1));
    for (auto _ : state) {
        const std::string f = bench_dir() + "/small-" + std::to_string(n) + "-" + std::to_string(mode) + ".afu";
        const std::string plain = bench_dir() + "/plain-" + std::to_string(n) + ".bin";
        fs::remove(f);
        if (TML_AFU_CreateEmptyAfu(f.c_str()) != 0) state.SkipWithError("create failed");
        int handle = -1;
        if (mode != kAddByName) TML_AFU_Open(&handle, f.c_str());
        if (mode == kSaveThroughHandle) {
            TML_plova_header_s h = typical_header(0);
            const std::vector<float> v = values(n, 0);
            if (TML_AFU_AddRecord(f.c_str(), handle, 1, &h, v.data(), v.data(), n, 0, 0, true) != 0)
                state.SkipWithError("add failed");
        }
        PlainFile baseline(plain);
        std::vector<double> ratios, store_times, plain_times;
        for (int i = 1; i <= kRounds; ++i) {
            TML_plova_header_s h = typical_header(i);
            const std::vector<float> x = values(n, 0), y = values(n, i);
            const auto began = std::chrono::steady_clock::now();
            int status = 0;
            if (mode == kSaveThroughHandle) {
                std::snprintf(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], TML_PLOVA_TEXT_SLOT_SIZE, "acc_0");
                status = TML_AFU_SaveRecord(f.c_str(), 1, handle, 1, &h, x.data(), y.data(), n, 0, 0, true);
            } else {
                status = TML_AFU_AddRecord(f.c_str(), handle, 1, &h, x.data(), y.data(), n, 0, 0, true);
            }
            const double store = seconds_since(began);
            const auto plain_began = std::chrono::steady_clock::now();
            const bool plain_ok = baseline.Write(h, x, y);
            const double plain_time = seconds_since(plain_began);
            if (status != 0 || !plain_ok) {
                state.SkipWithError("a write failed");
                break;
            }
            store_times.push_back(store);
            plain_times.push_back(plain_time);
            ratios.push_back(store / plain_time);
        }
        if (handle >= 0) TML_AFU_Close(handle, f.c_str());
        state.SetIterationTime(median(store_times) * kRounds);
        state.counters["ratio_to_fwrite_fdatasync"] = median(ratios);
        state.counters["store_us"] = 1e6 * median(store_times);
        state.counters["plain_us"] = 1e6 * median(plain_times);
        if (mode != kSaveThroughHandle) {
            // The closed file of kRounds records (and its empty tables).
            const double values_bytes = 2.0 * n * sizeof(float);
            const double per_record = static_cast<double>(fs::file_size(f)) / kRounds;
            state.counters["file_bytes_per_record"] = per_record;
            state.counters["bytes_over_values"] = per_record - values_bytes;
        }
    }
}
BENCHMARK(BM_SmallRecordWrite)
    ->ArgNames({"points", "mode"})
    ->Args({16, kAddThroughHandle})
    ->Args({1000, kAddThroughHandle})
    ->Args({16, kAddByName})
    ->Args({1000, kAddByName})
    ->Args({16, kSaveThroughHandle})
    ->Args({1000, kSaveThroughHandle})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
