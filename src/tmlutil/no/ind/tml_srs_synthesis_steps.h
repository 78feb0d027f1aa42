// Shared steps of the two syntheses of a time history from a shock response
// spectrum (rsp2tim1, rsp2tim2; tmlutil/tml_srs_synthesis.h): the frequency
// grid with its targets and the response filter of the grid frequencies.
//
//   tml_srs_synthesis_grid.cpp    grids, targets, filter coefficients,
//                                 response spectra (one frequency at a time
//                                 and side by side)
//   tml_srs_damped_sine.cpp       rsp2tim1, its waveform table
//   tml_srs_wavelet.cpp           rsp2tim2
//   tml_srs_to_time.cpp           dufrsp2t
#pragma once
#include <cstddef>

#include "kestra/memory.h"

namespace tml::synth {

// Most grid frequencies of the damped-sine (200) and wavelet (199) grids.
constexpr int kMaxGrid = 200;

// The grid ratio of the damped-sine synthesis, 2^(1/12); process-wide, read
// by the grid routine.
extern double g_damped_sine_ratio;

struct Grid {
    int m = 0;                  // grid frequencies kept
    double g[kMaxGrid + 1]{};   // g[m] is the first value beyond the last frequency
    double target[kMaxGrid]{};  // R
};

// Damped-sine grid: g_0 = f_0 and g_k = ratio g_(k-1) up to f_(p-1), at most
// 200 values; log-log interpolated targets from the segment f_j < g <= f_(j+1)
// (slopes of single-precision ratios), 1e-5 where no segment holds g.
void DampedSineGrid(const float* f, const float* s, int p, double ratio, Grid* grid);
// Wavelet grid: the same steps with at most 199 values, slopes in double
// precision, targets 0 where nothing matches, a grid value on an input
// frequency (within 1e-10) taking that point's value.
void WaveletGrid(const float* f, const float* s, int p, double ratio, Grid* grid);

// Coefficients of the response filter of each grid frequency:
//   y_i = a1 y_(i-1) + a2 y_(i-2) + b0 x_i + b1 x_(i-1).
struct Filter {
    double a1[kMaxGrid], a2[kMaxGrid], b0[kMaxGrid], b1[kMaxGrid];
};
void FilterCoefficients(const Grid& grid, double zeta, double dt, Filter* filter);

// The response spectra of x_0 .. x_(n-1): every grid frequency's recursion
// over the signal and then `tail_steps` steps of zero input (the previous
// input is x_(n-1) at the first of them); grid frequency k's extremes follow
// the signal and the first tail[k] tail steps. hi and lo start at 0;
// Q_k = |lo_k|, P_k = max(hi_k, |lo_k|). With `lanes` the frequencies run
// side by side (the same bits).
void ResponseSpectra(const Filter& filter, int m, const double* x, int n, int tail_steps, const int* tail, double* p,
                     double* q, bool lanes = true);

// One damped-sine trial's components per grid frequency (tml_srs_damped_sine.cpp).
struct DampedSineComponents {
    double amplitude[kMaxGrid], phase[kMaxGrid], delay[kMaxGrid], decay[kMaxGrid], omega[kMaxGrid];
};

// The waveforms of a trial, W[k][i] = e^(-u zeta_k) sin(u + phi_k) with
// u = (t_i - tau_k) omega_k where t_i = i dt > tau_k, else 0, kept while only
// the amplitudes change (up to kMaxKeptCells values; beyond, each signal
// computes them again: the same values). The table is stored in blocks of
// kBlock samples, each block holding its part of every row, so that a signal
// reads the table once from start to end with its block of x in the nearest
// cache.
class DampedSineWaveforms {
public:
    static constexpr int kBlock = 512;
    static constexpr std::size_t kMaxKeptCells = std::size_t(1) << 25;  // 256 MB
    DampedSineWaveforms(int m, int n);
    bool Kept() const { return static_cast<bool>(table_) || cells_ == 0; }
    void Fill(const DampedSineComponents& c, double dt);
    // x_i = the sum over k (ascending) of A_k W[k][i], i = 0 .. n - 1.
    void Signal(const DampedSineComponents& c, double dt, double* x) const;
    // The kept table (null when not kept) and its number of values.
    const double* Table() const { return table_.get(); }
    std::size_t Cells() const { return cells_; }
    static double Value(const DampedSineComponents& c, int k, double t);

private:
    int m_ = 0, n_ = 0;
    std::size_t cells_ = 0;
    Velk::Memory::ScopedSMArray<double> table_;
};

// rsp2tim1 (tmlutil/tml_srs_synthesis.h) counting, when `counts` is given,
// its trials and correction passes.
struct DampedSineCounts {
    long trials = 0, passes = 0;
};
void DampedSineSynthesis(float* frequencies, float* targets, int* p, int* n, float* duration, float* damping,
                         int* trials, float* time_out, float* signal_out, float* grid_out, float* abs_out,
                         float* neg_out, int* m_out, int* status, DampedSineCounts* counts);

// One trial's wavelets (tml_srs_wavelet.cpp): amplitude, delay and odd
// half-sine count h per grid frequency; wavelet k is
//   w(t) = A sin(2 pi g (t - tau) / h) sin(2 pi g (t - tau)),
// for tau <= t <= tau + h / (2 g), and 0 elsewhere.
struct WaveletRow {
    double* amplitude;
    double* delay;
    int* count;
};
// Fills the row by placement 1 to 4, drawing from RAND_drand48.
void PlaceWavelets(int placement, const Grid& grid, double period, WaveletRow row);
// Lowers each count by 2 until the wavelet ends by `period`.
void FitWavelets(const Grid& grid, double period, WaveletRow row);
// The two sine factors of every wavelet over its support, kept while only
// the amplitudes change (at most kMaxCells values each).
struct WaveletShapes {
    static constexpr std::size_t kMaxCells = std::size_t(1) << 24;
    int first[kMaxGrid]{}, length[kMaxGrid]{};
    std::size_t offset[kMaxGrid]{};
    Velk::Memory::ScopedSMArray<double> envelope, carrier;
    std::size_t capacity = 0;
    // False (nothing kept) when the supports hold more than kMaxCells values.
    bool Build(const Grid& grid, WaveletRow row, int n, double dt);
};
// x_i = the sum over k (ascending) of the wavelets at t_i = i dt, each
// evaluated over its support only (from `shapes` when given: the same
// values).
void WaveletSum(const Grid& grid, WaveletRow row, int n, double dt, double* x, const WaveletShapes* shapes = nullptr);

}  // namespace tml::synth
