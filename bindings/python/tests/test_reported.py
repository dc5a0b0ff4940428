"""What a search reports beside its model: any size as the model (size=K
or "cv") and classifying by any size, the effect of the two groups with its
interval (the library's boolsplit_group_effect figures of the reported
groups), the bootstrap's stability table, the events at time 0 and the
bootstrap panel of the plot."""

import ctypes
import math
import random
import unittest
import warnings

from _support import HAVE_MATPLOTLIB, boolsplit, planted_regression, planted_survival

from boolsplit import _native

SEARCH = dict(max_terms=2, max_sizes=(2, 1))


def by_hand(terms, row):
    """The group of a complete row under the expression form: 1 when some
    term has all its predictors at 1."""
    return 1 if any(all(row[j] == 1 for j in t) for t in terms) else 0


def group_effect(groups, y, weights=None, events=None):
    """boolsplit_group_effect called directly on the rows' groups."""
    n = len(groups)
    arr = lambda t, v: (t * max(n, 1))(*v)  # noqa: E731
    effect = _native.Effect()
    status = _native.routine("boolsplit_group_effect")(
        n, arr(ctypes.c_int32, groups), arr(ctypes.c_double, y),
        None if weights is None else arr(ctypes.c_int32, weights),
        None if events is None else arr(ctypes.c_int32, events), ctypes.byref(effect))
    assert status == 0
    return effect


def weighted_groups(groups, y, weights):
    out = {}
    for code in (1, 0):
        rows = [(v, w) for g, v, w in zip(groups, y, weights) if g == code and w > 0]
        total = sum(w for _, w in rows)
        out[code] = (len(rows), total, sum(v * w for v, w in rows) / total if total else None)
    return out


