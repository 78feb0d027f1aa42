// The RPC III, DAC and MAT readers and writers, each beside the plain form
// of the work its file asks for, timed in interleaved pairs on the same data
// (the order of the two turns about from pair to pair). Each benchmark's
// counters give the median time of ours ("ms"), of the baseline
// ("base_ms") and the median of the pairs' ratios ("ratio").
//
// Reads (Arg = points): open, one read(2) of the whole file into a buffer
// already touched, close, calloc of the arrays the reader hands back and the
// copy or conversion of the values into them in the file's own layout
// (RPC III: groups of each channel in turn, integers times the channel's
// scale; DAC: floats widened; MAT: columns of abscissa and ordinate split),
// the abscissas computed where the file keeps only a step; then the arrays
// freed, as the reader's are.
//
// Writes (Arg = points): the file's bytes built in the call into a buffer
// already touched, with the conversion the format asks for (RPC III: the
// largest magnitude of each channel and truncation of value times 1 / scale
// into 16-bit integers in groups of 2048 points; DAC: doubles narrowed to
// floats; MAT: pairs interleaved as doubles), the short header copied from
// our own file; then fopen of a file beside the target, fwrite, fflush,
// fsync, fclose and a rename over the target.
//
// TML_BENCH_PAIRS sets the number of pairs (default 21); RPC III files hold
// TML_BENCH_CHANNELS channels (default 1).
#include <benchmark/benchmark.h>
#include <fcntl.h>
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
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kestra/memory.h"
#include "tmlutil/fileinterface/ind/tml_rpc_internal.h"
#include "tmlutil/tml_afu_dac.h"
#include "tmlutil/tml_afu_mat.h"
#include "tmlutil/tml_afu_rpc.h"

namespace {

int channels() {
    static const int n = [] {
        const char* v = std::getenv("TML_BENCH_CHANNELS");
        return v ? std::max(1, std::atoi(v)) : 1;
    }();
    return n;
}

std::string dir() { return bench_support::ScratchDir("binary-formats-bench"); }

double value_at(int i, int c) { return std::sin(1e-3 * i * (c + 1)) * 100.0 + c; }

std::vector<char> bytes_of(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// open, read(2) of `size` bytes into `buffer`, close.
bool read_whole(const std::string& file, char* buffer, std::size_t size) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t r = ::read(fd, buffer + done, size - done);
        if (r <= 0) break;
        done += static_cast<std::size_t>(r);
    }
    return ::close(fd) == 0 && done == size;
}

// The plain read of a file whose reader hands back two arrays of p doubles:
// open, read(2) of the whole file into `buffer`, close, calloc of both
// arrays, `fill` with the file's bytes, the last ordinate checked against
// ours, and the arrays freed.
bool plain_two_columns(const std::string& file, std::vector<char>& buffer, int p, double check,
                       const std::function<void(const char* bytes, double* x, double* y)>& fill) {
    if (!read_whole(file, buffer.data(), buffer.size())) return false;
    auto* x = static_cast<double*>(std::calloc(static_cast<std::size_t>(p), sizeof(double)));
    auto* y = static_cast<double*>(std::calloc(static_cast<std::size_t>(p), sizeof(double)));
    fill(buffer.data(), x, y);
    const bool ok = y[p - 1] == check;
    benchmark::DoNotOptimize(x);
    std::free(x);
    std::free(y);
    return ok;
}

// ---- RPC III --------------------------------------------------------------------------

Velk::TmlUtil::RPC::RecordData rpc_record(int p) {
    Velk::TmlUtil::RPC::RecordData d;
    d.time_step = 1.0 / 2048;
    for (int c = 0; c < channels(); ++c) {
        d.values.emplace_back(static_cast<std::size_t>(p));
        for (int i = 0; i < p; ++i) d.values.back()[static_cast<std::size_t>(i)] = static_cast<float>(value_at(i, c));
        d.measure_indexes.push_back(c % 14);
    }
    return d;
}

// What a plain reader knows of an RPC III file: the header's numbers.
struct RpcLayout {
    std::size_t data_start = 0;
    int group = 0, points = 0, channels = 0;
    double delta_t = 0;
    std::vector<float> scales;
};

