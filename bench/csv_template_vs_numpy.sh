#!/usr/bin/env bash
# Reads the same CSV template of one million rows with ours
# (TML_AFU_CSV_read_csv_data, in the Google Benchmark program
# csv_template_read serving timed reads) and with numpy.loadtxt, in
# interleaved pairs (bench/paired_serve.py), and prints the median of the
# pairs' ratios. Then times our writer (in the program, beside one fwrite of
# the bytes it wrote) and numpy.savetxt with "%E". Without numpy only our
# writer beside fwrite is timed.
# Usage: bench/csv_template_vs_numpy.sh [build directory] [pairs]   (default build/release, 11)
set -euo pipefail
. "$(dirname "$0")/bench_program.sh"
bench_program csv_template_read "${1:-}"
pairs="${2:-11}"

# loadtxt and savetxt use no BLAS, so OpenBLAS settings do not matter here.
PYTHONPATH="$(pwd)/bench" /usr/bin/python3 - "$bin" "$work" "$pairs" <<'PY'
import json
import os
import statistics
import subprocess
import sys
import time

import paired_serve

bin_, work, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
csv = os.path.join(work, "million.csv")
out = os.path.join(work, "ours.json")
env = {"TML_BENCH_CSV_FILE": csv, "TML_BENCH_TMP": os.environ.get("TML_BENCH_TMP", work)}
try:
    import numpy as np
except ImportError:
    np = None
    print("numpy is not installed: the comparisons with numpy are skipped")


def header_lines(path):
    skip = 0
    with open(path) as f:
        for line in f:
            s = line.strip()
            if s and (s[0].isdigit() or s[0] in "+-."):
                break
            skip += 1
    return skip


if np is not None:
    ours = paired_serve.Served(bin_, "read", env)
    ours.run()  # writes the file first
    skip = header_lines(csv)

    def loadtxt():
        a = np.loadtxt(csv, delimiter=",", skiprows=skip)
        assert a.shape == (1000000, 2), a.shape

    rows = paired_serve.pairs(ours, loadtxt, count)
    ours.close()
    print(f"rows: 1000000, file {os.path.getsize(csv) / 1e6:.1f} MB")
    paired_serve.report("read ours TML_AFU_CSV_read_csv_data", "read numpy.loadtxt              ", rows, 0.2)

subprocess.run([bin_, "--benchmark_filter=Write", f"--benchmark_out={out}", "--benchmark_out_format=json"],
               env=dict(os.environ, **env), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
with open(out) as f:
    write = json.load(f)["benchmarks"][0]
unit = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[write["time_unit"]]
print(f"write ours TML_AFU_CSV_create_template_csv: {write['real_time'] * unit * 1e3:8.1f} ms")
print(f"write fwrite of the same bytes:             {write['fwrite_ms']:8.1f} ms")
print(f"ratio write ours / fwrite (median of the program's pairs): {write['ratio']:.2f}")
if np is not None:
    a = np.loadtxt(csv, delimiter=",", skiprows=header_lines(csv))
    times = []
    for _ in range(5):
        t = time.perf_counter()
        np.savetxt(os.path.join(work, "numpy.csv"), a, fmt="%E", delimiter=",")
        times.append(time.perf_counter() - t)
    print(f"write numpy.savetxt (median of 5):          {statistics.median(times) * 1e3:8.1f} ms")
    print(f"ratio write ours / numpy.savetxt: {write['real_time'] * unit / statistics.median(times):.2f}")
PY
