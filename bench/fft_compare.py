#!/usr/bin/python3
"""Times fftrcsc (bench/fft_bench) and numpy.fft.rfft on the same data in one
run and prints the ratio of their times.

Usage: /usr/bin/python3 bench/fft_compare.py [path/to/fft_bench] [rounds] [set]
(default: build/release/bench/fft_bench, 3 rounds, set "all"). Use
/usr/bin/python3, whose numpy is Debian's. Sets: "main" (powers of two up to
2^24, 10^6, a prime, 3^13, 7^7, lengths with large prime factors), "range"
(the 60 lengths 10^6 .. 10^6 + 59, warm plans only), "all" (both), or a
comma-separated list of lengths.

Both sides transform the same single-precision samples (numpy gets float64
copies, as its rfft computes in double). The two are timed turn about, length
by length, for several rounds; each round's ratio is of the best time of each
side in that round, and the median of the rounds' ratios is printed, so that a
busy machine slows both alike. Our times are for warm plans (tables made on
an earlier call, as in repeated use) and for cold plans (the plan cache
emptied before every call, so the time includes making the tables).
"""
import json
import os
import subprocess
import sys
import time

import numpy as np

from reference_timing import samples

MAIN = [1 << 16, 1 << 20, 1 << 24, 1000000, 1000003, 1594323, 823543, 1000025, 600009]
RANGE = list(range(1000000, 1000060))


def numpy_ms(x, repeats):
    np.fft.rfft(x)
    best = float("inf")
    for _ in range(repeats):
        t = time.perf_counter()
        np.fft.rfft(x)
        best = min(best, time.perf_counter() - t)
    return best * 1e3


def ours_ms(binary, n, cold):
    """Best per-transform time of the repetitions, warm and (if asked) cold."""
    pattern = "BM_RealForward(Cold)?" if cold else "BM_RealForward"
    out = subprocess.run(
        [binary, "--benchmark_format=json", f"--lengths={n}", f"--benchmark_filter={pattern}/{n}$",
         "--benchmark_min_time=0.1", "--benchmark_repetitions=3"],
        check=True, capture_output=True, text=True).stdout
    best = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        kind = b["name"].split("/")[0]
        scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]
        best[kind] = min(best.get(kind, float("inf")), b["real_time"] * scale)
    return best["BM_RealForward"], best.get("BM_RealForwardCold", float("nan"))


def median(values):
    v = sorted(values)
    return v[len(v) // 2] if len(v) % 2 else 0.5 * (v[len(v) // 2 - 1] + v[len(v) // 2])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "release", "bench", "fft_bench")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    which = sys.argv[3] if len(sys.argv) > 3 else "all"
    if which == "main":
        cases = [(n, True) for n in MAIN]
    elif which == "range":
        cases = [(n, False) for n in RANGE]
    elif which == "all":
        cases = [(n, True) for n in MAIN] + [(n, False) for n in RANGE]
    else:
        cases = [(int(v), True) for v in which.split(",")]
    print(f"{'n':>9} {'numpy rfft':>11} {'fftrcsc':>9} {'ratio':>6} {'cold':>9} {'ratio':>6}")
    worst = (0.0, 0)
    for n, cold in cases:
        x = samples(n).astype(np.float64)
        warm_ratios, cold_ratios, refs, warms, colds = [], [], [], [], []
        for _ in range(rounds):
            ref = numpy_ms(x, 15 if n < 100000 else 5 if n < 4000000 else 2)
            w, c = ours_ms(binary, n, cold)
            refs.append(ref)
            warms.append(w)
            colds.append(c)
            warm_ratios.append(w / ref)
            cold_ratios.append(c / ref)
        ratio = median(warm_ratios)
        worst = max(worst, (ratio, n))
        cold_text = f"{median(colds):>7.2f}ms {median(cold_ratios):>6.2f}" if cold else f"{'-':>9} {'-':>6}"
        print(f"{n:>9} {median(refs):>9.2f}ms {median(warms):>7.2f}ms {ratio:>6.2f} {cold_text}", flush=True)
    print(f"worst warm ratio {worst[0]:.2f} at n = {worst[1]}")
    print("ratio = fftrcsc time / numpy time, median over the rounds (below 1: fftrcsc is faster)")


if __name__ == "__main__":
    main()
