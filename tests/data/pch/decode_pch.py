#!/usr/bin/python3
"""Independent reading of punch files, written from the column layout of the
format, for the reader's tests.

For each punch file and each set of requested types it writes
expected/<file>.<types>.tsv:

    status <code>
    message <info-window text>            (in order)
    record <name> <abscissa unit> <abscissa measure> <ordinate unit>
           <ordinate measure> <data format> <points> <x first> <y first>
           <imaginary first> <x last> <y last> <imaginary last>
           <sum of x> <sum of y> <sum of imaginary>

with tabs between the fields; values are the file's numbers rounded to single
precision, printed with repr; "-" where a record has no imaginary values.

Usage: decode_pch.py            (every fixture and case, into expected/)
"""
import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "fixtures", "pch")
CASES = os.path.join(HERE, "cases")
EXPECTED = os.path.join(HERE, "expected")

NOT_A_NUMBER = 3803106
ZERO_RECORDS = 3803108

# Result kind text -> (requested type, panel?, ordinate (unit, measure),
# rotational (unit, measure)).
KINDS = {
    "DISPLACEMENTS": (0, False, (2, 1), (29, 9)),
    "DISPLACEMENTS (SOLUTION SET)": (0, False, (2, 1), (29, 9)),
    "VELOCITY": (1, False, (21, 7), (31, 10)),
    "ACCELERATION": (2, False, (25, 8), (33, 11)),
    "PRESSURE": (3, False, (40, 13), (0, 0)),
    "ABSOLUTE PANEL CONTRIBUTIONS": (3, True, (40, 13), (0, 0)),
    "NORMALIZED PANEL CONTRIBUTIONS": (3, True, (40, 13), (0, 0)),
}
TIME = (11, 4)
FREQUENCY = (14, 5)


class NotANumber(Exception):
    pass


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def cols(line, a, b):
    return line[a - 1:b].strip(" \t\r\n")


INT_RE = re.compile(r"[+-]?\d+")
# A decimal number with an optional exponent, "E" or a bare sign.
REAL_RE = re.compile(r"([+-]?(?:\d+\.?\d*|\.\d+))(?:([eE][+-]?\d+)|([+-]\d+))?")


def to_int(text):
    m = INT_RE.match(text)
    if not m:
        raise NotANumber(text)
    v = int(m.group(0))
    if not -2**31 <= v < 2**31:
        raise NotANumber(text)
    return v


def to_real(text):
    low = text.lower().lstrip("+-")
    if low.startswith("inf") or low.startswith("nan"):
        return float(text[: len(text) - len(low)] + low[:3])
    m = REAL_RE.match(text)
    if not m or m.group(1) in ("+", "-"):
        raise NotANumber(text)
    mantissa = m.group(1)
    exponent = m.group(2) or ("e" + m.group(3) if m.group(3) else "")
    v = float(mantissa + exponent)
    # Beyond the range of doubles either way (overflow, or underflow of a
    # mantissa that is not zero).
    if abs(v) == float("inf") or (v == 0.0 and re.search(r"[1-9]", mantissa)):
        raise NotANumber(text)
    if abs(v) > 3.4028234663852886e38:
        raise NotANumber(text)
    return f32(v)


def clean_name(text):
    text = re.sub(r"[^A-Za-z0-9\[\](),._:+-]", "_", text)
    while text and not text[-1].isalnum():
        text = text[:-1]
    return text[:128]


def decode(lines, types):
    """(status, messages, records) of a file's lines and the requested types."""
    messages = []
    records = []
    if not types:
        return ZERO_RECORDS, messages, records
    try:
        _walk(lines, set(types), messages, records)
    except NotANumber:
        return NOT_A_NUMBER, messages, []
    if not records:
        return ZERO_RECORDS, messages, []
    messages.append("*** Total number of records read for the opted selections:%d" % len(records))
    return 0, messages, records


def _record(records, name, x, y, im, abscissa, ordinate, fmt):
    if not x:
        return
    records.append(dict(name=clean_name(name), abscissa=abscissa, ordinate=ordinate,
                        format=fmt if im is not None else 0, x=x, y=y, im=im))


