#!/usr/bin/python3
"""Times the fast RMS fit (bench/fastrms_bench) beside the same steps written
with numpy and scipy, on the same 2000-point PSD, in one run, and prints both
times and their ratio; then the time of the fitted record's save and read-back.

Usage: /usr/bin/python3 bench/fastrms_vs_scipy.py [path/to/fastrms_bench] [rounds]
(default: build/release/bench/fastrms_bench, 3 rounds). Use /usr/bin/python3,
whose numpy and scipy are Debian's.

The scipy version takes the same steps: the log-log dense grid with P points
per segment, the real-cepstrum minimum phase on 4096 angles (numpy.fft),
the rational fit in z with twenty reweighted solves (scipy.linalg.lstsq),
the controller-form realisation (scipy.signal.tf2ss), the balancing
(scipy.linalg.matrix_balance), the bilinear map (numpy.linalg.solve) and the
response on 1000 log-spaced frequencies (scipy.signal.freqresp). The best time
of each side over the rounds is kept.
"""
import json
import math
import subprocess
import sys
import time
import warnings

import numpy as np
import scipy.linalg as sla
import scipy.signal as ssig

N_POINTS, P, ORDER, RELATIVE = 2000, 4000, 8, 1


def make_psd():
    """The curve of bench/fastrms_bench.cpp, in single precision."""
    f = 5.0 * 400.0 ** (np.arange(N_POINTS) / (N_POINTS - 1))
    s = 2j * np.pi * f
    h = np.ones_like(s)
    for fn in (20.0, 80.0, 300.0, 1000.0):
        wn, zeta = 2 * np.pi * fn, 0.05
        h *= (2 * zeta * wn * s + wn * wn) / (s * s + 2 * zeta * wn * s + wn * wn)
    return f.astype(np.float32).astype(float), (np.abs(h) ** 2).astype(np.float32).astype(float)


def fit(x, y):
    n = len(x)
    w = 2 * np.pi * x
    points = math.ceil(P / (n - 1)) + 1
    lo, hi = np.log10(w[:-1]), np.log10(w[1:])
    t = np.arange(points) / (points - 1)
    g = 10.0 ** (lo[:, None] + t[None, :] * (hi - lo)[:, None])
    grid = np.concatenate([g[:, :-1].ravel(), g[-1:, -1]])
    dense = 10.0 ** np.interp(np.log10(grid), np.log10(w), np.log10(y))
    amplitude = np.sqrt(dense)

    # Minimum phase by the real cepstrum on the circle of the bilinear map.
    w0 = math.sqrt(grid[0] * grid[-1])
    theta = 2 * np.arctan(grid / w0)
    N = 4096
    phi = np.arange(N + 1) * np.pi / N
    log_psd = 2 * np.interp(phi, theta, np.log(amplitude))
    full = np.concatenate([log_psd, log_psd[N - 1:0:-1]])
    c = np.fft.ifft(full)
    c[0] /= 2
    table = np.exp(np.fft.fft(c[:N]))[: N // 2 + 1]
    alpha = 2 * np.pi * np.arange(N // 2 + 1) / N
    H = np.interp(theta, alpha, table.real) + 1j * np.interp(theta, alpha, table.imag)

    # Rational fit in z = e^(j theta): (1 + z)^r N(z) / D(z).
    n_, m = ORDER, ORDER - RELATIVE
    z = np.exp(1j * theta)
    powers = z[:, None] ** np.arange(n_ + 1)[None, :]
    lift = (1 + z) ** RELATIVE
    num_basis = lift[:, None] * powers[:, m::-1]
    den_basis = -H[:, None] * powers[:, n_ - 1::-1]
    basis = np.hstack([num_basis, den_basis])
    rhs = H * powers[:, n_]
    weight = np.ones(len(z))
    for _ in range(21):
        a = weight[:, None] * basis
        b = weight * rhs
        sol = sla.lstsq(np.vstack([a.real, a.imag]), np.concatenate([b.real, b.imag]))[0]
        den = np.concatenate([[1.0], sol[m + 1:]])
        weight = 1.0 / np.sqrt(np.abs(np.polyval(den, z)))
    num = np.polymul(sol[: m + 1], np.poly1d([1.0, 1.0]) ** RELATIVE)
    A0, B0, C0, D0 = ssig.tf2ss(num, den)
    _, (sc, _) = sla.matrix_balance(A0, permute=False, separate=True)
    A0 = A0 / sc[:, None] * sc[None, :]
    B0 = B0 / sc[:, None]
    C0 = C0 * sc[None, :]

    # The bilinear map to continuous time.
    I = np.eye(n_)
    inv = np.linalg.solve(A0 + I, np.hstack([I, B0]))
    Ac = w0 * (A0 - I) @ inv[:, :n_]
    Bc = math.sqrt(2 * w0) * inv[:, n_:]
    Cc = math.sqrt(2 * w0) * C0 @ inv[:, :n_]
    Dc = np.zeros((1, 1))

    # The error on 1000 log-spaced frequencies.
    we = np.logspace(math.log10(w[0]), math.log10(w[-1]), 1000)
    target = 10.0 ** np.interp(np.log10(we), np.log10(w), np.log10(y))
    _, h = ssig.freqresp((Ac, Bc, Cc, Dc), we)
    model = np.abs(h) ** 2
    return np.linalg.norm(target - model) / np.linalg.norm(target)


def scipy_ms(x, y, rounds):
    best, err = float("inf"), None
    for _ in range(rounds):
        t = time.perf_counter()
        err = fit(x, y)
        best = min(best, time.perf_counter() - t)
    return best * 1e3, err


def ours_ms(binary):
    out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_repetitions=3"], check=True,
                         capture_output=True, text=True).stdout
    best = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]
        name = b["name"].split("/")[0]
        if name not in best or b["real_time"] * scale < best[name][0]:
            best[name] = (b["real_time"] * scale, b.get("rms_error"))
    return best


def main():
    # tf2ss warns of the numerator's leading zeros, which it trims.
    warnings.simplefilter("ignore", ssig.BadCoefficients)
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/release/bench/fastrms_bench"
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    x, y = make_psd()
    ours = ours_ms(binary)
    theirs, err = scipy_ms(x, y, rounds)
    fit_ms, fit_err = ours["BM_FastRmsFit"]
    print(f"fast RMS fit, {N_POINTS} points, P = {P}, order {ORDER}:")
    print(f"  libtmlutil {fit_ms:8.1f} ms (relative RMS error {fit_err:.2e})")
    print(f"  scipy      {theirs:8.1f} ms (relative RMS error {err:.2e})")
    print(f"  ratio      {fit_ms / theirs:8.2f}")
    print(f"save and read-back of the fitted record: {ours['BM_PsdFitSaveAndGet'][0]:.1f} ms")


if __name__ == "__main__":
    main()
