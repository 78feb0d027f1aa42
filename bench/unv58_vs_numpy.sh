#!/usr/bin/env bash
# Dataset 58: our text read of one million points (reader, dataset mapping,
# the values as floats) against numpy.loadtxt of the record's numeric block
# alone, in interleaved pairs (bench/paired_serve.py); then our export of an
# AFU record (10^4 to 10^6 points) against the store's read of the record
# and the durable write of the same bytes, in pairs within the program
# unv58_bench. Without numpy the read comparison is skipped.
# Usage: bench/unv58_vs_numpy.sh [build directory] [pairs]   (default build/release, 11)
# The files go to TML_BENCH_TMP when set (a folder on a disk where fsync is real).
set -euo pipefail
. "$(dirname "$0")/bench_program.sh"
bench_program unv58_bench "${1:-}"
pairs="${2:-11}"
tmp="${TML_BENCH_TMP:-$work}"

PYTHONPATH="$(pwd)/bench" /usr/bin/python3 - "$bin" "$work" "$tmp" "$pairs" <<'PY'
import os
import sys

import paired_serve

binary, work, tmp, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
try:
    import numpy as np
except ImportError:
    np = None
    print("numpy is not installed: the read comparison is skipped")
if np is not None:
    block = os.path.join(work, "block.txt")
    ours = paired_serve.Served(binary, "read", {"TML_BENCH_TMP": tmp, "TML_BENCH_UNV58_BLOCK": block})

    def loadtxt():
        a = np.loadtxt(block)
        assert a.size == 1000000, a.shape

    rows = paired_serve.pairs(ours, loadtxt, count)
    ours.close()
    paired_serve.report("read ours (reader, mapping, floats), 10^6 points", "read numpy.loadtxt of the block     ",
                        rows, 0.3)
PY
TML_BENCH_TMP="$tmp" TML_BENCH_PAIRS="$pairs" "$bin" --benchmark_filter=Export --benchmark_out="$work/export.json" \
  --benchmark_out_format=json >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
/usr/bin/python3 - "$work/export.json" <<'PY'
import json
import sys

print("export beside the store's read of the record and fwrite+fflush+fsync+rename of the same bytes")
print("%-10s %9s %10s %10s %7s %5s  %s" % ("data type", "points", "ours ms", "base ms", "ratio", "goal",
                                          "ours / (base + the values' formatting alone)"))
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    _, kind, points = b["name"].split("/")[:3]
    if b.get("error_occurred"):
        print("%-10s %9s failed: %s" % (kind, points, b.get("error_message", "")))
        continue
    print("%-10s %9s %10.2f %10.2f %7.2f %5s  %.2f (formatting %.2f ms)" % (
        kind, points, b["ms"], b["base_ms"], b["ratio"], "2.5" if points == "1000000" else "-",
        b["ms"] / (b["base_ms"] + b["format_ms"]), b["format_ms"]))
PY