def _walk(lines, types, messages, records):
    n = len(lines)
    i = 0
    counter = 1

    def dollar(k):
        return lines[k].startswith("$")

    while i < n:
        # Find the next title, reading load tables on the way.
        while i < n and not lines[i].startswith("$TITLE"):
            if (cols(lines[i], 1, 8).upper() == "$SUBCASE" and i + 1 < n
                    and cols(lines[i + 1], 1, 5).upper() == "$LOAD"):
                subcase = to_int(cols(lines[i], 9, 16))
                entity = to_int(cols(lines[i + 1], 17, 24))
                ltype = to_int(cols(lines[i + 1], 25, 32))
                ordinate, tname = {3: ((5, 2), "Damping"), 4: ((14, 5), "Frequency")}.get(ltype, ((0, 0), "Load"))
                i += 2
                x, y = [], []
                while i < n and not dollar(i):
                    x.append(to_real(cols(lines[i], 21, 40)))
                    y.append(to_real(cols(lines[i], 41, 60)))
                    i += 1
                name = "%d-Sub%d-Point%d-%s" % (counter, subcase, entity, tname)
                counter += 1
                _record(records, name[:126], x, y, None, (21, 7), ordinate, 0)
                continue
            i += 1
        if i >= n:
            break
        # Header.
        if i + 3 >= n:
            break
        title = cols(lines[i], 11, 72)
        kind = cols(lines[i + 3], 2, 72)
        i += 3
        if kind not in KINDS:
            messages.append("*** %s Not Supported - Skipping ***" % kind)
            i += 1
            continue
        requested, panel, ordinate, rotational = KINDS[kind]
        if panel:
            if i + 2 >= n:
                break
            i += 2
        if requested not in types:
            continue
        if i + 1 >= n:
            break
        i += 1
        fline = cols(lines[i], 2, 72)
        fmt = None
        for text, f in (("REAL OUTPUT", 0), ("REAL-IMAGINARY", 1), ("MAGNITUDE-PHASE", 2)):
            if text in fline:
                fmt = f
                break
        if fmt is None:
            messages.append("*** %s Format Not Supported - Skipping ***" % fline)
            continue
        if i + 2 >= n:
            break
        subcase = to_int(cols(lines[i + 1], 14, 72))
        i += 2
        sort = cols(lines[i], 2, 72)
        key, _, value = sort.partition("=")
        if key.strip() != "POINT ID":
            messages.append("*** Sort Type %s Value= %s Not Supported - Skipping ***" % (key.strip(), value.strip()))
            continue

        def entity_and_abscissa(line):
            text = cols(line, 12, 72)
            head, by, tail = text.partition("IDENTIFIED BY")
            abscissa = (0, 0)
            if by:
                word = (tail.split() or [""])[0].upper()
                abscissa = {"TIME": TIME, "FREQUENCY": FREQUENCY}.get(word, (0, 0))
            return to_int(head.strip()), abscissa

        cplx = fmt != 0
        if not panel:
            entity, abscissa = entity_and_abscissa(lines[i])
            i += 1
            ptype = cols(lines[i], 18, 18) if i < n and not dollar(i) else ""
            per = 4 if cplx else 2
            x, re_, im = [], [[] for _ in range(6)], [[] for _ in range(6)]
            while i < n and not dollar(i):
                if n - i < per:
                    i = n
                    break
                inner = [k for k in range(1, per) if dollar(i + k)]
                if inner:
                    i += inner[0]
                    break
                x.append(to_real(cols(lines[i], 1, 16)))
                for part in range(per):
                    target = re_ if part < 2 else im
                    first = 0 if part % 2 == 0 else 3
                    for c, (a, b) in enumerate(((19, 36), (37, 54), (55, 72))):
                        target[first + c].append(to_real(cols(lines[i + part], a, b)))
                i += per
            name = ("%d-Sub%d-%d-%s-%s" % (counter, subcase, entity, kind[:4], title[:20]))[:126]
            counter += 1
            absc = FREQUENCY if cplx else abscissa
            if ptype == "G":
                for c, suffix in enumerate(("-X", "-Y", "-Z", "-RX", "-RY", "-RZ")):
                    _record(records, name + suffix, x, re_[c], im[c] if cplx else None, absc,
                            ordinate if c < 3 else rotational, fmt)
            elif ptype == "M":
                _record(records, name, x, re_[0], None, TIME, ordinate, 0)
            elif ptype == "S":
                _record(records, name, x, re_[0], im[0] if cplx else None, absc, ordinate, fmt)
        else:
            if i + 1 >= n:
                break
            i += 1
            pname = cols(lines[i], 2, 72)
            if pname.startswith("PANEL = "):
                pname = pname[8:].strip()
            if i + 1 >= n:
                break
            i += 1
            entity, _ = entity_and_abscissa(lines[i])
            i += 1
            x, y, im = [], [], []
            while i < n and not dollar(i):
                x.append(to_real(cols(lines[i], 1, 18)))
                y.append(to_real(cols(lines[i], 19, 36)))
                if cplx:
                    im.append(to_real(cols(lines[i], 37, 54)))
                i += 1
            name = ("%d-Sub%d-%d-%s_%s" % (counter, subcase, entity, pname[:4], kind[:3]))[:126]
            counter += 1
            _record(records, name, x, y, im if cplx else None, FREQUENCY, (40, 13), fmt)


def read_lines(path):
    with open(path, "rb") as f:
        data = f.read().decode("latin-1")
    # A line ends with LF, CR LF or a lone CR.
    lines = re.split(r"\r\n|\r|\n", data)
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def write_expected(path, types, out_path):
    status, messages, records = decode(read_lines(path), types)
    with open(out_path, "w") as out:
        out.write("status\t%d\n" % status)
        for m in messages:
            out.write("message\t%s\n" % m)
        for r in records:
            im = r["im"]
            fields = [r["name"], r["abscissa"][0], r["abscissa"][1], r["ordinate"][0], r["ordinate"][1],
                      r["format"], len(r["x"]), repr(r["x"][0]), repr(r["y"][0]),
                      repr(im[0]) if im else "-", repr(r["x"][-1]), repr(r["y"][-1]),
                      repr(im[-1]) if im else "-", repr(sum(r["x"])), repr(sum(r["y"])),
                      repr(sum(im)) if im else "-"]
            out.write("record\t" + "\t".join(str(f) for f in fields) + "\n")


TYPE_SETS = {"types0123": [0, 1, 2, 3], "types2": [2], "types3": [3]}


def main():
    os.makedirs(EXPECTED, exist_ok=True)
    for folder in (FIXTURES, CASES):
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".pch"):
                continue
            for label, types in TYPE_SETS.items():
                write_expected(os.path.join(folder, name), types,
                               os.path.join(EXPECTED, "%s.%s.tsv" % (name[:-4], label)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
