// The spectrum values of many natural frequencies side by side. The
// recursion of one oscillator is sequential, but the oscillators of
// different frequencies are independent and see the same input: up to 32 of
// them run in the lanes of vectors, each lane doing exactly the
// single-precision operations of srs_filter_signal in the same order (no
// fused multiply-adds: the build has -ffp-contract=off), so every lane gives
// the bits of the one-frequency road. The kernels are compiled for AVX2 and
// for the baseline, and the loader picks the one the processor runs.
#include <algorithm>

#include "tml_srs_steps.h"
#include "tmlutil/tml_error_codes.h"

namespace {

constexpr int kWidth = 8;  // floats in one vector
typedef float Vec __attribute__((vector_size(kWidth * sizeof(float))));

constexpr float kStartMax = -1e10f;
constexpr float kStartMin = 1e10f;

// Coefficients and results of up to kBlocks vectors of lanes.
struct Lanes {
    static constexpr int kBlocks = 4;
    Vec b0[kBlocks], b1[kBlocks], b2[kBlocks], a1[kBlocks], a2[kBlocks];
    Vec y1[kBlocks], y2[kBlocks], mx[kBlocks], mn[kBlocks];
};

template <int Blocks>
__attribute__((always_inline)) inline void run(int count, const float* signal, Lanes& l) {
    Vec b0[Blocks], b1[Blocks], b2[Blocks], a1[Blocks], a2[Blocks], y1[Blocks], y2[Blocks], mx[Blocks], mn[Blocks];
    for (int j = 0; j < Blocks; ++j) {
        b0[j] = l.b0[j];
        b1[j] = l.b1[j];
        b2[j] = l.b2[j];
        a1[j] = l.a1[j];
        a2[j] = l.a2[j];
        y1[j] = Vec{} + 0.0f;
        y2[j] = Vec{} + 0.0f;
        mx[j] = Vec{} + kStartMax;
        mn[j] = Vec{} + kStartMin;
    }
    float u1 = 0.0f, u2 = 0.0f;
    for (int k = 0; k < count; ++k) {
        const float x = signal[k];
        for (int j = 0; j < Blocks; ++j) {
            // y = x1 b1 + x b0 + x2 b2 + y1 + (y1 - y2) - y1 a1 - y2 a2, left to right.
            const Vec y = u1 * b1[j] + x * b0[j] + u2 * b2[j] + y1[j] + (y1[j] - y2[j]) - y1[j] * a1[j] - y2[j] * a2[j];
            mx[j] = y > mx[j] ? y : mx[j];
            mn[j] = y < mn[j] ? y : mn[j];
            y2[j] = y1[j];
            y1[j] = y;
        }
        u2 = u1;
        u1 = x;
    }
    for (int j = 0; j < Blocks; ++j) {
        l.y1[j] = y1[j];
        l.y2[j] = y2[j];
        l.mx[j] = mx[j];
        l.mn[j] = mn[j];
    }
}

__attribute__((target_clones("avx2", "default"))) void run1(int count, const float* signal, Lanes& l) {
    run<1>(count, signal, l);
}
__attribute__((target_clones("avx2", "default"))) void run2(int count, const float* signal, Lanes& l) {
    run<2>(count, signal, l);
}
__attribute__((target_clones("avx2", "default"))) void run4(int count, const float* signal, Lanes& l) {
    run<4>(count, signal, l);
}

}  // namespace

namespace tml::srs {

void PrimaryLanes(int lanes, int count, const float* signal, const float* b0, const float* b1, const float* b2,
                  const float* a1, const float* a2, float* y1, float* y2, float* maximum, float* minimum) {
    Lanes l{};
    const int blocks = (lanes + kWidth - 1) / kWidth;
    // Lanes beyond `lanes` keep coefficients 0: they compute zeros.
    for (int i = 0; i < lanes; ++i) {
        l.b0[i / kWidth][i % kWidth] = b0[i];
        l.b1[i / kWidth][i % kWidth] = b1[i];
        l.b2[i / kWidth][i % kWidth] = b2[i];
        l.a1[i / kWidth][i % kWidth] = a1[i];
        l.a2[i / kWidth][i % kWidth] = a2[i];
    }
    if (blocks <= 1)
        run1(count, signal, l);
    else if (blocks == 2)
        run2(count, signal, l);
    else
        run4(count, signal, l);
    for (int i = 0; i < lanes; ++i) {
        y1[i] = l.y1[i / kWidth][i % kWidth];
        y2[i] = l.y2[i / kWidth][i % kWidth];
        maximum[i] = l.mx[i / kWidth][i % kWidth];
        minimum[i] = l.mn[i / kWidth][i % kWidth];
    }
}

}  // namespace tml::srs

void srs_compute(const int* count, const float* signal, const float* time_step, const int* /*integer_words*/,
                 const int* /*real_words*/, const float* frequencies, const float* natural_frequencies,
                 const float* damping, float* response, float* result, int* error) {
    const TML_srs_parameters_s& p = TML_srs_parameters;
    *error = 0;
    const int n = *count;
    if (n < 1) {
        *error = TML_ERR_TmlAfuFunctionNumDataPointsZero;
        return;
    }
    const float rate = 1.0f / *time_step;
    // The input's last two values: the filter's x1 and x2 at the end.
    const float x1 = signal[n - 1];
    const float x2 = n >= 2 ? signal[n - 2] : 0.0f;
    constexpr int kGroup = Lanes::kBlocks * kWidth;
    const int model = 1;
    for (int first = 0; first < p.frequency_count; first += kGroup) {
        const int lanes = std::min(kGroup, p.frequency_count - first);
        float b0[kGroup], b1[kGroup], b2[kGroup], a1[kGroup], a2[kGroup];
        float y1[kGroup], y2[kGroup], pmax[kGroup], pmin[kGroup];
        for (int i = 0; i < lanes; ++i) {
            float fn = natural_frequencies[first + i];
            if (fn > 0.0f) {
                srs_filter_coefficients(&fn, &rate, damping, &model, &b0[i], &b1[i], &b2[i], &a1[i], &a2[i]);
            } else {
                b0[i] = b1[i] = b2[i] = a1[i] = a2[i] = 0.0f;
            }
        }
        tml::srs::PrimaryLanes(lanes, n, signal, b0, b1, b2, a1, a2, y1, y2, pmax, pmin);
        for (int i = 0; i < lanes; ++i) {
            const int f = first + i;
            const float fn = natural_frequencies[f];
            result[2 * f] = frequencies[f];
            // An oscillator of no stiffness does not respond.
            if (!(fn > 0.0f)) {
                result[2 * f + 1] = 0.0f;
                continue;
            }
            float rmax, rmin;
            tml::srs::Residual(fn, rate, *damping, p.residual_points, y1[i], y2[i], x1, x2, response + n, &rmax, &rmin);
            result[2 * f + 1] = tml::srs::Value(p.response_type, pmax[i], pmin[i], rmax, rmin);
        }
    }
}
