#!/usr/bin/env bash
# Runs bench/binary_formats_bench and prints for each RPC III, DAC and MAT
# path and size the median times of ours and of its plain baseline and the
# median of the paired ratios, beside the goal of that row; for the DAC
# writers also our time over the baseline plus the header's ordered sums,
# work the format asks for that the baseline leaves out.
# Usage: bench/binary_formats_ratios.sh [build directory] [filter]   (default build/release, all)
# TML_BENCH_PAIRS (default 21) and TML_BENCH_CHANNELS (default 1) change the
# number of pairs and the RPC III channels. The writers' files go to
# TML_BENCH_TMP when set (a folder on a disk where fsync is real).
set -euo pipefail
. "$(dirname "$0")/bench_program.sh"
bench_program binary_formats_bench "${1:-}"
TML_BENCH_TMP="${TML_BENCH_TMP:-$work}" "$bin" --benchmark_filter="${2:-.}" --benchmark_out="$work/out.json" \
  --benchmark_out_format=json >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
/usr/bin/python3 - "$work/out.json" <<'PY'
import json
import sys

def goal(name, points):
    if "Write" in name:
        return 1.2
    return 1.5 if points <= 10000 else 1.1

print("%-18s %9s %10s %10s %7s %5s  %s" % ("path", "points", "ours ms", "base ms", "ratio", "goal",
                                          "ours / (base + required work beyond it)"))
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("error_occurred"):
        print("%-18s failed: %s" % (b["name"], b.get("error_message", "")))
        continue
    name, points = b["name"].split("/")[:2]
    name = name.replace("BM_", "")
    extra = ""
    if "required_ms" in b:
        extra = "  %.2f (the ordered sums of the header: %.3f ms)" % (
            b["ms"] / (b["base_ms"] + b["required_ms"]), b["required_ms"])
    print("%-18s %9s %10.3f %10.3f %7.2f %5.1f%s" % (name, points, b["ms"], b["base_ms"], b["ratio"],
                                                    goal(name, int(points)), extra))
PY
