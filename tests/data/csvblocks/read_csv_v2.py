#!/usr/bin/python3
"""An independent reader of CSV files of version 2.0 (data blocks), for the
exporter's tests: it prints, as JSON, the version and for each block its
attribute values, its column names and its rows of numbers (each number as
the text Python's float() reads from the file, and as float.hex()).

Usage: read_csv_v2.py <file>
"""
import csv
import json
import re
import sys


def main():
    path = sys.argv[1]
    with open(path, newline="") as f:
        lines = f.read().split("\n")
    version = None
    blocks = []
    block = None
    in_rows = False
    for line in lines:
        if line.startswith("!") or line.startswith(" " * 17) and line.strip().startswith("!"):
            continue
        if line.startswith("CSV FILE VERSION:"):
            version = line[len("CSV FILE VERSION:"):]
            continue
        m = re.match(r"^%([^%]+)%\s*(.*)$", line)
        if m:
            key, rest = m.group(1), m.group(2)
            if key == "Record Count" or block is None or in_rows:
                block = {"attributes": {}, "columns": [], "rows": []}
                blocks.append(block)
                in_rows = False
            value = rest.split("!")[0].strip()
            if key == "Record Name":
                value = value[:-1] if value.endswith(";") else value
            block["attributes"][key] = value
            continue
        if line.startswith("#"):
            block["columns"] = [c.strip() for c in line[1:].split(",") if c.strip()]
            continue
        if line.strip() == "":
            if in_rows:
                in_rows = False
                block = None
            continue
        if block is None:
            block = {"attributes": {}, "columns": [], "rows": []}
            blocks.append(block)
        in_rows = True
        row = next(csv.reader([line]))
        if row and row[-1] == "":
            row = row[:-1]
        block["rows"].append([float(v).hex() for v in row])
    json.dump({"version": version, "blocks": blocks}, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
