#!/usr/bin/env bash
# Reads and writes the same CSV template of one million rows with ours (the
# Google Benchmark program csv_template_read) and with numpy (loadtxt,
# savetxt with "%E"), in paired runs one after the other, and prints the
# median of the pairs' ratios. The program also times one fwrite of the
# bytes our writer wrote, in the same iterations, and reports that ratio.
# Usage: bench/csv_template_vs_numpy.sh [build directory] [pairs]   (default build/release, 5)
set -euo pipefail
. "$(dirname "$0")/bench_program.sh"
bench_program csv_template_read "${1:-}"
pairs="${2:-5}"

# loadtxt and savetxt use no BLAS, so OpenBLAS settings do not matter here.
/usr/bin/python3 - "$bin" "$work" "$pairs" <<'PY'
import json
import os
import statistics
import subprocess
import sys
import time

import numpy as np

bin_, work, pairs = sys.argv[1], sys.argv[2], int(sys.argv[3])
csv = os.path.join(work, "million.csv")
out = os.path.join(work, "ours.json")


def ours():
    # One run of our program: it writes the file (with our writer), then
    # times reading it and writing it (and fwrite of the same bytes).
    env = dict(os.environ, TML_BENCH_CSV_FILE=csv)
    subprocess.run([bin_, "--benchmark_repetitions=1", f"--benchmark_out={out}", "--benchmark_out_format=json"],
                   env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    with open(out) as f:
        runs = {r["run_name"]: r for r in json.load(f)["benchmarks"]}
    unit = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}
    read = [r for k, r in runs.items() if k.startswith("BM_CsvTemplateReadMillionRows")][0]
    write = [r for k, r in runs.items() if k.startswith("BM_CsvTemplateWriteVsFwrite")][0]
    return (read["real_time"] * unit[read["time_unit"]], write["real_time"] * unit[write["time_unit"]],
            write["ratio"], write["fwrite_ms"] * 1e-3)


def header_lines(path):
    skip = 0
    with open(path) as f:
        for line in f:
            s = line.strip()
            if s and (s[0].isdigit() or s[0] in "+-."):
                break
            skip += 1
    return skip


rows = []
for _ in range(pairs):
    read_ours, write_ours, fwrite_ratio, fwrite_s = ours()
    skip = header_lines(csv)
    t = time.perf_counter()
    a = np.loadtxt(csv, delimiter=",", skiprows=skip)
    read_np = time.perf_counter() - t
    assert a.shape == (1000000, 2), a.shape
    t = time.perf_counter()
    np.savetxt(os.path.join(work, "numpy.csv"), a, fmt="%E", delimiter=",")
    write_np = time.perf_counter() - t
    rows.append((read_ours, read_np, write_ours, write_np, fwrite_ratio, fwrite_s))

med = lambda i: statistics.median(r[i] for r in rows)
ratio = lambda i, j: statistics.median(r[i] / r[j] for r in rows)
mb = os.path.getsize(csv) / 1e6
print(f"rows: 1000000, file {mb:.1f} MB, {pairs} paired runs (medians)")
print(f"read  ours TML_AFU_CSV_read_csv_data:      {med(0) * 1e3:8.1f} ms ({mb / med(0):6.0f} MB/s)")
print(f"read  numpy.loadtxt:                       {med(1) * 1e3:8.1f} ms")
print(f"write ours TML_AFU_CSV_create_template_csv:{med(2) * 1e3:8.1f} ms")
print(f"write numpy.savetxt:                       {med(3) * 1e3:8.1f} ms")
print(f"write fwrite of the same bytes:            {med(5) * 1e3:8.1f} ms")
print(f"ratio read  ours / numpy.loadtxt: {ratio(0, 1):.2f}")
print(f"ratio write ours / numpy.savetxt: {ratio(2, 3):.2f}")
print(f"ratio write ours / fwrite:        {med(4):.2f}")
PY
