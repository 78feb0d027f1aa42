// Real transforms of a single-precision buffer on top of the complex engine.
#include "herin/fft.h"

#include <cmath>
#include <exception>
#include <new>

#include "engine.h"
#include "kestra/error.h"

namespace {

using herin::detail::RootTable;
using herin::detail::Workspace;
using herin::detail::complex_plan;
using herin::detail::real_odd_plan;

// Forward transform of n real samples in b; writes 2 (n/2 + 1) floats.
void forward_real(float* b, std::size_t n) {
    const double scale = 1.0 / double(n);
    if (n == 1) {
        b[1] = 0.0f;
        return;
    }
    if (n % 2 == 1) {
        auto plan = real_odd_plan(n);
        Workspace zs(n + 1);
        double* z = zs.data();
        plan->forward(b, z);
        for (std::size_t k = 0; k <= n; ++k) b[k] = static_cast<float>(z[k] * scale);
        return;
    }
    // Even length n = 2m: the samples as m complex values z_j = x_2j + i x_2j+1,
    // one complex transform Z of length m, then
    //   X_k = (Z_k + conj Z_(m-k)) / 2 + exp(-2 pi i k / n) (Z_k - conj Z_(m-k)) / 2i.
    const std::size_t m = n / 2;
    auto plan = complex_plan(m);
    Workspace zs(2 * m);
    double* z = zs.data();
    plan->forward_float(b, z, z);
    const RootTable roots(n);
    b[0] = static_cast<float>((z[0] + z[1]) * scale);
    b[1] = 0.0f;
    b[2 * m] = static_cast<float>((z[0] - z[1]) * scale);
    b[2 * m + 1] = 0.0f;
    // X_k = E + w O and X_(m-k) = conj(E - w O), with w = exp(-2 pi i k / n),
    // E = (Z_k + conj Z_(m-k)) / 2 and O = (Z_k - conj Z_(m-k)) / 2i.
    for (std::size_t k = 1; 2 * k <= m; ++k) {
        const std::size_t r = m - k;
        const double ar = z[2 * k], ai = z[2 * k + 1];
        const double br = z[2 * r], bi = -z[2 * r + 1];
        const double er = 0.5 * (ar + br), ei = 0.5 * (ai + bi);
        const double orr = 0.5 * (ai - bi), oi = -0.5 * (ar - br);
        double c, s;
        roots.get(k, c, s);
        const double pr = orr * c - oi * s, pi = orr * s + oi * c;
        b[2 * k] = static_cast<float>((er + pr) * scale);
        b[2 * k + 1] = static_cast<float>((ei + pi) * scale);
        if (r != k) {
            b[2 * r] = static_cast<float>((er - pr) * scale);
            b[2 * r + 1] = static_cast<float>(-(ei - pi) * scale);
        }
    }
}

// Inverse transform of the n/2 + 1 values in b into n real samples.
void inverse_real(float* b, std::size_t n) {
    if (n == 1) return;  // x_0 = Re X_0, already in place
    if (n % 2 == 1) {
        real_odd_plan(n)->inverse(b);
        return;
    }
    // Even length n = 2m: from X_0 .. X_m build
    //   Z_k = (X_k + conj X_(m-k)) + i exp(+2 pi i k / n) (X_k - conj X_(m-k)),
    // whose unscaled inverse transform of length m is z_j = x_2j + i x_2j+1;
    // the inverse is taken as the conjugate of the forward transform of the
    // conjugate.
    const std::size_t m = n / 2;
    auto plan = complex_plan(m);
    Workspace ys(2 * m);
    double* y = ys.data();
    double* z = y;
    const RootTable roots(n);
    // With S = X_k + conj X_(m-k), D = X_k - conj X_(m-k), T = conj(w) D:
    // Z_k = S + i T and Z_(m-k) = conj S + i conj T; y holds their conjugates.
    for (std::size_t k = 0; 2 * k <= m; ++k) {
        const std::size_t r = m - k;
        const double ar = b[2 * k], ai = k == 0 ? 0.0 : double(b[2 * k + 1]);
        const double br = b[2 * r], bi = k == 0 ? 0.0 : -double(b[2 * r + 1]);
        const double sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
        double c, s;
        roots.get(k, c, s);  // w = exp(-2 pi i k / n) = (c, s)
        const double tr = c * dr + s * di, ti = c * di - s * dr;
        y[2 * k] = sr - ti;
        y[2 * k + 1] = -(si + tr);
        if (r != k && r < m) {
            y[2 * r] = sr + ti;
            y[2 * r + 1] = si - tr;
        }
    }
    plan->forward(y, y);
    for (std::size_t j = 0; j < m; ++j) {
        b[2 * j] = static_cast<float>(z[2 * j]);
        b[2 * j + 1] = static_cast<float>(-z[2 * j + 1]);
    }
}

}  // namespace

extern "C" {

int fftrcsc(float* buffer, int n, int direction, int option) {
    (void)option;
    if (buffer == nullptr || n < 1 || (direction != HERIN_FORWARD && direction != HERIN_INVERSE)) {
        return KESTRA_ERR_BAD_ARGUMENT;
    }
    try {
        if (direction == HERIN_FORWARD) {
            forward_real(buffer, static_cast<std::size_t>(n));
        } else {
            inverse_real(buffer, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        return KESTRA_ERR_NO_MEMORY;
    } catch (const std::exception&) {
        return KESTRA_ERR_STD_EXCEPTION;
    }
    return 0;
}

void ftrqat(int* direction, int* type_in, int* count_in, float* increment_in, int* type_out, int* count_out,
            float* increment_out, int* status_out) {
    // Read everything first: callers share variables between in and out.
    const int dir = direction ? *direction : 0;
    const int type = type_in ? *type_in : 0;
    const int n = count_in ? *count_in : 0;
    const float inc = increment_in ? *increment_in : 0.0f;

    int new_type = type, new_count = n, status = 0;
    float new_inc = inc;
    if (dir == HERIN_FORWARD || dir == HERIN_INVERSE) {
        new_type = dir == HERIN_FORWARD ? HERIN_TYPE_REAL_IMAGINARY : HERIN_TYPE_REAL;
        if (n < 1) {
            new_count = 0;
            new_inc = 0.0f;
        } else {
            new_count = dir == HERIN_FORWARD ? n / 2 + 1 : n;
            const double product = double(n) * double(inc);
            new_inc = product == 0.0 ? 0.0f : static_cast<float>(1.0 / product);
        }
    } else {
        status = 1;
    }
    if (type_out) *type_out = new_type;
    if (count_out) *count_out = new_count;
    if (increment_out) *increment_out = new_inc;
    if (status_out) *status_out = status;
}

}  // extern "C"
