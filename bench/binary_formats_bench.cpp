// The binary exchange formats at 10^6 points, warm cache: each reader beside a
// memcpy of as many bytes as its file holds, each writer beside writing the
// same bytes with fwrite. Every iteration runs the path and its baseline one
// after the other on the same data; the counters give the median of the
// per-iteration ratios:
//   ratio          path / baseline (memcpy into a buffer already touched for
//                  reads; fopen, fwrite, fclose for writes)
//   ratio_floor    (reads) path / (allocating and filling the bytes the
//                  reader hands over, plus the memcpy): first-touch page
//                  faults of new arrays are most of a reader's time
//   ratio_durable  (writes) path / the same with fsync and a rename over the
//                  target, the steps every writer here takes for a file it
//                  replaces
// TML_BENCH_POINTS changes the size; RPC III files hold TML_BENCH_CHANNELS
// channels (default 1); TML_BENCH_WARM_HEAP is described at main().
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kestra/memory.h"
#include "tmlutil/tml_afu_dac.h"
#include "tmlutil/tml_afu_mat.h"
#include "tmlutil/tml_afu_rpc.h"

namespace fs = std::filesystem;

namespace {

int points() {
    static const int n = [] {
        const char* v = std::getenv("TML_BENCH_POINTS");
        return v ? std::max(2, std::atoi(v)) : 1000000;
    }();
    return n;
}
int channels() {
    static const int n = [] {
        const char* v = std::getenv("TML_BENCH_CHANNELS");
        return v ? std::max(1, std::atoi(v)) : 1;
    }();
    return n;
}

std::string dir() { return bench_support::ScratchDir("binary-formats-bench"); }

double value_at(int i, int c) { return std::sin(1e-3 * i * (c + 1)) * 100.0 + c; }

// The abscissas and first channel of the benchmarks' records, in double.
struct Samples {
    std::vector<double> x, y;
};

Samples samples() {
    const int p = points();
    Samples s{std::vector<double>(static_cast<std::size_t>(p)), std::vector<double>(static_cast<std::size_t>(p))};
    for (int i = 0; i < p; ++i) {
        s.x[static_cast<std::size_t>(i)] = i / 2048.0;
        s.y[static_cast<std::size_t>(i)] = value_at(i, 0);
    }
    return s;
}

double seconds_of(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

std::vector<char> bytes_of(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads: the path, then a memcpy of the file's bytes into a buffer already
// touched, and the floor of a reader that hands over new arrays: allocating
// and filling as many bytes as it hands over, plus the memcpy.
void run_read(benchmark::State& state, const std::string& file, std::size_t handed_over,
              const std::function<bool()>& read) {
    const std::vector<char> from = bytes_of(file);
    std::vector<char> to(from.size(), 0);
    std::vector<double> ratios, floor_ratios, ours;
    for (auto _ : state) {
        bool ok = true;
        const double t = seconds_of([&] { ok = read(); });
        if (!ok) {
            state.SkipWithError("read failed");
            return;
        }
        const double base = seconds_of([&] {
            std::memcpy(to.data(), from.data(), from.size());
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        });
        const double arrays = seconds_of([&] {
            auto* p = static_cast<char*>(SM_alloc(handed_over));
            std::memset(p, 1, handed_over);
            benchmark::DoNotOptimize(p);
            benchmark::ClobberMemory();
            SM_free(p);
        });
        state.SetIterationTime(t);
        ours.push_back(t);
        ratios.push_back(t / base);
        floor_ratios.push_back(t / (arrays + base));
    }
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_floor"] = median(floor_ratios);
    state.counters["ms"] = 1e3 * median(ours);
    state.counters["bytes"] = static_cast<double>(from.size());
}

// fopen, fwrite and fclose of the bytes; when durable also fsync and a
// rename over the target, as the writers do.
bool write_bytes(const std::string& target, const std::vector<char>& bytes, bool durable) {
    const std::string name = durable ? target + ".tmp" : target;
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (durable) ok = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (durable) ok = ok && std::rename(name.c_str(), target.c_str()) == 0;
    return ok;
}

void run_write(benchmark::State& state, const std::string& file, const std::function<bool()>& write) {
    if (!write()) {
        state.SkipWithError("write failed");
        return;
    }
    const std::vector<char> bytes = bytes_of(file);
    const std::string plain = file + ".plain", durable = file + ".durable";
    std::vector<double> ratios, durable_ratios, ours;
    for (auto _ : state) {
        bool ok = true;
        const double t = seconds_of([&] { ok = write(); });
        const double base = seconds_of([&] { ok = write_bytes(plain, bytes, false) && ok; });
        const double base_durable = seconds_of([&] { ok = write_bytes(durable, bytes, true) && ok; });
        if (!ok) {
            state.SkipWithError("write failed");
            return;
        }
        state.SetIterationTime(t);
        ours.push_back(t);
        ratios.push_back(t / base);
        durable_ratios.push_back(t / base_durable);
    }
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_durable"] = median(durable_ratios);
    state.counters["ms"] = 1e3 * median(ours);
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// ---- RPC III --------------------------------------------------------------------------

const Velk::TmlUtil::RPC::RecordData& rpc_record() {
    static const Velk::TmlUtil::RPC::RecordData r = [] {
        Velk::TmlUtil::RPC::RecordData d;
        d.time_step = 1.0 / 2048;
        for (int c = 0; c < channels(); ++c) {
            d.values.emplace_back(static_cast<std::size_t>(points()));
            for (int i = 0; i < points(); ++i) d.values.back()[static_cast<std::size_t>(i)] = static_cast<float>(value_at(i, c));
            d.measure_indexes.push_back(c % 14);
        }
        return d;
    }();
    return r;
}

void BM_RpcRead(benchmark::State& state) {
    const std::string f = dir() + "/read.rsp";
    if (Velk::TmlUtil::RPC::Writer::WriteToFile(f.c_str(), rpc_record()) != 0) return state.SkipWithError("setup");
    run_read(state, f, 4u * static_cast<std::size_t>(points()) * (channels() + 1u), [&] {
        TML_AFU_RPC_data_s d;
        TML_AFU_RPC_init_data(&d);
        const bool ok = TML_AFU_RPC_read_rpc_file(f.c_str(), &d) == 0 && d.point_count >= points();
        if (ok) benchmark::DoNotOptimize(d.y_values[d.channel_count - 1][points() - 1]);
        TML_AFU_RPC_free_data(&d);
        return ok;
    });
}

void BM_RpcWriteClass(benchmark::State& state) {
    const std::string f = dir() + "/write.rsp";
    const auto& r = rpc_record();
    run_write(state, f, [&] { return Velk::TmlUtil::RPC::Writer::WriteToFile(f.c_str(), r) == 0; });
}

void BM_RpcWriteCApi(benchmark::State& state) {
    const std::string f = dir() + "/write_c.rsp";
    const int n = channels(), p = points();
    TML_AFU_RPC_data_s d;
    TML_AFU_RPC_init_data(&d);
    d.channel_count = n;
    d.point_count = p;
    d.x_values = static_cast<float*>(SM_alloc(sizeof(float) * static_cast<std::size_t>(p)));
    for (int i = 0; i < p; ++i) d.x_values[i] = static_cast<float>(i / 2048.0);
    d.y_values = static_cast<float**>(SM_alloc(sizeof(float*) * static_cast<std::size_t>(n)));
    for (int c = 0; c < n; ++c) {
        d.y_values[c] = static_cast<float*>(SM_alloc(sizeof(float) * static_cast<std::size_t>(p)));
        std::memcpy(d.y_values[c], rpc_record().values[static_cast<std::size_t>(c)].data(), sizeof(float) * p);
    }
    run_write(state, f, [&] { return TML_AFU_RPC_write_rpc_file(f.c_str(), &d) == 0; });
    TML_AFU_RPC_free_data(&d);
}

// ---- DAC ------------------------------------------------------------------------------

Velk::TmlUtil::DAC::RecordData dac_record() {
    Velk::TmlUtil::DAC::RecordData d;
    d.abscissa_index = 1;
    d.ordinate_index = 4;
    d.sample_rate = 2048;
    d.values.resize(static_cast<std::size_t>(points()));
    for (int i = 0; i < points(); ++i) d.values[static_cast<std::size_t>(i)] = static_cast<float>(value_at(i, 0));
    return d;
}

void BM_DacRead(benchmark::State& state) {
    const std::string f = dir() + "/read.dac";
    if (Velk::TmlUtil::DAC::Writer::WriteToFile(f.c_str(), dac_record()) != 0) return state.SkipWithError("setup");
    run_read(state, f, 16u * static_cast<std::size_t>(points()), [&] {
        TML_AFU_DAC_data_s d;
        TML_AFU_DAC_init_data(&d);
        const bool ok = TML_AFU_DAC_read_dac_file(f.c_str(), &d) == 0 && d.point_count == points();
        if (ok) benchmark::DoNotOptimize(d.y_values[points() - 1]);
        TML_AFU_DAC_free_data(&d);
        return ok;
    });
}

void BM_DacWriteClass(benchmark::State& state) {
    const std::string f = dir() + "/write.dac";
    const auto r = dac_record();
    run_write(state, f, [&] { return Velk::TmlUtil::DAC::Writer::WriteToFile(f.c_str(), r) == 0; });
}

void BM_DacWriteCApi(benchmark::State& state) {
    const std::string f = dir() + "/write_c.dac";
    Samples s = samples();
    TML_AFU_DAC_data_s d;
    TML_AFU_DAC_init_data(&d);
    d.function_type = 1;
    d.abscissa_measure = 4;
    d.abscissa_unit = 11;
    d.ordinate_measure = 8;
    d.ordinate_unit = 24;
    d.point_count = points();
    d.x_values = s.x.data();
    d.y_values = s.y.data();
    run_write(state, f, [&] { return TML_AFU_DAC_write_dac_file(f.c_str(), &d) == 0; });
}

// ---- MAT ------------------------------------------------------------------------------

// Writes the samples as a MAT file of one ordinate column: 0 or its status.
int write_mat(const std::string& f, Samples& s) {
    double* columns[1] = {s.y.data()};
    TML_AFU_MAT_data_s d;
    TML_AFU_MAT_init_data(&d);
    d.point_count = points();
    d.column_count = 1;
    d.abscissa_values = s.x.data();
    d.ordinate_columns = columns;
    return TML_AFU_MAT_write_mat_file(f.c_str(), &d);
}

// Times reads of a MAT file holding the samples.
void run_mat_read(benchmark::State& state, const std::string& f) {
    run_read(state, f, 16u * static_cast<std::size_t>(points()), [&] {
        TML_AFU_MAT_data_s d;
        TML_AFU_MAT_init_data(&d);
        const bool ok = TML_AFU_MAT_read_mat_file(f.c_str(), &d) == 0 && d.point_count == points();
        if (ok) benchmark::DoNotOptimize(d.ordinate_columns[0][points() - 1]);
        TML_AFU_MAT_free_data(&d);
        return ok;
    });
}

void BM_MatWrite(benchmark::State& state) {
    const std::string f = dir() + "/write.mat";
    Samples s = samples();
    run_write(state, f, [&] { return write_mat(f, s) == 0; });
}

void BM_MatRead(benchmark::State& state) {
    const std::string f = dir() + "/read.mat";
    {
        Samples s = samples();
        if (write_mat(f, s) != 0) return state.SkipWithError("setup");
    }
    run_mat_read(state, f);
}

// A Level 5 file of X and Y, each a 1 x N double row vector.
void put_u32(std::vector<char>& out, std::uint32_t v) {
    char b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

void put_matrix(std::vector<char>& out, char name, const std::vector<double>& values) {
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(values.size() * 8);
    put_u32(out, 14);
    put_u32(out, 16 + 16 + 8 + 8 + data_bytes);
    put_u32(out, 6);  // array flags
    put_u32(out, 8);
    put_u32(out, 6);  // double class
    put_u32(out, 0);
    put_u32(out, 5);  // dimensions
    put_u32(out, 8);
    put_u32(out, 1);
    put_u32(out, static_cast<std::uint32_t>(values.size()));
    put_u32(out, (1u << 16) | 1u);  // name, short form
    out.push_back(name);
    out.insert(out.end(), 3, '\0');
    put_u32(out, 9);
    put_u32(out, data_bytes);
    const char* b = reinterpret_cast<const char*>(values.data());
    out.insert(out.end(), b, b + data_bytes);
}

void BM_MatReadLevel5(benchmark::State& state) {
    const std::string f = dir() + "/read5.mat";
    {
        const Samples s = samples();
        std::vector<char> out(128, ' ');
        out[124] = 0;
        out[125] = 1;
        out[126] = 'I';
        out[127] = 'M';
        put_matrix(out, 'x', s.x);
        put_matrix(out, 'y', s.y);
        std::ofstream(f, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
    }
    run_mat_read(state, f);
}

}  // namespace

BENCHMARK(BM_RpcRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_RpcWriteClass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_RpcWriteCApi)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_DacRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_DacWriteClass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_DacWriteCApi)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_MatRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_MatReadLevel5)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_MatWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

// TML_BENCH_WARM_HEAP=1 keeps freed memory in the heap (no trimming, no
// separate mappings for large blocks), so that a reader's new arrays reuse
// pages already touched and the figures show the reader's own work; without
// it the system's allocator decides, and first-touch page faults of the
// arrays weigh in as they do in a program that reads a file once.
int main(int argc, char** argv) {
    const char* warm = std::getenv("TML_BENCH_WARM_HEAP");
    if (warm && *warm == '1') {
        mallopt(M_MMAP_THRESHOLD, 256 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
