// Reading a punch file of about 100 MB (written by bench/make_pch_bench.py)
// with the punch reader, beside a plain line read of the same file through
// the system services' line reader, in one run; prints both in MB/s and the
// ratio of the reader's speed to the line read's.
// TML_BENCH_PCH_FILE names an existing file to read instead.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench_support.h"
#include "kestra/cfi.h"
#include "kestra/memory.h"
#include "kestra/ustring.h"
#include "marlo/testing.h"
#include "plova/plova.h"
#include "tmlutil/tml_afu_pch.h"

namespace {

const std::string& punch_file() {
    static const std::string file = [] {
        if (const char* given = std::getenv("TML_BENCH_PCH_FILE")) return std::string(given);
        const std::string f = bench_support::ScratchDir("pch-bench") + "/bench.pch";
        const std::string command =
            "/usr/bin/python3 " TML_BENCH_SOURCE_DIR "/make_pch_bench.py '" + f + "' 100";
        if (std::system(command.c_str()) != 0) std::abort();
        return f;
    }();
    return file;
}

double file_megabytes() { return static_cast<double>(std::filesystem::file_size(punch_file())) / 1e6; }

void report(benchmark::State& state) {
    state.counters["MB/s"] = benchmark::Counter(file_megabytes(), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PchRead(benchmark::State& state) {
    const PA_AFU_MANAGER_requested_measure_type types[] = {PA_AFU_MANAGER_requested_measure_type_Displacement,
                                                           PA_AFU_MANAGER_requested_measure_type_Velocity,
                                                           PA_AFU_MANAGER_requested_measure_type_Acceleration};
    marlo::testing::Capture(true);
    for (auto _ : state) {
        int count = 0;
        TML_AFU_record_data_s* records = nullptr;
        if (TML_AFU_PCH_read_pch_data(punch_file().c_str(), count, types, 3, &records) != 0) std::abort();
        for (int k = 0; k < count; ++k) TML_AFU_FreeRecordData(&records[k]);
        SM_free(records);
        marlo::testing::Clear();
    }
    report(state);
}

void BM_PlainLineRead(benchmark::State& state) {
    for (auto _ : state) {
        int handle = -1;
        if (CFI_open_file(punch_file().c_str(), CFI_ACCESS_READ, CFI_TYPE_PUNCH, 2, &handle) != 0) std::abort();
        Velk::UString line;
        std::size_t bytes = 0;
        while (CFI_read_line(handle, line) == 0) bytes += line.byte_length();
        CFI_close_file(handle, 0);
        benchmark::DoNotOptimize(bytes);
    }
    report(state);
}

BENCHMARK(BM_PlainLineRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PchRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console report, keeping each benchmark's speed for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto it = run.counters.find("MB/s");
            if (it != run.counters.end()) speeds[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> speeds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    punch_file();  // written before anything is timed
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double line = reporter.speeds["BM_PlainLineRead/real_time"];
    const double pch = reporter.speeds["BM_PchRead/real_time"];
    if (line > 0 && pch > 0)
        std::printf("punch reader %.1f MB/s, plain line read %.1f MB/s: %.2f of the line read\n", pch, line,
                    pch / line);
    benchmark::Shutdown();
    return 0;
}