RpcLayout rpc_layout(const std::vector<char>& bytes) {
    std::map<std::string, std::string> entries;
    for (std::size_t at = 0; at + 128 <= bytes.size() && std::isalpha(static_cast<unsigned char>(bytes[at]));
         at += 128)
        entries[std::string(&bytes[at], strnlen(&bytes[at], 32))] = std::string(&bytes[at + 32], strnlen(&bytes[at + 32], 96));
    RpcLayout l;
    l.data_start = 512u * static_cast<std::size_t>(std::atoi(entries["NUM_HEADER_BLOCKS"].c_str()));
    l.group = std::atoi(entries["PTS_PER_GROUP"].c_str());
    l.channels = std::atoi(entries["CHANNELS"].c_str());
    l.points = std::atoi(entries["FRAMES"].c_str()) * std::atoi(entries["PTS_PER_FRAME"].c_str());
    l.delta_t = std::atof(entries["DELTA_T"].c_str());
    for (int c = 1; c <= l.channels; ++c)
        l.scales.push_back(static_cast<float>(std::atof(entries["SCALE.CHAN_" + std::to_string(c)].c_str())));
    return l;
}

void BM_RpcRead(benchmark::State& state) {
    const int p = static_cast<int>(state.range(0));
    const std::string f = dir() + "/read" + std::to_string(p) + ".rsp";
    if (Velk::TmlUtil::RPC::Writer::WriteToFile(f.c_str(), rpc_record(p)) != 0) return state.SkipWithError("setup");
    const std::vector<char> bytes = bytes_of(f);
    const RpcLayout l = rpc_layout(bytes);
    std::vector<char> buffer(bytes.size(), 1);
    float check = 0;
    bench_support::RunPairs(
        state,
        [&] {
            TML_AFU_RPC_data_s d;
            TML_AFU_RPC_init_data(&d);
            const bool ok = TML_AFU_RPC_read_rpc_file(f.c_str(), &d) == 0 && d.point_count >= p;
            if (ok) check = d.y_values[d.channel_count - 1][p - 1];
            TML_AFU_RPC_free_data(&d);
            return ok;
        },
        [&] {
            if (!read_whole(f, buffer.data(), buffer.size())) return false;
            const int n = l.channels, q = l.points, g = l.group;
            auto* x = static_cast<float*>(std::calloc(static_cast<std::size_t>(q), sizeof(float)));
            auto** y = static_cast<float**>(std::calloc(static_cast<std::size_t>(n), sizeof(float*)));
            for (int c = 0; c < n; ++c) y[c] = static_cast<float*>(std::calloc(static_cast<std::size_t>(q), sizeof(float)));
            for (int i = 0; i < q; ++i) x[i] = static_cast<float>(i * l.delta_t);
            const auto* values = reinterpret_cast<const std::int16_t*>(buffer.data() + l.data_start);
            for (int start = 0; start < q; start += g) {
                const int m = std::min(g, q - start);
                for (int c = 0; c < n; ++c, values += g) {
                    const float s = l.scales[static_cast<std::size_t>(c)];
                    float* out = y[c] + start;
                    for (int i = 0; i < m; ++i) out[i] = static_cast<float>(values[i]) * s;
                }
            }
            const bool ok = y[n - 1][p - 1] == check;
            benchmark::DoNotOptimize(x);
            for (int c = 0; c < n; ++c) std::free(y[c]);
            std::free(y);
            std::free(x);
            return ok;
        });
}

// The bytes of an RPC III file of the values: `header` (the header as our
// writer wrote it) and the groups.
void rpc_bytes(const std::vector<char>& header, const float* const* values, int n, int p, std::vector<char>& out) {
    std::memcpy(out.data(), header.data(), header.size());
    std::vector<float> inverse(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c) {
        float largest = 0;
        for (int i = 0; i < p; ++i) {
            const float a = std::fabs(values[c][i]);
            if (a <= 3.4028235e38f && a > largest) largest = a;
        }
        inverse[static_cast<std::size_t>(c)] = TML_RPC_inverse_scale(TML_RPC_scale_of(largest));
    }
    auto* to = reinterpret_cast<std::int16_t*>(out.data() + header.size());
    const int g = TML_RPC_POINTS_PER_GROUP;
    for (int start = 0; start < p; start += g) {
        const int m = std::min(g, p - start);
        for (int c = 0; c < n; ++c, to += g) {
            const float s = inverse[static_cast<std::size_t>(c)];
            for (int i = 0; i < m; ++i) to[i] = static_cast<std::int16_t>(values[c][start + i] * s);
            std::fill(to + m, to + g, std::int16_t{0});
        }
    }
}

