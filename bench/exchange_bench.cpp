// Import of a universal file of 100 records of 100,000 points into an AFU
// file through the record manager, and export of that AFU file back, beside
// the parts they are made of run alone: the universal-file reader with the
// dataset mapping, the store's writes, the store's reads and the
// universal-file writer. bench/exchange_overhead.sh prints the manager's own
// share of each road.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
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

int records() {
    const char* v = std::getenv("TML_BENCH_RECORDS");
    return v ? std::max(1, std::atoi(v)) : 100;
}
int points() {
    const char* v = std::getenv("TML_BENCH_POINTS");
    return v ? std::max(2, std::atoi(v)) : 100000;
}

std::string dir() { return bench_support::ScratchDir("exchange-bench"); }

// The universal file of the import, written once with the library's writer.
const std::string& source_file() {
    static const std::string& path = *new std::string([] {
        const std::string p = dir() + "/source.unv";
        Velk::CaeFem::UnvWriter writer(p.c_str());
        std::unique_ptr<Velk::CaeFem::IUnvModel> model(
            Velk::CaeFem::UnvModelFactory::Get(Velk::CaeFem::UnvModelFactory::Default, writer));
        model->HeaderDataset()->Write();
        model->UnitsDataset()->Write();
        for (int r = 0; r < records(); ++r) {
            Velk::CaeFem::DS58Record* d = model->NewDS58Record();
            d->idLines = {"record " + std::to_string(r), "NONE", "NONE", "NONE", "NONE"};
            d->dofIdentification.functionType = 1;
            d->dofIdentification.functionIdentificationNumber = r + 1;
            d->dofIdentification.responseNode = r + 1;
            d->dofIdentification.responseDirection = 3;
            d->dataForm.ordinateDataType = 2;
            d->dataForm.numberOfPoints = points();
            d->dataForm.abscissaSpacing = 1;
            d->dataForm.abscissaIncrement = 1e-4;
            d->abscissa.dataType = 17;
            d->ordinateNumerator.dataType = 12;
            d->values.resize(static_cast<std::size_t>(points()));
            for (int i = 0; i < points(); ++i) d->values[static_cast<std::size_t>(i)] = std::sin(1e-3 * i * (r + 1));
            d->Write();
        }
        return p;
    }());
    return path;
}

// An AFU file holding the records of the source file, for the exports.
const std::string& afu_file() {
    static const std::string& path = *new std::string([] {
        const std::string p = dir() + "/records.afu";
        fs::remove(p);
        if (TML_AFU_MANAGER_import_afu_from_unv58(source_file().c_str(), p.c_str(), false) != 0) std::abort();
        return p;
    }());
    return path;
}

void report(benchmark::State& state) {
    state.counters["points"] = benchmark::Counter(static_cast<double>(records()) * points(),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ImportThroughManager(benchmark::State& state) {
    const std::string target = dir() + "/import.afu";
    source_file();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(target);
        state.ResumeTiming();
        if (TML_AFU_MANAGER_import_afu_from_unv58(source_file().c_str(), target.c_str(), false) != 0)
            state.SkipWithError("import failed");
    }
    report(state);
}

// The reader and the dataset mapping without the manager or the store.
void BM_ReaderAlone(benchmark::State& state) {
    source_file();
    for (auto _ : state) {
        Velk::CaeFem::UnvReader reader(source_file().c_str());
        std::unique_ptr<Velk::CaeFem::IUnvModel> model(Velk::CaeFem::UnvModelFactory::Get(reader));
        const Velk::CaeFem::DS164Units* units = model->UnitsDatasets().empty() ? nullptr : model->UnitsDatasets()[0];
        for (const Velk::CaeFem::DS58Record* r : model->DS58Records()) {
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
    }
    report(state);
}

// The store's writes of as many records of as many points.
void BM_StoreWritesAlone(benchmark::State& state) {
    const std::string target = dir() + "/store.afu";
    std::vector<float> x(static_cast<std::size_t>(points())), y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<float>(1e-4 * i);
        y[i] = static_cast<float>(std::sin(1e-3 * i));
    }
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(target);
        state.ResumeTiming();
        TML_AFU_CreateEmptyAfu(target.c_str());
        for (int r = 0; r < records(); ++r) {
            TML_plova_header_s h;
            TML_AFU_InitializePlovaHeader(&h);
            std::snprintf(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], TML_PLOVA_TEXT_SLOT_SIZE, "r%d", r + 1);
            h.function_type = 1;
            h.data_type = 2;
            h.spacing = 1;
            h.point_count = points();
            h.abscissa_increment = 1e-4f;
            h.record_index = r + 1;
            if (TML_AFU_AddRecord(target.c_str(), -1, 1, &h, x.data(), y.data(), points(), 1, 0, true) != 0)
                state.SkipWithError("store write failed");
        }
    }
    report(state);
}

void BM_ExportThroughManager(benchmark::State& state) {
    const std::string target = dir() + "/export.unv";
    afu_file();
    for (auto _ : state)
        if (TML_AFU_MANAGER_export_afu_to_unv58(afu_file().c_str(), target.c_str()) != 0)
            state.SkipWithError("export failed");
    report(state);
}

// The store's reads of every record of the AFU file.
void BM_StoreReadsAlone(benchmark::State& state) {
    afu_file();
    for (auto _ : state) {
        for (int r = 1; r <= records(); ++r) {
            TML_plova_header_s h;
            TML_AFU_InitializePlovaHeader(&h);
            TML_AFU_ReadHeader(afu_file().c_str(), r, -1, &h);
            float* x = nullptr;
            float* y = nullptr;
            int n = 0, format = 0;
            TML_AFU_ReadData(afu_file().c_str(), r, -1, &x, &y, &n, &format);
            benchmark::DoNotOptimize(y);
            SM_free(x);
            SM_free(y);
        }
    }
    report(state);
}

// The universal-file writer of as many records from memory.
void BM_WriterAlone(benchmark::State& state) {
    const std::string target = dir() + "/writer.unv";
    std::vector<double> values(static_cast<std::size_t>(points()));
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = std::sin(1e-3 * i);
    for (auto _ : state) {
        Velk::CaeFem::UnvWriter writer(target.c_str());
        std::unique_ptr<Velk::CaeFem::IUnvModel> model(
            Velk::CaeFem::UnvModelFactory::Get(Velk::CaeFem::UnvModelFactory::Default, writer));
        model->HeaderDataset()->Write();
        model->UnitsDataset()->Write();
        for (int r = 0; r < records(); ++r) {
            Velk::CaeFem::DS58Record* d = model->NewDS58Record();
            d->idLines = {"record", "NONE", "NONE", "NONE", "NONE"};
            d->dofIdentification.functionType = 1;
            d->dataForm.ordinateDataType = 2;
            d->dataForm.numberOfPoints = points();
            d->dataForm.abscissaSpacing = 1;
            d->dataForm.abscissaIncrement = 1e-4;
            d->values = values;
            d->Write();
            Velk::CaeFem::DS1858Record* c = model->NewCompanionRecord(r + 1);
            c->Write();
        }
    }
    report(state);
}

}  // namespace

BENCHMARK(BM_ImportThroughManager)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReaderAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreWritesAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportThroughManager)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreReadsAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriterAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
