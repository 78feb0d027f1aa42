// Reading one record of a million points through the library's read paths
// (the store read, the record manager's record read and the math operations'
// source read), each against a copy of the same bytes into new arrays, timed
// in pairs in the same run. Prints per path and record layout:
//   ratio_to_copy       median over the pairs of read time / (allocate the
//                       arrays the caller receives + memcpy the values in;
//                       the goal is at most 2)
//   ratio_to_warm_copy  the same against a memcpy into arrays already touched
//   peak_to_values      the most heap the read held at once (every malloc of
//                       the process counted, SQLite's included) over the
//                       bytes of the arrays it hands back (goal: at most 1.2)
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "tmlutil/tml_afu_manager.h"
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_afu_store.h"
#include "tmlutil/tml_math_record_io.h"

// ---- a counting heap: every allocation of the process passes here ----------

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<long long> g_current {0};
std::atomic<long long> g_peak {0};

void note_change(long long delta) {
    const long long now = g_current.fetch_add(delta, std::memory_order_relaxed) + delta;
    long long peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void* noted(void* p) {
    if (p) note_change(static_cast<long long>(malloc_usable_size(p)));
    return p;
}

}  // namespace

extern "C" {
void* malloc(size_t n) { return noted(__libc_malloc(n)); }
void* calloc(size_t n, size_t size) { return noted(__libc_calloc(n, size)); }
void free(void* p) {
    if (!p) return;
    note_change(-static_cast<long long>(malloc_usable_size(p)));
    __libc_free(p);
}
void* realloc(void* p, size_t n) {
    const long long before = p ? static_cast<long long>(malloc_usable_size(p)) : 0;
    void* q = __libc_realloc(p, n);
    if (q) note_change(static_cast<long long>(malloc_usable_size(q)) - before);
    else if (n == 0 && p) note_change(-before);
    return q;
}
void* memalign(size_t alignment, size_t n) { return noted(__libc_memalign(alignment, n)); }
void* aligned_alloc(size_t alignment, size_t n) { return noted(__libc_memalign(alignment, n)); }
int posix_memalign(void** out, size_t alignment, size_t n) {
    void* p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = noted(p);
    return 0;
}
void* valloc(size_t n) { return noted(__libc_memalign(4096, n)); }
}

namespace {

constexpr int kPoints = 1000000;
constexpr int kPairs = 15;

// A record layout as the store keeps it.
struct Layout {
    const char* name;
    int data_format;  // 0 real, 1 real and imaginary, 2 magnitude and phase
    int even;         // 1: stored without abscissas
};
const Layout kLayouts[] = {
    {"real_even", 0, 1},
    {"real_uneven", 0, 0},
    {"pairs_uneven", 1, 0},
    {"pairs_even", 1, 1},
    {"magphase_uneven", 2, 0},
};

std::string file_of(const Layout& l) { return bench_support::ScratchDir("store-read-bench") + "/" + l.name + ".afu"; }

void make_file(const Layout& l) {
    const std::string f = file_of(l);
    std::remove(f.c_str());
    TML_AFU_CreateEmptyAfu(f.c_str());
    const std::size_t per = l.data_format ? 2 : 1;
    std::vector<float> x(kPoints), y(per * kPoints);
    for (int i = 0; i < kPoints; ++i) x[static_cast<std::size_t>(i)] = 0.5f * static_cast<float>(i);
    for (std::size_t i = 0; i < y.size(); ++i) y[i] = 0.001f * static_cast<float>(i % 10007) - 3.0f;
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::snprintf(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], TML_PLOVA_TEXT_SLOT_SIZE, "%s", l.name);
    h.spacing = l.even ? 1 : 0;
    h.abscissa_start = 0.0f;
    h.abscissa_increment = 0.5f;
    if (TML_AFU_AddRecord(f.c_str(), -1, 1, &h, l.even ? nullptr : x.data(), y.data(), kPoints, l.even,
                          l.data_format, true) != 0)
        std::fprintf(stderr, "could not write %s\n", f.c_str());
}

// One read through a path; the sizes of the arrays it handed back go to
// `sizes`. Returns false on a failure.
using ReadPath = bool (*)(const std::string& file, int handle, std::vector<std::size_t>* sizes);

bool read_store(const std::string& file, int handle, std::vector<std::size_t>* sizes) {
    float *x = nullptr, *y = nullptr;
    int n = 0, format = 0;
    const int status = TML_AFU_read_data(file.c_str(), 1, handle, &x, &y, &n, &format);
    benchmark::DoNotOptimize(y);
    if (sizes) *sizes = {n * sizeof(float), n * sizeof(float) * (format ? 2 : 1)};
    SM_free(x);
    SM_free(y);
    return status == 0 && n == kPoints;
}

