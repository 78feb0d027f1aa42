#!/usr/bin/python3
"""Independent decode of the universal files in tests/data/fixtures/uff.

Written from the public description of the universal-file datasets 58, 58b
and 1858 (fixed columns, Fortran formats), not from the library's reader.
Writes uff_fixtures_expected.tsv beside this script: one fact a line,
    file <TAB> dataset index <TAB> key <TAB> value
where the dataset index counts the datasets 58/58b (or 1858) of the file
from 0. Values are Python reprs, so they read back exactly.

Usage: decode_uff_fixtures.py [UFF_DIR]   (default: tests/data/fixtures/uff)
"""
import math
import os
import sys

import numpy as np

FILES = [
    "Sample_UFF58_ascii.uff",
    "Sample_UFF58b_bin.uff",
    "sample_dataset58_psd.uff",
    "binary8byte.uff",
    "1858.uff",
    "mpstd_set001_58b.uff",
]


def fortran_real(field):
    s = field.strip()
    if not s:
        return 0.0
    return float(s.replace("D", "E").replace("d", "e"))


def fortran_int(field):
    s = field.strip()
    return int(s) if s else 0


def cols(line, first, width):
    """Characters first..first+width-1 (1-based, as the description counts)."""
    return line[first - 1:first - 1 + width]


class Lines:
    """The file's bytes, taken a line at a time or as a block of bytes."""

    def __init__(self, data):
        self.data = data
        self.pos = 0

    def line(self):
        if self.pos >= len(self.data):
            return None
        end = self.data.find(b"\n", self.pos)
        if end < 0:
            end = len(self.data)
        raw = self.data[self.pos:end]
        self.pos = end + 1
        if raw.endswith(b"\r"):
            raw = raw[:-1]
        try:
            return raw.decode("utf-8")
        except UnicodeDecodeError:
            # Text that is not UTF-8 is taken as Latin-1.
            return raw.decode("latin-1")

    def block(self, n):
        b = self.data[self.pos:self.pos + n]
        assert len(b) == n, "binary block shorter than its byte count"
        self.pos += n
        return b


def label(line, first):
    return cols(line, first, 20).rstrip()


