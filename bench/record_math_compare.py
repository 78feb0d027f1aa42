#!/usr/bin/python3
"""Times the interpolation and integration of long records
(bench/record_math_bench) beside numpy.interp and
scipy.integrate.cumulative_trapezoid on the same arrays, in one run, and
prints the ratios.

Usage: /usr/bin/python3 bench/record_math_compare.py [path/to/record_math_bench] [pairs]
(default: build/release/bench/record_math_bench, 21 pairs). Use
/usr/bin/python3, whose numpy and scipy are Debian's; without numpy the
comparison is skipped.

Interpolation: 10^6 uneven points onto an even grid of 10^6 points over the
same range; integration: cumulative trapezoids of 10^7 even points. numpy
and scipy get float64 copies of the single-precision data, as they compute
in double. The two sides are timed turn about for several rounds and the
best time of each is kept, so that a busy machine slows both alike.

Two ratios per task: the kernel alone against the reference, and the
record operation end to end (read from an AFU file, compute, write the
result to another file) against the reference plus the store's own read
and write of the same record (the goal is at most 2).

Then the interpolation end to end in interleaved pairs (paired_serve.py):
each pair times our record operation once and its baseline once: the
store's own reads and writes of it (the program serving them) and
numpy.interp on the single-precision arrays the store hands back (the
float32 grid built and the result narrowed to float32 inside the timing);
the median over the pairs of ours / (store + numpy) is printed.
"""
import sys

try:
    import numpy as np
    from scipy.integrate import cumulative_trapezoid
except ImportError:
    print("numpy or scipy not found: comparison skipped")
    sys.exit(0)

from reference_timing import best_of_rounds, command_line, hash_values, pair_count, paired

INTERP_POINTS = 1000000
INTEGRATE_POINTS = 10000000


def interp_data():
    k = np.arange(INTERP_POINTS)
    x = k.astype(np.float32) + np.float32(0.25) + np.float32(0.5) * hash_values(k + 7)
    y = hash_values(k)
    s, e = x[0], x[-1]
    d = (e - s) / np.float32(INTERP_POINTS - 1)
    grid = np.arange(INTERP_POINTS, dtype=np.float32) * d + s
    return x.astype(np.float64), y.astype(np.float64), grid.astype(np.float64)


def interp_pair_reference():
    """numpy's part of the paired baseline: the grid in float32 as the
    operation builds it, numpy.interp, the result narrowed to float32."""
    k = np.arange(INTERP_POINTS)
    x = k.astype(np.float32) + np.float32(0.25) + np.float32(0.5) * hash_values(k + 7)
    y = hash_values(k)
    s, e = x[0], x[-1]
    d = (e - s) / np.float32(INTERP_POINTS - 1)

    def run():
        grid = np.arange(INTERP_POINTS, dtype=np.float32) * d + s
        return np.interp(grid, x, y).astype(np.float32)
    return run


def main():
    binary, _ = command_line(__file__, "record_math_bench")
    rounds = 3
    x, y, grid = interp_data()
    yi = hash_values(np.arange(INTEGRATE_POINTS)).astype(np.float64)
    ref, ours = best_of_rounds(rounds, {
        "interp": (lambda: np.interp(grid, x, y), 5),
        # The record is integrated from one step before its first point.
        "integrate": (lambda: cumulative_trapezoid(np.concatenate([[2 * yi[0] - yi[1]], yi]), dx=1e-3), 3),
    }, binary, 0.5)
    ref_interp, ref_integrate = ref["interp"], ref["integrate"]
    rows = [
        ("interpolation 10^6 -> 10^6", "numpy.interp", ref_interp,
         ours["BM_LinearInterpKernel"], ours["BM_LinearInterpRecord"], ours["BM_StoreReadWriteInterp"]),
        ("integration 10^7", "cumulative_trapezoid", ref_integrate,
         ours["BM_IntegrateKernel"], ours["BM_IntegrateRecord"], ours["BM_StoreReadWriteIntegrate"]),
    ]
    for task, tool, ref, kernel, record, store in rows:
        print(f"{task}: {tool} {ref:.1f} ms; kernel {kernel:.1f} ms (ratio {kernel / ref:.2f}); "
              f"record end to end {record:.1f} ms, store read+write {store:.1f} ms "
              f"(ratio {record / (ref + store):.2f} of reference + store)")
    print("ratio below 1: ours is faster")
    paired(binary, "interp", interp_pair_reference(), pair_count(), "interpolation 10^6 -> 10^6", 1.1)


if __name__ == "__main__":
    main()
