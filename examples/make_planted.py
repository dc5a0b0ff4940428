#!/usr/bin/env python3
"""Writes planted.csv: a synthetic regression data set with a planted
Boolean expression.

    python3 examples/make_planted.py [output.csv]   (default examples/planted.csv)

2000 people, 12 binary risk factors and a systolic blood pressure `sbp`
that is 15 mmHg higher, on average, for those with

    (smoker AND diabetic) OR obese

than for the others, with normal noise of standard deviation 10 around a
baseline of 120. About 2% of the values of three factors that play no part
in the expression are missing (empty fields). The seed is fixed, so every
run writes the same file. Python 3 standard library only.
"""
import csv
import os
import random
import sys

SEED = 20261222
ROWS = 2000

# name: probability of 1
FACTORS = {
    "smoker": 0.30, "diabetic": 0.35, "obese": 0.20, "male": 0.50,
    "exercise": 0.40, "alcohol": 0.30, "family_history": 0.25, "statins": 0.20,
    "urban": 0.60, "married": 0.55, "shift_work": 0.15, "vegetarian": 0.10,
}
SOMETIMES_MISSING = ("exercise", "alcohol", "urban")
MISSING_RATE = 0.02


def planted(row):
    return (row["smoker"] and row["diabetic"]) or row["obese"]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "planted.csv")
    rng = random.Random(SEED)
    names = list(FACTORS)
    with open(out, "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(names + ["sbp"])
        for _ in range(ROWS):
            row = {k: int(rng.random() < p) for k, p in FACTORS.items()}
            sbp = 120.0 + (15.0 if planted(row) else 0.0) + rng.gauss(0.0, 10.0)
            cells = []
            for k in names:
                missing = k in SOMETIMES_MISSING and rng.random() < MISSING_RATE
                cells.append("" if missing else str(row[k]))
            w.writerow(cells + ["%.1f" % sbp])
    print("wrote %d rows to %s" % (ROWS, out))


if __name__ == "__main__":
    main()
