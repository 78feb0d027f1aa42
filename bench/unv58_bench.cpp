// Dataset 58 of one million points: the text read (reader, dataset mapping
// and the values as floats) and the export of an AFU record to a universal
// file, each beside its baseline in the same run. The export's baselines
// are fwrite of the same bytes to a file of the same folder, alone and with
// the fsync that the export does when it puts its file in place.
//
// Two records: data type 2 (real single precision, 6E13.5) and data type 4
// (real double precision, 4E20.12). The read is of the exported data-type-4
// file; its numeric block alone (record 12) is written to the path in
// TML_BENCH_UNV58_BLOCK when that is set, for bench/unv58_vs_numpy.sh.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "tmlutil/tml_afu_manager_exchange.h"
#include "tmlutil/tml_afu_unv58.h"
#include "wrena/wrena.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPoints = 1000000;

std::string dir() { return bench_support::ScratchDir("unv58-bench"); }

// An AFU file of one evenly spaced real record of kPoints points whose
// values span many magnitudes and both signs.
std::string make_afu(int data_type) {
    const std::string p = dir() + "/type" + std::to_string(data_type) + ".afu";
    fs::remove(p);
    std::vector<float> x(kPoints), y(kPoints);
    for (int i = 0; i < kPoints; ++i) {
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
    h.point_count = kPoints;
    h.abscissa_increment = 1e-4f;
    h.record_index = 1;
    if (TML_AFU_AddRecord(p.c_str(), -1, 1, &h, x.data(), y.data(), kPoints, 1, 0, true) != 0) std::abort();
    return p;
}

const std::string& afu_file(int data_type) {
    static const std::string& single = *new std::string(make_afu(2));
    static const std::string& twice = *new std::string(make_afu(4));
    return data_type == 2 ? single : twice;
}

std::string export_path(int data_type) { return dir() + "/export" + std::to_string(data_type) + ".unv"; }

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The exported data-type-4 file, the source of the read.
const std::string& read_source() {
    static const std::string& path = *new std::string([] {
        const std::string p = dir() + "/source.unv";
        if (TML_AFU_MANAGER_export_afu_to_unv58(afu_file(4).c_str(), p.c_str()) != 0) std::abort();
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

void BM_Unv58TextRead(benchmark::State& state) {
    const std::string& path = read_source();
    for (auto _ : state) {
        Velk::CaeFem::UnvReader reader(path.c_str());
        std::unique_ptr<Velk::CaeFem::IUnvModel> model(Velk::CaeFem::UnvModelFactory::Get(reader));
        if (!model || model->DS58Records().size() != 1) {
            state.SkipWithError("the file did not read back");
            break;
        }
        const Velk::CaeFem::DS164Units* units = model->UnitsDatasets().empty() ? nullptr : model->UnitsDatasets()[0];
        const Velk::CaeFem::DS58Record* r = model->DS58Records()[0];
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        TML_AFU_UNV58_fill_record_header(r, units, &h);
        float* x = nullptr;
        float* y = nullptr;
        TML_AFU_UNV58_ask_record_values(r, units, &x, &y);
        benchmark::DoNotOptimize(y);
        SM_free(x);
        SM_free(y);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(path)));
}

void BM_Unv58Export(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    const std::string target = export_path(type);
    const std::string& afu = afu_file(type);
    for (auto _ : state)
        if (TML_AFU_MANAGER_export_afu_to_unv58(afu.c_str(), target.c_str()) != 0) state.SkipWithError("export failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(target)));
}

// fwrite of the bytes the export wrote, to a new file of the same folder;
// with range(1) set, also flushed and synced as the export does.
void BM_FwriteSameBytes(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    const bool sync = state.range(1) != 0;
    if (!fs::exists(export_path(type)) &&
        TML_AFU_MANAGER_export_afu_to_unv58(afu_file(type).c_str(), export_path(type).c_str()) != 0)
        std::abort();
    const std::string bytes = read_all(export_path(type));
    const std::string target = dir() + "/fwrite" + std::to_string(type) + ".unv";
    for (auto _ : state) {
        std::FILE* f = std::fopen(target.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) state.SkipWithError("fwrite failed");
        if (sync) {
            std::fflush(f);
            ::fsync(::fileno(f));
        }
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

}  // namespace

BENCHMARK(BM_Unv58TextRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unv58Export)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FwriteSameBytes)->Args({2, 0})->Args({4, 0})->Args({2, 1})->Args({4, 1})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
