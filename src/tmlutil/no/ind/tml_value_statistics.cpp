// Statistics of record values: mean, standard deviation, RMS and the RMS of
// a PSD by log-log integration.
#include "tml_value_statistics.h"

#include <algorithm>
#include <cmath>

#include "tml_float_range.h"

namespace {

// The log-log area of one segment, in double precision.
double segment_area(double x1, double x2, double y1, double y2) {
    if (!(x1 > -1e-10 && x2 > -1e-10 && y1 > -1e-10 && y2 > -1e-10 && x2 > x1)) return 0.0;
    double xa, xb;
    if (x2 <= 1e-40) {
        xa = 9.999999999999998e-61;
        xb = 1e-40;
    } else {
        xa = std::max(1e-40, x1);
        xb = x2;
    }
    double r = xa / xb;
    if (r <= 1e-40) {
        r = 1e-40;
        xa = xb * 1e-40;
    } else if (r >= 1.0) {
        return 0.0;
    }
    const double ya = std::max(1e-40, y1);
    const double yb = std::max(1e-40, y2);
    const double q = xb / xa;
    const double e = std::log10(std::max(1e-40, yb / ya)) / std::log10(q);
    if (e > 0.0) return (xb - xa * std::pow(r, e)) * yb / (e + 1.0);
    if (std::fabs(e) < 1e-20) return (xb - xa) * yb;
    if (std::fabs(e + 1.0) < 1e-20) return std::log(q) * ya * xa;
    return (std::pow(q, e) * xb - xa) * ya / (e + 1.0);
}

double psd_area(int n, const float* x, const float* y) {
    double area = 0.0;
    for (int i = 0; i + 1 < n; ++i) area += segment_area(x[i], x[i + 1], y[i], y[i + 1]);
    return area;
}

}  // namespace

float TML_MATH_ask_mean(int n, const float* values) {
    if (n < 1 || !values) return 0.0f;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += values[i];
    return static_cast<float>(sum / n);
}

float TML_MATH_ask_standard_deviation(int n, const float* values) {
    if (n < 2 || !values) return 0.0f;
    const double mean = TML_MATH_ask_mean(n, values);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = values[i] - mean;
        sum += d * d;
    }
    return static_cast<float>(std::sqrt(sum / (n - 1)));
}

float TML_MATH_ask_rms(int n, const float* values) {
    if (n < 1 || !values) return 0.0f;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += tml::SquareOfFloat(values[i]);
    return static_cast<float>(std::sqrt(sum / n));
}

float TML_MATH_ask_psd_rms(int n, const float* x, const float* y) {
    if (n < 1 || !x || !y) return 0.0f;
    return static_cast<float>(std::sqrt(psd_area(n, x, y)));
}

float TML_MATH_integrate_psd_log_log(int n, const float* x, const float* y) {
    if (n < 1 || !x || !y) return 0.0f;
    return static_cast<float>(psd_area(n, x, y));
}
