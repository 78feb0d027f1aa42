"""What the benchmark comparison scripts share: the hash values that the
benchmarks fill their records with, the best-of timing of the reference
side and the times of our Google Benchmark programs.

Imported by math_fft_compare.py, record_math_compare.py,
multi_record_compare.py and fft_compare.py, which run with /usr/bin/python3.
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


def median(values):
    s = sorted(values)
    mid = len(s) // 2
    return s[mid] if len(s) % 2 else 0.5 * (s[mid - 1] + s[mid])


def pair_counters(binary, name, pair):
    """One run of benchmark `name` of `binary` (its bench_support::TimePair):
    the counters ours_ms and store_ms, timed in the order the pair's number
    gives."""
    out = subprocess.run([binary, "--benchmark_format=json", f"--benchmark_filter=^{name}$"],
                         env=dict(os.environ, TML_BENCH_PAIR=str(pair)), check=True, capture_output=True,
                         text=True).stdout
    b = [b for b in json.loads(out)["benchmarks"] if b["name"] == name][0]
    if b.get("error_occurred"):
        raise RuntimeError(f"{name}: {b.get('error_message')}")
    return b["ours_ms"], b["store_ms"]


def once_ms(fn):
    t = time.perf_counter()
    fn()
    return (time.perf_counter() - t) * 1e3


def paired_ratios(binary, name, reference, pairs):
    """Interleaved pairs: in each, one run of our operation and of the store's
    part of the baseline (benchmark `name`), then one timed call of
    `reference` (numpy's compute, warmed once before the first pair), taken in
    alternating order. Returns the median over the pairs of ours / (store +
    reference), and the medians of the three times in ms."""
    reference()
    ratios, ours_t, store_t, ref_t = [], [], [], []
    for pair in range(pairs):
        if pair % 2:
            ref = once_ms(reference)
            ours, store = pair_counters(binary, name, pair)
        else:
            ours, store = pair_counters(binary, name, pair)
            ref = once_ms(reference)
        ratios.append(ours / (store + ref))
        ours_t.append(ours)
        store_t.append(store)
        ref_t.append(ref)
    return median(ratios), median(ours_t), median(store_t), median(ref_t)


def pair_count():
    """The number of pairs: argument 2, else 11."""
    return int(sys.argv[2]) if len(sys.argv) > 2 else 11


def print_paired(task, goal, result):
    ratio, ours, store, ref = result
    print(f"{task}: ours {ours:.1f} ms, store {store:.1f} ms + numpy {ref:.1f} ms; "
          f"median ratio {ratio:.3f} (goal <= {goal})", flush=True)
