// Operations on several long records: the quotient of two complex records of
// 10^6 points and the synchronisation of 8 records of 10^6 points, each as
// its kernel alone (compute) and end to end (read from an AFU file, compute,
// write), and the store's own reads and writes of the same records.
// bench/multi_record_compare.py runs this program beside numpy doing the same
// arithmetic and interpolation on arrays in memory and prints the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "tmlutil/mathoperation/ind/tml_math_multi_records.h"
#include "tmlutil/mathoperation/ind/tml_math_synchronize.h"
#include "tmlutil/tml_math_multi.h"

namespace {

constexpr int kPoints = 1000000;
constexpr int kSyncRecords = 8;

// The values of bench/multi_record_compare.py: 24-bit hash values in [-0.5,
// 0.5), exact in single precision.
float hash_value(std::uint32_t j) {
    const std::uint32_t h = j * 2654435761u + 12345u;
    return static_cast<float>(h >> 8) / 16777216.0f - 0.5f;
}

std::vector<float> values(std::uint32_t seed) {
    std::vector<float> v(kPoints);
    for (int k = 0; k < kPoints; ++k) v[k] = hash_value(static_cast<std::uint32_t>(k) + seed);
    return v;
}

// Abscissas of synchronised record r: k + 0.25 + v / 2 + r / 8 (ascending,
// uneven, each record starting a little later).
std::vector<float> sync_abscissas(int r) {
    std::vector<float> x(kPoints);
    for (int k = 0; k < kPoints; ++k)
        x[k] = static_cast<float>(k) + 0.25f + 0.5f * hash_value(static_cast<std::uint32_t>(k) * 3u + 7u) +
               0.125f * static_cast<float>(r);
    return x;
}

std::string scratch(const char* name) { return bench_support::ScratchDir("multi_record_bench") + "/" + name; }

void add_record(const std::string& file, const char* name, const std::vector<float>* x, const std::vector<float>& re,
                const std::vector<float>* im) {
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::strcpy(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], name);
    h.function_type = 1;
    h.data_type = im ? 5 : 2;
    h.abscissa_group.data_type = 17;
    h.spacing = x ? 0 : 1;
    h.point_count = kPoints;
    h.abscissa_start = x ? x->front() : 0.0f;
    h.abscissa_increment = x ? x->back() : 1e-3f;
    std::vector<float> y;
    for (int k = 0; k < kPoints; ++k) {
        y.push_back(re[k]);
        if (im) y.push_back((*im)[k]);
    }
    if (TML_AFU_CreateAfuAndAddRecord(file.c_str(), &h, x ? x->data() : nullptr, y.data(), kPoints, h.spacing,
                                      im ? 1 : 0) != 0)
        std::abort();
}

// The source file: records 1 and 2 the complex operands, 3 .. 10 the records
// to synchronise.
const std::string& source_file() {
    static const std::string file = [] {
        const std::string f = scratch("source.afu");
        const std::vector<float> im1 = values(2), im2 = values(4);
        add_record(f, "numerator", nullptr, values(1), &im1);
        add_record(f, "denominator", nullptr, values(3), &im2);
        for (int r = 0; r < kSyncRecords; ++r) {
            const std::vector<float> x = sync_abscissas(r);
            add_record(f, ("sync" + std::to_string(r)).c_str(), &x, values(10 + static_cast<std::uint32_t>(r)),
                       nullptr);
        }
        return f;
    }();
    return file;
}

void BM_DivideKernel(benchmark::State& state) {
    const std::vector<float> a = values(1), b = values(2), c = values(3), d = values(4);
    TML_MATH_floats re, im;
    for (auto _ : state) {
        state.PauseTiming();
        re.assign(a.begin(), a.end());
        im.assign(b.begin(), b.end());
        state.ResumeTiming();
        TML_MATH_data_point_divide(kPoints, re.data(), im.data(), c.data(), d.data());
        benchmark::DoNotOptimize(re.data());
    }
}

