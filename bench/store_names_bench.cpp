// What one record's name costs in small and large AFU files: each
// benchmark runs the same operation on a file of few records and on one of
// many, in pairs one after the other, and reports the median time of each
// and the median of the pairs' ratios (large / small; 1.0 is a cost that does
// not grow with the file).
//
//   create one record (record manager, append)    10 vs 100,000 records
//   valid record name, copy within the file,
//   math result appended to its source file       10 vs  10,000 records
//   CSV and RPC III import of one record        10 vs 100,000 records
//   2,000 creates one at a time: the record manager vs the store's own add
//
// The large files are filled with SQL in one transaction (an add per record
// would take minutes, a sync each); the first name asked of them then reads
// the names of its stem once, in an untimed warm-up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "plova/testing.h"
#include "tmlutil/tml_afu_manager.h"
#include "tmlutil/tml_afu_manager_exchange.h"
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_afu_rpc.h"
#include "tmlutil/tml_math_single.h"
#include "tmlutil/tml_pa_enums.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPairs = 15;

std::string scratch(const std::string& name) { return bench_support::ScratchDir("store-names-bench") + "/" + name; }

float g_values[16] = {};

TML_plova_header_s header(const std::string& name) {
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::strncpy(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], name.c_str(), TML_PLOVA_TEXT_SLOT_SIZE - 1);
    h.function_type = 1;
    return h;
}

// A file of `n` records named rec1 .. rec<n>, each a real record of 16
// points, made once per size.
std::string file_of(int n) {
    const std::string f = scratch("rec" + std::to_string(n) + ".afu");
    if (fs::exists(f)) return f;
    TML_AFU_CreateEmptyAfu(f.c_str());
    TML_plova_header_s h = header("template");
    if (TML_AFU_AddRecord(f.c_str(), -1, 1, &h, g_values, g_values, 16, 0, 0, true) != 0) return {};
    const std::string copies =
        "WITH RECURSIVE k(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(n) + ") ";
    const std::string sql =
        "BEGIN;" + copies +
        "INSERT INTO afu_record(record_index, name, time_stamp, point_count, data_format, even, header)"
        " SELECT i, 'rec' || i, time_stamp, point_count, data_format, even, header FROM k, afu_record"
        " WHERE record_index = 1;" +
        copies + "INSERT INTO afu_values(record_index, x, y) SELECT i, x, y FROM k, afu_values WHERE record_index = 1;"
        "UPDATE afu_store SET value = " + std::to_string(n) + " WHERE key = 'highest_index'; COMMIT;";
    if (!plova::testing::ExecuteSql(f, sql).empty()) return {};
    if (TML_AFU_RenameRecord(f.c_str(), -1, "rec1", 1) != 0) return {};
    return f;
}

