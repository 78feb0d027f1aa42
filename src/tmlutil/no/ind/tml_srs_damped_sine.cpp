// rsp2tim1: a time history whose shock response spectrum approaches a
// target, as a sum of damped sines, one per frequency of a one-twelfth-octave
// grid, each with a random phase, delay and decay; the amplitudes are
// corrected in passes, whole attempts (trials) are repeated, and the best
// signal met is kept. Double precision inside; random numbers from the
// system services' RAND_drand48, never seeded here.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "kestra/memory.h"
#include "kestra/rand.h"
#include "tml_srs_synthesis_steps.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_srs_synthesis.h"

namespace tml::synth {

DampedSineWaveforms::DampedSineWaveforms(int m, int n)
    : m_(m), n_(n), cells_(std::size_t(m > 0 ? m : 0) * std::size_t(n > 0 ? n : 0)) {
    if (cells_ <= kMaxKeptCells) table_ = Velk::Memory::ScopedSMArray<double>(cells_);
}

double DampedSineWaveforms::Value(const DampedSineComponents& c, int k, double t) {
    if (!(t > c.delay[k])) return 0.0;
    const double u = (t - c.delay[k]) * c.omega[k];
    return std::exp(-u * c.decay[k]) * std::sin(u + c.phase[k]);
}

// Block b holds the columns b B .. b B + w - 1 (w = B, less in the last
// block), row after row: row k of the block at b B m + k w.
void DampedSineWaveforms::Fill(const DampedSineComponents& c, double dt) {
    if (!Kept()) return;
    double* cell = table_.get();
    for (int i0 = 0; i0 < n_; i0 += kBlock) {
        const int w = std::min(kBlock, n_ - i0);
        for (int k = 0; k < m_; ++k)
            for (int j = 0; j < w; ++j) *cell++ = Value(c, k, double(i0 + j) * dt);
    }
}

void DampedSineWaveforms::Signal(const DampedSineComponents& c, double dt, double* x) const {
    const double* cell = table_.get();
    for (int i0 = 0; i0 < n_; i0 += kBlock) {
        const int w = std::min(kBlock, n_ - i0);
        double* xb = x + i0;
        for (int j = 0; j < w; ++j) xb[j] = 0.0;
        for (int k = 0; k < m_; ++k) {
            const double a = c.amplitude[k];
            if (cell) {
                for (int j = 0; j < w; ++j) xb[j] += a * cell[j];
                cell += w;
            } else {
                for (int j = 0; j < w; ++j) xb[j] += a * Value(c, k, double(i0 + j) * dt);
            }
        }
    }
}

}  // namespace tml::synth

namespace {

using Velk::Memory::ScopedSMArray;
using namespace tml::synth;

constexpr int kMinTrials = 10;
constexpr int kMaxTrials = 500;
constexpr int kPasses = 80;
constexpr int kMaxTailSteps = 1 << 24;

}  // namespace

