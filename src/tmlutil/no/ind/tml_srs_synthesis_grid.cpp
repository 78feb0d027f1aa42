// Frequency grids with their targets and the response filter of the two
// syntheses of a time history from a shock response spectrum. The response
// spectra run the grid frequencies side by side in vector lanes (AVX2 or the
// baseline, chosen at load); each lane does the double-precision operations
// of the one-frequency road in the same order, so both give the same bits.
#include <algorithm>
#include <cmath>

#include "tml_srs_synthesis_steps.h"

namespace tml::synth {

double g_damped_sine_ratio = 0.0;

namespace {

// Grid values g_0 = f_0, g_k = ratio g_(k-1) while g_k <= f_(p-1) and k < limit.
void grid_values(double first, double last, double ratio, int limit, Grid* grid) {
    grid->g[0] = first;
    int m = 1;
    double g = first;
    while (true) {
        g = ratio * g;
        if (g > last || m >= limit) break;
        grid->g[m++] = g;
    }
    grid->m = m;
    grid->g[m] = ratio * grid->g[m - 1];
}

}  // namespace

void DampedSineGrid(const float* f, const float* s, int p, double ratio, Grid* grid) {
    double first = f[0];
    if (!(f[0] > 0.0f)) first = f[1] > 0.0001f ? 0.0001 : double(f[1]) / 2.0;
    grid_values(first, f[p - 1], ratio, kMaxGrid, grid);
    for (int k = 0; k < grid->m; ++k) grid->target[k] = 1e-5;
    grid->target[0] = s[0];
    for (int k = 1; k < grid->m; ++k) {
        const double g = grid->g[k];
        for (int j = 0; j + 1 < p; ++j) {
            if (double(f[j]) < g && g <= double(f[j + 1])) {
                const float rs = s[j + 1] / s[j], rf = f[j + 1] / f[j];
                const double sj = std::log(double(rs)) / std::log(double(rf));
                grid->target[k] = double(s[j]) * std::pow(g / double(f[j]), sj);
                break;
            }
        }
    }
}

void WaveletGrid(const float* f, const float* s, int p, double ratio, Grid* grid) {
    double first = f[0];
    if (!(f[0] > 0.0f)) first = f[1] > 0.0001f ? double(0.0001f) : double(f[1]) / 2.0;
    grid_values(first, f[p - 1], ratio, kMaxGrid - 1, grid);
    for (int k = 0; k < grid->m; ++k) grid->target[k] = 0.0;
    grid->target[0] = s[0];
    for (int k = 1; k < grid->m; ++k) {
        const double g = grid->g[k];
        for (int j = 1; j < p; ++j) {
            if (double(f[j]) > g) {
                const double sj = (std::log(double(s[j])) - std::log(double(s[j - 1]))) /
                                  (std::log(double(f[j])) - std::log(double(f[j - 1])));
                grid->target[k] = double(s[j - 1]) * std::pow(g / double(f[j - 1]), sj);
                break;
            }
            if (std::fabs(g - double(f[j])) <= 1e-10) {
                grid->target[k] = s[j];
                break;
            }
        }
    }
}

void FilterCoefficients(const Grid& grid, double zeta, double dt, Filter* filter) {
    for (int k = 0; k < grid.m; ++k) {
        const double w = 6.283185307179586 * grid.g[k];
        const double wd = w * std::sqrt(1.0 - zeta * zeta);
        const double e = std::exp(-zeta * w * dt);
        filter->a1[k] = 2.0 * e * std::cos(wd * dt);
        filter->a2[k] = -std::exp(-2.0 * zeta * w * dt);
        filter->b0[k] = 2.0 * zeta * w * dt;
        filter->b1[k] =
            w * dt * e * ((w / wd) * (1.0 - 2.0 * zeta * zeta) * std::sin(wd * dt) - 2.0 * zeta * std::cos(wd * dt));
    }
}

namespace {

constexpr int kWidth = 4;  // doubles in one vector
typedef double Vec __attribute__((vector_size(kWidth * sizeof(double))));
constexpr int kBlocks = 4;
constexpr int kGroup = kWidth * kBlocks;

struct Lanes {
    Vec a1[kBlocks], a2[kBlocks], b0[kBlocks], b1[kBlocks];
    Vec tail[kBlocks];  // tail steps each lane follows, as doubles
    Vec hi[kBlocks], lo[kBlocks];
};

template <int Blocks>
__attribute__((always_inline)) inline void run(const double* x, int n, int tail_steps, Lanes& l) {
    Vec a1[Blocks], a2[Blocks], b0[Blocks], b1[Blocks], y1[Blocks], y2[Blocks], hi[Blocks], lo[Blocks];
    for (int j = 0; j < Blocks; ++j) {
        a1[j] = l.a1[j];
        a2[j] = l.a2[j];
        b0[j] = l.b0[j];
        b1[j] = l.b1[j];
        y1[j] = Vec{} + 0.0;
        y2[j] = Vec{} + 0.0;
        hi[j] = Vec{} + 0.0;
        lo[j] = Vec{} + 0.0;
    }
    double x1 = 0.0;
    for (int i = 0; i < n; ++i) {
        const double xi = x[i];
        for (int j = 0; j < Blocks; ++j) {
            const Vec y = a1[j] * y1[j] + a2[j] * y2[j] + b0[j] * xi + b1[j] * x1;
            hi[j] = y > hi[j] ? y : hi[j];
            lo[j] = y < lo[j] ? y : lo[j];
            y2[j] = y1[j];
            y1[j] = y;
        }
        x1 = xi;
    }
    for (int s = 1; s <= tail_steps; ++s) {
        const double xi = 0.0;
        const Vec step = Vec{} + double(s);
        for (int j = 0; j < Blocks; ++j) {
            const Vec y = a1[j] * y1[j] + a2[j] * y2[j] + b0[j] * xi + b1[j] * x1;
            const auto on = step <= l.tail[j];
            hi[j] = (on & (y > hi[j])) ? y : hi[j];
            lo[j] = (on & (y < lo[j])) ? y : lo[j];
            y2[j] = y1[j];
            y1[j] = y;
        }
        x1 = xi;
    }
    for (int j = 0; j < Blocks; ++j) {
        l.hi[j] = hi[j];
        l.lo[j] = lo[j];
    }
}

__attribute__((target_clones("avx2", "default"))) void run1(const double* x, int n, int t, Lanes& l) {
    run<1>(x, n, t, l);
}
__attribute__((target_clones("avx2", "default"))) void run2(const double* x, int n, int t, Lanes& l) {
    run<2>(x, n, t, l);
}
__attribute__((target_clones("avx2", "default"))) void run4(const double* x, int n, int t, Lanes& l) {
    run<4>(x, n, t, l);
}

void spectra_scalar(const Filter& f, int m, const double* x, int n, int tail_steps, const int* tail, double* p,
                    double* q) {
    for (int k = 0; k < m; ++k) {
        double y1 = 0.0, y2 = 0.0, x1 = 0.0, hi = 0.0, lo = 0.0;
        for (int i = 0; i < n; ++i) {
            const double y = f.a1[k] * y1 + f.a2[k] * y2 + f.b0[k] * x[i] + f.b1[k] * x1;
            hi = y > hi ? y : hi;
            lo = y < lo ? y : lo;
            y2 = y1;
            y1 = y;
            x1 = x[i];
        }
        for (int s = 1; s <= tail_steps && s <= tail[k]; ++s) {
            const double xi = 0.0;
            const double y = f.a1[k] * y1 + f.a2[k] * y2 + f.b0[k] * xi + f.b1[k] * x1;
            hi = y > hi ? y : hi;
            lo = y < lo ? y : lo;
            y2 = y1;
            y1 = y;
            x1 = xi;
        }
        q[k] = std::fabs(lo);
        p[k] = std::max(hi, std::fabs(lo));
    }
}

}  // namespace

void ResponseSpectra(const Filter& filter, int m, const double* x, int n, int tail_steps, const int* tail, double* p,
                     double* q, bool lanes) {
    if (!lanes) return spectra_scalar(filter, m, x, n, tail_steps, tail, p, q);
    for (int first = 0; first < m; first += kGroup) {
        const int count = std::min(kGroup, m - first);
        Lanes l{};
        int steps = 0;
        for (int i = 0; i < count; ++i) {
            const int k = first + i;
            l.a1[i / kWidth][i % kWidth] = filter.a1[k];
            l.a2[i / kWidth][i % kWidth] = filter.a2[k];
            l.b0[i / kWidth][i % kWidth] = filter.b0[k];
            l.b1[i / kWidth][i % kWidth] = filter.b1[k];
            const int t = std::min(tail_steps, tail[k]);
            l.tail[i / kWidth][i % kWidth] = double(t);
            steps = std::max(steps, t);
        }
        const int blocks = (count + kWidth - 1) / kWidth;
        if (blocks <= 1)
            run1(x, n, steps, l);
        else if (blocks == 2)
            run2(x, n, steps, l);
        else
            run4(x, n, steps, l);
        for (int i = 0; i < count; ++i) {
            const double hi = l.hi[i / kWidth][i % kWidth], lo = l.lo[i / kWidth][i % kWidth];
            q[first + i] = std::fabs(lo);
            p[first + i] = std::max(hi, std::fabs(lo));
        }
    }
}

}  // namespace tml::synth
