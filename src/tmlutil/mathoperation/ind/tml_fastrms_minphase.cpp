#include "tmlutil/mathoperation/ind/tml_fastrms_minphase.h"

#include <cmath>
#include <new>
#include <vector>

#include "kestra/memory.h"
#include "tmlutil/mathoperation/ind/tml_fastrms_resample.h"

namespace {

using Complex = ComplexValue<double>;
using Velk::Memory::SMVector;

constexpr double kPi = 3.141592653589793;

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// In-place iterative radix-2 transform with the twiddle table
// tw[i] = e^(j sign 2 pi i / n).
void Radix2(int n, Complex* a, const SMVector<Complex>& tw) {
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (int len = 2; len <= n; len <<= 1) {
        const int half = len >> 1;
        const int stride = n / len;
        for (int s = 0; s < n; s += len) {
            for (int k = 0; k < half; ++k) {
                const Complex u = a[s + k];
                const Complex v = a[s + k + half] * tw[static_cast<std::size_t>(k) * stride];
                a[s + k] = u + v;
                a[s + k + half] = u - v;
            }
        }
    }
}

}  // namespace

int ComputeDirectDft(int direction, int n, Complex* data) {
    if (n < 1 || !data) return 1;
    try {
        const double dir = -static_cast<double>(direction);
        SMVector<Complex> tw(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const double a = dir * 2.0 * kPi * i / n;
            tw[i] = Complex(std::cos(a), std::sin(a));
        }
        if (IsPowerOfTwo(n)) {
            Radix2(n, data, tw);
        } else {
            SMVector<Complex> out(static_cast<std::size_t>(n));
            for (int k = 0; k < n; ++k) {
                Complex sum(0.0, 0.0);
                long long idx = 0;
                for (int m = 0; m < n; ++m) {
                    sum = sum + data[m] * tw[static_cast<std::size_t>(idx)];
                    idx += k;
                    if (idx >= n) idx -= n;
                }
                out[k] = sum;
            }
            for (int k = 0; k < n; ++k) data[k] = out[k];
        }
        if (direction == 1)
            for (int k = 0; k < n; ++k) data[k] = data[k].Scale(1.0 / n);
        return 0;
    } catch (const std::bad_alloc&) {
        return 1;
    }
}

int ComputeMinimumPhaseResponse(int M, const double* w, const Complex* amplitude, double* theta, Complex* response,
                                double* w0) {
    if (M < 2 || !w || !amplitude || !theta || !response || !w0) return 1;
    const int N = kMinPhaseTable;
    const int L = 2 * N;

    const double centre = std::sqrt(w[0] * w[M - 1]);
    *w0 = centre;
    for (int k = 0; k < M; ++k) theta[k] = 2.0 * std::atan(w[k] / centre);

    // The log amplitude on the uniform angle table, 0 to pi inclusive.
    SMVector<Complex> logAmplitude(static_cast<std::size_t>(M));
    for (int k = 0; k < M; ++k) logAmplitude[k] = amplitude[k].Log();
    SMVector<double> phi(static_cast<std::size_t>(N) + 1);
    for (int i = 0; i <= N; ++i) phi[i] = i * kPi / N;
    SMVector<Complex> table(static_cast<std::size_t>(N) + 1);
    InterpolateComplexLinear(0, M, N + 1, theta, logAmplitude.data(), phi.data(), table.data());

    // The log PSD on the full circle of L = 2N angles: the amplitude table
    // squared, in the complex logarithm, and its mirror image about pi
    // (S(2 pi - a) = S(a)), so that the log spectrum is even.
    SMVector<Complex> W(static_cast<std::size_t>(L));
    for (int i = 0; i <= N; ++i) {
        const Complex e = table[i].Exp();
        const Complex logPsd = (e * e).Log();
        W[i] = logPsd;
        if (i > 0 && i < N) W[L - i] = logPsd;
    }

    // The real cepstrum, folded onto its causal half.
    ComputeDirectDft(-1, L, W.data());
    for (int i = 0; i < L; ++i) W[i] = W[i].Scale(1.0 / L);
    W[0] = W[0].Scale(0.5);
    SMVector<Complex> F(W.begin(), W.begin() + N);
    ComputeDirectDft(1, N, F.data());

    // The response table at the angles 2 pi i / N for i = 0..N/2 (0 to pi).
    const int half = N / 2 + 1;
    SMVector<double> alpha(static_cast<std::size_t>(half));
    SMVector<Complex> T(static_cast<std::size_t>(half));
    for (int i = 0; i < half; ++i) {
        alpha[i] = 2.0 * kPi * i / N;
        T[i] = F[i].Scale(static_cast<double>(N)).Exp();
    }
    return InterpolateComplexLinear(0, half, M, alpha.data(), T.data(), theta, response);
}