void BM_SyncKernel(benchmark::State& state) {
    std::vector<std::vector<float>> xs, ys;
    for (int r = 0; r < kSyncRecords; ++r) {
        xs.push_back(sync_abscissas(r));
        ys.push_back(values(10 + static_cast<std::uint32_t>(r)));
    }
    const float start = xs[0].front();
    float end = 0;
    for (auto& x : xs) end = std::max(end, x.back());
    for (auto _ : state) {
        state.PauseTiming();
        int* counts = static_cast<int*>(SM_alloc(kSyncRecords * sizeof(int)));
        float** x = static_cast<float**>(SM_alloc(kSyncRecords * sizeof(float*)));
        float** re = static_cast<float**>(SM_alloc(kSyncRecords * sizeof(float*)));
        float** im = static_cast<float**>(SM_alloc(kSyncRecords * sizeof(float*)));
        for (int r = 0; r < kSyncRecords; ++r) {
            counts[r] = kPoints;
            x[r] = static_cast<float*>(SM_alloc(kPoints * sizeof(float)));
            re[r] = static_cast<float*>(SM_alloc(kPoints * sizeof(float)));
            im[r] = static_cast<float*>(SM_alloc(kPoints * sizeof(float)));
            std::memcpy(x[r], xs[r].data(), kPoints * sizeof(float));
            std::memcpy(re[r], ys[r].data(), kPoints * sizeof(float));
        }
        state.ResumeTiming();
        if (TML_MATH_data_point_synchronization(1.0f, start, end, 0, kSyncRecords, &counts, &x, &re, &im) != 0)
            state.SkipWithError("kernel failed");
        state.PauseTiming();
        for (int r = 0; r < kSyncRecords; ++r) {
            SM_free(x[r]);
            SM_free(re[r]);
            SM_free(im[r]);
        }
        SM_free(counts);
        SM_free(x);
        SM_free(re);
        SM_free(im);
        state.ResumeTiming();
    }
}

void BM_DivideRecords(benchmark::State& state) {
    const std::string& source = source_file();
    const std::string out = scratch("divide.afu");
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(out);
        state.ResumeTiming();
        if (TML_MATH_MULTI_operate_records(4, source.c_str(), 1, source.c_str(), 2, 2, out.c_str(), false) != 0)
            state.SkipWithError("operation failed");
    }
}

void BM_SyncRecords(benchmark::State& state) {
    const std::string& source = source_file();
    const std::string out = scratch("sync.afu");
    std::vector<std::string> files(kSyncRecords, source);
    std::vector<char*> names;
    for (auto& f : files) names.push_back(f.data());
    std::vector<int> indexes;
    for (int r = 0; r < kSyncRecords; ++r) indexes.push_back(3 + r);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(out);
        state.ResumeTiming();
        if (TML_MATH_SYNCHRONIZE_records(1.0, 0, false, kSyncRecords, names.data(), indexes.data(), 2, out.c_str(),
                                         false) != 0)
            state.SkipWithError("operation failed");
    }
}

// The store alone: read the records, write as many of the same size.
void store_read_write(benchmark::State& state, std::vector<int> reads, std::vector<int> writes) {
    const std::string& source = source_file();
    const std::string out = scratch("copy.afu");
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(out);
        state.ResumeTiming();
        for (int index : reads) {
            TML_plova_header_s h;
            TML_AFU_InitializePlovaHeader(&h);
            float *x = nullptr, *y = nullptr;
            int count = 0, format = 0;
            TML_AFU_ReadHeader(source.c_str(), index, -1, &h);
            TML_AFU_ReadData(source.c_str(), index, -1, &x, &y, &count, &format);
            for (int w : writes)
                if (w == index) TML_AFU_CreateAfuAndAddRecord(out.c_str(), &h, x, y, count, h.spacing, format);
            SM_free(x);
            SM_free(y);
        }
    }
}

// The store's reads of record `index` (header and values).
void store_read(const std::string& file, int index, TML_plova_header_s* h, float** x, float** y, int* count,
                int* format) {
    TML_AFU_InitializePlovaHeader(h);
    if (TML_AFU_ReadHeader(file.c_str(), index, -1, h) != 0 ||
        TML_AFU_ReadData(file.c_str(), index, -1, x, y, count, format) != 0)
        std::abort();
}

// The paired comparisons of bench/multi_record_compare.py, served
// (TML_BENCH_SERVE): an operation end to end ("divide", "sync0" and "sync1"
// for the check flag false and true) and the store's own reads and writes of
// it (the same names with "-store"); the script adds numpy's compute.
//
// Divide: the store's calls of the operation: the checks' header reads
// (second, first, then both again for the abscissas, which are even here),
// the first record's header and values, the second's header, then its
// header and values; the quotient (an even complex record, its values as
// pairs, with the first record's abscissas as the operation hands them to the
// store) written to a new file as the operation writes it.
bool divide_once() {
    const std::string& source = source_file();
    const std::string out = scratch("pair_ours.afu");
    std::filesystem::remove(out);
    return TML_MATH_MULTI_operate_records(4, source.c_str(), 1, source.c_str(), 2, 2, out.c_str(), false) == 0;
}

