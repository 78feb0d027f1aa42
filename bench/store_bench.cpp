// The AFU store at size: adding and reading a record of one million points,
// and the name lookups and adds in a file of ten thousand records.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kestra/memory.h"
#include "plova/plova.h"
#include "tmlutil/no/ind/tml_afu_record_internal.h"
#include "bench_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBigPoints = 1000000;
constexpr int kRecords = 10000;

std::string bench_dir() { return bench_support::ScratchDir("store-bench"); }

TML_plova_header_s header(const std::string& name) {
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::snprintf(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], TML_PLOVA_TEXT_SLOT_SIZE, "%s", name.c_str());
    return h;
}

const std::vector<float>& big_values() {
    static const std::vector<float> v = [] {
        std::vector<float> out(kBigPoints);
        for (int i = 0; i < kBigPoints; ++i) out[static_cast<std::size_t>(i)] = 0.001f * static_cast<float>(i);
        return out;
    }();
    return v;
}

// A file of one record of a million points.
const std::string& big_file() {
    static const std::string file = [] {
        std::string f = bench_dir() + "/big.afu";
        TML_AFU_CreateEmptyAfu(f.c_str());
        TML_plova_header_s h = header("big");
        TML_AFU_AddRecord(f.c_str(), -1, 1, &h, big_values().data(), big_values().data(), kBigPoints, 0, 0, true);
        return f;
    }();
    return file;
}

// A file of ten thousand records named rec1 .. rec10000, built through one
// open handle.
const std::string& many_file() {
    static const std::string file = [] {
        std::string f = bench_dir() + "/many.afu";
        TML_AFU_CreateEmptyAfu(f.c_str());
        int handle = -1;
        TML_AFU_Open(&handle, f.c_str());
        float v[16] = {};
        for (int i = 1; i <= kRecords; ++i) {
            TML_plova_header_s h = header("rec" + std::to_string(i));
            TML_AFU_AddRecord(f.c_str(), handle, 1, &h, v, v, 16, 0, 0, false);
        }
        TML_AFU_Close(handle, f.c_str());
        return f;
    }();
    return file;
}

void BM_AddRecordOfAMillionPoints(benchmark::State& state) {
    std::string f = bench_dir() + "/add.afu";
    TML_AFU_CreateEmptyAfu(f.c_str());
    int handle = -1;
    TML_AFU_Open(&handle, f.c_str());
    const auto& v = big_values();
    for (auto _ : state) {
        TML_plova_header_s h = header("big");
        if (TML_AFU_AddRecord(f.c_str(), handle, 1, &h, v.data(), v.data(), kBigPoints, 0, 0, true) != 0)
            state.SkipWithError("add failed");
        state.PauseTiming();
        TML_AFU_DeleteRecord(f.c_str(), h.record_index, handle);
        state.ResumeTiming();
    }
    TML_AFU_Close(handle, f.c_str());
    state.SetBytesProcessed(state.iterations() * 2 * kBigPoints * static_cast<int64_t>(sizeof(float)));
}
BENCHMARK(BM_AddRecordOfAMillionPoints)->Unit(benchmark::kMillisecond);

void BM_ReadDataOfAMillionPoints(benchmark::State& state) {
    const std::string& f = big_file();
    for (auto _ : state) {
        float *x = nullptr, *y = nullptr;
        int n = 0, format = 0;
        if (TML_AFU_ReadData(f.c_str(), 1, -1, &x, &y, &n, &format) != 0 || n != kBigPoints)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(y);
        SM_free(x);
        SM_free(y);
    }
    state.SetBytesProcessed(state.iterations() * 2 * kBigPoints * static_cast<int64_t>(sizeof(float)));
}
BENCHMARK(BM_ReadDataOfAMillionPoints)->Unit(benchmark::kMillisecond);

// Name lookup in ten thousand records, by name (-1) or through a handle.
void BM_AskRecordExisted(benchmark::State& state) {
    const std::string& f = many_file();
    int handle = -1;
    if (state.range(0)) TML_AFU_Open(&handle, f.c_str());
    int i = 0;
    for (auto _ : state) {
        std::string name = "rec" + std::to_string(1 + (i++ * 7919) % kRecords);
        int status = 0, index = 0;
        if (!TML_AFU_AskRecordExisted(f.c_str(), handle, name.c_str(), &status, &index))
            state.SkipWithError("lookup failed");
    }
    if (handle >= 0) TML_AFU_Close(handle, f.c_str());
}
BENCHMARK(BM_AskRecordExisted)->Arg(0)->Arg(1)->ArgName("handle");

