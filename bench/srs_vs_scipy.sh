#!/usr/bin/env bash
# The shock response spectrum of a 10^6-sample record on 100 one-sixth-octave
# frequencies: our side-by-side and one-frequency roads (the Google Benchmark
# program srs_bench) beside scipy.signal.lfilter running the same 100
# ramp-invariant filters (and the extremes of their responses), in one run;
# prints the times and their ratio.
# Usage: bench/srs_vs_scipy.sh [build directory]   (default build/release)
set -euo pipefail
. "$(dirname "$0")/bench_program.sh"
bench_program srs_bench "${1:-}"

"$bin" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/ours.json" --benchmark_out_format=json >"$work/ours.log" 2>&1 || { cat "$work/ours.log"; exit 1; }

/usr/bin/python3 - "$work/ours.json" <<'PY'
import json
import math
import sys
import time

import numpy as np
from scipy.signal import lfilter

N, NF, DT, ZETA = 1000000, 100, 1e-5, 0.05

# The samples of bench/srs_bench.cpp: 24-bit hash values, exact as float32.
j = np.arange(N, dtype=np.uint64)
h = (j * np.uint64(2654435761) + np.uint64(12345)) & np.uint64(0xFFFFFFFF)
x = ((h >> np.uint64(8)).astype(np.float32) / np.float32(16777216.0) - np.float32(0.5)).astype(np.float64)
freqs = [float(np.float32(10.0 * 2.0 ** (k / 6.0))) for k in range(NF)]


def coefficients(fn):
    a = 2 * math.pi * fn * DT
    q = math.sqrt(1 - ZETA * ZETA)
    e = math.exp(-ZETA * a)
    c = e * math.cos(q * a)
    s = math.sin(q * a) * e / (q * a)
    return [1 - s, 2 * (s - c), e * e - s], [1.0, -2 * c, e * e]


filters = [coefficients(f) for f in freqs]


def run():
    out = np.empty(NF)
    for i, (b, a) in enumerate(filters):
        y = lfilter(b, a, x)
        out[i] = max(y.max(), -y.min())
    return out


best = float("inf")
for _ in range(3):
    t = time.perf_counter()
    run()
    best = min(best, time.perf_counter() - t)

with open(sys.argv[1]) as f:
    runs = json.load(f)["benchmarks"]


def median(name):
    r = [r for r in runs if r.get("aggregate_name") == "median" and r["run_name"] == name][0]
    return r["real_time"] * {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[r["time_unit"]]


lanes, scalar = median("BM_SrsLanes"), median("BM_SrsScalar")
print(f"samples: {N}, frequencies: {NF}")
print(f"libtmlutil srs_compute, side by side:  {lanes * 1e3:8.1f} ms (median of 3)")
print(f"libtmlutil srs_compute, one by one:    {scalar * 1e3:8.1f} ms (median of 3)")
print(f"scipy.signal.lfilter, 100 filters:     {best * 1e3:8.1f} ms (best of 3)")
print(f"ratio ours / scipy: {lanes / best:.3f} (one by one: {scalar / best:.2f})")
PY
