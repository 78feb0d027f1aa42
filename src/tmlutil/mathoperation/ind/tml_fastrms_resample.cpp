#include "tmlutil/mathoperation/ind/tml_fastrms_resample.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLogFloor = -7.0;

// lg x, or the floor for x <= 0.
double FlooredLog10(double x) { return x <= 0.0 ? kLogFloor : std::log10(x); }

// Sign-aware log-log interpolation between y0 and y1 at the ratio r. With
// `floored`, an ordinate <= 0 of the non-negative case is taken as 10^-7.
double SignAwareLogLog(double y0, double y1, double r, bool floored) {
    if (y0 >= 0.0 && y1 >= 0.0) {
        const double l0 = floored ? FlooredLog10(y0) : std::log10(y0);
        const double l1 = floored ? FlooredLog10(y1) : std::log10(y1);
        return std::pow(10.0, l0 + (l1 - l0) * r);
    }
    if (y0 < 0.0 && y1 < 0.0) {
        const double l0 = std::log10(-y0);
        const double l1 = std::log10(-y1);
        return -std::pow(10.0, l0 + (l1 - l0) * r);
    }
    const double s = std::max(std::fabs(y0), std::fabs(y1)) + 10.0;
    const double l0 = std::log10(y0 + s);
    const double l1 = std::log10(y1 + s);
    return std::pow(10.0, l0 + (l1 - l0) * r) - s;
}

// The search shared by the real and complex kernels: for each target the
// value below, above or at the data, or `interp(k, t)` in segment k.
template <class V, class Interp>
int Resample(int outer, int n, int m, const double* x, const V* y, const double* t, V* out, Interp interp) {
    if (n < 1 || m < 1 || !x || !y || !t || !out) return 0;
    const double tol = kResampleTolerance;
    int k = 1;
    for (int i = 0; i < m; ++i) {
        const double ti = t[i];
        if (ti < x[0] - tol) {
            out[i] = outer == 1 ? V{} : y[0];
            continue;
        }
        if (ti > x[n - 1] + tol) {
            out[i] = outer == 1 ? V{} : y[n - 1];
            continue;
        }
        if (n == 1) {
            out[i] = y[0];
            continue;
        }
        bool hit = false;
        while (k < n) {
            if (std::fabs(ti - x[k - 1]) <= tol) {
                out[i] = y[k - 1];
            } else if (std::fabs(ti - x[k]) <= tol) {
                out[i] = y[k];
            } else if (x[k] - tol > ti) {
                out[i] = interp(k, ti);
            } else {
                ++k;
                continue;
            }
            hit = true;
            break;
        }
        // Only a target within the tolerance above x[n-1] reaches past the
        // last segment: it takes the last value.
        if (!hit) {
            k = n - 1;
            out[i] = y[n - 1];
        }
    }
    return 0;
}

}  // namespace

int ResampleLinearLinear(int outer, int n, int m, const double* x, const double* y, const double* t, double* out) {
    return Resample(outer, n, m, x, y, t, out, [&](int k, double ti) {
        return y[k - 1] + (ti - x[k - 1]) / (x[k] - x[k - 1]) * (y[k] - y[k - 1]);
    });
}

int ResampleLinearLog(int outer, int n, int m, const double* x, const double* y, const double* t, double* out) {
    return Resample(outer, n, m, x, y, t, out, [&](int k, double ti) {
        const double l0 = std::log10(y[k - 1]);
        const double l1 = std::log10(y[k]);
        return std::pow(10.0, l0 + (l1 - l0) * (ti - x[k - 1]) / (x[k] - x[k - 1]));
    });
}

int ResampleLogLinear(int outer, int n, int m, const double* x, const double* y, const double* t, double* out) {
    return Resample(outer, n, m, x, y, t, out, [&](int k, double ti) {
        const double l0 = FlooredLog10(x[k - 1]);
        const double r = (std::log10(ti) - l0) / (std::log10(x[k]) - l0);
        return y[k - 1] + r * (y[k] - y[k - 1]);
    });
}

int ResampleLogLog(int outer, int n, int m, const double* x, const double* y, const double* t, double* out) {
    return Resample(outer, n, m, x, y, t, out, [&](int k, double ti) {
        const double l0 = std::log10(x[k - 1]);
        const double r = (std::log10(ti) - l0) / (std::log10(x[k]) - l0);
        return SignAwareLogLog(y[k - 1], y[k], r, false);
    });
}

int ResampleLogLogFloored(int outer, int n, int m, const double* x, const double* y, const double* t,
                          double* out) {
    return Resample(outer, n, m, x, y, t, out, [&](int k, double ti) {
        const double l0 = FlooredLog10(x[k - 1]);
        const double r = (std::log10(ti) - l0) / (std::log10(x[k]) - l0);
        return SignAwareLogLog(y[k - 1], y[k], r, true);
    });
}

int InterpolateComplexLinear(int outer, int n, int m, const double* x, const ComplexValue<double>* y,
                             const double* t, ComplexValue<double>* out) {
    return Resample(outer, n, m, x, y, t, out, [&](int k, double ti) {
        const ComplexValue<double> rho((ti - x[k - 1]) / (x[k] - x[k - 1]), 0.0);
        return y[k - 1] + rho * (y[k] - y[k - 1]);
    });
}

int InterpolateComplexLinearInRange(int n, const double* x, const ComplexValue<double>* y, int m, const double* t,
                                    ComplexValue<double>* out) {
    if (n < 2 || m < 1 || !x || !y || !t || !out) return 0;
    int k = 1;
    for (int i = 0; i < m; ++i) {
        int j = k;
        while (j < n && !(x[j] - kResampleTolerance > t[i])) ++j;
        if (j == n) continue;
        k = j;
        const ComplexValue<double> rho((t[i] - x[k - 1]) / (x[k] - x[k - 1]), 0.0);
        out[i] = y[k - 1] + rho * (y[k] - y[k - 1]);
    }
    return 0;
}

int ResampleOnEvaluationGrid(int method, int sidelobes, int decades, const double* w, const double* psd, int nT,
                             double* xOut, double* yOut, int count) {
    if (!w || !psd || !xOut || !yOut || nT < 1 || count < 1) return 0;
    double lo, hi;
    if (sidelobes != 0 && nT >= 3) {
        lo = std::log10(w[1]) - decades;
        hi = std::log10(w[nT - 2]) + decades;
    } else {
        lo = FlooredLog10(w[0]);
        hi = std::log10(w[nT - 1]);
    }
    const double step = count > 1 ? (hi - lo) / (count - 1) : 0.0;
    for (int i = 0; i < count; ++i) xOut[i] = std::pow(10.0, lo + i * step);
    switch (method) {
        case 0: return ResampleLinearLinear(1, nT, count, w, psd, xOut, yOut);
        case 1: return ResampleLogLogFloored(1, nT, count, w, psd, xOut, yOut);
        case 2: return ResampleLogLinear(1, nT, count, w, psd, xOut, yOut);
        case 3: return ResampleLinearLog(1, nT, count, w, psd, xOut, yOut);
        default: return 0;
    }
}
