#!/usr/bin/env python3
"""Writes the CSV fixtures of the command-line tests (seeded, so every run
writes the same files):

  planted_small.csv   regression: 600 rows, 6 predictors, response y that is
                      higher where (smoker AND diabetic) OR obese holds
  survival_small.csv  survival: 300 rows, 5 predictors, time, died and an
                      integer weight w; hazard higher where
                      (anemia AND stage3) OR smoker holds
  quoted_crlf.csv     the first 200 rows of planted_small.csv written with
                      every field quoted, CRLF line ends, a byte-order mark,
                      a blank line, and header names holding a comma, a
                      doubled quote and spaces

    python3 tests/cli/make_fixtures.py
"""
import csv
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def planted_rows(rng, n):
    rows = []
    for _ in range(n):
        r = {k: int(rng.random() < p) for k, p in
             (("smoker", 0.3), ("diabetic", 0.4), ("obese", 0.2), ("male", 0.5),
              ("exercise", 0.4), ("urban", 0.6))}
        r["y"] = "%.2f" % (50.0 + (8.0 if (r["smoker"] and r["diabetic"]) or r["obese"] else 0.0)
                           + rng.gauss(0.0, 4.0))
        if rng.random() < 0.03:
            r["urban"] = ""
        rows.append(r)
    return rows


def survival_rows(rng, n):
    rows = []
    for _ in range(n):
        r = {k: int(rng.random() < p) for k, p in
             (("anemia", 0.4), ("stage3", 0.4), ("smoker", 0.25), ("male", 0.5), ("statins", 0.3))}
        high = (r["anemia"] and r["stage3"]) or r["smoker"]
        t = rng.expovariate(3.0 if high else 0.6)
        c = rng.uniform(0.5, 4.0)
        r["time"] = "%.3f" % min(t, c)
        r["died"] = int(t <= c)
        r["w"] = rng.choice((1, 1, 1, 2, 3))
        if rng.random() < 0.03:
            r["statins"] = "NA"
        rows.append(r)
    return rows


def write(name, fields, rows):
    with open(os.path.join(HERE, name), "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=fields, lineterminator="\n")
        w.writeheader()
        w.writerows(rows)


def write_quoted(name, rows):
    header = ["smoker, current", 'diabetic "type 2"', "obese", "male", "exercise", "urban", "y"]
    keys = ["smoker", "diabetic", "obese", "male", "exercise", "urban", "y"]
    with open(os.path.join(HERE, name), "w", newline="", encoding="utf-8-sig") as f:
        w = csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator="\r\n")
        w.writerow(header)
        for i, r in enumerate(rows):
            w.writerow([r[k] for k in keys])
            if i == 99:
                f.write("\r\n")


def main():
    rng = random.Random(7)
    planted = planted_rows(rng, 600)
    write("planted_small.csv", ["smoker", "diabetic", "obese", "male", "exercise", "urban", "y"], planted)
    write("survival_small.csv", ["time", "died", "w", "anemia", "stage3", "smoker", "male", "statins"],
          survival_rows(rng, 300))
    write_quoted("quoted_crlf.csv", planted[:200])


if __name__ == "__main__":
    main()
