// The fast RMS fit of a 2000-point PSD (P = 4000, order 8, relative order 1,
// LogLog) and the save + read-back of the fitted record. The PSD is the
// squared magnitude of four base-excited resonances (20, 80, 300 and
// 1000 Hz, 5 % damping) on 2000 log-spaced frequencies from 5 to 2000 Hz;
// bench/fastrms_vs_scipy.py builds the same curve.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "tmlutil/tml_fastrms_fit.h"

namespace {

constexpr int kPoints = 2000;

void MakePsd(std::vector<float>& x, std::vector<float>& y) {
    x.resize(kPoints);
    y.resize(kPoints);
    const double pi = 3.141592653589793;
    for (int i = 0; i < kPoints; ++i) {
        const double f = 5.0 * std::pow(400.0, static_cast<double>(i) / (kPoints - 1));
        const std::complex<double> s(0.0, 2.0 * pi * f);
        std::complex<double> h = 1.0;
        for (double fn : {20.0, 80.0, 300.0, 1000.0}) {
            const double wn = 2.0 * pi * fn, zeta = 0.05;
            h *= (2.0 * zeta * wn * s + wn * wn) / (s * s + 2.0 * zeta * wn * s + wn * wn);
        }
        x[i] = static_cast<float>(f);
        y[i] = static_cast<float>(std::norm(h));
    }
}

struct Outputs {
    double rms = 0;
    int oc = 0, fc = 0, cc = 0;
    double *ox = nullptr, *oy = nullptr, *fx = nullptr, *fy = nullptr, *co = nullptr;
    ~Outputs() {
        for (double* p : {ox, oy, fx, fy, co}) SM_free(p);
    }
    int Fit(const std::vector<float>& x, const std::vector<float>& y) {
        const float second = 0.0f;
        return TML_MATH_calculate_fast_rms_psd_fit(12, kPoints, x.data(), y.data(), &second, 4000, 8, 1, 0, 0.5, 0,
                                                   0.0, 1, &rms, &oc, &ox, &oy, &fc, &fx, &fy, &cc, &co);
    }
};

void BM_FastRmsFit(benchmark::State& state) {
    std::vector<float> x, y;
    MakePsd(x, y);
    Outputs out;
    for (auto _ : state) {
        if (out.Fit(x, y) != 0) state.SkipWithError("the fit failed");
    }
    state.counters["rms_error"] = out.rms;
}
BENCHMARK(BM_FastRmsFit)->Unit(benchmark::kMillisecond);

void BM_PsdFitSaveAndGet(benchmark::State& state) {
    std::vector<float> x, y;
    MakePsd(x, y);
    Outputs out;
    if (out.Fit(x, y) != 0) {
        state.SkipWithError("the fit failed");
        return;
    }
    const std::string file = bench_support::ScratchDir("fastrms") + "/fit.afu";
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::snprintf(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], TML_PLOVA_TEXT_SLOT_SIZE, "psd");
    h.function_type = 9;
    h.data_type = 2;
    h.abscissa_group.data_type = 18;
    h.ordinate_group.data_type = 12;
    h.point_count = kPoints;
    h.abscissa_start = x.front();
    h.abscissa_increment = x.back();
    std::filesystem::remove(file);  // the benchmark library may run this function more than once
    if (TML_AFU_CreateAfuAndAddRecord(file.c_str(), &h, x.data(), y.data(), kPoints, 0, 0) != 0) {
        state.SkipWithError("the source record could not be written");
        return;
    }
    const int source = h.record_index;
    for (auto _ : state) {
        // The fit goes in as a new record, which is read back and deleted
        // (untimed), so that the file does not grow.
        int status = TML_MATH_SINGLE_fast_rms_psdfit_save_afu(file.c_str(), source, 0, nullptr, 4000, 8, 1, 0, 0.5,
                                                              0, 0.0, 1, out.rms, out.fc, out.fx, out.fy, out.cc,
                                                              out.co, false);
        int highest = 0;
        TML_AFU_GetHighestIndexOfAllRecords(file.c_str(), -1, &highest);
        char* name = nullptr;
        TML_AFU_AskRecordName(file.c_str(), -1, highest, &name);
        int P, order, rel, hp, lobes, method, oc, fc, cc, measure, even;
        double cutoff, slope, rms, start, inc;
        double *ox = nullptr, *oy = nullptr, *fx = nullptr, *fy = nullptr, *co = nullptr;
        Velk::CaeUtils::Tml::BaseUnit u1, u2;
        if (status == 0)
            status = TML_MATH_SINGLE_fast_rms_psdfit_get_afu(file.c_str(), highest, name, &P, &order, &rel, &hp,
                                                             &cutoff, &lobes, &slope, &method, &rms, &oc, &ox, &oy,
                                                             &fc, &fx, &fy, &cc, &co, &u1, &u2, &measure, &even,
                                                             &start, &inc);
        for (double* p : {ox, oy, fx, fy, co}) SM_free(p);
        SM_free(name);
        state.PauseTiming();
        TML_AFU_DeleteRecord(file.c_str(), highest, -1);
        state.ResumeTiming();
        if (status != 0) state.SkipWithError("the save or the read-back failed");
    }
}
BENCHMARK(BM_PsdFitSaveAndGet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
