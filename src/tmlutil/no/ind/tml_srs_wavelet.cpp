// rsp2tim2: a time history whose shock response spectrum approaches a
// target, as a sum of wavelets (half-sine-modulated sine bursts), one per
// frequency of an octave-fraction grid. Each trial lays the wavelets out by
// one of four placements and corrects the amplitudes in passes; five figures
// of every trial are ranked and the trial of the best weighted rank is
// returned. Double precision inside; random numbers from the system
// services' RAND_drand48, never seeded here. The trial tables live for the
// call.
#include <algorithm>
#include <cmath>
#include <utility>

#include "kestra/memory.h"
#include "kestra/rand.h"
#include "tml_srs_synthesis_steps.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_srs_synthesis.h"

namespace {

using Velk::Memory::ScopedSMArray;
using namespace tml::synth;

constexpr int kMaxTrials = 8000;
constexpr int kPasses = 44;
constexpr int kFigures = 5;
constexpr int kMaxTailSteps = 1 << 24;

double U() { return RAND_drand48(); }

}  // namespace

namespace tml::synth {

void PlaceWavelets(int placement, const Grid& grid, double period, WaveletRow row) {
    const int m = grid.m;
    const double* g = grid.g;
    switch (placement) {
        case 1:
            for (int k = 0; k < m; ++k) {
                row.amplitude[k] = U();
                if (U() < 0.5) row.amplitude[k] = -row.amplitude[k];
                row.delay[k] = U() * (period - 1.5 / g[k]);
                row.count[k] = 2 * static_cast<int>(60.0 * U()) - 1;
                if (row.count[k] < 3) row.count[k] = 3;
            }
            break;
        case 2: {
            const double r0 = U();
            const int h = std::max(2 * static_cast<int>(111.0 * r0) - 1, 15);
            for (int k = 0; k < m; ++k) {
                row.count[k] = h;
                row.amplitude[k] = U();
                if (U() < 0.5) row.amplitude[k] = -row.amplitude[k];
                row.delay[k] = U() * (period - 1.5 / g[k]);
            }
            break;
        }
        case 3: {
            const double r1 = U(), r2 = U();
            const int h = std::max(2 * static_cast<int>(65.0 * r2) - 1, 5);
            for (int k = m - 1; k >= 0; --k) {
                row.count[k] = h;
                row.amplitude[k] = U();
                row.delay[k] = 1.2 * r1 / g[k] + (k + 1 < m ? row.delay[k + 1] : 0.0);
                if (1.5 / g[k] + row.delay[k] > period) row.delay[k] = U() * (period - 1.5 / g[k]);
            }
            row.delay[m - 1] = 0.0;
            if (U() < 0.85) row.delay[0] = 0.0;
            if (U() < 0.85) {
                const double u = U();
                if (m > 1) row.delay[1] *= u;
            }
            if (U() < 0.25) {
                row.delay[0] = 0.0;
                if (m > 1) row.delay[1] = 0.0;
                row.amplitude[0] = -row.amplitude[0];
            }
            break;
        }
        default: {
            const double r1 = U(), r2 = U();
            const int h = std::max(2 * static_cast<int>(111.0 * r2) - 1, 5);
            for (int k = m - 1; k >= 0; --k) {
                row.count[k] = h;
                row.amplitude[k] = grid.target[k] * 0.0625;
                if (k == m - 1) {
                    row.delay[k] = 0.0;
                } else {
                    row.delay[k] = r1 / g[k] + row.delay[k + 1];
                    if (1.5 / g[k] + row.delay[k] > period) row.delay[k] = U() * (period - 1.5 / g[k]);
                }
            }
            break;
        }
    }
}

void FitWavelets(const Grid& grid, double period, WaveletRow row) {
    for (int k = 0; k < grid.m; ++k)
        while (double(row.count[k]) / (2.0 * grid.g[k]) + row.delay[k] > period) row.count[k] -= 2;
}

namespace {

// The first sample of a wavelet's support tau <= t_i <= end, and the number
// of samples in it.
void support(double tau, double end, int n, double dt, int* first, int* length) {
    const double start = std::floor(tau / dt) - 1.0;
    int i = start > 0.0 ? (start < double(n) ? static_cast<int>(start) : n) : 0;
    while (i < n && !(double(i) * dt >= tau)) ++i;
    int j = i;
    while (j < n && double(j) * dt <= end) ++j;
    *first = i;
    *length = j - i;
}

}  // namespace

bool WaveletShapes::Build(const Grid& grid, WaveletRow row, int n, double dt) {
    std::size_t total = 0;
    for (int k = 0; k < grid.m; ++k) {
        first[k] = length[k] = 0;
        offset[k] = total;
        const int h = row.count[k];
        if (h <= 0) continue;
        support(row.delay[k], row.delay[k] + double(h) / (2.0 * grid.g[k]), n, dt, &first[k], &length[k]);
        total += std::size_t(length[k]);
    }
    if (total > kMaxCells) return false;
    if (total > capacity) {
        envelope.reset(static_cast<double*>(SM_alloc(total * sizeof(double))));
        carrier.reset(static_cast<double*>(SM_alloc(total * sizeof(double))));
        capacity = total;
    }
    for (int k = 0; k < grid.m; ++k) {
        const double g = grid.g[k], tau = row.delay[k], w = 6.283185307179586 * g, h = row.count[k];
        for (int j = 0; j < length[k]; ++j) {
            const double t = double(first[k] + j) * dt;
            envelope[offset[k] + j] = std::sin(w * (t - tau) / h);
            carrier[offset[k] + j] = std::sin(w * (t - tau));
        }
    }
    return true;
}

void WaveletSum(const Grid& grid, WaveletRow row, int n, double dt, double* x, const WaveletShapes* shapes) {
    for (int i = 0; i < n; ++i) x[i] = 0.0;
    for (int k = 0; k < grid.m; ++k) {
        const int h = row.count[k];
        if (h <= 0) continue;
        const double a = row.amplitude[k];
        if (shapes) {
            const double* e = shapes->envelope.get() + shapes->offset[k];
            const double* c = shapes->carrier.get() + shapes->offset[k];
            double* y = x + shapes->first[k];
            for (int j = 0; j < shapes->length[k]; ++j) y[j] += a * e[j] * c[j];
            continue;
        }
        const double g = grid.g[k], tau = row.delay[k];
        int first = 0, length = 0;
        support(tau, tau + double(h) / (2.0 * g), n, dt, &first, &length);
        const double w = 6.283185307179586 * g;
        for (int i = first; i < first + length; ++i) {
            const double t = double(i) * dt;
            x[i] += a * std::sin(w * (t - tau) / double(h)) * std::sin(w * (t - tau));
        }
    }
}

}  // namespace tml::synth

