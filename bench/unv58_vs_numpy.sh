#!/usr/bin/env bash
# Dataset 58 of one million points, in one run: our text read (the Google
# Benchmark program unv58_bench) against numpy.loadtxt of the record's
# numeric block alone, and our export against fwrite of the same bytes
# (alone, and with the fsync the export does when it puts its file in
# place). Prints the medians and the ratios.
# Usage: bench/unv58_vs_numpy.sh [build directory]   (default build/release)
set -euo pipefail
. "$(dirname "$0")/bench_program.sh"
bench_program unv58_bench "${1:-}"
block="$work/block.txt"

TML_BENCH_TMP="$work" TML_BENCH_UNV58_BLOCK="$block" "$bin" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_out="$work/ours.json" --benchmark_out_format=json \
  >"$work/ours.log" 2>&1 || { cat "$work/ours.log"; exit 1; }

/usr/bin/python3 - "$block" "$work/ours.json" <<'PY'
import json
import statistics
import sys
import time

import numpy as np

block, ours_json = sys.argv[1], sys.argv[2]
times = []
for _ in range(5):
    t = time.perf_counter()
    a = np.loadtxt(block)
    times.append(time.perf_counter() - t)
assert a.size == 1000000, a.shape
numpy_median = statistics.median(times)

with open(ours_json) as f:
    runs = json.load(f)["benchmarks"]
unit = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}
median = {r["run_name"]: r["real_time"] * unit[r["time_unit"]] for r in runs if r.get("aggregate_name") == "median"}

read = median["BM_Unv58TextRead"]
print(f"points: {a.size}")
print(f"read   ours (reader, mapping, floats): {read * 1e3:8.1f} ms")
print(f"read   numpy.loadtxt of the block:     {numpy_median * 1e3:8.1f} ms")
print(f"ratio read / numpy.loadtxt: {read / numpy_median:.2f}")
for t, name in ((2, "6E13.5"), (4, "4E20.12")):
    ours = median[f"BM_Unv58Export/{t}"]
    plain = median[f"BM_FwriteSameBytes/{t}/0"]
    synced = median[f"BM_FwriteSameBytes/{t}/1"]
    print(f"export data type {t} ({name}): {ours * 1e3:8.1f} ms, fwrite {plain * 1e3:6.1f} ms, "
          f"fwrite+fsync {synced * 1e3:6.1f} ms")
    print(f"ratio export / fwrite: {ours / plain:.2f}   export / fwrite+fsync: {ours / synced:.2f}")
PY
