"""What the benchmark comparison scripts share: the hash values that the
benchmarks fill their records with, the best-of timing of the reference
side and the times of our Google Benchmark programs.

Imported by math_fft_compare.py, record_math_compare.py,
multi_record_compare.py and fft_compare.py, which run with /usr/bin/python3;
the paired end-to-end comparisons of the math operations take their pairs
from paired_serve.py.
"""
import json
import os
import subprocess
import sys
import time

import numpy as np


def hash_values(j):
    """The values of the benchmarks' records at indices j: 24-bit hash values,
    exact as float32, in [-0.5, 0.5)."""
    h = (j.astype(np.uint64) * np.uint64(2654435761) + np.uint64(12345)) & np.uint64(0xFFFFFFFF)
    return (h >> np.uint64(8)).astype(np.float32) / np.float32(16777216.0) - np.float32(0.5)


def samples(n):
    """The first n hash values."""
    return hash_values(np.arange(n, dtype=np.uint64))


def best_ms(fn, repeats):
    """The best of `repeats` timed calls of fn after one untimed call, in ms."""
    fn()
    best = float("inf")
    for _ in range(repeats):
        t = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t)
    return best * 1e3


def ours_ms(binary, min_time):
    """The real time in ms of every benchmark of `binary` by name (runs that
    are not iterations, or that failed, are left out)."""
    out = subprocess.run([binary, "--benchmark_format=json", f"--benchmark_min_time={min_time}"],
                         check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
        times[b["name"]] = b["real_time"] * scale
    return times


def command_line(script, bench_name):
    """The benchmark program (argument 1, else build/release/bench/<bench_name>
    beside this folder) and the number of rounds (argument 2, else 3)."""
    here = os.path.dirname(os.path.abspath(script))
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "release", "bench",
                                                                 bench_name)
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    return binary, rounds


def best_of_rounds(rounds, reference, binary, min_time):
    """Times both sides turn about for `rounds` rounds, so that a busy machine
    slows both alike: `reference` maps a name to (fn, repeats). Returns the
    best reference time of each name and the best time of each benchmark."""
    ref = {name: float("inf") for name in reference}
    ours = {}
    for _ in range(rounds):
        for name, (fn, repeats) in reference.items():
            ref[name] = min(ref[name], best_ms(fn, repeats))
        for name, t in ours_ms(binary, min_time).items():
            ours[name] = min(ours.get(name, float("inf")), t)
    return ref, ours



def pair_count():
    """The number of pairs: argument 2, else 21."""
    return int(sys.argv[2]) if len(sys.argv) > 2 else 21


class StorePlusCompute:
    """A baseline side of paired_serve.pairs: one served run of the store's
    own reads and writes of an operation, then numpy's compute timed here."""

    def __init__(self, store, compute):
        self.store, self.compute = store, compute

    def run(self):
        seconds = self.store.run()
        t = time.perf_counter()
        self.compute()
        return seconds + time.perf_counter() - t


def paired(binary, what, compute, pairs, label, goal):
    """Interleaved pairs of our operation end to end (the program serving
    `what`) and its baseline (the program serving `what`-store, plus
    `compute`, warmed once before the first pair); prints and returns the
    median of the pairs' ratios."""
    import paired_serve
    compute()
    ours = paired_serve.Served(binary, what, {})
    store = paired_serve.Served(binary, what + "-store", {})
    try:
        rows = paired_serve.pairs(ours, StorePlusCompute(store, compute), pairs)
    finally:
        ours.close()
        store.close()
    return paired_serve.report(f"{label}, ours end to end", f"{label}, the store's part + numpy", rows, goal)