namespace {

// Sum and largest of the relative errors of the spectra against the targets.
void errors(const Grid& grid, const double* pk, const double* qk, double* sum, double* largest) {
    *sum = 0.0;
    *largest = 0.0;
    for (int k = 0; k < grid.m; ++k) {
        const double r = grid.target[k];
        if (!(r >= 1e-20)) continue;
        const double term = std::fabs((r - pk[k]) / r) + std::fabs((r - qk[k]) / r);
        *sum += term;
        if (term > *largest) *largest = term;
    }
}

// Ranks by ascending value with the exchange sort (rank 0 the smallest).
void rank(const double* values, int n, int* ranks, double* sorted, int* ids) {
    for (int i = 0; i < n; ++i) {
        sorted[i] = values[i];
        ids[i] = i;
    }
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (sorted[j] < sorted[i]) {
                std::swap(sorted[i], sorted[j]);
                std::swap(ids[i], ids[j]);
            }
    for (int i = 0; i < n; ++i) ranks[ids[i]] = i;
}

}  // namespace

extern "C" {

void rsp2tim2(int* octave, int* trials, int* strategy, float* frequencies, float* targets, int* p, int* n,
              float* duration, float* damping, float* time_out, float* signal_out, float* grid_out, float* abs_out,
              float* neg_out, int* m_out, int* status) {
    if (!status) return;
    *status = 0;
    if (!octave || !trials || !strategy || !frequencies || !targets || !p || !n || !duration || !damping || !time_out ||
        !signal_out || !grid_out || !abs_out || !neg_out || !m_out || *p < 2 || *n < 1 || *trials < 1) {
        *status = TML_ERR_InvalidDataForSRSToTimeConversion;
        if (m_out) *m_out = 0;
        return;
    }
    const int count = *n;
    const double dt = 1.0 / (12.0 * double(frequencies[*p - 1]));
    const double period = *duration;
    const double ratio = *octave == 2   ? std::pow(2.0, 1.0 / 6.0)
                         : *octave == 3 ? std::pow(2.0, 1.0 / 12.0)
                                        : std::pow(2.0, 1.0 / 3.0);
    Grid grid;
    WaveletGrid(frequencies, targets, *p, ratio, &grid);
    const int m = grid.m;
    Filter filter;
    FilterCoefficients(grid, *damping, dt, &filter);
    // Free response: 1.2 periods of each grid frequency after the signal
    // (bounded, so that a first frequency far below the last cannot make it
    // endless).
    const double longest = std::min(1.2 / (dt * grid.g[0]), double(kMaxTailSteps));
    const int tail_steps = static_cast<int>(longest);
    int tail[kMaxGrid];
    for (int k = 0; k < m; ++k) {
        // The steps s = 1, 2, ... with s dt <= 1.2 / g_k.
        int s = static_cast<int>(std::min(1.2 / (dt * grid.g[k]), double(tail_steps)));
        while (s > 0 && !(double(s) * dt <= 1.2 / grid.g[k])) --s;
        while (s < tail_steps && double(s + 1) * dt <= 1.2 / grid.g[k]) ++s;
        tail[k] = s;
    }

    const int trial_count = *trials < kMaxTrials ? *trials : kMaxTrials;
    const std::size_t cells = std::size_t(trial_count) * std::size_t(m);
    ScopedSMArray<double> amplitudes(cells), delays(cells);
    ScopedSMArray<int> counts(cells);
    ScopedSMArray<double> figures(std::size_t(kFigures) * std::size_t(trial_count));
    ScopedSMArray<double> x(static_cast<std::size_t>(count));
    double pk[kMaxGrid], qk[kMaxGrid];
    WaveletShapes shapes;
    auto row_of = [&](int t) {
        const std::size_t at = std::size_t(t) * std::size_t(m);
        return WaveletRow{amplitudes.get() + at, delays.get() + at, counts.get() + at};
    };

    for (int t = 0; t < trial_count; ++t) {
        for (int d = 0; d < 499; ++d) (void)U();
        const double r = U();
        int placement;
        if (*strategy == 2)
            placement = 3;
        else if (*strategy == 3)
            placement = r <= 0.05 ? 1 : r <= 0.1 ? 2 : r <= 0.9 ? 3 : 4;
        else
            placement = r <= 0.5 ? 1 : 2;
        WaveletRow row = row_of(t);
        PlaceWavelets(placement, grid, period, row);
        FitWavelets(grid, period, row);
        // The wavelets' shapes do not change within a trial: only their
        // amplitudes do.
        const WaveletShapes* cached = shapes.Build(grid, row, count, dt) ? &shapes : nullptr;
        WaveletSum(grid, row, count, dt, x.get(), cached);

        double sum = 0.0, largest = 0.0, previous = 0.0;
        for (int pass = 0; pass < kPasses; ++pass) {
            ResponseSpectra(filter, m, x.get(), count, tail_steps, tail, pk, qk);
            for (int k = 0; k < m; ++k) row.amplitude[k] *= std::pow(grid.target[k] / qk[k], 0.65);
            WaveletSum(grid, row, count, dt, x.get(), cached);
            errors(grid, pk, qk, &sum, &largest);
            if (pass >= 7 && sum > previous) break;
            previous = sum;
        }

        // Figures of the last signal: peaks of acceleration, velocity and
        // displacement (trapezoid-weighted sums), and the last errors.
        double peak_x = 0.0, peak_v = 0.0, peak_d = 0.0, v = 0.0, d = 0.0;
        for (int i = 0; i < count; ++i) {
            const double c = i == 0 || i == count - 1 ? 0.5 : 1.0;
            v = v + dt * c * x[i];
            d = d + dt * c * v;
            peak_x = std::max(peak_x, std::fabs(x[i]));
            peak_v = std::max(peak_v, std::fabs(v));
            peak_d = std::max(peak_d, std::fabs(d));
        }
        const double values[kFigures] = {peak_x, peak_v, peak_d, std::fabs(sum), std::fabs(largest)};
        for (int f = 0; f < kFigures; ++f) figures[std::size_t(f) * trial_count + t] = values[f];
    }

    // The trial of the smallest weighted rank (the first of equal ones).
    ScopedSMArray<int> ranks(std::size_t(kFigures) * trial_count), ids(static_cast<std::size_t>(trial_count));
    ScopedSMArray<double> sorted(static_cast<std::size_t>(trial_count));
    for (int f = 0; f < kFigures; ++f)
        rank(figures.get() + std::size_t(f) * trial_count, trial_count, ranks.get() + std::size_t(f) * trial_count,
             sorted.get(), ids.get());
    static const int kWeights[kFigures] = {2, 1, 7, 1, 6};
    int chosen = 0, best_score = 10000;
    for (int t = 0; t < trial_count; ++t) {
        int score = 0;
        for (int f = 0; f < kFigures; ++f) score += kWeights[f] * ranks[std::size_t(f) * trial_count + t];
        if (score < best_score) {
            best_score = score;
            chosen = t;
        }
    }

    WaveletSum(grid, row_of(chosen), count, dt, x.get());
    ResponseSpectra(filter, m, x.get(), count, tail_steps, tail, pk, qk);
    for (int i = 0; i < count; ++i) {
        time_out[i] = static_cast<float>(double(i) * dt);
        signal_out[i] = static_cast<float>(x[i]);
    }
    *m_out = m;
    for (int k = 0; k < m; ++k) {
        grid_out[k] = static_cast<float>(grid.g[k]);
        abs_out[k] = static_cast<float>(pk[k]);
        neg_out[k] = static_cast<float>(qk[k]);
    }
}

}  // extern "C"
