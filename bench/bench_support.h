// What the benchmark programs share: a scratch folder, paired timing of a
// path beside its baseline, the durable write that the baselines of the
// writers take, the store's write of a math result that the baselines of the
// math operations take, and a serving loop for comparisons driven from
// Python.
#pragma once
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "plova/plova.h"

namespace bench_support {

// A scratch folder "<prefix>-<pid>" under TML_BENCH_TMP (or the system's
// temporary directory), made on the first call and removed when the
// program ends.
inline const std::string& ScratchDir(const char* prefix) {
    // Kept alive past the static destructors, which run before the clean-up.
    static const std::string& dir = *new std::string([prefix] {
        namespace fs = std::filesystem;
        const char* base = std::getenv("TML_BENCH_TMP");
        fs::path p = fs::path(base ? base : fs::temp_directory_path().string()) /
                     (std::string(prefix) + "-" + std::to_string(::getpid()));
        fs::create_directories(p);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::path(dir), ec);
        });
        return p.string();
    }());
    return dir;
}

inline double SecondsOf(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// The number of pairs of a paired benchmark: TML_BENCH_PAIRS, default 21.
inline int Pairs() {
    static const int n = [] {
        const char* v = std::getenv("TML_BENCH_PAIRS");
        return v ? std::max(1, std::atoi(v)) : 21;
    }();
    return n;
}

// Runs `ours` and `base` once each untimed, then in timed pairs (one pair
// per iteration), the first of a pair turning about. The counters: "ms"
// and "base_ms" the median times, "ratio" the median of the pairs' ratios.
// A false from either ends the benchmark with an error. With
// TML_BENCH_VERBOSE set every pair's times go to stderr.
inline void RunPairs(benchmark::State& state, const std::function<bool()>& ours, const std::function<bool()>& base) {
    if (!ours() || !base()) return state.SkipWithError("the first run failed");
    std::vector<double> ratios, ours_t, base_t;
    int k = 0;
    for (auto _ : state) {
        bool ok_ours = true, ok_base = true;
        double t = 0, b = 0;
        if (k++ % 2 == 0) {
            t = SecondsOf([&] { ok_ours = ours(); });
            b = SecondsOf([&] { ok_base = base(); });
        } else {
            b = SecondsOf([&] { ok_base = base(); });
            t = SecondsOf([&] { ok_ours = ours(); });
        }
        if (!ok_ours || !ok_base) return state.SkipWithError("a run failed");
        state.SetIterationTime(t);
        ours_t.push_back(t);
        base_t.push_back(b);
        ratios.push_back(t / b);
        if (std::getenv("TML_BENCH_VERBOSE")) std::fprintf(stderr, "pair %.3f %.3f ms\n", 1e3 * t, 1e3 * b);
    }
    state.counters["ratio"] = Median(ratios);
    state.counters["ms"] = 1e3 * Median(ours_t);
    state.counters["base_ms"] = 1e3 * Median(base_t);
}

// fopen of a file beside the target, fwrite, fflush, fsync, fclose and a
// rename over the target: how a plain program replaces a file durably.
inline bool WriteDurable(const std::string& target, const char* bytes, std::size_t size) {
    const std::string name = target + ".tmp";
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes, 1, size, f) == size;
    ok = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    return ok && std::rename(name.c_str(), target.c_str()) == 0;
}

// The store's write of a math result into another file, as the math
// operations make it: the file created when it is missing, its highest index
// asked, the record added (name not checked). 0 or the store's status.
inline int StoreAddResult(const std::string& file, TML_plova_header_s* h, const float* x, const float* y, int count,
                          int even, int format) {
    if (!std::filesystem::exists(file))
        if (int status = TML_AFU_CreateEmptyAfu(file.c_str())) return status;
    int highest = 0;
    if (int status = TML_AFU_GetHighestIndexOfAllRecords(file.c_str(), -1, &highest)) return status;
    h->record_index = highest + 1;
    h->legacy.integer_words[0] = highest + 1;
    return TML_AFU_AddRecord(file.c_str(), -1, 1, h, x, y, count, even, format, false);
}

// For a comparison whose baseline runs in Python: reads lines from stdin
// and, for each, runs `path` once and prints its time in seconds (or
// "failed"), until stdin ends. The driver times its baseline between the
// lines, so that the pairs interleave.
inline int Serve(const std::function<bool()>& path) {
    std::string line;
    while (std::getline(std::cin, line)) {
        bool ok = true;
        const double t = SecondsOf([&] { ok = path(); });
        if (ok)
            std::printf("%.9f\n", t);
        else
            std::printf("failed\n");
        std::fflush(stdout);
    }
    return 0;
}

// The main of a program with served paths: Serve for the path named by
// TML_BENCH_SERVE among `paths`; when it names none of them (or is not set),
// the program's benchmarks as BENCHMARK_MAIN runs them.
inline int ServeNamedOrRun(int argc, char** argv,
                           const std::vector<std::pair<std::string, std::function<bool()>>>& paths) {
    const char* what = std::getenv("TML_BENCH_SERVE");
    for (const auto& [name, path] : paths)
        if (what && name == what) return Serve(path);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench_support
