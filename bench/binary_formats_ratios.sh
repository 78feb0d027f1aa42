#!/usr/bin/env bash
# Runs bench/binary_formats_bench twice in one go, with the system's
# allocator as it is and with freed memory kept in the heap
# (TML_BENCH_WARM_HEAP=1), and prints for each RPC III, DAC and MAT path
# its median time and the medians of its paired ratios: reads to a memcpy
# of the file's bytes (and to the floor of allocating and filling the
# arrays a reader hands over), writes to fwrite of the same bytes (and to
# fwrite with fsync and a rename, as the writers replace a file).
# Usage: bench/binary_formats_ratios.sh [build directory]   (default build/release)
# TML_BENCH_POINTS and TML_BENCH_CHANNELS change the size.
set -euo pipefail
. "$(dirname "$0")/bench_program.sh"
bench_program binary_formats_bench "${1:-}"
for warm in 0 1; do
  TML_BENCH_WARM_HEAP=$warm TML_BENCH_TMP="$work" "$bin" --benchmark_out="$work/out$warm.json" \
    --benchmark_out_format=json >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
done
/usr/bin/python3 - "$work/out0.json" "$work/out1.json" <<'PY'
import json
import sys

for path, heap in zip(sys.argv[1:], ("system allocator", "warm heap")):
    print("== %s" % heap)
    print("%-18s %9s %8s %12s" % ("path", "ms", "ratio", "ratio_other"))
    for b in json.load(open(path))["benchmarks"]:
        name = b["name"].split("/")[0].replace("BM_", "")
        other = b.get("ratio_floor", b.get("ratio_durable", 0.0))
        kind = "floor" if "ratio_floor" in b else "durable"
        print("%-18s %9.2f %8.2f %8.2f (%s)" % (name, b["ms"], b["ratio"], other, kind))
PY
