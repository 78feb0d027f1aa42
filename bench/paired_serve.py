"""Interleaved pairs of one of our Google Benchmark programs serving timed
runs (bench_support::Serve, started with TML_BENCH_SERVE=<what>) and a
Python baseline, for the bench/*_vs_numpy.sh comparisons: each pair runs
both once, the first of a pair turning about; the ratio printed is the
median of the pairs' ratios.

Run with /usr/bin/python3 by those scripts.
"""
import os
import statistics
import subprocess
import time


class Served:
    """The program in serving mode: run() times one run of its path."""

    def __init__(self, binary, what, env):
        self.proc = subprocess.Popen([binary], env=dict(os.environ, TML_BENCH_SERVE=what, **env),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def run(self):
        self.proc.stdin.write("run\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().strip()
        if answer in ("", "failed"):
            raise SystemExit("our side failed: " + (answer or "no answer"))
        return float(answer)

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


def timed(fn):
    t = time.perf_counter()
    fn()
    return time.perf_counter() - t


def seconds(side):
    """One run of a side: a served program (or any object with run()) gives
    its own time; a function is timed here."""
    return side.run() if hasattr(side, "run") else timed(side)


def pairs(ours, baseline, count):
    """(ours, baseline) seconds of `count` pairs after one untimed pair."""
    seconds(ours)
    seconds(baseline)
    out = []
    for k in range(count):
        if k % 2 == 0:
            a = seconds(ours)
            b = seconds(baseline)
        else:
            b = seconds(baseline)
            a = seconds(ours)
        out.append((a, b))
    return out


def report(label, baseline_label, rows, goal):
    med = statistics.median
    ratio = med(a / b for a, b in rows)
    print(f"{label}: {med(a for a, _ in rows) * 1e3:8.1f} ms")
    print(f"{baseline_label}: {med(b for _, b in rows) * 1e3:8.1f} ms")
    print(f"ratio (median of {len(rows)} interleaved pairs): {ratio:.3f}   goal <= {goal}   "
          f"{'met' if ratio <= goal else 'not met'}")
    return ratio
