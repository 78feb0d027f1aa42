#!/usr/bin/python3
"""Writes the reference values of the numeric stand-in's transform tests
(tests/platform/herin_fft_test.cpp) into tests/data/herin/.

Run with Debian's python3 and numpy: /usr/bin/python3 tests/data/make_herin_fixtures.py

Inputs are not stored: the test makes the same single-precision values from
an integer hash (value(i, seed) below), which is exact in both languages.
Forward cases hold numpy.fft.rfft(x) / n, inverse cases numpy.fft.irfft(X, n) * n
(numpy drops the imaginary parts of X_0 and, for even n, of X_(n/2), as the
transform under test does). Cases of more than 1100 values keep a sample of the values: the first
and last 16 and 200 spread between them.

File format, one case per file, whitespace separated:
    herin-fft 1
    <forward|inverse> <n> <seed>
    <largest magnitude of the whole reference result>
    <number of value lines>
    <index> <real> <imaginary>      (inverse: imaginary is 0)
"""
import os

import numpy as np

FORWARD = [1, 2, 3, 7, 8, 9, 13, 15, 64, 97, 101, 1000, 1001, 1009, 2018, 4096, 4097, 6208, 8192,
           19683, 40028, 65536, 65537, 100000, 131072, 200003, 510510,
           # odd and mixed lengths: powers of 3 and 7, products of small primes,
           # small primes times one above 97, a prime above 97 times a large one
           2187, 4525, 16807, 45045, 77077, 177147, 600009, 823543, 1000025, 1000027,
           # even lengths whose half has a prime above 97 beside small ones
           6126, 1000050]
INVERSE = [1, 2, 3, 8, 9, 14, 64, 101, 1000, 1001, 2018, 4096, 6208, 19683, 65536, 65537, 100000, 200003,
           4525, 6126, 823543, 1000025]


def value(i, seed):
    """Single-precision values in [-0.5, 0.5): the top 24 bits of a
    multiplicative hash of the index, over 2^24."""
    i = np.asarray(i, dtype=np.uint64)
    h = (i * np.uint64(2654435761) + np.uint64(seed) * np.uint64(40503) + np.uint64(12345)) & np.uint64(0xFFFFFFFF)
    return (h >> np.uint64(8)).astype(np.float32) / np.float32(16777216.0) - np.float32(0.5)


def sample(count):
    if count <= 1100:
        return list(range(count))
    spread = np.linspace(16, count - 17, 200).astype(np.int64).tolist()
    return sorted(set(range(16)) | set(range(count - 16, count)) | set(spread))


def write(path, kind, n, seed, values):
    values = np.asarray(values)
    with open(path, "w") as f:
        f.write("herin-fft 1\n")
        f.write(f"{kind} {n} {seed}\n")
        f.write(f"{np.max(np.abs(values)):.17g}\n")
        idx = sample(len(values))
        f.write(f"{len(idx)}\n")
        for k in idx:
            v = complex(values[k])
            f.write(f"{k} {v.real:.17g} {v.imag:.17g}\n")


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "herin")
    os.makedirs(out, exist_ok=True)
    for n in FORWARD:
        seed = n % 97 + 1
        x = value(np.arange(n), seed).astype(np.float64)
        write(os.path.join(out, f"fft_forward_{n}.txt"), "forward", n, seed, np.fft.rfft(x) / n)
    for n in INVERSE:
        seed = n % 89 + 3
        m = n // 2 + 1
        flat = value(np.arange(2 * m), seed).astype(np.float64)
        spectrum = flat[0::2] + 1j * flat[1::2]
        write(os.path.join(out, f"fft_inverse_{n}.txt"), "inverse", n, seed, np.fft.irfft(spectrum, n) * n)


if __name__ == "__main__":
    main()