// A valid new name made from a taken one: the stem's numbers are scanned.
void BM_AskValidRecordName(benchmark::State& state) {
    const std::string& f = many_file();
    int handle = -1;
    TML_AFU_Open(&handle, f.c_str());
    for (auto _ : state) {
        char* valid = nullptr;
        if (TML_AFU_AskValidRecordName(f.c_str(), handle, "rec5", &valid, nullptr) != 0)
            state.SkipWithError("name failed");
        SM_free(valid);
    }
    TML_AFU_Close(handle, f.c_str());
}
BENCHMARK(BM_AskValidRecordName)->Unit(benchmark::kMicrosecond);

// The names of all ten thousand records, index by index, as record creation
// collects them.
void BM_AskRecordNamesOfAFile(benchmark::State& state) {
    const std::string& f = many_file();
    int handle = -1;
    TML_AFU_Open(&handle, f.c_str());
    TML_AFU_name_list names;
    for (auto _ : state) {
        if (TML_AFU_ask_record_names(f.c_str(), handle, names) != 0 || names.size() != kRecords)
            state.SkipWithError("names failed");
    }
    TML_AFU_Close(handle, f.c_str());
}
BENCHMARK(BM_AskRecordNamesOfAFile)->Unit(benchmark::kMillisecond);

// Adding one small record to a file of ten thousand, name checked.
void BM_AddRecordToTenThousand(benchmark::State& state) {
    const std::string& f = many_file();
    int handle = -1;
    TML_AFU_Open(&handle, f.c_str());
    float v[16] = {};
    for (auto _ : state) {
        TML_plova_header_s h = header("extra");
        if (TML_AFU_AddRecord(f.c_str(), handle, 1, &h, v, v, 16, 0, 0, true) != 0)
            state.SkipWithError("add failed");
        state.PauseTiming();
        TML_AFU_DeleteRecord(f.c_str(), h.record_index, handle);
        state.ResumeTiming();
    }
    TML_AFU_Close(handle, f.c_str());
}
BENCHMARK(BM_AddRecordToTenThousand)->Unit(benchmark::kMicrosecond);

// Appends of 4,000 small records under one name, as create records in its
// append form makes them (the unique name chosen inside each add's write
// transaction): by one process, and by 4 processes of 1,000 each at once.
// Reports both times and their ratio.
double append_seconds(int processes, int per_process) {
    const std::string f = bench_dir() + "/appends-" + std::to_string(processes) + ".afu";
    fs::remove(f);
    TML_AFU_CreateEmptyAfu(f.c_str());
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            float v[16] = {};
            int failed = 0;
            for (int i = 0; i < per_process; ++i) {
                TML_plova_header_s h = header("acc");
                const auto began = std::chrono::steady_clock::now();
                const int status = TML_AFU_AddRecordUnderChosenName(f.c_str(), -1, 1, &h, v, v, 16, 0, 0,
                                                                    &TML_AFU_choose_unique_record_name, nullptr);
                if (status != 0) {
                    if (!failed)
                        std::fprintf(stderr, "append %d of process %d: status %d after %.1f s\n", i, p, status,
                                     std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
                    ++failed;
                }
            }
            ::_exit(failed ? 1 : 0);
        }
        children.push_back(pid);
    }
    bool ok = true;
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ok ? seconds : -1.0;
}

void BM_ConcurrentAppends(benchmark::State& state) {
    for (auto _ : state) {
        const double one = append_seconds(1, 4000);
        const double four = append_seconds(4, 1000);
        if (one < 0 || four < 0) state.SkipWithError("an append failed");
        state.SetIterationTime(four > 0 ? four : 0);
        state.counters["one_process_s"] = one;
        state.counters["four_processes_s"] = four;
        state.counters["ratio_four_to_one"] = one > 0 ? four / one : 0;
    }
}
BENCHMARK(BM_ConcurrentAppends)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
