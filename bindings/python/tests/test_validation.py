"""search(..., permutations=R, cv=K, seed=S): the library's validation run.

The planted expression gets the smallest p-value and keeps its size; the
results equal the command-line tool's --json on the same data and seed
(the tool is found through $BOOLSPLIT_CLI; without it those tests skip); a
weight of 2 equals two copies of the row; progress and stopping; refused
arguments."""

import json
import os
import random
import struct
import subprocess
import tempfile
import unittest

from _support import HAVE_NUMPY, boolsplit, planted_regression, planted_survival

SEARCH = dict(max_terms=2, max_sizes=(2, 1))


def float32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


class PlantedData(unittest.TestCase):
    def test_regression_and_survival(self):
        rows, y = planted_regression(n=200, nv=6, seed=3)
        res = boolsplit.search(rows, y, permutations=19, cv=4, seed=8, **SEARCH)
        test, cv = res.permutation_test, res.cross_validation
        self.assertEqual((test.permutations, test.seed, test.exceed), (19, 8, 0))
        self.assertEqual(test.p_value, 1 / 20)
        self.assertEqual(test.statistic, res.best)
        self.assertEqual(len(test.permuted), 19)
        self.assertEqual(cv.chosen_size, 3)  # (x1 AND x2) OR x5
        self.assertEqual({frozenset(t) for t in cv.model.terms}, {frozenset({"x1", "x2"}),
                                                                  frozenset({"x5"})})
        self.assertEqual(cv.table[2].folds, 4)
        rows, time, event = planted_survival(n=300, seed=9)
        res = boolsplit.search(rows, time=time, event=event, permutations=9, cv=3, seed=2,
                               **SEARCH)
        self.assertEqual(res.permutation_test.p_value, 1 / 10)
        self.assertEqual({frozenset(t) for t in res.cross_validation.model.terms},
                         {frozenset({"x2"}), frozenset({"x4"})})

    def test_to_dict_and_sizes(self):
        rows, y = planted_regression(n=150, nv=5, seed=4)
        res = boolsplit.search(rows, y, cv=3, **SEARCH)
        d = res.to_dict()
        self.assertNotIn("permutation_test", d)
        self.assertEqual(d["cross_validation"]["seed"], 1)
        self.assertEqual(d["cross_validation"]["rule"], "one standard error")
        hull = {p.size: p.score for p in res.hull}
        self.assertEqual({s.size: s.score for s in res.sizes if s.on_hull}, hull)
        self.assertEqual([s["size"] for s in d["sizes"]], [s.size for s in res.sizes])
        self.assertNotIn("sizes", boolsplit.search(rows, y, **SEARCH).to_dict())
        best = boolsplit.search(rows, y, cv=3, cv_rule="best", **SEARCH).cross_validation
        self.assertEqual(best.rule, "best mean")
        self.assertEqual(best.chosen_size, best.best_size)


    @unittest.skipUnless(HAVE_NUMPY, "numpy is not installed")
    def test_arrays_give_the_results_of_lists(self):
        import numpy as np
        rows, y = planted_regression(n=120, nv=5, seed=2, missing=0.1)
        a = boolsplit.search(np.array(rows, dtype=float), np.array(y), permutations=3, cv=3,
                             **SEARCH)
        b = boolsplit.search(rows, y, permutations=3, cv=3, **SEARCH)
        self.assertEqual(a.to_dict(), b.to_dict())


    def test_the_run_sees_the_response_the_search_sees(self):
        rows, y = planted_regression(n=120, nv=5, seed=6)
        import warnings
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            res = boolsplit.search(rows, [v - 2 for v in y], permutations=4, **SEARCH)
        self.assertNotEqual(res.response_shift, 0)
        self.assertEqual(res.permutation_test.statistic, res.best)
        self.assertEqual({s.size: s.score for s in res.sizes if s.on_hull},
                         {p.size: p.score for p in res.hull})


