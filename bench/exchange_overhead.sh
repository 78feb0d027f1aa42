#!/usr/bin/env bash
# Runs the import and export of a universal file of 100 records of 100,000
# points through the record manager (bench/exchange_bench) beside the parts
# they are made of, in one run, and prints the manager's own share of each
# road: (manager - reader or writer - store) / manager.
# Usage: bench/exchange_overhead.sh [build directory]   (default build/release)
# TML_BENCH_RECORDS and TML_BENCH_POINTS change the size.
set -euo pipefail
. "$(dirname "$0")/bench_program.sh"
bench_program exchange_bench "${1:-}"
TML_BENCH_TMP="$work" "$bin" --benchmark_out="$work/out.json" --benchmark_out_format=json >"$work/log" 2>&1 \
  || { cat "$work/log"; exit 1; }
/usr/bin/python3 - "$work/out.json" <<'PY'
import json
import sys

runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}


def ms(name, kind):
    b = runs[name]
    scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
    return b[kind] * scale


for kind in ("real_time", "cpu_time"):
    for road, whole, parts in (("import", "BM_ImportThroughManager", ("BM_ReaderAlone", "BM_StoreWritesAlone")),
                               ("export", "BM_ExportThroughManager", ("BM_StoreReadsAlone", "BM_WriterAlone"))):
        total = ms(whole, kind)
        alone = sum(ms(p, kind) for p in parts)
        share = (total - alone) / total if total > 0 else 0.0
        print("%-6s %-9s manager %9.1f ms, parts alone %9.1f ms, manager's own share %5.1f %%"
              % (road, kind.split("_")[0], total, alone, 100.0 * share))
PY