// Runs a writer beside the plain form; `build` makes the file's bytes from
// our file's (for their header) into the buffer it is given.
void run_write(benchmark::State& state, const std::string& f, const std::function<bool()>& write,
               const std::function<void(const std::vector<char>& ours, std::vector<char>& out)>& build,
               const std::function<void()>& required = nullptr) {
    if (!write()) return state.SkipWithError("write failed");
    const std::vector<char> ours = bytes_of(f);
    std::vector<char> out(ours.size(), 1);
    build(ours, out);
    if (out != ours) return state.SkipWithError("the plain bytes differ from the writer's");
    const std::string plain = f + ".plain";
    bench_support::RunPairs(state, write, [&] {
        build(ours, out);
        return bench_support::WriteDurable(plain, out.data(), out.size());
    });
    state.counters["bytes"] = static_cast<double>(ours.size());
    if (required) {
        // Work the format asks for beyond the baseline, timed alone.
        std::vector<double> t;
        for (int k = 0; k < bench_support::Pairs(); ++k) t.push_back(bench_support::SecondsOf(required));
        state.counters["required_ms"] = 1e3 * bench_support::Median(t);
    }
}

// The DAC header's sums: every sample and its square added in order into
// doubles (the rounding of each step is part of the result, so the sums
// cannot be split or reordered).
void dac_sums(const float* samples, std::size_t n) {
    double s = 0, q = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = samples[i];
        s += v;
        q += v * v;
    }
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(q);
}

std::size_t rpc_header_size(const std::vector<char>& bytes) { return rpc_layout(bytes).data_start; }

void BM_RpcWriteClass(benchmark::State& state) {
    const int p = static_cast<int>(state.range(0));
    const std::string f = dir() + "/write.rsp";
    const auto r = rpc_record(p);
    std::vector<const float*> values;
    for (const auto& v : r.values) values.push_back(v.data());
    run_write(
        state, f, [&] { return Velk::TmlUtil::RPC::Writer::WriteToFile(f.c_str(), r) == 0; },
        [&](const std::vector<char>& ours, std::vector<char>& out) {
            const std::vector<char> header(ours.begin(), ours.begin() + static_cast<long>(rpc_header_size(ours)));
            rpc_bytes(header, values.data(), channels(), p, out);
        });
}

void BM_RpcWriteCApi(benchmark::State& state) {
    const int p = static_cast<int>(state.range(0));
    const std::string f = dir() + "/write_c.rsp";
    const int n = channels();
    const auto r = rpc_record(p);
    TML_AFU_RPC_data_s d;
    TML_AFU_RPC_init_data(&d);
    d.channel_count = n;
    d.point_count = p;
    d.x_values = static_cast<float*>(SM_alloc(sizeof(float) * static_cast<std::size_t>(p)));
    for (int i = 0; i < p; ++i) d.x_values[i] = static_cast<float>(i / 2048.0);
    d.y_values = static_cast<float**>(SM_alloc(sizeof(float*) * static_cast<std::size_t>(n)));
    for (int c = 0; c < n; ++c) {
        d.y_values[c] = static_cast<float*>(SM_alloc(sizeof(float) * static_cast<std::size_t>(p)));
        std::memcpy(d.y_values[c], r.values[static_cast<std::size_t>(c)].data(), sizeof(float) * p);
    }
    run_write(
        state, f, [&] { return TML_AFU_RPC_write_rpc_file(f.c_str(), &d) == 0; },
        [&](const std::vector<char>& ours, std::vector<char>& out) {
            const std::vector<char> header(ours.begin(), ours.begin() + static_cast<long>(rpc_header_size(ours)));
            rpc_bytes(header, d.y_values, n, p, out);
        });
    TML_AFU_RPC_free_data(&d);
}

// ---- DAC ------------------------------------------------------------------------------

struct Samples {
    std::vector<double> x, y;
};

Samples samples(int p) {
    Samples s{std::vector<double>(static_cast<std::size_t>(p)), std::vector<double>(static_cast<std::size_t>(p))};
    for (int i = 0; i < p; ++i) {
        s.x[static_cast<std::size_t>(i)] = i / 2048.0;
        s.y[static_cast<std::size_t>(i)] = value_at(i, 0);
    }
    return s;
}

Velk::TmlUtil::DAC::RecordData dac_record(int p) {
    Velk::TmlUtil::DAC::RecordData d;
    d.abscissa_index = 1;
    d.ordinate_index = 4;
    d.sample_rate = 2048;
    d.values.resize(static_cast<std::size_t>(p));
    for (int i = 0; i < p; ++i) d.values[static_cast<std::size_t>(i)] = static_cast<float>(value_at(i, 0));
    return d;
}

