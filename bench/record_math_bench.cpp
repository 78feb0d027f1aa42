// Interpolation and integration of long records: the kernels alone, the
// record operations end to end (read from an AFU file, compute, write the
// result to another file), and the store's own read and write of the same
// data. bench/record_math_compare.py runs this program beside numpy.interp
// and scipy's cumulative_trapezoid on the same arrays and prints the ratios.
//
// Interpolation: a real record of 10^6 unevenly spaced points onto an even
// grid of 10^6 points over the same range. Integration: an evenly spaced
// real record of 10^7 points, cumulative trapezoids.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "tmlutil/mathoperation/ind/tml_math_diff_integrate.h"
#include "tmlutil/mathoperation/ind/tml_math_interpolation.h"
#include "tmlutil/tml_math_single.h"

namespace {

constexpr int kInterpPoints = 1000000;
constexpr int kIntegratePoints = 10000000;

// The values of bench/record_math_compare.py: 24-bit hash values in [-0.5,
// 0.5), exact in single precision.
float hash_value(std::uint32_t j) {
    const std::uint32_t h = j * 2654435761u + 12345u;
    return static_cast<float>(h >> 8) / 16777216.0f - 0.5f;
}

// Abscissas k + 0.25 + v_k / 2 (k = 0 .. n - 1): ascending, uneven.
std::vector<float> uneven_abscissas(int n) {
    std::vector<float> x(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        x[k] = static_cast<float>(k) + 0.25f + 0.5f * hash_value(static_cast<std::uint32_t>(k) + 7u);
    return x;
}

std::vector<float> values(int n) {
    std::vector<float> y(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) y[k] = hash_value(static_cast<std::uint32_t>(k));
    return y;
}

// The grid of the interpolation: from the first to the last abscissa in
// kInterpPoints points.
struct GridRequest {
    float d, s, e;
};
GridRequest interp_grid(const std::vector<float>& x) {
    const float s = x.front(), e = x.back();
    return {(e - s) / static_cast<float>(kInterpPoints - 1), s, e};
}

std::string scratch(const char* name) { return bench_support::ScratchDir("record_math_bench") + "/" + name; }

// Writes the source file once: record 1 the uneven record of the
// interpolation, record 2 the even record of the integration.
const std::string& source_file() {
    static const std::string file = [] {
        const std::string f = scratch("source.afu");
        auto add = [&](const char* name, const std::vector<float>* x, const std::vector<float>& y, float dx) {
            TML_plova_header_s h;
            TML_AFU_InitializePlovaHeader(&h);
            std::strcpy(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], name);
            h.function_type = 1;
            h.data_type = 2;
            h.abscissa_group.data_type = 17;
            h.spacing = x ? 0 : 1;
            h.point_count = static_cast<int>(y.size());
            h.abscissa_start = x ? x->front() : 0.0f;
            h.abscissa_increment = x ? x->back() : dx;
            if (TML_AFU_CreateAfuAndAddRecord(f.c_str(), &h, x ? x->data() : nullptr, y.data(), h.point_count,
                                              h.spacing, 0) != 0)
                std::abort();
        };
        const std::vector<float> x = uneven_abscissas(kInterpPoints);
        add("interp", &x, values(kInterpPoints), 0.0f);
        add("integrate", nullptr, values(kIntegratePoints), 1e-3f);
        return f;
    }();
    return file;
}

float* sm_copy(const std::vector<float>& v) {
    float* p = static_cast<float*>(SM_alloc(v.size() * sizeof(float)));
    std::memcpy(p, v.data(), v.size() * sizeof(float));
    return p;
}

void BM_LinearInterpKernel(benchmark::State& state) {
    const std::vector<float> x = uneven_abscissas(kInterpPoints), y = values(kInterpPoints);
    const std::vector<float> im(x.size(), 0.0f);
    const GridRequest g = interp_grid(x);
    for (auto _ : state) {
        state.PauseTiming();
        int count = kInterpPoints;
        float *px = sm_copy(x), *py = sm_copy(y), *pi = sm_copy(im);
        state.ResumeTiming();
        if (TML_MATH_data_point_linear_interp(0, g.d, g.s, g.e, &count, &px, &py, &pi) != 0)
            state.SkipWithError("kernel failed");
        benchmark::DoNotOptimize(py);
        state.PauseTiming();
        SM_free(px);
        SM_free(py);
        SM_free(pi);
        state.ResumeTiming();
    }
}

void BM_IntegrateKernel(benchmark::State& state) {
    const std::vector<float> y = values(kIntegratePoints);
    Velk::Memory::SMVector<float> re, im;
    for (auto _ : state) {
        state.PauseTiming();
        re.assign(y.begin(), y.end());
        im.assign(y.size(), 0.0f);
        int count = kIntegratePoints;
        state.ResumeTiming();
        if (TML_MATH_data_point_independ_integrate_even(1e-3f, &count, re.data(), im.data()) != 0)
            state.SkipWithError("kernel failed");
        benchmark::DoNotOptimize(re.data());
    }
}

// A record operation writing to a new other file each time.
template <class Operation>
void record_operation(benchmark::State& state, Operation operation) {
    const std::string& source = source_file();
    const std::string out = scratch("out.afu");
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(out);
        state.ResumeTiming();
        if (operation(source.c_str(), out.c_str()) != 0) state.SkipWithError("operation failed");
    }
}

