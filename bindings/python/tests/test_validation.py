"""search(..., permutations=R, cv=K, seed=S): the library's validation run.

The planted expression gets the smallest p-value and keeps its size; the
results equal the command-line tool's --json on the same data and seed
(the tool is found through $BOOLSPLIT_CLI; without it those tests skip); a
weight of 2 equals two copies of the row when weights are copies, and is
one row dealt whole when they are rows; the floors, the criteria, repeats
and statistics; progress and stopping; refused arguments."""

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

    def test_status_two_still_gives_the_test(self):
        # A penalty too large for the data: no model, but the permutation
        # test runs on the statistic status 2 defines (the best single score
        # minus the penalty, at least 0: here 0 for every search), so p = 1.
        rows, y = planted_regression(n=60, nv=5, seed=2)
        with self.assertWarns(UserWarning):
            res = boolsplit.search(rows, y, penalty=1e6, permutations=3, cv=2, **SEARCH)
        self.assertEqual(res.status, 2)
        self.assertIsNone(res.model)
        self.assertEqual(res.permutation_test.statistic, 0.0)
        self.assertEqual(res.permutation_test.p_value, 1.0)
        self.assertEqual(res.permutation_test.permutations, 3)


class SameAsTheTool(unittest.TestCase):
    """The tool and the package run the same library call: equal results."""

    def setUp(self):
        self.tool = os.environ.get("BOOLSPLIT_CLI")
        if not self.tool or not os.path.exists(self.tool):
            self.skipTest("the command-line tool is not built (set BOOLSPLIT_CLI)")

    def tool_json(self, header, columns, args):
        return json.loads(self.tool_output(header, columns, ["--json", *args]))

    def tool_output(self, header, columns, args):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "data.csv")
            with open(path, "w") as f:
                f.write(",".join(header) + "\n")
                for row in zip(*columns):
                    f.write(",".join("" if v is None else (repr(v) if isinstance(v, float) else str(v))
                                     for v in row) + "\n")
            p = subprocess.run([self.tool, "search", path, "-q", *args],
                               capture_output=True, text=True, timeout=600)
        self.assertEqual(p.returncode, 0, p.stderr)
        return p.stdout

    def compare(self, res, doc):
        # every field the tool writes, equal (the package may write more)
        mine = res.to_dict()
        self.assertEqual(mine["sizes"], doc["sizes"], "sizes")
        for key in ("permutation_test", "cross_validation"):
            self.assertEqual({k: mine[key][k] for k in doc[key] if k in mine[key]}, doc[key],
                             key)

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

    def test_printed_validation_is_the_tools_report(self):
        # print(result) lays the validation run out as the tool's text report
        # does; it adds only the cross-validation's candidate column and its note
        rows, y = planted_regression(n=160, nv=5, seed=21, missing=0.05)
        y = [float32(v) for v in y]
        wt = [(i % 3) for i in range(len(rows))]
        srows, time, event = planted_survival(n=200, nv=5, seed=13)
        time = [float32(t) for t in time]
        empty = no_split_data()
        cases = [  # (label, data, the package's options, the tool's)
            ("regression, defaults", (rows, {"y": y}), dict(permutations=9, cv=3),
             ["--permutations", "9", "--cv", "3"]),
            ("regression, a given penalty, the score, repeats, a size's statistic, copies",
             (rows, {"y": y, "weights": wt}),
             dict(permutations=9, cv=3, penalty=0.05, cv_criterion="score", cv_repeats=2,
                  statistic=2, weights_as="copies", seed=5),
             ["--weight", "w", "--permutations", "9", "--cv", "3", "--penalty", "0.05",
              "--cv-criterion", "score", "--cv-repeats", "2", "--statistic", "size:2",
              "--weights-as-copies", "--seed", "5"]),
            ("survival, the best mean", (srows, {"time": time, "event": event}),
             dict(permutations=9, cv=4, seed=3, cv_rule="best"),
             ["--permutations", "9", "--cv", "4", "--seed", "3", "--cv-best-mean"]),
            ("survival, folds only", (srows, {"time": time, "event": event}), dict(cv=3),
             ["--cv", "3"]),
            ("no split found", (empty[0], {"y": empty[1]}), dict(permutations=7, cv=3, seed=12),
             ["--permutations", "7", "--cv", "3", "--seed", "12"]),
        ]
        names = ["p1", "p2", "p3", "p4", "p5"]
        for label, (x, given), options, args in cases:
            with self.subTest(label):
                nv = len(x[0])
                res = boolsplit.search(x, names=names[:nv], **given, **options, **SEARCH)
                columns = [[r[j] if r[j] >= 0 else None for r in x] for j in range(nv)]
                header = names[:nv] + [{"y": "y", "time": "t", "event": "d", "weights": "w"}[k]
                                  for k in given]
                mode = (["--response", "y"] if "y" in given else ["--time", "t", "--event", "d"])
                text = self.tool_output(header, columns + list(given.values()),
                                        [*mode, "--max-terms", "2", "--max-sizes", "2,1", *args])
                tool = text[text.index("Best expression of every model size"):
                            text.index("Validation:  ")]
                printed = str(res)
                mine = printed[printed.index("Best expression of every model size"):]
                mine = "\n".join(line for line in mine.split("\n")
                                 if not line.startswith("  candidate: "))
                if res.cross_validation is not None:
                    # the candidate column: every size the rule may choose
                    table = mine[mine.index("     size  folds     mean gain"):].split("\n")
                    table = table[:table.index("  chosen: how often each size was chosen, one "
                                               "dealing of the folds at a time")]
                    every = res.cross_validation.folds * res.cross_validation.repeats
                    for line in table[1:]:
                        cells = line.split()
                        cells = cells[1:] if cells[0] == "*" else cells
                        size, folds = int(cells[0]), int(cells[1])
                        candidate = folds == every and (size > 0 or "gain" in label or
                                                        "score" not in label)
                        self.assertEqual(cells[-1], "yes" if candidate else "no", line)
                    mine = "\n".join(line[:-len("  candidate")] if line in table else line
                                     for line in mine.split("\n"))
                self.assertEqual(mine.rstrip("\n"), tool.rstrip("\n"))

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
        a = boolsplit.search(rows, y, weights=wt, permutations=9, cv=3, seed=6,
                             weights_as="copies", **SEARCH)
        b = boolsplit.search(copies_rows, copies_y, permutations=9, cv=3, seed=6,
                             weights_as="copies", **SEARCH)
        for key in ("permutation_test", "cross_validation", "sizes"):
            self.assertEqual(a.to_dict()[key], b.to_dict()[key], key)
        self.assertEqual(a.cross_validation.weights_as, "copies")
        self.assertIsNone(a.cross_validation.row_folds)

    def test_by_rows_each_row_is_dealt_whole(self):
        rows, y = planted_regression(n=80, nv=5, seed=30)
        wt = [1] * len(rows)
        wt[7], wt[11] = 5, 0
        res = boolsplit.search(rows, y, weights=wt, permutations=9, cv=4, seed=6, cv_repeats=2,
                               **SEARCH)
        cv = res.cross_validation
        self.assertEqual((cv.weights_as, cv.repeats, len(cv.row_folds)), ("rows", 2, 2))
        for folds in cv.row_folds:
            self.assertEqual(len(folds), len(rows))
            self.assertEqual(folds[11], 0)
            dealt = [f for i, f in enumerate(folds) if i != 11]
            self.assertEqual(set(dealt), {1, 2, 3, 4})
            # 79 rows dealt whole: the folds differ by at most one row
            sizes = [dealt.count(k) for k in (1, 2, 3, 4)]
            self.assertLessEqual(max(sizes) - min(sizes), 1)
        self.assertNotEqual(cv.row_folds[0], cv.row_folds[1])
        copies = boolsplit.search(rows, y, weights=wt, permutations=9, cv=4, seed=6,
                                  weights_as="copies", **SEARCH)
        self.assertNotEqual(copies.permutation_test.permuted, res.permutation_test.permuted)


