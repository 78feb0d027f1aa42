#!/usr/bin/env bash
# Reads the same CSV template of one million rows with our reader (the
# Google Benchmark program csv_template_read) and with numpy.loadtxt, in one
# run, and prints both times and their ratio.
# Usage: bench/csv_template_vs_numpy.sh [build directory]   (default build/release)
set -euo pipefail
. "$(dirname "$0")/bench_program.sh"
bench_program csv_template_read "${1:-}"
csv="$work/million.csv"

# Our reader; the program writes the file first (with our writer).
TML_BENCH_CSV_FILE="$csv" "$bin" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/ours.json" --benchmark_out_format=json >"$work/ours.log" 2>&1 || { cat "$work/ours.log"; exit 1; }

# numpy on the same file: the header lines are skipped, the rest is read as
# comma-separated doubles. loadtxt uses no BLAS, so OpenBLAS settings do not
# matter here.
/usr/bin/python3 - "$csv" "$work/ours.json" <<'PY'
import json
import sys
import time

import numpy as np

csv, ours_json = sys.argv[1], sys.argv[2]
skip = 0
with open(csv) as f:
    for line in f:
        s = line.strip()
        if s and (s[0].isdigit() or s[0] in "+-."):
            break
        skip += 1
best = float("inf")
for _ in range(3):
    t = time.perf_counter()
    a = np.loadtxt(csv, delimiter=",", skiprows=skip)
    best = min(best, time.perf_counter() - t)
assert a.shape == (1000000, 2), a.shape

with open(ours_json) as f:
    runs = json.load(f)["benchmarks"]
median = [r for r in runs if r.get("aggregate_name") == "median"][0]
unit = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[median["time_unit"]]
ours = median["real_time"] * unit
print(f"rows: {a.shape[0]}")
print(f"libtmlutil TML_AFU_CSV_read_csv_data: {ours * 1e3:8.1f} ms (median of 3)")
print(f"numpy.loadtxt:                        {best * 1e3:8.1f} ms (best of 3)")
print(f"ratio ours / numpy: {ours / best:.2f}")
PY
