// One record through the store, each path timed in interleaved pairs with
// the plainest work an API of its shape must do, in the same run:
//   BM_AddByName       TML_AFU_AddRecord with handle -1 (the file opened,
//                      written and closed in the call, one file again on
//                      return) against fwrite + fdatasync of the record's
//                      bytes (header structure and values) into a side file,
//                      the same into the target file, then unlink of the
//                      side file.
//   BM_ReadThroughHandle  TML_AFU_read_data through an open handle against,
//                      on an open SQLite connection to the same file: BEGIN;
//                      the record's row (count, format) by its index, the
//                      statement prepared in the call; two blob reads into
//                      fresh arrays; COMMIT.
// Each prints `ratio`, the median over the pairs of store time / baseline
// time, and the two medians in microseconds. TML_BENCH_TMP chooses the
// folder (writers need a file system where fsync is real, not tmpfs).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "tmlutil/tml_afu_store.h"

namespace {

constexpr int kPairs = 15;
// The disk's sync times vary from one moment to the next: more pairs.
constexpr int kAddPairs = 31;

std::string dir() { return bench_support::ScratchDir("store-record-paths"); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F>
double seconds_of(F&& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TML_plova_header_s header_of(int i, int even) {
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::snprintf(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], TML_PLOVA_TEXT_SLOT_SIZE, "acc_%d", i);
    std::snprintf(h.text_slots[TML_PLOVA_SLOT_ID_LINE1], TML_PLOVA_TEXT_SLOT_SIZE, "Test run 12, channel %d", i);
    std::snprintf(h.text_slots[TML_PLOVA_SLOT_ABSCISSA_UNIT_LABEL], TML_PLOVA_TEXT_SLOT_SIZE, "s");
    h.function_type = 1;
    h.spacing = even;
    h.abscissa_increment = 0.5f;
    return h;
}

void report(benchmark::State& state, const std::vector<double>& store, const std::vector<double>& base) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < store.size(); ++i) ratios.push_back(store[i] / base[i]);
    double total = 0;
    for (double s : store) total += s;
    state.SetIterationTime(total / static_cast<double>(store.size()));
    state.counters["ratio"] = median(ratios);
    state.counters["store_us"] = 1e6 * median(store);
    state.counters["baseline_us"] = 1e6 * median(base);
}

// ---- add by file name -------------------------------------------------------

// The record's bytes written and synced through stdio into `path`.
bool write_synced(const std::string& path, const char* mode, const TML_plova_header_s& h,
                  const std::vector<float>& x, const std::vector<float>& y) {
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (!f) return false;
    bool ok = std::fwrite(&h, sizeof h, 1, f) == 1 && std::fwrite(x.data(), sizeof(float), x.size(), f) == x.size() &&
              std::fwrite(y.data(), sizeof(float), y.size(), f) == y.size();
    ok = ok && std::fflush(f) == 0 && ::fdatasync(::fileno(f)) == 0;
    return std::fclose(f) == 0 && ok;
}

void BM_AddByName(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string store = dir() + "/add-" + std::to_string(n) + ".afu";
    const std::string side = dir() + "/add-" + std::to_string(n) + ".side";
    const std::string target = dir() + "/add-" + std::to_string(n) + ".bin";
    std::vector<float> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] = 0.25f * static_cast<float>(i);
        y[static_cast<std::size_t>(i)] = 0.001f * static_cast<float>(i % 10007) - 3.0f;
    }
    for (auto _ : state) {
        std::vector<double> store_times, base_times;
        bool ok = true;
        // Each pair writes into a new empty store and a new target file (made
        // outside the timing), so that every pair does the same work. One
        // unpaired round first.
        for (int k = -1; k < kAddPairs && ok; ++k) {
            std::remove(store.c_str());
            std::remove(target.c_str());
            if (TML_AFU_CreateEmptyAfu(store.c_str()) != 0) {
                state.SkipWithError("create failed");
                return;
            }
            TML_plova_header_s h = header_of(k + 2, 0);
            double st = 0, bt = 0;
            auto run_store = [&] {
                st = seconds_of([&] {
                    ok = ok && TML_AFU_AddRecord(store.c_str(), -1, 1, &h, x.data(), y.data(), n, 0, 0, true) == 0;
                });
            };
            auto run_base = [&] {
                bt = seconds_of([&] {
                    ok = ok && write_synced(side, "wb", h, x, y) && write_synced(target, "ab", h, x, y) &&
                         ::unlink(side.c_str()) == 0;
                });
            };
            if (k % 2) {
                run_store();
                run_base();
            } else {
                run_base();
                run_store();
            }
            if (k < 0) continue;
            store_times.push_back(st);
            base_times.push_back(bt);
        }
        std::remove(store.c_str());
        std::remove(target.c_str());
        if (!ok) {
            state.SkipWithError("a write failed");
            return;
        }
        report(state, store_times, base_times);
    }
}
BENCHMARK(BM_AddByName)->ArgName("points")->Arg(10000)->Arg(1000000)->UseManualTime()->Iterations(1)->Unit(
    benchmark::kMillisecond);

