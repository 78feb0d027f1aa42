#!/usr/bin/env bash
# Exports a holder of 100 records of 10^5 points with our CSV version 2.0
# exporter (the Google Benchmark program csv_blocks_export) and writes the
# same 10^5 x 101 matrix with numpy.savetxt in the same number form
# ("%.16e", comma-separated), in one run; prints both times and their ratio.
# Usage: bench/csv_blocks_vs_numpy.sh [build directory]   (default build/release)
set -euo pipefail
. "$(dirname "$0")/bench_program.sh"
bench_program csv_blocks_export "${1:-}"

TML_BENCH_CSV_BLOCKS_FILE="$work/ours.csv" "$bin" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true --benchmark_out="$work/ours.json" \
  --benchmark_out_format=json >"$work/ours.log" 2>&1 || { cat "$work/ours.log"; exit 1; }

/usr/bin/python3 - "$work" <<'PY'
import json
import sys
import time

import numpy as np

work = sys.argv[1]
points, records = 100000, 100
x = np.arange(points) * 1e-4
k = np.arange(points)
columns = [x] + [np.sin(1e-3 * k * (r + 1)) * (r + 1) for r in range(records)]
matrix = np.column_stack(columns)
best = None
for _ in range(3):
    start = time.perf_counter()
    np.savetxt(work + "/numpy.csv", matrix, fmt="%.16e", delimiter=",")
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
with open(work + "/ours.json") as f:
    runs = json.load(f)["benchmarks"]
ours = [b for b in runs if b.get("aggregate_name") == "median"][0]["real_time"] / 1000.0
print("CSV version 2.0 export of %d records of %d points: ours %.3f s, numpy.savetxt %.3f s, ratio %.2f"
      % (records, points, ours, best, ours / best))
PY