double seconds_of(const std::function<void()>& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Runs `op` (timed, `per_pair` times in a row) and then `undo` (untimed) on
// the small and the large file in turn, kPairs times, after one untimed
// round on each; reports the medians.
void paired(benchmark::State& state, int small, int large, int per_pair,
            const std::function<int(const std::string&)>& op, const std::function<void(const std::string&)>& undo) {
    const std::string a = file_of(small), b = file_of(large);
    if (a.empty() || b.empty()) {
        state.SkipWithError("the files could not be made");
        return;
    }
    bool failed = false;
    auto run = [&](const std::string& f) {
        const double s = seconds_of([&] {
            for (int k = 0; k < per_pair; ++k) failed = failed || op(f) != 0;
        });
        undo(f);
        return s / per_pair;
    };
    run(a);
    run(b);
    for (auto _ : state) {
        std::vector<double> ta, tb, ratio;
        for (int p = 0; p < kPairs; ++p) {
            ta.push_back(run(a));
            tb.push_back(run(b));
            ratio.push_back(tb.back() / ta.back());
        }
        if (failed) state.SkipWithError("an operation failed");
        state.SetIterationTime(median(tb));
        state.counters["small_us"] = 1e6 * median(ta);
        state.counters["large_us"] = 1e6 * median(tb);
        state.counters["ratio_large_to_small"] = median(ratio);
    }
}

// Deletes the records above the file's first `n`.
std::function<void(const std::string&)> back_to(int n) {
    return [n](const std::string& f) {
        int count = 0, *indexes = nullptr;
        TML_AFU_GetRecordIndexes(f.c_str(), -1, &count, &indexes, nullptr);
        for (int k = n; k < count; ++k) TML_AFU_DeleteRecord(f.c_str(), indexes[k], -1);
        SM_free(indexes);
    };
}

// Back to the 10 or 100,000 records of the file.
std::function<void(const std::string&)> back_to_large_or_small() {
    return [](const std::string& f) { back_to(f.find("rec10.afu") != std::string::npos ? 10 : 100000)(f); };
}

int create_one(const std::string& f, const char* name) {
    TML_AFU_record_data_s d;
    TML_AFU_InitializeRecordData(&d);
    std::strncpy(d.header.record_name, name, sizeof d.header.record_name - 1);
    d.header.function_type = 1;
    d.data_points = {16, g_values, g_values, nullptr};
    return TML_AFU_MANAGER_create_records(f.c_str(), true, false, 1, &d);
}

// One record created by the record manager under a taken name ("rec5"
// becomes rec<n+1>).
void BM_CreateOneRecord(benchmark::State& state) {
    paired(state, 10, 100000, 1, [](const std::string& f) { return create_one(f, "rec5"); }, back_to_large_or_small());
}
BENCHMARK(BM_CreateOneRecord)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AskValidRecordName(benchmark::State& state) {
    paired(
        state, 10, 10000, 50,
        [](const std::string& f) {
            char* valid = nullptr;
            const int status = TML_AFU_AskValidRecordName(f.c_str(), -1, "rec5", &valid, nullptr);
            SM_free(valid);
            return status;
        },
        [](const std::string&) {});
}
BENCHMARK(BM_AskValidRecordName)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

std::function<void(const std::string&)> back_to_file_size() {
    return [](const std::string& f) { back_to(f.find("rec10.afu") != std::string::npos ? 10 : 10000)(f); };
}

void BM_CopyRecordWithinAFile(benchmark::State& state) {
    paired(
        state, 10, 10000, 1, [](const std::string& f) { return TML_AFU_CopyRecord(f.c_str(), 5, -1, f.c_str(), -1); },
        back_to_file_size());
}
BENCHMARK(BM_CopyRecordWithinAFile)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MathResultAppended(benchmark::State& state) {
    paired(
        state, 10, 10000, 1,
        [](const std::string& f) {
            return TML_MATH_SINGLE_absolute_record(f.c_str(), 5, PA_AFU_MATH_OPERATION_output_type_Append, f.c_str(),
                                                   true);
        },
        back_to_file_size());
}
BENCHMARK(BM_MathResultAppended)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A CSV template of one real record named "rec5" (taken: it becomes
// rec<n+1>), written once.
const std::string& csv_source() {
    static const std::string f = [] {
        const std::string path = scratch("one.csv");
        std::ofstream out(path);
        out << "%Record Name%    rec5\n%Function Type%  1\n%Spacing%        0\n%Data Format%    0\n"
               "%Abscissa Type%  4\n%Abscissa Unit%  11\n%Ordinate Type%  1\n%Ordinate Unit%  1\n"
               "%Ordinate Denominator Type%  0\n%Ordinate Denominator Unit%  0\n%Point Number%   0\n"
               "# X_Value, Real\n";
        for (int i = 0; i < 16; ++i) out << 0.5 * i << ", " << i << "\n";
        return path;
    }();
    return f;
}

// An RPC III file of one channel of 16 points (its record is named after
// the file's highest index), written once.
const std::string& rpc_source() {
    static const std::string f = [] {
        const std::string path = scratch("one.rsp");
        TML_AFU_RPC_data_s d;
        TML_AFU_RPC_init_data(&d);
        d.channel_count = 1;
        d.point_count = 16;
        d.measures = static_cast<int*>(SM_alloc(sizeof(int)));
        d.units = static_cast<int*>(SM_alloc(sizeof(int)));
        d.node_ids = static_cast<int*>(SM_alloc(sizeof(int)));
        d.measures[0] = 2;
        d.units[0] = 5;
        d.node_ids[0] = 101;
        d.units_texts = static_cast<char**>(SM_alloc(sizeof(char*)));
        d.directions = static_cast<char**>(SM_alloc(sizeof(char*)));
        d.descriptions = static_cast<char**>(SM_alloc(sizeof(char*)));
        d.units_texts[0] = SM_string_copy("N");
        d.directions[0] = SM_string_copy("X");
        d.descriptions[0] = SM_string_copy("channel");
        d.x_values = static_cast<float*>(SM_alloc(16 * sizeof(float)));
        d.y_values = static_cast<float**>(SM_alloc(sizeof(float*)));
        d.y_values[0] = static_cast<float*>(SM_alloc(16 * sizeof(float)));
        for (int i = 0; i < 16; ++i) {
            d.x_values[i] = 0.01f * i;
            d.y_values[0][i] = static_cast<float>(i);
        }
        const int status = TML_AFU_RPC_write_rpc_file(path.c_str(), &d);
        TML_AFU_RPC_free_data(&d);
        return status == 0 ? path : std::string();
    }();
    return f;
}

void BM_ImportOneCsvRecord(benchmark::State& state) {
    paired(
        state, 10, 100000, 1,
        [](const std::string& f) { return TML_AFU_MANAGER_import_afu_from_csv(csv_source().c_str(), f.c_str()); },
        back_to_large_or_small());
}
BENCHMARK(BM_ImportOneCsvRecord)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImportOneRpcRecord(benchmark::State& state) {
    paired(
        state, 10, 100000, 1,
        [](const std::string& f) { return TML_AFU_MANAGER_import_afu_from_rpc(rpc_source().c_str(), f.c_str()); },
        back_to_large_or_small());
}
BENCHMARK(BM_ImportOneRpcRecord)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// 2,000 records added one call at a time to a new file: by the record
// manager (append, all named "acc": acc, acc1, ... acc1999) and by the
// store's own add (names acc0 .. acc1999 given, checked).
void BM_TwoThousandCreates(benchmark::State& state) {
    constexpr int kCreates = 2000;
    bool failed = false;
    auto fresh = [](const char* name) {
        const std::string f = scratch(name);
        fs::remove(f);
        TML_AFU_CreateEmptyAfu(f.c_str());
        return f;
    };
    for (auto _ : state) {
        std::vector<double> manager, store, ratio;
        for (int p = 0; p < 3; ++p) {
            const std::string fm = fresh("manager.afu"), fs_ = fresh("store.afu");
            manager.push_back(seconds_of([&] {
                for (int i = 0; i < kCreates; ++i) failed = failed || create_one(fm, "acc") != 0;
            }));
            store.push_back(seconds_of([&] {
                for (int i = 0; i < kCreates; ++i) {
                    TML_plova_header_s h = header("acc" + std::to_string(i));
                    failed = failed || TML_AFU_AddRecord(fs_.c_str(), -1, 1, &h, g_values, g_values, 16, 0, 0, true) != 0;
                }
            }));
            ratio.push_back(manager.back() / store.back());
        }
        if (failed) state.SkipWithError("a create failed");
        state.SetIterationTime(median(manager));
        state.counters["manager_s"] = median(manager);
        state.counters["store_add_s"] = median(store);
        state.counters["ratio_manager_to_store"] = median(ratio);
    }
}
BENCHMARK(BM_TwoThousandCreates)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
