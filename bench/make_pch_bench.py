#!/usr/bin/python3
"""Writes a punch file of about 100 MB for the reader's benchmark: blocks of
grid-point displacements, velocities and accelerations, real values in the
solver's 80-column layout, 5000 time steps per block.

Usage: make_pch_bench.py <file> [megabytes]
"""
import math
import sys


def main():
    path = sys.argv[1]
    target = int(float(sys.argv[2]) * 1e6) if len(sys.argv) > 2 else 100_000_000
    kinds = ("DISPLACEMENTS", "VELOCITY", "ACCELERATION")
    steps = 5000
    written = 0
    number = 0
    block = 0
    with open(path, "w") as f:
        while written < target:
            out = []

            def add(text):
                nonlocal number
                number += 1
                out.append("%-72s%8d\n" % (text, number))

            add("$TITLE   = BENCHMARK TRANSIENT")
            add("$SUBTITLE= GENERATED")
            add("$LABEL   = GRID %d" % (block // 3 + 1))
            add("$" + kinds[block % 3])
            add("$REAL OUTPUT")
            add("$SUBCASE ID = %11d" % 1)
            add("$POINT ID = %11d  IDENTIFIED BY TIME" % (block // 3 + 1))
            for k in range(steps):
                t = k * 1e-4
                v = [math.sin(t * (c + 1) * 50.0 + block) * (c + 1) for c in range(6)]
                add("%16.6E G%18.6E%18.6E%18.6E" % (t, v[0], v[1], v[2]))
                add("-CONT-" + " " * 12 + "%18.6E%18.6E%18.6E" % (v[3], v[4], v[5]))
            text = "".join(out)
            f.write(text)
            written += len(text)
            block += 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
