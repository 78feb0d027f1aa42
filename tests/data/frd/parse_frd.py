#!/usr/bin/python3
"""Reads a CalculiX result file (.frd, text form) from its published layout,
without the library, and prints the curves that a conversion to dataset-58
records gives: per step, per displacement, velocity, acceleration and force
result (DISP, VELO, ACC, FORC; with DISPI, ... a frequency response of real
and imaginary parts), per node and component, the values over the step's
blocks. Mode shapes (a "1PMODE" parameter line) are left out.

    /usr/bin/python3 tests/data/frd/parse_frd.py FILE

One line per curve, tab-separated:
    name  kind(1 time, 4 frequency response)  node  component  points
    first_x  last_x  first  last  sum  [first_imaginary  last_imaginary  sum_imaginary]
with the name N<node>_<result>_<component>, and _S<step> when the file holds
results of several steps; numbers with repr().
"""
import sys

KINDS = ("DISP", "VELO", "ACC", "FORC")


def main(path):
    lines = open(path).read().splitlines()
    i = 0
    step = 0
    mode = False
    blocks = []
    while i < len(lines):
        line = lines[i]
        i += 1
        if line.startswith("    1P"):
            key = line[6:10].strip()
            if key == "STEP":
                step = int(line[48:60])
                mode = False
            elif key == "MODE":
                mode = True
        elif line.startswith("  100C"):
            value = float(line[12:24])
            fmt = int(line[73:75]) if line[73:75].strip() else 1
            name = lines[i][5:13].strip()
            ncomp = int(lines[i][13:18])
            i += 1
            comps = []
            for _ in range(ncomp):
                c = lines[i][5:13].strip()
                i += 1
                if c != "ALL":
                    comps.append(c)
            width = 5 if fmt == 0 else 10
            data = {}
            order = []
            while not lines[i].startswith(" -3"):
                rec = lines[i]
                i += 1
                node = int(rec[3:3 + width])
                vals = []
                at = 3 + width
                for k in range(len(comps)):
                    if k and k % 6 == 0:
                        rec = lines[i]
                        i += 1
                        at = 3 + width
                    vals.append(float(rec[at:at + 12]))
                    at += 12
                data[node] = vals
                order.append(node)
            i += 1
            blocks.append(dict(step=step, mode=mode, name=name, value=value, comps=comps, data=data, order=order))
    series = {}
    keys = []
    for b in blocks:
        if b["mode"]:
            continue
        name = b["name"]
        imag = False
        if name not in KINDS and name.endswith("I") and name[:-1] in KINDS:
            name = name[:-1]
            imag = True
        if name not in KINDS:
            continue
        key = (b["step"], name)
        if key not in series:
            series[key] = ([], [])
            keys.append(key)
        series[key][1 if imag else 0].append(b)
    steps = set(k[0] for k in keys)
    for key in keys:
        real, imag = series[key]
        first = real[0]
        for node in first["order"]:
            for c, comp in enumerate(first["comps"]):
                name = "N%d_%s_%s" % (node, key[1], comp)
                if len(steps) > 1:
                    name += "_S%d" % key[0]
                xs = [b["value"] for b in real]
                ys = [b["data"][node][c] for b in real]
                out = [name, "4" if imag else "1", str(node), str(c + 1), str(len(xs)),
                       repr(xs[0]), repr(xs[-1]), repr(ys[0]), repr(ys[-1]), repr(sum(ys))]
                if imag:
                    zs = [b["data"][node][c] for b in imag]
                    out += [repr(zs[0]), repr(zs[-1]), repr(sum(zs))]
                print("\t".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
