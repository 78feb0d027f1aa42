#!/usr/bin/python3
"""Reference deviates of the data creator's random signal.

Usage: random_signal_reference.py SEED COUNT

Prints COUNT standard normal deviates, one a line (%.17g), made by the polar
method from uniform deviates u = (a + b 2^32) / 2^64, where a and b are two
successive raw 32-bit outputs of numpy's RandomState (MT19937 seeded with
SEED). A pair with s = 0 or s >= 1 is drawn again; each accepted pair gives
f p, then f q.
"""
import math
import sys

import numpy as np


def main():
    seed, count = int(sys.argv[1]), int(sys.argv[2])
    rs = np.random.RandomState(seed)

    def uniform():
        a, b = (float(v) for v in rs.randint(0, 2**32, size=2, dtype=np.uint64))
        return (a + b * 4294967296.0) / 18446744073709551616.0

    out = []
    while len(out) < count:
        while True:
            p = 2.0 * uniform() - 1.0
            q = 2.0 * uniform() - 1.0
            s = p * p + q * q
            if 0.0 < s < 1.0:
                break
        f = math.sqrt(-2.0 * math.log(s) / s)
        out += [f * p, f * q]
    for v in out[:count]:
        print("%.17g" % v)


if __name__ == "__main__":
    main()