bool divide_store_once() {
    const std::string& source = source_file();
    const std::string copy = scratch("pair_store.afu");
    std::filesystem::remove(copy);
    TML_plova_header_s h1, h2;
    for (int index : {2, 1, 1, 2}) {
        TML_AFU_InitializePlovaHeader(&h1);
        if (TML_AFU_ReadHeader(source.c_str(), index, -1, &h1) != 0) return false;
    }
    float *x1 = nullptr, *y1 = nullptr, *x2 = nullptr, *y2 = nullptr;
    int n1 = 0, n2 = 0, f1 = 0, f2 = 0;
    store_read(source, 1, &h1, &x1, &y1, &n1, &f1);
    TML_AFU_InitializePlovaHeader(&h2);
    bool ok = TML_AFU_ReadHeader(source.c_str(), 2, -1, &h2) == 0;
    store_read(source, 2, &h2, &x2, &y2, &n2, &f2);
    ok = ok && bench_support::StoreAddResult(copy, &h1, x1, y1, n1, 1, f1) == 0;
    for (float* p : {x1, y1, x2, y2}) SM_free(p);
    return ok;
}

// Synchronisation of the 8 records onto the grid of increment 1 from the
// first record's start to the last end: every record read (twice with the
// check flag: the pre-check reads them too), each result (an even real
// record of the grid's size, with the grid's abscissas as the operation
// hands them to the store) written to a new file as the operation writes it.
struct SyncPaths {
    std::vector<std::string> files = std::vector<std::string>(kSyncRecords, source_file());
    std::vector<char*> names;
    std::vector<int> indexes;
    float start = 0, end = 0;
    int grid = 0;
    SyncPaths() {
        for (auto& f : files) names.push_back(f.data());
        for (int r = 0; r < kSyncRecords; ++r) indexes.push_back(3 + r);
        start = sync_abscissas(0).front();
        for (int r = 0; r < kSyncRecords; ++r) end = std::max(end, sync_abscissas(r).back());
        grid = static_cast<int>(end - start) + 1;
    }
    bool Ours(bool check) {
        const std::string out = scratch("pair_ours.afu");
        std::filesystem::remove(out);
        return TML_MATH_SYNCHRONIZE_records(1.0, 0, false, kSyncRecords, names.data(), indexes.data(), 2, out.c_str(),
                                            check) == 0;
    }
    bool Store(bool check) {
        const std::string copy = scratch("pair_store.afu");
        std::filesystem::remove(copy);
        std::vector<float> abscissas(static_cast<std::size_t>(grid)), values(static_cast<std::size_t>(grid));
        bool ok = true;
        for (int pass = check ? 0 : 1; pass < 2; ++pass)
            for (int index : indexes) {
                TML_plova_header_s h;
                float *x = nullptr, *y = nullptr;
                int count = 0, format = 0;
                store_read(files[0], index, &h, &x, &y, &count, &format);
                if (pass == 1) {
                    h.spacing = 1;
                    h.point_count = grid;
                    h.abscissa_start = start;
                    h.abscissa_increment = 1.0f;
                    ok = ok && bench_support::StoreAddResult(copy, &h, abscissas.data(), values.data(), grid, 1, 0) == 0;
                }
                SM_free(x);
                SM_free(y);
            }
        return ok;
    }
};

void BM_StoreDivide(benchmark::State& state) { store_read_write(state, {1, 2}, {1}); }
void BM_StoreSync(benchmark::State& state) {
    std::vector<int> r;
    for (int i = 0; i < kSyncRecords; ++i) r.push_back(3 + i);
    store_read_write(state, r, r);
}

}  // namespace

BENCHMARK(BM_DivideKernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DivideRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreDivide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncKernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreSync)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    SyncPaths* sync = nullptr;
    auto paths = [&](bool check, bool store) {
        return [&sync, check, store] {
            if (!sync) sync = new SyncPaths;
            return store ? sync->Store(check) : sync->Ours(check);
        };
    };
    return bench_support::ServeNamedOrRun(argc, argv,
                                          {{"divide", divide_once},
                                           {"divide-store", divide_store_once},
                                           {"sync0", paths(false, false)},
                                           {"sync0-store", paths(false, true)},
                                           {"sync1", paths(true, false)},
                                           {"sync1-store", paths(true, true)}});
}
