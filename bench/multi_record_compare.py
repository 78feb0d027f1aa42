#!/usr/bin/python3
"""Times the quotient of two complex records and the synchronisation of 8
records (bench/multi_record_bench) beside numpy doing the same arithmetic
and interpolation on arrays in memory, in one run, and prints the ratios.

Usage: /usr/bin/python3 bench/multi_record_compare.py [path/to/multi_record_bench] [pairs]
(default: build/release/bench/multi_record_bench, 21 pairs). Use
/usr/bin/python3, whose numpy is Debian's; without numpy the comparison is
skipped.

Divide: two complex records of 10^6 points, numpy complex64 a / b.
Synchronisation: 8 real records of 10^6 uneven points onto a common grid of
increment 1, numpy.interp of each record (zero outside it). The two sides
are timed turn about and the best time of each is kept. Two ratios per
task: our compute part (the kernel) against numpy, and the rest of our end
to end time (reads, writes, checks) against the store's own read and write
of the same records.

Then both end to end in interleaved pairs (paired_serve.py): each pair
times our operation once and its baseline once: the store's own reads and
writes of it (the program serving them: the records read, twice for a
synchronisation with the check flag, whose pre-check reads them too; the
results written to a new file) and numpy's compute on the single-precision
arrays the store hands back: the quotient of the complex64 views of the
value pairs, or numpy.interp of each record onto the float32 grid (0
outside the record) narrowed to float32. The median over the pairs of ours
/ (store + numpy) is printed.
"""
import sys

try:
    import numpy as np
except ImportError:
    print("numpy not found: comparison skipped")
    sys.exit(0)

from reference_timing import best_of_rounds, command_line, hash_values, pair_count, paired

POINTS = 1000000
SYNC_RECORDS = 8


def pair_references():
    """numpy's parts of the paired baselines (divide, synchronise) on the
    arrays as the store hands them back."""
    k = np.arange(POINTS)

    def pairs(a, b):
        v = np.empty(2 * POINTS, dtype=np.float32)
        v[0::2], v[1::2] = a, b
        return v
    num = pairs(hash_values(k + 1), hash_values(k + 2))
    den = pairs(hash_values(k + 3), hash_values(k + 4))

    def divide():
        return (num.view(np.complex64) / den.view(np.complex64)).view(np.float32)
    xs = [k.astype(np.float32) + np.float32(0.25) + np.float32(0.5) * hash_values(k * 3 + 7)
          + np.float32(0.125 * r) for r in range(SYNC_RECORDS)]
    ys = [hash_values(k + 10 + r) for r in range(SYNC_RECORDS)]
    start, end = xs[0][0], max(x[-1] for x in xs)
    n = int(end - start) + 1

    def sync():
        grid = np.arange(n, dtype=np.float32) * np.float32(1.0) + start
        return [np.interp(grid, x, y, left=0.0, right=0.0).astype(np.float32) for x, y in zip(xs, ys)]
    return divide, sync


def paired_rows(binary, pairs):
    divide, sync = pair_references()
    paired(binary, "divide", divide, pairs, "divide 2 complex records x 10^6", 1.05)
    for check in (0, 1):
        paired(binary, f"sync{check}", sync, pairs, f"synchronise 8 x 10^6, check flag {bool(check)}", 1.1)


def main():
    binary, _ = command_line(__file__, "multi_record_bench")
    rounds = 3
    k = np.arange(POINTS)
    a = (hash_values(k + 1) + 1j * hash_values(k + 2)).astype(np.complex64)
    b = (hash_values(k + 3) + 1j * hash_values(k + 4)).astype(np.complex64)
    xs = [k.astype(np.float32) + np.float32(0.25) + np.float32(0.5) * hash_values(k * 3 + 7)
          + np.float32(0.125 * r) for r in range(SYNC_RECORDS)]
    ys = [hash_values(k + 10 + r) for r in range(SYNC_RECORDS)]
    start, end = xs[0][0], max(x[-1] for x in xs)
    grid = np.arange(start, end + 0.5, 1.0, dtype=np.float64)

    def sync():
        for x, y in zip(xs, ys):
            np.interp(grid, x, y, left=0.0, right=0.0)

    ref, ours = best_of_rounds(rounds, {"divide": (lambda: a / b, 5), "sync": (sync, 2)}, binary, 0.3)
    ref_div, ref_sync = ref["divide"], ref["sync"]
    for task, ref, kernel, record, store in (
            ("divide 2 x 10^6 complex", ref_div, ours["BM_DivideKernel"], ours["BM_DivideRecords"],
             ours["BM_StoreDivide"]),
            ("synchronise 8 x 10^6", ref_sync, ours["BM_SyncKernel"], ours["BM_SyncRecords"],
             ours["BM_StoreSync"])):
        print(f"{task}: numpy {ref:.1f} ms; compute {kernel:.1f} ms (ratio {kernel / ref:.2f}); "
              f"end to end {record:.1f} ms, of which reads/writes {record - kernel:.1f} ms "
              f"against the store's own {store:.1f} ms (ratio {(record - kernel) / store:.2f})")
    print("ratio below 1: ours is faster")
    paired_rows(binary, pair_count())


if __name__ == "__main__":
    main()