void BM_LinearInterpRecord(benchmark::State& state) {
    const GridRequest g = interp_grid(uneven_abscissas(kInterpPoints));
    record_operation(state, [&](const char* source, const char* out) {
        return TML_MATH_SINGLE_linear_interp_record(0, g.d, g.s, g.e, source, 1, 2, out, false);
    });
}

void BM_IntegrateRecord(benchmark::State& state) {
    record_operation(state, [](const char* source, const char* out) {
        return TML_MATH_SINGLE_independ_integrate_record(false, source, 2, 2, out, 0, false, false);
    });
}

// The store alone: read record `index` of the source, write it as a new
// record of another file.
void store_read_write(benchmark::State& state, int index) {
    const std::string& source = source_file();
    const std::string out = scratch("copy.afu");
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(out);
        state.ResumeTiming();
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        float *x = nullptr, *y = nullptr;
        int count = 0, format = 0;
        if (TML_AFU_ReadHeader(source.c_str(), index, -1, &h) != 0 ||
            TML_AFU_ReadData(source.c_str(), index, -1, &x, &y, &count, &format) != 0 ||
            TML_AFU_CreateAfuAndAddRecord(out.c_str(), &h, x, y, count, h.spacing, format) != 0)
            state.SkipWithError("store failed");
        SM_free(x);
        SM_free(y);
    }
}

void BM_StoreReadWriteInterp(benchmark::State& state) { store_read_write(state, 1); }
void BM_StoreReadWriteIntegrate(benchmark::State& state) { store_read_write(state, 2); }

// The paired comparison of bench/record_math_compare.py, served
// (TML_BENCH_SERVE): "interp" the interpolation record operation end to end,
// "interp-store" the store's own reads and writes of it: the source record's
// header and values read (in one read, as the operation reads them), the
// result (an even record of the grid's size, with its abscissas as the
// operation hands them to the store) written to a new file as the operation
// writes it. The script adds numpy.interp to the second.
bool interp_once() {
    const std::string& source = source_file();
    static const GridRequest g = interp_grid(uneven_abscissas(kInterpPoints));
    const std::string out = scratch("pair_ours.afu");
    std::filesystem::remove(out);
    return TML_MATH_SINGLE_linear_interp_record(0, g.d, g.s, g.e, source.c_str(), 1, 2, out.c_str(), false) == 0;
}

bool interp_store_once() {
    const std::string& source = source_file();
    static const GridRequest g = interp_grid(uneven_abscissas(kInterpPoints));
    const std::string copy = scratch("pair_store.afu");
    std::filesystem::remove(copy);
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    float *x = nullptr, *y = nullptr, *second = nullptr;
    int count = 0, format = 0;
    bool ok = TML_AFU_ReadDataParts(source.c_str(), 1, -1, &h, &x, &y, &second, &count, &format) == 0;
    h.spacing = 1;
    h.point_count = kInterpPoints;
    h.abscissa_start = g.s;
    h.abscissa_increment = g.d;
    ok = ok && bench_support::StoreAddResult(copy, &h, x, y, kInterpPoints, 1, 0) == 0;
    SM_free(x);
    SM_free(y);
    SM_free(second);
    return ok;
}

}  // namespace

BENCHMARK(BM_LinearInterpKernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearInterpRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreReadWriteInterp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegrateKernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegrateRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreReadWriteIntegrate)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench_support::ServeNamedOrRun(argc, argv, {{"interp", interp_once}, {"interp-store", interp_store_once}});
}
