// Reading and writing a CSV template of one million rows (two columns, full
// header), and writing the same bytes with one fwrite as the baseline.
//
// The file is written once with our writer, at the path in the environment
// variable TML_BENCH_CSV_FILE when it is set (bench/csv_template_vs_numpy
// reads the same file with numpy), else in the temporary directory. With
// TML_BENCH_SERVE=read the program reads one line after another from stdin
// and answers each with the time of one read of the file, so that the
// script can time numpy.loadtxt in between (interleaved pairs).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.h"

#include "kestra/memory.h"
#include "kestra/str.h"
#include "tmlutil/tml_afu_csv_template.h"

namespace {

constexpr int kRows = 1000000;

// The template of the benchmark: x = 1e-4 i, y = 3.5 sin(0.001 i).
void FillTemplate(TML_AFU_CSV_template_data_s* t) {
    TML_AFU_CSV_init_template_data(t);
    STR_copy("bench", sizeof t->record_name, t->record_name);
    t->write_header = 1;
    t->column_line = true;
    t->column_count = 2;
    t->column_names = static_cast<char**>(SM_alloc(2 * sizeof(char*)));
    t->column_names[0] = SM_string_copy("X_Value");
    t->column_names[1] = SM_string_copy("Real");
    t->row_count = kRows;
    t->abscissa_values = static_cast<double*>(SM_alloc(kRows * sizeof(double)));
    t->ordinate_columns = static_cast<double**>(SM_alloc(sizeof(double*)));
    t->ordinate_columns[0] = static_cast<double*>(SM_alloc(kRows * sizeof(double)));
    for (int i = 0; i < kRows; ++i) {
        t->abscissa_values[i] = 1e-4 * i;
        t->ordinate_columns[0][i] = std::sin(0.001 * i) * 3.5;
    }
}

const std::string& BenchFile() {
    static const std::string path = [] {
        const char* env = std::getenv("TML_BENCH_CSV_FILE");
        std::string p = env && *env ? env
                                    : (std::filesystem::temp_directory_path() /
                                       ("tml_bench_million_" + std::to_string(::getpid()) + ".csv"))
                                          .string();
        TML_AFU_CSV_template_data_s t;
        FillTemplate(&t);
        if (TML_AFU_CSV_create_template_csv(p.c_str(), &t) != 0) std::abort();
        TML_AFU_CSV_free_template_data(&t);
        return p;
    }();
    return path;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One read of the file: false when it does not read back.
bool ReadOnce() {
    TML_AFU_CSV_template_data_s t;
    const int status = TML_AFU_CSV_read_csv_data(BenchFile().c_str(), &t);
    const bool ok = status == 0 && t.row_count == kRows;
    benchmark::DoNotOptimize(t.abscissa_values);
    TML_AFU_CSV_free_template_data(&t);
    return ok;
}

void BM_CsvTemplateReadMillionRows(benchmark::State& state) {
    BenchFile();
    for (auto _ : state)
        if (!ReadOnce()) return state.SkipWithError("the file did not read back");
    state.counters["rows"] = kRows;
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CsvTemplateReadMillionRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// Our writer and, in the same iteration, one fwrite (and fclose) of the
// bytes it wrote into another file: the counter "ratio" is the median of
// the pairs' ratios of our time to fwrite's.
void BM_CsvTemplateWriteVsFwrite(benchmark::State& state) {
    TML_AFU_CSV_template_data_s t;
    FillTemplate(&t);
    const std::string dir = bench_support::ScratchDir("tml_bench_csv_write");
    const std::string ours = dir + "/ours.csv";
    const std::string plain = dir + "/fwrite.csv";
    if (TML_AFU_CSV_create_template_csv(ours.c_str(), &t) != 0) state.SkipWithError("the writer failed");
    std::ifstream in(ours, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> ratios, fwrite_times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (TML_AFU_CSV_create_template_csv(ours.c_str(), &t) != 0) state.SkipWithError("the writer failed");
        const auto t1 = std::chrono::steady_clock::now();
        FILE* f = std::fopen(plain.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
            state.SkipWithError("fwrite failed");
        const auto t2 = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(t1 - t0));
        ratios.push_back(Seconds(t1 - t0) / Seconds(t2 - t1));
        fwrite_times.push_back(Seconds(t2 - t1));
    }
    TML_AFU_CSV_free_template_data(&t);
    state.counters["rows"] = kRows;
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["fwrite_ms"] = bench_support::Median(fwrite_times) * 1e3;
    state.counters["ratio"] = bench_support::Median(ratios);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_CsvTemplateWriteVsFwrite)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    if (const char* serve = std::getenv("TML_BENCH_SERVE"); serve && std::string(serve) == "read") {
        BenchFile();
        return bench_support::Serve(ReadOnce);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!std::getenv("TML_BENCH_CSV_FILE")) std::filesystem::remove(BenchFile());
    return 0;
}