def decode_58(src, head, out, key):
    binary = len(head) > 6 and head[6] == "b"
    if binary:
        byte_order = fortran_int(cols(head, 8, 6))
        float_format = fortran_int(cols(head, 14, 6))
        n_lines = fortran_int(cols(head, 20, 12))
        n_bytes = fortran_int(cols(head, 32, 12))
        assert float_format == 2 and n_lines == 11
    ids = [src.line() for _ in range(5)]
    r6 = src.line()
    r7 = src.line()
    axes = [src.line() for _ in range(4)]
    rec = {
        "binary": int(binary),
        "id_line_1": ids[0].rstrip()[:80],
        "id_line_3": ids[2].rstrip()[:80],
        "function_type": fortran_int(cols(r6, 1, 5)),
        "function_id": fortran_int(cols(r6, 6, 10)),
        "version": fortran_int(cols(r6, 16, 5)),
        "load_case": fortran_int(cols(r6, 21, 10)),
        "response_entity": cols(r6, 32, 10).rstrip(),
        "response_node": fortran_int(cols(r6, 42, 10)),
        "response_direction": fortran_int(cols(r6, 52, 4)),
        "reference_entity": cols(r6, 57, 10).rstrip(),
        "reference_node": fortran_int(cols(r6, 67, 10)),
        "reference_direction": fortran_int(cols(r6, 77, 4)),
        "ordinate_type": fortran_int(cols(r7, 1, 10)),
        "points": fortran_int(cols(r7, 11, 10)),
        "spacing": fortran_int(cols(r7, 21, 10)),
        "minimum": fortran_real(cols(r7, 31, 13)),
        "increment": fortran_real(cols(r7, 44, 13)),
        "z_value": fortran_real(cols(r7, 57, 13)),
    }
    for name, line in zip(("abscissa", "numerator", "denominator", "z_axis"), axes):
        rec[name + "_data_type"] = fortran_int(cols(line, 1, 10))
        rec[name + "_label"] = label(line, 27)
        rec[name + "_units"] = label(line, 48)
    otype, n, spacing = rec["ordinate_type"], rec["points"], rec["spacing"]
    real = otype in (2, 4)
    single = otype in (2, 5)
    per_point = (1 if real else 2) if spacing == 1 else (2 if real else 3)
    count = n * per_point
    if binary:
        endian = "<" if byte_order == 1 else ">"
        block = src.block(n_bytes)
        if single:
            values = np.frombuffer(block, dtype=endian + "f4").astype(np.float64)
        elif spacing == 1:
            values = np.frombuffer(block, dtype=endian + "f8")
        else:
            raise AssertionError("no fixture holds uneven double-precision binary data")
        line = src.line()
        while line is not None and line.strip() == "":
            line = src.line()
        assert line is not None and line.strip() == "-1", "binary data not followed by the delimiter"
    else:
        # 6E13.5 single precision; 4E20.12 double (even spacing).
        width = 13 if single else 20
        assert single or spacing == 1, "no fixture holds uneven double-precision text data"
        vals = []
        while True:
            line = src.line()
            assert line is not None
            if line.strip() == "-1":
                break
            text = line.rstrip()
            for k in range(0, len(text), width):
                vals.append(fortran_real(text[k:k + width]))
        values = np.array(vals, dtype=np.float64)
    assert len(values) == count, (len(values), count)
    rec["value_count"] = len(values)
    for name, v in rec.items():
        out.append((key, name, v))
    idx = sorted(set(list(range(min(5, count))) + list(range(max(0, count - 5), count)) +
                     list(range(0, count, max(1, count // 20)))))
    for i in idx:
        out.append((key, "value", "%d %r" % (i, float(values[i]))))
    out.append((key, "sum", repr(math.fsum(values.tolist()))))
    out.append((key, "sum_squares", repr(math.fsum((values * values).tolist()))))
    out.append((key, "sum_index_weighted", repr(math.fsum((values * np.arange(count)).tolist()))))


def decode_1858(src, out, key):
    r = [src.line() for _ in range(7)]
    for i in range(3):
        out.append((key, "part1", "%d %d" % (i, fortran_int(cols(r[0], 1 + 12 * i, 12)))))
    for i in range(10):
        out.append((key, "part2", "%d %d" % (i, fortran_int(cols(r[1], 1 + 6 * i, 6)))))
    for p in range(3):
        for i in range(5):
            out.append((key, "part%d" % (p + 3), "%d %r" % (i, fortran_real(cols(r[2 + p], 1 + 15 * i, 15)))))
    out.append((key, "part6", "0 " + cols(r[5], 1, 4).rstrip()))
    out.append((key, "part6", "1 " + cols(r[5], 7, 4).rstrip()))
    out.append((key, "part7", r[6].rstrip()[:80]))
    line = src.line()
    assert line.strip() == "-1"


def decode(path, name, out):
    with open(path, "rb") as f:
        src = Lines(f.read())
    n58 = 0
    n1858 = 0
    while True:
        line = src.line()
        if line is None:
            break
        if line.strip() == "":
            continue
        assert line.strip() == "-1", "text outside a dataset"
        head = src.line()
        while head is not None and head.strip() == "-1":
            head = src.line()
        if head is None:
            break
        number = int(head[:6])
        if number == 58:
            decode_58(src, head, out, "%s\t%d" % (name, n58))
            n58 += 1
        elif number == 1858:
            decode_1858(src, out, "%s\t%d" % (name, n1858))
            n1858 += 1
        else:
            while src.line().strip() != "-1":
                pass
    out.append(("%s\t-" % name, "datasets_58", n58))
    out.append(("%s\t-" % name, "datasets_1858", n1858))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "fixtures", "uff")
    out = []
    for name in FILES:
        decode(os.path.join(root, name), name, out)
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "uff_fixtures_expected.tsv")
    with open(target, "w", encoding="utf-8") as f:
        f.write("# Made by decode_uff_fixtures.py from tests/data/fixtures/uff; do not edit.\n")
        for key, name, value in out:
            f.write("%s\t%s\t%s\n" % (key, name, value))


if __name__ == "__main__":
    main()
