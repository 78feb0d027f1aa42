#!/usr/bin/python3
"""Writes the universal files of complex records in both precisions that the
dataset-58 import tests read (complex_single.unv: ordinate data type 5,
complex_double.unv: type 6), laid out as the public description of dataset
58 says, with the text writer of make_fuzz_seeds.py. The values are the
ones the tests expect: x 1, 2, 3; real 0.5, 0.25, 1e-3; imaginary -0.5,
0.125, -1e3.

Usage: /usr/bin/python3 tests/data/unv58/make_complex_files.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "wrena"))
from make_fuzz_seeds import HEADER, text58  # noqa: E402

VALUES = [1, 0.5, -0.5, 2, 0.25, 0.125, 3, 1e-3, -1e3]


def main():
    for name, otype in (("complex_single.unv", 5), ("complex_double.unv", 6)):
        with open(os.path.join(HERE, name), "w", newline="\n") as f:
            f.write(HEADER + text58(4, 7, otype, 3, 0, VALUES))


if __name__ == "__main__":
    main()