bool read_manager(const std::string& file, int, std::vector<std::size_t>* sizes) {
    TML_AFU_table_func_s* record = nullptr;
    const int status = TML_AFU_MANAGER_ask_afu_record(file.c_str(), 1, &record);
    if (status != 0 || !record) return false;
    const int n = record->data_points.count;
    if (sizes) *sizes = {n * sizeof(float), n * sizeof(float), record->data_points.imaginary ? n * sizeof(float) : 0};
    benchmark::DoNotOptimize(record->data_points.y);
    TML_free_table_func_data(record);
    SM_free(record);
    return n == kPoints;
}

bool read_math(const std::string& file, int, std::vector<std::size_t>* sizes) {
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    int spacing = 0, format = 0, n = 0;
    float *x = nullptr, *re = nullptr, *im = nullptr;
    const int status =
        TML_MATH_read_source_record(file.c_str(), 1, file.c_str(), 1, &h, &spacing, &format, &n, &x, &re, &im,
                                    false, false);
    benchmark::DoNotOptimize(re);
    if (sizes) *sizes = {n * sizeof(float), n * sizeof(float), n * sizeof(float)};
    SM_free(x);
    SM_free(re);
    SM_free(im);
    return status == 0 && n == kPoints;
}

double seconds_of(auto&& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void run_paired(benchmark::State& state, const Layout& layout, ReadPath path, bool open_handle) {
    static bool made[std::size(kLayouts)] = {};
    const std::size_t which = static_cast<std::size_t>(&layout - kLayouts);
    if (!made[which]) {
        make_file(layout);
        made[which] = true;
    }
    const std::string file = file_of(layout);
    int handle = -1;
    if (open_handle && TML_AFU_Open(&handle, file.c_str()) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<std::size_t> sizes;
    if (!path(file, handle, &sizes)) {
        state.SkipWithError("read failed");
        return;
    }
    std::size_t bytes = 0;
    for (std::size_t s : sizes) bytes += s;
    // The copy's sources, and arrays already touched for the warm copy.
    std::vector<std::vector<char>> sources, warm;
    for (std::size_t s : sizes) {
        sources.emplace_back(s, '\1');
        warm.emplace_back(s, '\2');
    }
    path(file, handle, nullptr);  // warms the file's pages and the heap
    for (auto _ : state) {
        std::vector<double> to_copy, to_warm;
        double read_total = 0;
        for (int k = 0; k < kPairs; ++k) {
            bool ok = true;
            const double read = seconds_of([&] { ok = path(file, handle, nullptr); });
            // The arrays are held together, as the caller holds a read's.
            const double copy = seconds_of([&] {
                void* arrays[4] = {};
                for (std::size_t i = 0; i < sizes.size(); ++i) {
                    if (!sizes[i]) continue;
                    arrays[i] = SM_alloc(sizes[i]);
                    std::memcpy(arrays[i], sources[i].data(), sizes[i]);
                    benchmark::DoNotOptimize(arrays[i]);
                }
                for (void* p : arrays) SM_free(p);
            });
            const double warm_copy = seconds_of([&] {
                for (std::size_t i = 0; i < sizes.size(); ++i) {
                    std::memcpy(warm[i].data(), sources[i].data(), sizes[i]);
                    benchmark::ClobberMemory();
                }
            });
            if (!ok) {
                state.SkipWithError("read failed");
                break;
            }
            read_total += read;
            to_copy.push_back(read / copy);
            to_warm.push_back(read / warm_copy);
        }
        if (to_copy.empty()) break;
        g_peak.store(g_current.load());
        const long long before = g_current.load();
        path(file, handle, nullptr);
        const double peak = static_cast<double>(g_peak.load() - before);
        state.SetIterationTime(read_total / kPairs);
        state.counters["ratio_to_copy"] = median(to_copy);
        state.counters["ratio_to_warm_copy"] = median(to_warm);
        state.counters["peak_to_values"] = peak / static_cast<double>(bytes);
        state.counters["values_MB"] = static_cast<double>(bytes) / 1e6;
    }
    if (handle >= 0) TML_AFU_Close(handle, file.c_str());
}

void register_all() {
    struct Path {
        const char* name;
        ReadPath read;
        bool open_handle;
    } const paths[] = {
        {"store_read", &read_store, false},
        {"store_read_open", &read_store, true},
        {"manager_record", &read_manager, false},
        {"math_source", &read_math, false},
    };
    for (const Path& p : paths)
        for (const Layout& l : kLayouts)
            benchmark::RegisterBenchmark((std::string("BM_Read/") + p.name + "/" + l.name).c_str(),
                                         [&l, p](benchmark::State& s) { run_paired(s, l, p.read, p.open_handle); })
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    // Every large array is a new mapping, for the reads and the copies alike:
    // otherwise the heap's adaptive threshold lets whichever ran first leave
    // touched memory to the other, and the pairs measure the heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    register_all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
