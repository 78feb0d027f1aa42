// The oscillator of the time-history-to-spectrum conversion: the
// ramp-invariant filter of the absolute acceleration of a damped
// single-degree-of-freedom oscillator, its recursion over the signal, the
// free response after the signal and the spectrum value of each frequency,
// one frequency after the other.
#include <cmath>

#include "greba/greba.h"
#include "tml_srs_steps.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_pa_enums.h"

namespace {

// 1/6 as the series form writes it.
constexpr float kSixth = 0.16666667f;

// Below this A = 2 pi fn / rate the closed form loses its digits to
// cancellation, and the series in A is used.
constexpr double kSeriesBelow = 0.001;

constexpr float kStartMax = -1e10f;
constexpr float kStartMin = 1e10f;

void extremes(const float* y, int n, float* maximum, float* minimum) {
    float mx = kStartMax, mn = kStartMin;
    for (int k = 0; k < n; ++k) {
        mx = y[k] > mx ? y[k] : mx;
        mn = y[k] < mn ? y[k] : mn;
    }
    *maximum = mx;
    *minimum = mn;
}

}  // namespace

void srs_filter_coefficients(const float* natural_frequency, const float* sample_rate, const float* damping,
                             const int* /*model*/, float* b0, float* b1, float* b2, float* a1, float* a2) {
    const double a = double(*natural_frequency) * 6.283185307 / double(*sample_rate);
    if (a < kSeriesBelow) {
        // Series of the closed forms to second order in A.
        const float A = static_cast<float>(a);
        const float z = *damping;
        const float A2 = A * A;
        *a1 = (1.0f - 2.0f * z * z) * A2 + 2.0f * z * A;
        *a2 = 2.0f * z * z * A2 - 2.0f * z * A;
        *b0 = (kSixth - 2.0f * z * z / 3.0f) * A2 + z * A;
        *b1 = (1.0f - z * z) * 2.0f * A2 / 3.0f;
        *b2 = (kSixth + 4.0f * z * z / 3.0f) * A2 - z * A;
        return;
    }
    const double z = *damping;
    const double q = std::sqrt(1.0 - z * z);
    const double e = std::exp(-z * a);
    const double s_ = std::sin(q * a);
    const double c = e * std::cos(q * a);
    const double s = s_ * e / (q * a);
    *a1 = static_cast<float>(2.0 - 2.0 * c);
    *a2 = static_cast<float>(e * e - 1.0);
    *b0 = static_cast<float>(1.0 - s);
    *b1 = static_cast<float>(2.0 * (s - c));
    *b2 = static_cast<float>(e * e - s);
}

void srs_filter_signal(const int* count, const float* input, const float* b0, const float* b1, const float* b2,
                       const float* a1, const float* a2, float* y1, float* y2, float* x1, float* x2, float* output) {
    float s1 = *y1, s2 = *y2, u1 = *x1, u2 = *x2;
    const float c0 = *b0, c1 = *b1, c2 = *b2, d1 = *a1, d2 = *a2;
    for (int k = 0; k < *count; ++k) {
        const float x = input[k];
        const float y = u1 * c1 + x * c0 + u2 * c2 + s1 + (s1 - s2) - s1 * d1 - s2 * d2;
        s2 = s1;
        s1 = y;
        u2 = u1;
        u1 = x;
        output[k] = y;
    }
    *y1 = s1;
    *y2 = s2;
    *x1 = u1;
    *x2 = u2;
}

void srs_residual_response(const int* count, const float* b1, const float* b2, const float* a1, const float* a2,
                           float* y1, float* y2, float* x1, float* x2, float* output) {
    const int n = *count;
    for (int k = 0; k < n; ++k) {
        float y;
        if (k == 0) {
            y = *b1 * *x1 + *b2 * *x2 + *y1 + (*y1 - *y2) - *a1 * *y1 - *a2 * *y2;
            *x2 = *x1;
        } else if (k == 1) {
            y = *b2 * *x1 + *y1 + (*y1 - *y2) - *a1 * *y1 - *a2 * *y2;
        } else {
            y = *y1 + (*y1 - *y2) - *a1 * *y1 - *a2 * *y2;
        }
        *y2 = *y1;
        *y1 = y;
        output[k] = y;
    }
}

namespace tml::srs {

float Value(int response_type, float primary_max, float primary_min, float residual_max, float residual_min) {
    const double pmax = primary_max, pmin = primary_min, rmax = residual_max, rmin = residual_min;
    switch (response_type) {
        case PA_AFU_MATH_OPERATION_time_to_srs_response_type_PositiveMax:
            return static_cast<float>(fifdmax1(&pmax, &rmax));
        case PA_AFU_MATH_OPERATION_time_to_srs_response_type_NegativeMax:
            return static_cast<float>(fifdmin1(&pmin, &rmin));
        default: {
            const double apmin = std::fabs(pmin), armin = std::fabs(rmin);
            const double primary = fifdmax1(&pmax, &apmin), residual = fifdmax1(&rmax, &armin);
            return static_cast<float>(fifdmax1(&primary, &residual));
        }
    }
}

void Residual(float fn, float rate, float damping, int points, float y1, float y2, float x1, float x2, float* output,
              float* residual_max, float* residual_min) {
    // One period of fn in `points` steps; the states at the end of the
    // signal are moved to the new step by linear interpolation.
    const float new_rate = float(points) * fn;
    const float r = rate / new_rate;
    x2 = x1 + (x2 - x1) * r;
    y2 = y1 + (y2 - y1) * r;
    float b0, b1, b2, a1, a2;
    const int model = 1;
    srs_filter_coefficients(&fn, &new_rate, &damping, &model, &b0, &b1, &b2, &a1, &a2);
    srs_residual_response(&points, &b1, &b2, &a1, &a2, &y1, &y2, &x1, &x2, output);
    extremes(output, points, residual_max, residual_min);
}

}  // namespace tml::srs

void srs_compute_scalar(const int* count, const float* signal, const float* time_step, const int* /*integer_words*/,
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
    const int model = 1;
    for (int i = 0; i < p.frequency_count; ++i) {
        float fn = natural_frequencies[i];
        result[2 * i] = frequencies[i];
        // An oscillator of no stiffness does not respond.
        if (!(fn > 0.0f)) {
            result[2 * i + 1] = 0.0f;
            continue;
        }
        float b0, b1, b2, a1, a2;
        srs_filter_coefficients(&fn, &rate, damping, &model, &b0, &b1, &b2, &a1, &a2);
        float y1 = 0.0f, y2 = 0.0f, x1 = 0.0f, x2 = 0.0f;
        srs_filter_signal(&n, signal, &b0, &b1, &b2, &a1, &a2, &y1, &y2, &x1, &x2, response);
        float pmax, pmin, rmax, rmin;
        extremes(response, n, &pmax, &pmin);
        tml::srs::Residual(fn, rate, *damping, p.residual_points, y1, y2, x1, x2, response + n, &rmax, &rmin);
        result[2 * i + 1] = tml::srs::Value(p.response_type, pmax, pmin, rmax, rmin);
    }
}
