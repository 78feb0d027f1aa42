#!/usr/bin/python3
"""Times the two syntheses of a time history from a shock response spectrum
(bench/srs_synthesis_bench) beside a numpy implementation of the same trial
loops, in one run, and prints seconds per trial and their ratio.

Usage: /usr/bin/python3 bench/srs_synthesis_vs_numpy.py [path/to/srs_synthesis_bench]
(default build/release/bench/srs_synthesis_bench). Use /usr/bin/python3,
whose numpy and scipy are Debian's.

The numpy side does per trial what the library does: the wavelet sums over
each wavelet's support and the damped-sine waveform matrix vectorised over
time, the response spectra with scipy.signal.lfilter (one filter per grid
frequency, its recursion in C), the amplitude corrections and the same stop
rules of the correction passes. Its random numbers come from numpy (the
timing does not depend on them). It runs fewer trials than the library
(a trial costs the same whatever its number); seconds per trial are
compared.

Then the damped-sine pass rows of the program (BM_DampedSinePass): one
correction pass against one sequential read of its waveform table plus the
response spectra, timed in interleaved pairs inside the program.
"""
import json
import math
import subprocess
import sys
import time

try:
    import numpy as np
    from scipy.signal import lfilter
except ImportError:
    print("numpy or scipy not found: comparison skipped")
    sys.exit(0)

N = 1 << 14
F = np.array([10.0, 100.0, 2000.0])
S = np.array([5.0, 50.0, 50.0])
ZETA = 0.05
DT = 1.0 / (12.0 * 2000.0)
T = N * DT
t = np.arange(N) * DT
rng = np.random.default_rng(1)


def grid(ratio, limit):
    g = [F[0]]
    while len(g) < limit and g[-1] * ratio <= F[-1]:
        g.append(g[-1] * ratio)
    g = np.array(g)
    r = np.interp(np.log(g), np.log(F), np.log(S))
    return g, np.exp(r), g[-1] * ratio


def coefficients(g):
    w = 2 * np.pi * g
    wd = w * math.sqrt(1 - ZETA * ZETA)
    e = np.exp(-ZETA * w * DT)
    a1 = 2 * e * np.cos(wd * DT)
    a2 = -np.exp(-2 * ZETA * w * DT)
    b0 = 2 * ZETA * w * DT
    b1 = w * DT * e * ((w / wd) * (1 - 2 * ZETA * ZETA) * np.sin(wd * DT) - 2 * ZETA * np.cos(wd * DT))
    return a1, a2, b0, b1


def spectra(x, coef, tails):
    a1, a2, b0, b1 = coef
    p = np.empty(len(a1))
    q = np.empty(len(a1))
    for k in range(len(a1)):
        y = lfilter([b0[k], b1[k]], [1.0, -a1[k], -a2[k]], np.concatenate([x, np.zeros(tails[k])]))
        hi, lo = max(y.max(), 0.0), min(y.min(), 0.0)
        q[k] = -lo
        p[k] = max(hi, -lo)
    return p, q


def wavelet_trial(g, r, coef, tails):
    m = len(g)
    amp = rng.random(m) * np.where(rng.random(m) < 0.5, -1, 1)
    h = np.maximum(2 * (111 * rng.random(m)).astype(int) - 1, 5)
    tau = rng.random(m) * (T - 1.5 / g)
    while np.any(h / (2 * g) + tau > T):
        h = np.where(h / (2 * g) + tau > T, h - 2, h)

    def synth():
        x = np.zeros(N)
        for k in range(m):
            if h[k] <= 0:
                continue
            i0 = int(math.ceil(tau[k] / DT))
            i1 = min(N, int((tau[k] + h[k] / (2 * g[k])) / DT) + 1)
            u = t[i0:i1] - tau[k]
            w = 2 * np.pi * g[k]
            x[i0:i1] += amp[k] * np.sin(w * u / h[k]) * np.sin(w * u)
        return x

    x = synth()
    previous = 0.0
    for j in range(44):
        p, q = spectra(x, coef, tails)
        amp *= (r / q) ** 0.65
        x = synth()
        err = np.abs((r - p) / r) + np.abs((r - q) / r)
        total = err.sum()
        if j >= 7 and total > previous:
            break
        previous = total
    v = np.cumsum(x) * DT
    d = np.cumsum(v) * DT
    return np.abs(x).max(), np.abs(v).max(), np.abs(d).max(), total, err.max()


