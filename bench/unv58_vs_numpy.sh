#!/usr/bin/env bash
# Dataset 58 of one million points: our text read (the Google Benchmark
# program unv58_bench) against numpy.loadtxt of the record's numeric block
# alone, and our export against fwrite of the same bytes (alone, and with
# the fsync the export does when it puts its file in place). Each round
# runs ours and its baseline one after the other on the same data; the
# ratio printed is the median over the rounds of the ratio of each round.
# Usage: bench/unv58_vs_numpy.sh [build directory] [rounds]   (default build/release, 5)
set -euo pipefail
. "$(dirname "$0")/bench_program.sh"
bench_program unv58_bench "${1:-}"

/usr/bin/python3 - "$bin" "$work" "${2:-5}" <<'PY'
import json
import os
import statistics
import subprocess
import sys
import time

import numpy as np

binary, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
block = os.path.join(work, "block.txt")
unit = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}


def ours(filter_):
    """Medians (seconds) of three repetitions of the benchmarks matching filter_."""
    out = os.path.join(work, "ours.json")
    env = dict(os.environ, TML_BENCH_TMP=work, TML_BENCH_UNV58_BLOCK=block)
    subprocess.run([binary, f"--benchmark_filter={filter_}", "--benchmark_repetitions=3",
                    "--benchmark_report_aggregates_only=true", f"--benchmark_out={out}",
                    "--benchmark_out_format=json"], env=env, check=True, stdout=subprocess.DEVNULL)
    with open(out) as f:
        runs = json.load(f)["benchmarks"]
    return {r["run_name"]: r["real_time"] * unit[r["time_unit"]] for r in runs if r.get("aggregate_name") == "median"}


def loadtxt():
    times = []
    for _ in range(3):
        t = time.perf_counter()
        a = np.loadtxt(block)
        times.append(time.perf_counter() - t)
    assert a.size == 1000000, a.shape
    return statistics.median(times)


read, numpy_read, read_ratio = [], [], []
export = {2: [], 4: []}
for _ in range(rounds):
    t = ours("TextRead")["BM_Unv58TextRead"]
    n = loadtxt()
    read.append(t)
    numpy_read.append(n)
    read_ratio.append(t / n)
    m = ours("Export|Fwrite")
    for k in export:
        export[k].append((m[f"BM_Unv58Export/{k}"], m[f"BM_FwriteSameBytes/{k}/0"], m[f"BM_FwriteSameBytes/{k}/1"]))

med = statistics.median
print(f"points: 1000000, rounds: {rounds}")
print(f"read   ours (reader, mapping, floats): {med(read) * 1e3:8.1f} ms")
print(f"read   numpy.loadtxt of the block:     {med(numpy_read) * 1e3:8.1f} ms")
print(f"ratio read / numpy.loadtxt: {med(read_ratio):.2f}  (rounds: {', '.join(f'{r:.2f}' for r in read_ratio)})")
for k, name in ((2, "6E13.5"), (4, "4E20.12")):
    e = export[k]
    print(f"export data type {k} ({name}): {med([x[0] for x in e]) * 1e3:8.1f} ms, "
          f"fwrite {med([x[1] for x in e]) * 1e3:6.1f} ms, fwrite+fsync {med([x[2] for x in e]) * 1e3:6.1f} ms")
    print(f"ratio export / fwrite: {med([x[0] / x[1] for x in e]):.2f}   "
          f"export / fwrite+fsync: {med([x[0] / x[2] for x in e]):.2f}")
PY
