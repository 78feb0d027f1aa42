#!/usr/bin/python3
"""Writes small punch files, line by line in the format's column layout, for
roads that the real fixtures do not show: panel blocks, load tables between
blocks, numbers in the solver's form without "E", blocks cut by the end of
the file, the rarer kinds and point types, and blocks that are skipped.

Usage: make_pch_cases.py   (writes cases/*.pch beside this script)
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "cases")


class Punch:
    """Lines of 72 columns of text and a sequence number in columns 73-80."""

    def __init__(self):
        self.lines = []

    def add(self, text):
        assert len(text) <= 72, text
        self.lines.append("%-72s%8d" % (text, len(self.lines) + 1))

    def header(self, title, kind, data_format, subcase, sort, label="SYNTHETIC", extra=()):
        self.add("$TITLE   =" + title)
        self.add("$SUBTITLE=CASES WRITTEN FROM THE COLUMN LAYOUT")
        self.add("$LABEL   =" + label)
        self.add("$" + kind)
        for e in extra:
            self.add(e)
        self.add("$" + data_format)
        self.add("$SUBCASE ID = %11d" % subcase)
        self.add("$" + sort)

    def point(self, x, ptype, values, x_text=None):
        """values: 6 (real) or 12 (real, then imaginary) texts or numbers."""
        v = [t if isinstance(t, str) else "%13.6E" % t for t in values]
        xt = x_text if x_text is not None else "%16.6E" % x
        self.add("%16s %s%18s%18s%18s" % (xt, ptype, v[0], v[1], v[2]))
        for k in range(3, len(v), 3):
            self.add("-CONT-" + " " * 12 + "%18s%18s%18s" % (v[k], v[k + 1], v[k + 2]))

    def load_table(self, subcase, entity, table_type, points, lower=False):
        self.add(("$subcase" if lower else "$SUBCASE") + "%8d" % subcase)
        self.add(("$load" if lower else "$LOAD") + " " * 11 + "%8d%8d" % (entity, table_type))
        for x, y in points:
            self.add(" " * 20 + "%20.6E%20.6E" % (x, y))

    def panel_point(self, x, y, im=None):
        self.add("%18.6E%18.6E%18s" % (x, y, "" if im is None else "%18.6E" % im))

    def write(self, name, cut_lines=None):
        lines = self.lines if cut_lines is None else self.lines[:cut_lines]
        with open(os.path.join(CASES, name), "w") as f:
            f.write("\n".join(lines) + "\n")


def panels():
    p = Punch()
    two = ("$PANEL CONTRIBUTION HEADER 1", "$PANEL CONTRIBUTION HEADER 2")
    p.header("PANEL ABSOLUTE", "ABSOLUTE PANEL CONTRIBUTIONS", "REAL-IMAGINARY OUTPUT", 5,
             "POINT ID =         100  IDENTIFIED BY FREQUENCY", extra=two)
    p.add("$PANEL = WING1")
    p.add("$POINT ID =         100  IDENTIFIED BY FREQUENCY")
    for k in range(4):
        p.panel_point(10.0 * (k + 1), 0.5 * k, -0.25 * k)
    p.header("PANEL NORMALIZED", "NORMALIZED PANEL CONTRIBUTIONS", "REAL OUTPUT", 6,
             "POINT ID =         101  IDENTIFIED BY FREQUENCY", extra=two)
    p.add("$PANEL = FUSELAGE")
    p.add("$POINT ID =         101  IDENTIFIED BY FREQUENCY")
    for k in range(3):
        p.panel_point(5.0 * (k + 1), 1.0 + k)
    p.header("PANEL MAG", "ABSOLUTE PANEL CONTRIBUTIONS", "MAGNITUDE-PHASE OUTPUT", 7,
             "POINT ID =         102  IDENTIFIED BY FREQUENCY", extra=two)
    p.add("$TAIL")
    p.add("$POINT ID =         102  IDENTIFIED BY FREQUENCY")
    for k in range(2):
        p.panel_point(1.0 + k, 2.0 + k, 90.0 * k)
    p.write("panels.pch")


def loads_between_blocks():
    p = Punch()
    p.header("BEFORE TABLES", "DISPLACEMENTS", "REAL OUTPUT", 1, "POINT ID =          31  IDENTIFIED BY TIME")
    for k in range(3):
        p.point(0.01 * k, "G", [k, 2 * k, 3 * k, 0.1 * k, 0.2 * k, 0.3 * k])
    p.load_table(2, 88, 4, [(0.0, 1.0), (1.0, 2.0), (2.0, 4.0)])
    p.load_table(3, 89, 9, [(0.5, -1.0), (1.5, -2.0)])
    p.header("AFTER TABLES", "VELOCITY", "REAL OUTPUT", 4, "POINT ID =        1001  IDENTIFIED BY FREQUENCY")
    for k in range(3):
        p.point(1.0 + k, "S", [10.0 * k, 0, 0, 0, 0, 0])
    p.load_table(5, 90, 3, [(0.0, 0.0), (2.0, 40.0)], lower=True)
    p.header("NO IDENTIFIER", "PRESSURE", "REAL OUTPUT", 6, "POINT ID =        5001")
    for k in range(2):
        p.point(0.5 * k, "S", [100.0 + k, 0, 0, 0, 0, 0])
    p.write("loads_between_blocks.pch")


def solver_numbers():
    p = Punch()
    p.header("SOLVER NUMBERS", "DISPLACEMENTS (SOLUTION SET)", "REAL OUTPUT", 2,
             "POINT ID =          44  IDENTIFIED BY TIME")
    texts = [("1.000000-02", "-2.5+03", "1.234567-101"), ("+2.000000E-02", "3.0+2", "+1.5E+00"),
             ("3.000000+00", "1.234567-1", "4.")]
    for x, a, b in texts:
        p.point(None, "S", [a, b, "0.0", "0.0", "0.0", "0.0"], x_text=x)
    p.write("solver_numbers.pch")


def cut_blocks():
    p = Punch()
    p.header("WHOLE BLOCK", "ACCELERATION", "REAL OUTPUT", 1, "POINT ID =           3  IDENTIFIED BY TIME")
    for k in range(2):
        p.point(0.1 * k, "G", [1.0 + k, 2.0 + k, 3.0 + k, 4.0 + k, 5.0 + k, 6.0 + k])
    p.header("CUT BLOCK", "DISPLACEMENTS", "REAL-IMAGINARY OUTPUT", 1,
             "POINT ID =           4  IDENTIFIED BY FREQUENCY")
    for k in range(3):
        p.point(10.0 * (k + 1), "G", [float(c + k) for c in range(12)])
    # The file ends inside the third point's imaginary lines.
    p.write("cut_blocks.pch", cut_lines=len(p.lines) - 2)


def rare_kinds_and_skips():
    p = Punch()
    p.header("EIGEN", "EIGENVECTOR", "REAL OUTPUT", 1, "POINT ID =           1")
    p.point(0.0, "G", [0] * 6)
    p.header("UNKNOWN FORMAT", "DISPLACEMENTS", "SORTED OUTPUT", 1, "POINT ID =           2")
    p.point(0.0, "G", [0] * 6)
    p.header("ELEMENT SORT", "DISPLACEMENTS", "REAL OUTPUT", 1, "ELEMENT ID =           3")
    p.point(0.0, "G", [0] * 6)
    p.header("NO EQUALS", "DISPLACEMENTS", "REAL OUTPUT", 1, "POINT ID 4")
    p.point(0.0, "G", [0] * 6)
    p.header("ODD POINT TYPE", "DISPLACEMENTS", "REAL OUTPUT", 1, "POINT ID =           5  IDENTIFIED BY TIME")
    p.point(0.0, "Q", [1.0] * 6)
    p.header("MODAL POINT OF A COMPLEX BLOCK", "ACCELERATION", "MAGNITUDE-PHASE OUTPUT", 8,
             "POINT ID =           6  IDENTIFIED BY FREQUENCY")
    for k in range(3):
        p.point(2.0 * k, "M", [1.0 + k, 0, 0, 0, 0, 0, 45.0 * k, 0, 0, 0, 0, 0])
    p.header("SCALAR MAGNITUDE PHASE", "VELOCITY", "MAGNITUDE-PHASE OUTPUT", 9,
             "POINT ID =           7  IDENTIFIED BY FREQUENCY")
    for k in range(2):
        p.point(3.0 * k, "S", [0.5 + k, 0, 0, 0, 0, 0, -30.0 * k, 0, 0, 0, 0, 0])
    p.write("rare_kinds_and_skips.pch")


def main():
    os.makedirs(CASES, exist_ok=True)
    panels()
    loads_between_blocks()
    solver_numbers()
    cut_blocks()
    rare_kinds_and_skips()


if __name__ == "__main__":
    main()