def no_split_data(n=40, seed=3):
    """Random rows with a response no split can separate: a constant y, and
    survival times all equal (every row an event)."""
    rng = random.Random(seed)
    rows = [[rng.randint(0, 1) for _ in range(4)] for _ in range(n)]
    return rows, [2.5] * n, [1.0] * n, [1] * n


class NoSplitFound(unittest.TestCase):
    """A search without a split scoring above 0 is validated all the same,
    as the command-line tool does: every permuted statistic ties the
    observed 0, and no size occurs in every fold."""

    def test_regression_and_survival(self):
        rows, y, time, event = no_split_data()
        for mode, response in (("regression", dict(y=y)),
                               ("survival", dict(time=time, event=event))):
            with self.subTest(mode):
                res = boolsplit.search(rows, permutations=5, cv=3, seed=4, **response, **SEARCH)
                self.assertEqual((res.status, res.split_found, res.model), (0, False, None))
                test, cv = res.permutation_test, res.cross_validation
                self.assertEqual((test.permutations, test.statistic, test.exceed, test.p_value),
                                 (5, 0.0, 5, 1.0))
                self.assertEqual((cv.folds, cv.table, cv.chosen_size, cv.model), (3, (), 0, None))
                d = res.to_dict()
                self.assertEqual(d["sizes"], [])
                self.assertEqual(d["cross_validation"]["model"], None)
                only_test = boolsplit.search(rows, permutations=2, **response, **SEARCH)
                self.assertIsNone(only_test.cross_validation)
                self.assertEqual(only_test.permutation_test.p_value, 1.0)

    def test_no_run_after_status_two(self):
        rows, y = planted_regression(n=60, nv=5, seed=2)
        with self.assertWarns(UserWarning):
            res = boolsplit.search(rows, y, penalty=1e6, permutations=3, cv=2, **SEARCH)
        self.assertEqual(res.status, 2)
        self.assertIsNone(res.permutation_test)
        self.assertNotIn("sizes", res.to_dict())


class SameAsTheTool(unittest.TestCase):
    """The tool and the package run the same library call: equal results."""

    def setUp(self):
        self.tool = os.environ.get("BOOLSPLIT_CLI")
        if not self.tool or not os.path.exists(self.tool):
            self.skipTest("the command-line tool is not built (set BOOLSPLIT_CLI)")

    def tool_json(self, header, columns, args):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "data.csv")
            with open(path, "w") as f:
                f.write(",".join(header) + "\n")
                for row in zip(*columns):
                    f.write(",".join("" if v is None else (repr(v) if isinstance(v, float) else str(v))
                                     for v in row) + "\n")
            p = subprocess.run([self.tool, "search", path, "--json", "-q", *args],
                               capture_output=True, text=True, timeout=600)
        self.assertEqual(p.returncode, 0, p.stderr)
        return json.loads(p.stdout)

    def compare(self, res, doc):
        mine = res.to_dict()
        for key in ("permutation_test", "cross_validation", "sizes"):
            self.assertEqual(mine[key], doc[key], key)

    def test_regression_with_weights(self):
        rows, y = planted_regression(n=160, nv=5, seed=21, missing=0.05)
        y = [float32(v) for v in y]
        wt = [(i % 3) for i in range(len(rows))]
        names = ["a", "b", "c", "d", "e"]
        res = boolsplit.search(rows, y, weights=wt, names=names, permutations=9, cv=3, seed=77,
                               **SEARCH)
        cols = [[r[j] if r[j] >= 0 else None for r in rows] for j in range(5)]
        doc = self.tool_json(names + ["y", "w"], cols + [y, wt],
                             ["--response", "y", "--weight", "w", "--max-terms", "2",
                              "--max-sizes", "2,1", "--permutations", "9", "--cv", "3",
                              "--seed", "77"])
        self.compare(res, doc)

    def test_survival(self):
        rows, time, event = planted_survival(n=200, seed=13)
        time = [float32(t) for t in time]
        names = [f"x{j + 1}" for j in range(6)]
        res = boolsplit.search(rows, time=time, event=event, permutations=9, cv=4, seed=3,
                               cv_rule="best", **SEARCH)
        cols = [[r[j] for r in rows] for j in range(6)]
        doc = self.tool_json(names + ["t", "d"], cols + [time, event],
                             ["--time", "t", "--event", "d", "--max-terms", "2", "--max-sizes",
                              "2,1", "--permutations", "9", "--cv", "4", "--seed", "3",
                              "--cv-best-mean"])
        self.compare(res, doc)

    def test_no_split_found(self):
        rows, y, time, event = no_split_data()
        names = ["a", "b", "c", "d"]
        cols = [[r[j] for r in rows] for j in range(4)]
        common = ["--max-terms", "2", "--max-sizes", "2,1", "--permutations", "7", "--cv", "3",
                  "--seed", "12"]
        res = boolsplit.search(rows, y, names=names, permutations=7, cv=3, seed=12, **SEARCH)
        doc = self.tool_json(names + ["y"], cols + [y], ["--response", "y", *common])
        self.assertFalse(doc["split_found"])
        self.compare(res, doc)
        res = boolsplit.search(rows, time=time, event=event, names=names, permutations=7, cv=3,
                               seed=12, **SEARCH)
        doc = self.tool_json(names + ["t", "died"], cols + [time, event],
                             ["--time", "t", "--event", "died", *common])
        self.assertFalse(doc["split_found"])
        self.compare(res, doc)


