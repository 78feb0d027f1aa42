// A scratch folder for one benchmark program, under TML_BENCH_TMP (or the
// system's temporary directory), removed when the program ends.
#pragma once
#include <unistd.h>

#include "plova/plova.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench_support {

// The folder "<prefix>-<pid>", made on the first call.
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

// The wall time of one call of fn, in milliseconds.
template <class Fn>
double Milliseconds(Fn fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// One pair of the paired comparisons (bench/reference_timing.py runs the
// program once per pair): after one untimed call of each, one timed call of
// ours and one of the store's part of the baseline, in the order the pair's
// number TML_BENCH_PAIR gives (odd: the store's first), reported as the
// counters ours_ms and store_ms.
template <class State, class Ours, class Store>
void TimePair(State& state, Ours ours, Store store) {
    ours();
    store();
    const char* pair = std::getenv("TML_BENCH_PAIR");
    const bool store_first = pair && std::atoi(pair) % 2 == 1;
    double ours_ms = 0, store_ms = 0;
    for (auto _ : state) {
        if (store_first) {
            store_ms = Milliseconds(store);
            ours_ms = Milliseconds(ours);
        } else {
            ours_ms = Milliseconds(ours);
            store_ms = Milliseconds(store);
        }
    }
    state.counters["ours_ms"] = ours_ms;
    state.counters["store_ms"] = store_ms;
}

}  // namespace bench_support