class AnySizeAsTheModel(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rows, cls.y = planted_regression(n=240, nv=6, seed=12)
        cls.wt = [1 + (i % 3 == 0) for i in range(len(cls.rows))]
        cls.base = boolsplit.search(cls.rows, cls.y, weights=cls.wt, cv=4, seed=5, **SEARCH)

    def test_size_k_is_the_size_table_row_with_its_groups(self):
        self.assertGreaterEqual(len(self.base.sizes), 3)
        for row in self.base.sizes:
            with self.subTest(size=row.size):
                res = boolsplit.search(self.rows, self.y, weights=self.wt, size=row.size,
                                       **SEARCH)
                self.assertEqual(res.size, row.size)
                self.assertEqual(res.chosen_size, self.base.chosen_size)
                self.assertEqual((res.expression, res.model.term_indices),
                                 (row.model.expression, row.model.term_indices))
                groups = [by_hand(row.model.term_indices, r) for r in self.rows]
                want = weighted_groups(groups, self.y, self.wt)
                for g in res.groups:
                    rows, weight, mean = want[g.group]
                    self.assertEqual((g.rows, g.weight), (rows, weight))
                    self.assertAlmostEqual(g.mean, mean, places=9)
                # classifying by a size is the model of that size
                self.assertEqual(self.base.evaluate(self.rows, size=row.size), groups)
                self.assertEqual(res.evaluate(self.rows), groups)

    def test_size_cv_is_the_cross_validations_choice(self):
        res = boolsplit.search(self.rows, self.y, weights=self.wt, cv=4, seed=5, size="cv",
                               **SEARCH)
        cv = self.base.cross_validation
        self.assertEqual(res.size, cv.chosen_size)
        self.assertEqual(res.expression, cv.model.expression)
        self.assertEqual(res.to_dict()["size"], cv.chosen_size)

    def test_refused_sizes(self):
        cases = [(dict(size="best"), ValueError, 'size must be a whole number, "cv" or None'),
                 (dict(size=2.5), ValueError, "size must be a whole number"),
                 (dict(size=21), boolsplit.InputError, "21"),
                 (dict(size="cv"), boolsplit.InputError, "fold")]
        for kwargs, error, text in cases:
            with self.subTest(kwargs=kwargs):
                with self.assertRaises(error) as caught:
                    boolsplit.search(self.rows, self.y, **kwargs, **SEARCH)
                self.assertIn(text, str(caught.exception))
        with self.assertRaises(ValueError):
            self.base.evaluate(self.rows, size=19)  # not reached

    def test_a_size_not_reached_gives_no_model_and_says_so(self):
        with warnings.catch_warnings(record=True) as seen:
            warnings.simplefilter("always")
            res = boolsplit.search(self.rows, self.y, size=19, **SEARCH)
        self.assertIsNone(res.model)
        self.assertIsNone(res.effect)
        self.assertTrue(seen and "19" in str(seen[0].message))
        self.assertIn("19", str(res))

    def test_estimators_take_the_size(self):
        reg = boolsplit.BoolSplitRegressor(size=1, **SEARCH).fit(self.rows, self.y,
                                                                 sample_weight=self.wt)
        self.assertEqual(reg.result_.size, 1)
        three = [row.model for row in self.base.sizes if row.size == 3][0]
        groups = [by_hand(three.term_indices, r) for r in self.rows]
        want = weighted_groups(groups, self.y, self.wt)
        predicted = reg.predict(self.rows, size=3)
        for g, p in zip(groups, predicted):
            self.assertAlmostEqual(p, want[g][2], places=9)
        self.assertEqual(reg.predict(self.rows), reg.predict(self.rows, size=1))
        cv = boolsplit.BoolSplitRegressor(size="cv", cv=4, seed=5, **SEARCH).fit(
            self.rows, self.y, sample_weight=self.wt)
        self.assertEqual(cv.result_.size, self.base.cross_validation.chosen_size)
        self.assertIn("size", cv.get_params())

    def test_grid_search_chooses_among_sizes(self):
        try:
            import numpy as np
            from sklearn.model_selection import GridSearchCV
        except ImportError:
            self.skipTest("scikit-learn is not installed")
        grid = GridSearchCV(boolsplit.BoolSplitRegressor(cv=3, threads=1, **SEARCH),
                            {"size": [1, 3, "cv"]}, cv=3)
        grid.fit(np.array(self.rows), np.array(self.y))
        self.assertIn(grid.best_params_["size"], (3, "cv"))  # the planted size, or cv's
        self.assertEqual(len(grid.cv_results_["mean_test_score"]), 3)


class Effects(unittest.TestCase):
    def test_regression_is_the_welch_difference_of_the_groups(self):
        rows, y = planted_regression(n=200, nv=6, seed=3)
        wt = [1 + (i % 4 == 0) for i in range(len(rows))]
        res = boolsplit.search(rows, y, weights=wt, cv=3, seed=2, **SEARCH)
        e = res.effect
        groups = res.evaluate(rows)
        lib = group_effect(groups, y, wt)
        self.assertEqual((e.kind, e.status, e.adjusted), ("mean difference", 0, False))
        self.assertEqual((e.estimate, e.lower, e.upper, e.std_error, e.df, e.p_value),
                         (lib.estimate, lib.lower, lib.upper, lib.std_error, lib.df, lib.p_value))
        # and by hand: weighted means, variances of the mean
        parts = {}
        for code in (1, 0):
            vals = [(v, w) for g, v, w in zip(groups, y, wt) if g == code]
            W = sum(w for _, w in vals)
            m = sum(v * w for v, w in vals) / W
            var = sum(w * (v - m) ** 2 for v, w in vals) / (W - 1)
            parts[code] = (W, m, var / W)
        self.assertAlmostEqual(e.estimate, parts[1][1] - parts[0][1], places=10)
        self.assertAlmostEqual(e.std_error, math.sqrt(parts[1][2] + parts[0][2]), places=10)
        self.assertEqual(e.weight, (parts[0][0], parts[1][0]))
        self.assertLess(e.lower, e.estimate)
        self.assertGreater(e.upper, e.estimate)
        self.assertTrue(res.held_out_effect.adjusted)
        self.assertIsNone(boolsplit.search(rows, y, **SEARCH).held_out_effect)
        self.assertIn("not adjusted for the search", str(res))
        self.assertEqual(res.to_dict()["effect"]["estimate"], e.estimate)

    def test_survival_is_the_hazard_ratio_of_the_expression_group(self):
        rows, time, event = planted_survival(n=300, seed=9)
        wt = [1 + (i % 5 == 0) for i in range(len(rows))]
        res = boolsplit.search(rows, time=time, event=event, weights=wt, cv=3, seed=4,
                               **SEARCH)
        lib = group_effect(res.evaluate(rows), time, wt, event)
        e = res.effect
        self.assertEqual((e.kind, e.status), ("hazard ratio", 0))
        self.assertEqual((e.estimate, e.lower, e.upper, e.coefficient, e.p_value),
                         (lib.estimate, lib.lower, lib.upper, lib.coefficient, lib.p_value))
        self.assertGreater(e.estimate, 1.5)  # the planted group fails three times as fast
        self.assertEqual(e.events, (lib.events[0], lib.events[1]))
        held = res.held_out_effect
        self.assertEqual((held.kind, held.adjusted), ("hazard ratio", True))
        self.assertIn("held-out hazard ratio", str(res))

    def test_effects_that_cannot_be_estimated_say_why(self):
        rng = random.Random(4)
        rows = [[i % 2, rng.randint(0, 1), rng.randint(0, 1)] for i in range(40)]
        # regression: each group constant
        constant = dict(y=[5.0 if r[0] else 1.0 for r in rows])
        # survival: no event in the expression group (which the floor on
        # events would refuse, so it is off)
        unbounded = dict(time=[float(1 + i) for i in range(40)],
                         event=[0 if r[0] else 1 for r in rows], min_events=0)
        for name, response, status, text in (("no spread", constant, 2, "no spread"),
                                             ("unbounded", unbounded, 3, "unbounded")):
            with self.subTest(name):
                res = boolsplit.search(rows, size=1, max_terms=1, max_sizes=1, **response)
                self.assertEqual(res.expression, "x1")
                self.assertEqual(res.effect.status, status)
                self.assertIsNone(res.effect.lower)
                self.assertIn(text, res.effect.status_text)
                self.assertIn(text, str(res))


class Bootstrap(unittest.TestCase):
    def test_the_planted_predictors_come_back_most_often(self):
        rows, y = planted_regression(n=200, nv=7, seed=8)
        runs = [boolsplit.search(rows, y, bootstrap=25, seed=6, threads=t, **SEARCH)
                for t in (1, 3, 0)]
        boot = runs[0].bootstrap
        for other in runs[1:]:
            self.assertEqual(other.bootstrap, boot)
        self.assertEqual((boot.resamples, boot.seed, boot.units), (25, 6, 200))
        self.assertEqual(sum(boot.size_count), 25)
        top = [name for name, _ in boot.ranked_predictors()[:3]]
        self.assertEqual(set(top), {"x1", "x2", "x5"})
        self.assertGreaterEqual(boot.predictor_counts["x5"], 20)
        planted = {t.term: t for t in boot.terms}
        self.assertTrue(planted["x1 AND x2"].reported and planted["x5"].reported)
        self.assertEqual(boot.terms[0].count, max(t.count for t in boot.terms))
        d = runs[0].to_dict()["bootstrap"]
        self.assertEqual([p["name"] for p in d["predictors"]], list(runs[0].predictors))
        self.assertIn("bootstrap: 25 resamples", str(runs[0]))
        self.assertIsNone(boolsplit.search(rows, y, **SEARCH).bootstrap)
        with self.assertRaises(boolsplit.InputError):
            boolsplit.search(rows, y, bootstrap=-1, **SEARCH)

    @unittest.skipUnless(HAVE_MATPLOTLIB, "matplotlib is not installed")
    def test_plot_has_the_stability_panel(self):
        rows, y = planted_regression(n=150, nv=6, seed=8)
        res = boolsplit.search(rows, y, bootstrap=10, **SEARCH)
        figure = res.plot()
        self.assertEqual(len(figure.axes), 4)  # hull, histogram and its colour bar, bootstrap
        panel = [ax for ax in figure.axes if "bootstrap" in ax.get_title()]
        self.assertEqual(len(panel), 1)
        panel = panel[0]
        self.assertIn("10 bootstrap resamples", panel.get_title())
        shown = [t.get_text() for t in panel.get_yticklabels()]
        self.assertEqual(shown[::-1], [n for n, _ in res.bootstrap.ranked_predictors()])
        import matplotlib.pyplot as plt
        plt.close(figure)
        self.assertEqual(len(boolsplit.search(rows, y, **SEARCH).plot().axes), 3)
        plt.close("all")


class EventsAtTimeZero(unittest.TestCase):
    def test_counted_and_left_out_of_the_score(self):
        rows, time, event = planted_survival(n=200, seed=3)
        wt = [1 + (i % 3 == 0) for i in range(len(rows))]
        for i in range(0, 200, 9):
            time[i] = 0.0
        res = boolsplit.search(rows, time=time, event=event, weights=wt, **SEARCH)
        at_zero = sum(w for t, e, w in zip(time, event, wt) if t == 0 and e == 1)
        self.assertGreater(at_zero, 0)
        self.assertEqual(res.zero_time_events, at_zero)
        groups = res.evaluate(rows)
        for g in res.groups:
            zero = sum(w for k, (t, e, w) in enumerate(zip(time, event, wt))
                       if groups[k] == g.group and t == 0 and e == 1)
            self.assertEqual(g.scored_events, g.events - zero)
        self.assertIn(f"{at_zero} events at time 0 take no part", str(res))
        self.assertEqual(res.to_dict()["zero_time_events"], at_zero)
        clean = boolsplit.search(rows, time=[t + 1 for t in time], event=event, **SEARCH)
        self.assertEqual(clean.zero_time_events, 0)
        self.assertNotIn("time 0", str(clean))


if __name__ == "__main__":
    unittest.main()
