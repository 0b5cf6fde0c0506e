#!/usr/bin/env python3
"""Compares the numeric tables two runs of our host wrote (-o): every table of the first
directory must be in the second with the same column names and rows, and every column must agree
to a tolerance relative to its peak.

Usage: scripts/compare-tables.py DIR_A DIR_B [RELATIVE_TOLERANCE]   (default 1e-12)
Exits 1 and names the first disagreement of each table when they differ.
"""
import math
import pathlib
import sys


def read(path):
    lines = path.read_text().splitlines()
    names = lines[0].split()
    rows = [[float(v) for v in line.split()] for line in lines[1:] if line.strip()]
    return names, rows


def compare(a_path, b_path, tol):
    names_a, rows_a = read(a_path)
    names_b, rows_b = read(b_path)
    if names_a != names_b:
        return f"columns {names_a} and {names_b}"
    if len(rows_a) != len(rows_b):
        return f"{len(rows_a)} and {len(rows_b)} rows"
    for c, name in enumerate(names_a):
        col_a = [r[c] for r in rows_a]
        col_b = [r[c] for r in rows_b]
        peak = max(abs(v) for v in col_a)
        for i, (x, y) in enumerate(zip(col_a, col_b)):
            if not (math.isfinite(x) and math.isfinite(y)) or abs(x - y) > tol * peak:
                return f"column {name} row {i}: {x!r} and {y!r} (peak {peak!r})"
    return None


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    a, b = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    tol = float(sys.argv[3]) if len(sys.argv) == 4 else 1e-12
    tables = sorted(a.glob("*.txt"))
    if not tables:
        sys.exit(f"no tables in {a}")
    failed = False
    for t in tables:
        other = b / t.name
        why = compare(t, other, tol) if other.exists() else "missing"
        if why:
            print(f"  {t.name}: {why}")
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