class Weights(unittest.TestCase):
    def test_a_weight_of_two_is_two_copies(self):
        rows, y = planted_regression(n=80, nv=5, seed=30)
        wt = [1] * len(rows)
        wt[7] = 2
        copies_rows = rows[:8] + [rows[7]] + rows[8:]
        copies_y = y[:8] + [y[7]] + y[8:]
        a = boolsplit.search(rows, y, weights=wt, permutations=9, cv=3, seed=6, **SEARCH)
        b = boolsplit.search(copies_rows, copies_y, permutations=9, cv=3, seed=6, **SEARCH)
        for key in ("permutation_test", "cross_validation", "sizes"):
            self.assertEqual(a.to_dict()[key], b.to_dict()[key], key)


class ProgressAndStopping(unittest.TestCase):
    def test_progress_reaches_the_end_and_a_true_return_stops(self):
        rows, y = planted_regression(n=100, nv=5, seed=5)
        seen = []
        boolsplit.search(rows, y, permutations=4, cv=2, progress=lambda *a: seen.append(a),
                         **SEARCH)
        self.assertEqual(seen[-1], (7, 7, 1.0))
        shares = [s for _, _, s in seen]
        self.assertEqual(shares, sorted(shares))
        with self.assertRaises(boolsplit.ValidationCancelled):
            boolsplit.search(rows, y, permutations=4, progress=lambda s, n, f: s >= 2, **SEARCH)

        def broken(*_):
            raise ZeroDivisionError("from the callback")
        with self.assertRaises(ZeroDivisionError):
            boolsplit.search(rows, y, permutations=4, progress=broken, **SEARCH)


class BadArguments(unittest.TestCase):
    def test_refused_with_a_message(self):
        rows, y = planted_regression(n=30, nv=5, seed=1)
        cases = [(dict(cv=1), "cv: folds must be 0 (no cross-validation) or from 2 to 1000, not 1"),
                 (dict(cv=31), "more folds (31) than units of data (30: the rows counted"),
                 (dict(permutations=-2), "permutations must be from 0 to 1000000, not -2"),
                 (dict(permutations=2.5), "permutations must be a whole number"),
                 (dict(seed=-1), "seed must be from 0"),
                 (dict(cv=3, cv_rule="min"), 'cv_rule must be "one-se" or "best"')]
        for kwargs, message in cases:
            with self.subTest(kwargs=kwargs):
                with self.assertRaises(ValueError) as caught:
                    boolsplit.search(rows, y, **kwargs, **SEARCH)
                self.assertIn(message, str(caught.exception))


if __name__ == "__main__":
    unittest.main()
