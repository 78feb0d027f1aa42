// Export of a holder with 100 records of 10^5 points (one data block: a
// shared abscissa and 100 columns) as a CSV file of version 2.0. The file
// goes to TML_BENCH_CSV_BLOCKS_FILE when it is set (the comparison with
// numpy.savetxt, bench/csv_blocks_vs_numpy.sh, reads it), else to a scratch
// folder.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "plova/plova.h"
#include "tmlutil/tml_csv_data_block.h"

using namespace Velk::CaeUtils::Tml;

namespace {

constexpr int kRecords = 100;
constexpr int kPoints = 100000;

const CsvDataHolder& holder() {
    static const CsvDataHolder* h = [] {
        auto* out = new CsvDataHolder;
        TML_plova_header_s header;
        TML_AFU_InitializePlovaHeader(&header);
        header.function_type = 1;
        const CsvDataHeader codes(&header, "record", {}, {});
        CsvValues x(kPoints);
        for (int k = 0; k < kPoints; ++k) x[static_cast<std::size_t>(k)] = k * 1e-4;
        for (int r = 0; r < kRecords; ++r) {
            CsvValues y(kPoints);
            for (int k = 0; k < kPoints; ++k) y[static_cast<std::size_t>(k)] = std::sin(1e-3 * k * (r + 1)) * (r + 1);
            CsvRecord record(codes, new CsvData(new CsvValues(x), new CsvColumns{std::move(y)}));
            if (!out->AddRecord(&record)) std::abort();
        }
        if (out->AskNumBlocks() != 1) std::abort();
        return out;
    }();
    return *h;
}

void BM_CsvBlocksExport(benchmark::State& state) {
    const char* given = std::getenv("TML_BENCH_CSV_BLOCKS_FILE");
    const std::string file = given ? given : bench_support::ScratchDir("csv-blocks-bench") + "/export.csv";
    const CsvDataHolder& h = holder();
    for (auto _ : state) {
        CsvFileExporter exporter(&h, file.c_str(), true);
        if (exporter.Write() != 0) std::abort();
    }
    state.counters["values/s"] = benchmark::Counter(static_cast<double>(kPoints) * (kRecords + 1),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_CsvBlocksExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