class Floors(unittest.TestCase):
    def test_the_floors_in_force(self):
        # 12 rows: the automatic floor (at least 5 of weight) refuses the
        # group of 2 that x1 would give; with the floor off it wins
        rows = [[1, i % 2] for i in range(2)] + [[0, i % 2] for i in range(10)]
        y = [50.0, 52.0] + [float(i % 3) for i in range(10)]
        cases = [(dict(), 5, True, False),
                 (dict(min_group=0), 0, False, True),
                 (dict(min_group=3), 3, False, False)]
        for kwargs, floor, automatic, splits_on_x1 in cases:
            with self.subTest(kwargs=kwargs):
                res = boolsplit.search(rows, y, **kwargs)
                self.assertEqual(res.floors, {"min_group": floor, "min_events": 0,
                                              "automatic_min_group": automatic,
                                              "automatic_min_events": False})
                self.assertEqual(res.expression == "x1", splits_on_x1)
                self.assertEqual(res.to_dict()["floors"], res.floors)
                shown = "no floor on weight" if not floor else f"at least {floor} of weight"
                self.assertIn(shown, str(res))
                for g in res.groups:
                    self.assertGreaterEqual(g.weight, floor)

    def test_survival_floors_and_the_estimators(self):
        rows, time, event = planted_survival(n=300, seed=9)
        res = boolsplit.search(rows, time=time, event=event, **SEARCH)
        self.assertEqual(res.floors, {"min_group": 15, "min_events": 5,
                                      "automatic_min_group": True, "automatic_min_events": True})
        self.assertIn("at least 5 of scored events (automatic)", str(res))
        res = boolsplit.search(rows, time=time, event=event, min_group=100, min_events=0,
                               **SEARCH)
        self.assertEqual((res.floors["min_group"], res.floors["min_events"]), (100, 0))
        self.assertTrue(all(g.weight >= 100 for g in res.groups))
        # the estimators pass the floors on
        small = [[1], [1], [0], [0], [0], [0]]
        values = [9.0, 9.5, 1.0, 1.2, 0.8, 1.1]
        fitted = boolsplit.BoolSplitRegressor(min_group=0).fit(small, values)
        self.assertEqual((fitted.expression_, fitted.result_.floors["min_group"]), ("x1", 0))
        self.assertIsNone(boolsplit.BoolSplitRegressor().fit(small, values).expression_)
        self.assertIn("min_events", boolsplit.BoolSplitSurvival().get_params())