void BM_DacRead(benchmark::State& state) {
    const int p = static_cast<int>(state.range(0));
    const std::string f = dir() + "/read" + std::to_string(p) + ".dac";
    if (Velk::TmlUtil::DAC::Writer::WriteToFile(f.c_str(), dac_record(p)) != 0) return state.SkipWithError("setup");
    std::vector<char> buffer(bytes_of(f).size(), 1);
    double start = 0, step = 0, check = 0;
    {
        TML_AFU_DAC_data_s d;
        TML_AFU_DAC_init_data(&d);
        if (TML_AFU_DAC_read_dac_file(f.c_str(), &d) != 0 || d.point_count != p) return state.SkipWithError("setup");
        start = d.x_values[0];
        step = d.x_values[1] - d.x_values[0];
        TML_AFU_DAC_free_data(&d);
    }
    bench_support::RunPairs(
        state,
        [&] {
            TML_AFU_DAC_data_s d;
            TML_AFU_DAC_init_data(&d);
            const bool ok = TML_AFU_DAC_read_dac_file(f.c_str(), &d) == 0 && d.point_count == p;
            if (ok) check = d.y_values[p - 1];
            TML_AFU_DAC_free_data(&d);
            return ok;
        },
        [&] {
            return plain_two_columns(f, buffer, p, check, [&](const char* bytes, double* x, double* y) {
                const auto* in = reinterpret_cast<const float*>(bytes + 512);
                for (int i = 0; i < p; ++i) x[i] = start + i * step;
                for (int i = 0; i < p; ++i) y[i] = in[i];
            });
        });
}

// The DAC file's bytes: our header block and the blocks after the samples
// as they are, the samples narrowed from `y`.
void dac_bytes(const std::vector<char>& ours, const double* y, int p, std::vector<char>& out) {
    const std::size_t data_end = 512 + 4 * static_cast<std::size_t>(p);
    const std::size_t padded = (data_end + 511) / 512 * 512;
    std::memcpy(out.data(), ours.data(), 512);
    auto* to = reinterpret_cast<float*>(out.data() + 512);
    for (int i = 0; i < p; ++i) to[i] = static_cast<float>(y[i]);
    std::memset(out.data() + data_end, 0, padded - data_end);
    std::memcpy(out.data() + padded, ours.data() + padded, ours.size() - padded);
}

void BM_DacWriteClass(benchmark::State& state) {
    const int p = static_cast<int>(state.range(0));
    const std::string f = dir() + "/write.dac";
    const auto r = dac_record(p);
    std::vector<double> y(r.values.begin(), r.values.end());
    run_write(
        state, f, [&] { return Velk::TmlUtil::DAC::Writer::WriteToFile(f.c_str(), r) == 0; },
        [&](const std::vector<char>& ours, std::vector<char>& out) {
            // The class writer's values are floats already: a copy.
            const std::size_t data_end = 512 + 4 * static_cast<std::size_t>(p);
            std::memcpy(out.data(), ours.data(), 512);
            std::memcpy(out.data() + 512, r.values.data(), 4 * static_cast<std::size_t>(p));
            std::memcpy(out.data() + data_end, ours.data() + data_end, ours.size() - data_end);
        },
        [&] { dac_sums(r.values.data(), r.values.size()); });
}

void BM_DacWriteCApi(benchmark::State& state) {
    const int p = static_cast<int>(state.range(0));
    const std::string f = dir() + "/write_c.dac";
    Samples s = samples(p);
    TML_AFU_DAC_data_s d;
    TML_AFU_DAC_init_data(&d);
    d.function_type = 1;
    d.abscissa_measure = 4;
    d.abscissa_unit = 11;
    d.ordinate_measure = 8;
    d.ordinate_unit = 24;
    d.point_count = p;
    d.x_values = s.x.data();
    d.y_values = s.y.data();
    const std::vector<float> narrowed(s.y.begin(), s.y.end());
    run_write(
        state, f, [&] { return TML_AFU_DAC_write_dac_file(f.c_str(), &d) == 0; },
        [&](const std::vector<char>& ours, std::vector<char>& out) { dac_bytes(ours, s.y.data(), p, out); },
        [&] { dac_sums(narrowed.data(), narrowed.size()); });
}

// ---- MAT ------------------------------------------------------------------------------