def damped_sine_trial(g, r, coef, tails, best):
    m = len(g)
    omega = 2 * np.pi * g
    amp = r / 10
    phase = rng.random(m) * 2 * np.pi
    delay = rng.random(m) * 0.015 * T
    decay = rng.random(m) * 0.035 + 0.003
    u = np.maximum(t[None, :] - delay[:, None], 0.0) * omega[:, None]
    w = np.where(t[None, :] > delay[:, None], np.exp(-u * decay[:, None]) * np.sin(u + phase[:, None]), 0.0)
    x = amp @ w
    p, q = spectra(x, coef, tails)
    previous = 0.0
    for j in range(80):
        amp = amp * (r / p) ** 0.25
        x = amp @ w
        p, q = spectra(x, coef, tails)
        e = np.sum(np.abs(20 * np.log(q / r)) + np.abs(20 * np.log(p / r)))
        if e < best[0]:
            best[0] = e
        if j >= 4 and e > 1.001 * previous:
            break
        previous = e


def numpy_seconds_per_trial(method, trials):
    if method == "wavelets":
        g, r, _ = grid(2 ** (1 / 6), 199)
        tails = [int(min(1.2 / (DT * g[0]), 1.2 / (DT * gk))) for gk in g]
        coef = coefficients(g)
        start = time.perf_counter()
        for _ in range(trials):
            wavelet_trial(g, r, coef, tails)
    else:
        g, r, g_next = grid(2 ** (1 / 12), 200)
        tails = [int(1.0 / (DT * g_next))] * len(g)
        coef = coefficients(g)
        best = [1e90]
        start = time.perf_counter()
        for _ in range(trials):
            damped_sine_trial(g, r, coef, tails, best)
    return (time.perf_counter() - start) / trials


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/release/bench/srs_synthesis_bench"
    out = subprocess.run([binary, "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    runs = json.loads(out)["benchmarks"]
    ours = {b["name"].split("/")[0]: b["s_per_trial"] for b in runs if "s_per_trial" in b}
    rows = [("wavelets (rsp2tim2, 1000 trials)", ours["BM_Wavelets"], numpy_seconds_per_trial("wavelets", 10)),
            ("damped sines (rsp2tim1, 20 trials)", ours["BM_DampedSines"],
             numpy_seconds_per_trial("damped sines", 5))]
    print(f"2^14 samples, target 5 g at 10 Hz rising to 50 g at 100 Hz, flat to 2 kHz, damping {ZETA}")
    for name, mine, theirs in rows:
        print(f"{name:36s} ours {mine * 1e3:8.2f} ms/trial   numpy {theirs * 1e3:8.2f} ms/trial   "
              f"ratio {mine / theirs:.3f}")
    print("damped sines, one correction pass against one sequential read of the waveform table plus the "
          "response spectra (median of 15 interleaved pairs; goal per pass <= 1.2):")
    for b in runs:
        if b["name"].startswith("BM_DampedSinePass"):
            print(f"  N = 2^{b['name'].split('/')[1]:2s} m = {b['m']:.0f}, table {b['table_MB']:6.1f} MB: "
                  f"pass {b['ms']:7.3f} ms, read + spectra {b['base_ms']:7.3f} ms, "
                  f"ratio {b['ratio']:.3f}; {b['passes_per_trial']:.1f} passes per trial, "
                  f"{b['call_ms_per_pass']:.3f} ms per pass of the whole call")


if __name__ == "__main__":
    main()
