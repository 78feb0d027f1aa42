// Dataset 58 of one million points: the text read (reader, dataset mapping
// and the values as floats) and the export of an AFU record to a universal
// file.
//
// The export runs in interleaved pairs beside its baseline: the store's own
// read of the record from the AFU file by its name (header and values in one
// read) and fopen, fwrite, fflush, fsync, fclose and a rename of the bytes
// our export wrote (bench_support.h); Arg = points. Two records: data type 2
// (real single precision, 6E13.5) and data type 4 (real double precision,
// 4E20.12).
//
// The read is of the exported data-type-4 file of one million points; its
// numeric block alone (record 12) is written to the path in
// TML_BENCH_UNV58_BLOCK when that is set. With TML_BENCH_SERVE=read the
// program reads one line after another from stdin and answers each with
// the time of one text read, for bench/unv58_vs_numpy.sh, which times
// numpy.loadtxt of the block in between.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "tmlutil/tml_afu_manager_exchange.h"
#include "tmlutil/tml_afu_record_creation.h"
#include "tmlutil/tml_afu_unv58.h"
#include "wrena/wrena.h"
// The library's field formatter, to time the formatting alone.
#include "../platform/wrena/src/unv_fields.h"

namespace fs = std::filesystem;

namespace {

constexpr int kReadPoints = 1000000;

std::string dir() { return bench_support::ScratchDir("unv58-bench"); }

// An AFU file of one evenly spaced real record of `points` points whose
// values span many magnitudes and both signs.
std::string make_afu(int data_type, int points) {
    const std::string p = dir() + "/type" + std::to_string(data_type) + "-" + std::to_string(points) + ".afu";
    fs::remove(p);
    std::vector<float> x(points), y(points);
    for (int i = 0; i < points; ++i) {
        x[i] = static_cast<float>(1e-4 * i);
        y[i] = static_cast<float>(std::sin(1e-3 * i) * std::pow(10.0, (i % 13) - 6));
    }
    TML_AFU_CreateEmptyAfu(p.c_str());
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::snprintf(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], TML_PLOVA_TEXT_SLOT_SIZE, "million");
    h.function_type = 1;
    h.data_type = data_type;
    h.spacing = 1;
    h.point_count = points;
    h.abscissa_increment = 1e-4f;
    h.record_index = 1;
    if (TML_AFU_AddRecord(p.c_str(), -1, 1, &h, x.data(), y.data(), points, 1, 0, true) != 0) std::abort();
    return p;
}

const std::string& afu_file(int data_type, int points) {
    static std::map<std::pair<int, int>, std::string>& files = *new std::map<std::pair<int, int>, std::string>;
    auto& f = files[{data_type, points}];
    if (f.empty()) f = make_afu(data_type, points);
    return f;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The exported data-type-4 file, the source of the read.
const std::string& read_source() {
    static const std::string& path = *new std::string([] {
        const std::string p = dir() + "/source.unv";
        if (TML_AFU_MANAGER_export_afu_to_unv58(afu_file(4, kReadPoints).c_str(), p.c_str()) != 0) std::abort();
        if (const char* block = std::getenv("TML_BENCH_UNV58_BLOCK"); block && *block) {
            // Record 12: the lines after the eleventh record line of dataset 58 up to its delimiter.
            std::ifstream in(p);
            std::ofstream out(block);
            std::string line;
            int state = 0, after = 0;
            while (std::getline(in, line)) {
                if (state == 0 && line == "    58") {
                    state = 1;
                } else if (state == 1 && ++after == 11) {
                    state = 2;
                } else if (state == 2) {
                    if (line == "    -1") break;
                    out << line << '\n';
                }
            }
        }
        return p;
    }());
    return path;
}

// One text read of the source: false when it does not read back.
bool text_read() {
    const std::string& path = read_source();
    Velk::CaeFem::UnvReader reader(path.c_str());
    std::unique_ptr<Velk::CaeFem::IUnvModel> model(Velk::CaeFem::UnvModelFactory::Get(reader));
    if (!model || model->DS58Records().size() != 1) return false;
    const Velk::CaeFem::DS164Units* units = model->UnitsDatasets().empty() ? nullptr : model->UnitsDatasets()[0];
    const Velk::CaeFem::DS58Record* r = model->DS58Records()[0];
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    TML_AFU_UNV58_fill_record_header(r, units, &h);
    float* x = nullptr;
    float* y = nullptr;
    TML_AFU_UNV58_ask_record_values(r, units, &x, &y);
    const bool ok = x && y && y[kReadPoints - 1] == y[kReadPoints - 1];
    SM_free(x);
    SM_free(y);
    return ok;
}

void BM_Unv58TextRead(benchmark::State& state) {
    for (auto _ : state)
        if (!text_read()) return state.SkipWithError("the file did not read back");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(read_source())));
}

