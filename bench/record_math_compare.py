#!/usr/bin/python3
"""Times the interpolation and integration of long records
(bench/record_math_bench) beside numpy.interp and
scipy.integrate.cumulative_trapezoid on the same arrays, in one run, and
prints the ratios.

Usage: /usr/bin/python3 bench/record_math_compare.py [path/to/record_math_bench] [rounds]
(default: build/release/bench/record_math_bench, 3 rounds). Use
/usr/bin/python3, whose numpy and scipy are Debian's.

Interpolation: 10^6 uneven points onto an even grid of 10^6 points over the
same range; integration: cumulative trapezoids of 10^7 even points. numpy
and scipy get float64 copies of the single-precision data, as they compute
in double. The two sides are timed turn about for several rounds and the
best time of each is kept, so that a busy machine slows both alike.

Two ratios per task: the kernel alone against the reference, and the
record operation end to end (read from an AFU file, compute, write the
result to another file) against the reference plus the store's own read
and write of the same record (the goal is at most 2).
"""
import json
import os
import subprocess
import sys
import time

import numpy as np
from scipy.integrate import cumulative_trapezoid

INTERP_POINTS = 1000000
INTEGRATE_POINTS = 10000000


def hash_values(j):
    """Same values as bench/record_math_bench.cpp: 24-bit hash values, exact as float32."""
    h = (j.astype(np.uint64) * np.uint64(2654435761) + np.uint64(12345)) & np.uint64(0xFFFFFFFF)
    return (h >> np.uint64(8)).astype(np.float32) / np.float32(16777216.0) - np.float32(0.5)


def interp_data():
    k = np.arange(INTERP_POINTS)
    x = k.astype(np.float32) + np.float32(0.25) + np.float32(0.5) * hash_values(k + 7)
    y = hash_values(k)
    s, e = x[0], x[-1]
    d = (e - s) / np.float32(INTERP_POINTS - 1)
    grid = np.arange(INTERP_POINTS, dtype=np.float32) * d + s
    return x.astype(np.float64), y.astype(np.float64), grid.astype(np.float64)


def best_ms(fn, repeats):
    fn()
    best = float("inf")
    for _ in range(repeats):
        t = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t)
    return best * 1e3


def ours_ms(binary):
    out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_min_time=0.5"],
                         check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]
        times[b["name"]] = b["real_time"] * scale
    return times


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "build", "release", "bench", "record_math_bench")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    x, y, grid = interp_data()
    yi = hash_values(np.arange(INTEGRATE_POINTS)).astype(np.float64)
    ref_interp = ref_integrate = float("inf")
    ours = {}
    for _ in range(rounds):
        ref_interp = min(ref_interp, best_ms(lambda: np.interp(grid, x, y), 5))
        # The record is integrated from one step before its first point.
        ref_integrate = min(ref_integrate, best_ms(
            lambda: cumulative_trapezoid(np.concatenate([[2 * yi[0] - yi[1]], yi]), dx=1e-3), 3))
        for name, t in ours_ms(binary).items():
            ours[name] = min(ours.get(name, float("inf")), t)
    rows = [
        ("interpolation 10^6 -> 10^6", "numpy.interp", ref_interp,
         ours["BM_LinearInterpKernel"], ours["BM_LinearInterpRecord"], ours["BM_StoreReadWriteInterp"]),
        ("integration 10^7", "cumulative_trapezoid", ref_integrate,
         ours["BM_IntegrateKernel"], ours["BM_IntegrateRecord"], ours["BM_StoreReadWriteIntegrate"]),
    ]
    for task, tool, ref, kernel, record, store in rows:
        print(f"{task}: {tool} {ref:.1f} ms; kernel {kernel:.1f} ms (ratio {kernel / ref:.2f}); "
              f"record end to end {record:.1f} ms, store read+write {store:.1f} ms "
              f"(ratio {record / (ref + store):.2f} of reference + store)")
    print("ratio below 1: ours is faster")


if __name__ == "__main__":
    main()