// ---- read through a handle --------------------------------------------------

// The plain read: the row, then both value columns into new arrays.
bool plain_read(sqlite3* db, int index, float** x, float** y, int* count) {
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    bool ok = false;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT point_count, data_format FROM afu_record WHERE record_index = ?1", -1, &s,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_int(s, 1, index);
        if (sqlite3_step(s) == SQLITE_ROW) {
            *count = sqlite3_column_int(s, 0);
            const int per = sqlite3_column_int(s, 1) ? 2 : 1;
            ok = true;
            const char* columns[2] = {"x", "y"};
            float** out[2] = {x, y};
            const std::size_t sizes[2] = {static_cast<std::size_t>(*count), static_cast<std::size_t>(*count) * per};
            for (int c = 0; c < 2 && ok; ++c) {
                sqlite3_blob* b = nullptr;
                ok = sqlite3_blob_open(db, "main", "afu_values", columns[c], index, 0, &b) == SQLITE_OK;
                if (ok) {
                    *out[c] = static_cast<float*>(std::malloc(sizes[c] * sizeof(float)));
                    ok = sqlite3_blob_read(b, *out[c], static_cast<int>(sizes[c] * sizeof(float)), 0) == SQLITE_OK;
                }
                sqlite3_blob_close(b);
            }
        }
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return ok;
}

void BM_ReadThroughHandle(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string file = dir() + "/read-" + std::to_string(n) + ".afu";
    std::remove(file.c_str());
    std::vector<float> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] = 0.25f * static_cast<float>(i);
        y[static_cast<std::size_t>(i)] = 0.001f * static_cast<float>(i % 10007) - 3.0f;
    }
    TML_plova_header_s h = header_of(1, 0);
    if (TML_AFU_CreateEmptyAfu(file.c_str()) != 0 ||
        TML_AFU_AddRecord(file.c_str(), -1, 1, &h, x.data(), y.data(), n, 0, 0, true) != 0) {
        state.SkipWithError("could not write the record");
        return;
    }
    int handle = -1;
    sqlite3* db = nullptr;
    if (TML_AFU_Open(&handle, file.c_str()) != 0 ||
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("open failed");
        return;
    }
    bool ok = true;
    auto store_read = [&] {
        float *rx = nullptr, *ry = nullptr;
        int count = 0, format = 0;
        ok = ok && TML_AFU_read_data(file.c_str(), 1, handle, &rx, &ry, &count, &format) == 0 && count == n;
        benchmark::DoNotOptimize(ry);
        SM_free(rx);
        SM_free(ry);
    };
    auto base_read = [&] {
        float *rx = nullptr, *ry = nullptr;
        int count = 0;
        ok = ok && plain_read(db, 1, &rx, &ry, &count) && count == n;
        benchmark::DoNotOptimize(ry);
        std::free(rx);
        std::free(ry);
    };
    // Many pairs make each small pair's median steady; the first warms both.
    const int pairs = n <= 10000 ? 201 : (n <= 100000 ? 51 : kPairs);
    for (auto _ : state) {
        store_read();
        base_read();
        std::vector<double> store_times, base_times;
        for (int k = 0; k < pairs && ok; ++k) {
            double st = 0, bt = 0;
            if (k % 2) {
                st = seconds_of(store_read);
                bt = seconds_of(base_read);
            } else {
                bt = seconds_of(base_read);
                st = seconds_of(store_read);
            }
            store_times.push_back(st);
            base_times.push_back(bt);
        }
        if (!ok) {
            state.SkipWithError("a read failed");
            break;
        }
        report(state, store_times, base_times);
    }
    sqlite3_close_v2(db);
    TML_AFU_Close(handle, file.c_str());
}
BENCHMARK(BM_ReadThroughHandle)
    ->ArgName("points")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