// Writes the samples as a MAT file of one ordinate column: 0 or its status.
int write_mat(const std::string& f, Samples& s) {
    double* columns[1] = {s.y.data()};
    TML_AFU_MAT_data_s d;
    TML_AFU_MAT_init_data(&d);
    d.point_count = static_cast<int>(s.x.size());
    d.column_count = 1;
    d.abscissa_values = s.x.data();
    d.ordinate_columns = columns;
    return TML_AFU_MAT_write_mat_file(f.c_str(), &d);
}

bool read_mat(const std::string& f, int p, double* check) {
    TML_AFU_MAT_data_s d;
    TML_AFU_MAT_init_data(&d);
    const bool ok = TML_AFU_MAT_read_mat_file(f.c_str(), &d) == 0 && d.point_count == p;
    if (ok) *check = d.ordinate_columns[0][p - 1];
    TML_AFU_MAT_free_data(&d);
    return ok;
}

void BM_MatRead(benchmark::State& state) {
    const int p = static_cast<int>(state.range(0));
    const std::string f = dir() + "/read" + std::to_string(p) + ".mat";
    {
        Samples s = samples(p);
        if (write_mat(f, s) != 0) return state.SkipWithError("setup");
    }
    std::vector<char> buffer(bytes_of(f).size(), 1);
    double check = 0;
    bench_support::RunPairs(
        state, [&] { return read_mat(f, p, &check); },
        [&] {
            // Level 4: a header of five integers and the name "ans", then
            // the columns of abscissa and ordinate.
            return plain_two_columns(f, buffer, p, check, [&](const char* bytes, double* x, double* y) {
                const auto* in = reinterpret_cast<const double*>(bytes + 24);
                for (int i = 0; i < p; ++i) {
                    x[i] = in[2 * i];
                    y[i] = in[2 * i + 1];
                }
            });
        });
}

void BM_MatWrite(benchmark::State& state) {
    const int p = static_cast<int>(state.range(0));
    const std::string f = dir() + "/write.mat";
    Samples s = samples(p);
    run_write(
        state, f, [&] { return write_mat(f, s) == 0; },
        [&](const std::vector<char>& ours, std::vector<char>& out) {
            std::memcpy(out.data(), ours.data(), 24);
            auto* to = reinterpret_cast<double*>(out.data() + 24);
            for (int i = 0; i < p; ++i) {
                to[2 * i] = s.x[static_cast<std::size_t>(i)];
                to[2 * i + 1] = s.y[static_cast<std::size_t>(i)];
            }
        });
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
    const int p = static_cast<int>(state.range(0));
    const std::string f = dir() + "/read5-" + std::to_string(p) + ".mat";
    {
        const Samples s = samples(p);
        std::vector<char> out(128, ' ');
        out[124] = 0;
        out[125] = 1;
        out[126] = 'I';
        out[127] = 'M';
        put_matrix(out, 'x', s.x);
        put_matrix(out, 'y', s.y);
        std::ofstream(f, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
    }
    std::vector<char> buffer(bytes_of(f).size(), 1);
    double check = 0;
    const std::size_t x_at = 128 + 56, y_at = x_at + 8 * static_cast<std::size_t>(p) + 56;
    bench_support::RunPairs(
        state, [&] { return read_mat(f, p, &check); },
        [&] {
            return plain_two_columns(f, buffer, p, check, [&](const char* bytes, double* x, double* y) {
                std::memcpy(x, bytes + x_at, 8 * static_cast<std::size_t>(p));
                std::memcpy(y, bytes + y_at, 8 * static_cast<std::size_t>(p));
            });
        });
}

void reads(benchmark::internal::Benchmark* b) {
    for (int p : {10000, 100000, 1000000, 10000000}) b->Arg(p);
}

}  // namespace

#define TML_PAIRED(bm) BENCHMARK(bm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench_support::Pairs())
TML_PAIRED(BM_RpcRead)->Apply(reads);
TML_PAIRED(BM_DacRead)->Apply(reads);
TML_PAIRED(BM_MatRead)->Apply(reads);
TML_PAIRED(BM_MatReadLevel5)->Apply(reads);
TML_PAIRED(BM_RpcWriteClass)->Arg(10000)->Arg(1000000);
TML_PAIRED(BM_RpcWriteCApi)->Arg(10000)->Arg(1000000);
TML_PAIRED(BM_DacWriteClass)->Arg(10000)->Arg(1000000);
TML_PAIRED(BM_DacWriteCApi)->Arg(10000)->Arg(1000000);
TML_PAIRED(BM_MatWrite)->Arg(10000)->Arg(1000000);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