namespace tml::synth {

void DampedSineSynthesis(float* frequencies, float* targets, int* p, int* n, float* duration, float* damping,
                         int* trials, float* time_out, float* signal_out, float* grid_out, float* abs_out,
                         float* neg_out, int* m_out, int* status, DampedSineCounts* counts) {
    if (!status) return;
    *status = 0;
    if (!frequencies || !targets || !p || !n || !duration || !damping || !trials || !time_out || !signal_out ||
        !grid_out || !abs_out || !neg_out || !m_out || *p < 2 || *n < 4) {
        *status = TML_ERR_InvalidDataForSRSToTimeConversion;
        if (m_out) *m_out = 0;
        return;
    }
    const int count = *n;
    const double dt = 1.0 / (12.0 * double(frequencies[*p - 1]));
    const double period = *duration;
    const double zeta = *damping;

    g_damped_sine_ratio = std::pow(2.0, 1.0 / 12.0);
    Grid grid;
    DampedSineGrid(frequencies, targets, *p, g_damped_sine_ratio, &grid);
    const int m = grid.m;
    Filter filter;
    FilterCoefficients(grid, zeta, dt, &filter);
    // One period of the first frequency beyond the grid (bounded: a grid cut
    // at 200 values can end far below the last frequency).
    const int tail_steps = static_cast<int>(std::min(1.0 / (dt * grid.g[m]), double(kMaxTailSteps)));
    int tail[kMaxGrid];
    for (int k = 0; k < m; ++k) tail[k] = tail_steps;

    // Outputs hold the time axis and zeros until a pass improves on the best.
    *m_out = m;
    for (int i = 0; i < count; ++i) {
        time_out[i] = static_cast<float>(double(i) * dt);
        signal_out[i] = 0.0f;
    }
    for (int k = 0; k < m; ++k) {
        grid_out[k] = static_cast<float>(grid.g[k]);
        abs_out[k] = 0.0f;
        neg_out[k] = 0.0f;
    }

    const int trial_count = *trials < kMinTrials ? kMinTrials : *trials > kMaxTrials ? kMaxTrials : *trials;
    DampedSineWaveforms waveforms(m, count);
    ScopedSMArray<double> x(static_cast<std::size_t>(count));
    DampedSineComponents c{};
    double pk[kMaxGrid], qk[kMaxGrid];
    double best = 1e90;

    for (int trial = 0; trial < trial_count; ++trial) {
        if (counts) ++counts->trials;
        for (int k = 0; k < m; ++k) {
            c.omega[k] = 6.283185307179586 * grid.g[k];
            c.amplitude[k] = grid.target[k] / 10.0;
            c.phase[k] = RAND_drand48() * 32767.0 * 0.00019175345033660654;
            c.delay[k] = RAND_drand48() * 32767.0 * (0.015 * period / 32767.0);
            c.decay[k] = RAND_drand48() * 32767.0 * 1.0681478316599017e-6 + 0.003;
        }
        waveforms.Fill(c, dt);
        waveforms.Signal(c, dt, x.get());
        ResponseSpectra(filter, m, x.get(), count, tail_steps, tail, pk, qk);
        double previous = 0.0;
        for (int pass = 0; pass < kPasses; ++pass) {
            if (counts) ++counts->passes;
            for (int k = 0; k < m; ++k) c.amplitude[k] *= std::pow(grid.target[k] / pk[k], 0.25);
            waveforms.Signal(c, dt, x.get());
            ResponseSpectra(filter, m, x.get(), count, tail_steps, tail, pk, qk);
            double error = 0.0;
            for (int k = 0; k < m; ++k)
                if (grid.target[k] != 0.0)
                    error += std::fabs(20.0 * std::log(qk[k] / grid.target[k])) +
                             std::fabs(20.0 * std::log(pk[k] / grid.target[k]));
            if (error < best) {
                // Components rebuilt from a copy give exactly this signal and
                // these spectra; the output signal is tapered at its start.
                best = error;
                for (int k = 0; k < m; ++k) {
                    abs_out[k] = static_cast<float>(pk[k]);
                    neg_out[k] = static_cast<float>(qk[k]);
                }
                static const double kTaper[4] = {0.0, 0.1, 0.3, 0.8};
                for (int i = 0; i < count; ++i) {
                    const double v = i < 4 ? x[i] * kTaper[i] : x[i];
                    signal_out[i] = static_cast<float>(v);
                }
                signal_out[0] = 0.0f;
            }
            if (pass >= 4 && error > 1.001 * previous) break;
            previous = error;
        }
    }
}

}  // namespace tml::synth

extern "C" {

void rsp2tim1(float* frequencies, float* targets, int* p, int* n, float* duration, float* damping, int* trials,
              float* time_out, float* signal_out, float* grid_out, float* abs_out, float* neg_out, int* m_out,
              int* status) {
    DampedSineSynthesis(frequencies, targets, p, n, duration, damping, trials, time_out, signal_out, grid_out, abs_out,
                        neg_out, m_out, status, nullptr);
}

}  // extern "C"