class CriteriaRepeatsAndStatistics(unittest.TestCase):
    def test_both_columns_and_the_criterion_that_chooses(self):
        rows, y = planted_regression(n=200, nv=6, seed=3)
        runs = {c: boolsplit.search(rows, y, cv=4, seed=8, cv_criterion=c, **SEARCH)
                for c in ("gain", "score")}
        for criterion, res in runs.items():
            with self.subTest(criterion=criterion):
                cv = res.cross_validation
                self.assertEqual(cv.criterion, criterion)
                own = cv.gain_chosen_size if criterion == "gain" else cv.score_chosen_size
                self.assertEqual(cv.chosen_size, own)
                self.assertEqual(cv.chosen_size, 3)
                self.assertEqual((cv.gain_table[0].size, cv.gain_table[0].mean), (0, 0.0))
                self.assertEqual([r.size for r in cv.gain_table[1:]], [r.size for r in cv.table])
                self.assertEqual(dict(cv.chosen_count), {3: 1})
                text = str(res)
                self.assertIn("held-out scores carry no balance weight", text)
                self.assertIn(f"by the held-out {criterion}", text)
                # the pooled means are the means of the per-fold values
                for table, per_fold in ((cv.table, cv.fold_scores), (cv.gain_table, cv.fold_gains)):
                    for row in table:
                        values = [f[row.size] for f in per_fold[0] if row.size in f]
                        self.assertEqual(len(values), row.folds)
                        self.assertAlmostEqual(row.mean, sum(values) / len(values), places=9)
        # the same folds: only the choice's column differs
        a, b = (runs[c].to_dict()["cross_validation"] for c in ("gain", "score"))
        for key in ("table", "gain_table", "fold_scores", "fold_gains", "row_folds"):
            self.assertEqual(a[key], b[key], key)

    def test_repeats_count_their_choices(self):
        rows, y = planted_regression(n=120, nv=5, seed=12)
        res = boolsplit.search(rows, y, cv=3, cv_repeats=4, seed=3, **SEARCH)
        cv = res.cross_validation
        self.assertEqual(sum(c for _, c in cv.chosen_count), 4)
        self.assertEqual((len(cv.fold_scores), len(cv.fold_scores[0])), (4, 3))
        self.assertEqual(max(r.folds for r in cv.gain_table), 12)
        again = boolsplit.search(rows, y, cv=3, cv_repeats=4, seed=3, threads=1, **SEARCH)
        self.assertEqual(again.to_dict()["cross_validation"], res.to_dict()["cross_validation"])

    def test_statistics_and_per_size_p_values(self):
        rows, y = planted_regression(n=150, nv=5, seed=21)
        base = boolsplit.search(rows, y, permutations=19, seed=4, **SEARCH)
        by_size = {r.size: r for r in base.permutation_test.size_p_values}
        self.assertEqual(set(by_size), {r.size for r in base.sizes})
        for row in by_size.values():
            self.assertEqual(row.p_value, (1 + row.exceed) / 20)
        cases = [("penalised", "penalised", base.best),
                 ("chosen", "chosen", base.hull[[p.chosen for p in base.hull].index(True)].score),
                 (2, "size", float32(next(r.score for r in base.sizes if r.size == 2)))]
        for given, kind, statistic in cases:
            with self.subTest(statistic=given):
                test = boolsplit.search(rows, y, permutations=19, seed=4, statistic=given,
                                        **SEARCH).permutation_test
                self.assertEqual(test.statistic_kind, kind)
                self.assertAlmostEqual(test.statistic, statistic, delta=abs(statistic) * 1e-6)
                self.assertEqual(test.p_value, (1 + test.exceed) / 20)
                self.assertLessEqual(test.p_low, test.exceed / 19)
                self.assertGreaterEqual(test.p_high, test.exceed / 19)
                self.assertLess(test.p_high, 0.2)
                # the per-size p-values do not depend on the statistic chosen
                self.assertEqual(test.size_p_values, base.permutation_test.size_p_values)
                if kind == "size":
                    self.assertEqual(test.statistic_size, 2)
                    self.assertEqual(test.exceed, by_size[2].exceed)
        self.assertIn("95 % interval", str(base))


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
                 (dict(cv=3, cv_rule="min"), 'cv_rule must be "one-se" or "best"'),
                 (dict(cv=3, cv_repeats=-1), "cv_repeats must be from 0 to 1000, not -1"),
                 (dict(cv=3, cv_repeats=1001), "cv_repeats must be from 0 to 1000, not 1001"),
                 (dict(permutations=9, statistic=0),
                  "statistic: statistic_size must be from 1 to 20, not 0"),
                 (dict(permutations=9, statistic="best"), 'statistic must be "penalised", '
                  '"chosen" or a whole number'),
                 (dict(cv=3, cv_criterion="mean"), 'cv_criterion must be "gain" or "score"'),
                 (dict(cv=3, weights_as="units"), 'weights_as must be "rows" or "copies"'),
                 (dict(min_group=2.5), "min_group must be a whole number"),
                 (dict(min_events="5"), "min_events must be a whole number")]
        for kwargs, message in cases:
            with self.subTest(kwargs=kwargs):
                with self.assertRaises(ValueError) as caught:
                    boolsplit.search(rows, y, **kwargs, **SEARCH)
                self.assertIn(message, str(caught.exception))


if __name__ == "__main__":
    unittest.main()