// The export beside the store's read of the record and the durable write
// of the same bytes.
void BM_Unv58Export(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0)), points = static_cast<int>(state.range(1));
    const std::string target = dir() + "/export" + std::to_string(type) + ".unv";
    const std::string plain = dir() + "/plain" + std::to_string(type) + ".unv";
    const std::string& afu = afu_file(type, points);
    if (TML_AFU_MANAGER_export_afu_to_unv58(afu.c_str(), target.c_str()) != 0) return state.SkipWithError("export failed");
    const std::string bytes = read_all(target);
    bench_support::RunPairs(
        state, [&] { return TML_AFU_MANAGER_export_afu_to_unv58(afu.c_str(), target.c_str()) == 0; },
        [&] {
            TML_plova_header_s h;
            TML_AFU_InitializePlovaHeader(&h);
            float *x = nullptr, *first = nullptr, *second = nullptr;
            int count = 0, format = 0;
            const bool ok = TML_AFU_ReadDataParts(afu.c_str(), 1, TML_AFU_ask_file_handle(afu.c_str()), &h, &x, &first,
                                                  &second, &count, &format) == 0 &&
                            count == points;
            SM_free(x);
            SM_free(first);
            SM_free(second);
            return ok && bench_support::WriteDurable(plain, bytes.data(), bytes.size());
        });
    state.counters["bytes"] = static_cast<double>(bytes.size());
    // The text formatting that the baseline leaves out, timed alone: the
    // record's values in their fields (6E13.5 or 4E20.12) into memory.
    std::vector<double> values(static_cast<std::size_t>(points));
    {
        float *x = nullptr, *first = nullptr, *second = nullptr;
        int count = 0, format = 0;
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        if (TML_AFU_ReadDataParts(afu.c_str(), 1, -1, &h, &x, &first, &second, &count, &format) == 0 && count == points)
            for (int i = 0; i < points; ++i) values[static_cast<std::size_t>(i)] = first[i];
        SM_free(x);
        SM_free(first);
        SM_free(second);
    }
    const int width = type == 2 ? 13 : 20, decimals = type == 2 ? 5 : 12;
    std::vector<char> text(static_cast<std::size_t>(points) * static_cast<std::size_t>(width + 1));
    std::vector<double> t;
    for (int k = 0; k < bench_support::Pairs(); ++k)
        t.push_back(bench_support::SecondsOf([&] {
            char* out = text.data();
            for (double v : values) out += wrena::detail::FormatReal(out, v, width, decimals);
            benchmark::DoNotOptimize(text.data());
        }));
    state.counters["format_ms"] = 1e3 * bench_support::Median(t);
}

}  // namespace

BENCHMARK(BM_Unv58TextRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unv58Export)
    ->ArgsProduct({{2, 4}, {10000, 100000, 1000000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_support::Pairs());

int main(int argc, char** argv) {
    if (const char* serve = std::getenv("TML_BENCH_SERVE"); serve && std::string(serve) == "read") {
        read_source();
        return bench_support::Serve(text_read);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
