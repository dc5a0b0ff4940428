"""The scikit-learn estimators: the search they run is boolsplit.search's,
their predictions follow the groups it scored, they pass scikit-learn's
parameter checks and run in its model selection tools, and their plots
show the groups of the fit. Without scikit-learn (or numpy) the estimators
still work on plain lists."""

import unittest
from unittest import mock

from _support import (HAVE_MATPLOTLIB, HAVE_NUMPY, HAVE_PANDAS, boolsplit, planted_regression,
                      planted_survival)

from boolsplit import _search
from boolsplit._estimators import HAVE_SKLEARN

if HAVE_NUMPY:
    import numpy as np

need_sklearn = unittest.skipUnless(HAVE_SKLEARN and HAVE_NUMPY,
                                   "scikit-learn is not installed (Debian: python3-sklearn)")
need_numpy = unittest.skipUnless(HAVE_NUMPY, "numpy is not installed")


def structured(event, time):
    return np.array(list(zip(event, time)), dtype=[("event", bool), ("time", float)])


def copies(values, weights):
    """Every value repeated as many times as its weight."""
    return [v for v, w in zip(values, weights) for _ in range(w)]


def survival_data(n=400, missing_rows=()):
    rows, time, event = planted_survival(n=n)
    X = np.array(rows, dtype=float)
    for k in missing_rows:
        X[k, 1] = np.nan
    return X, structured(event, time), time, event


class Regressor(unittest.TestCase):
    def test_predictions_are_the_group_means_of_the_search(self):
        rows, y = planted_regression(missing=0.05)
        weights = [1 + k % 3 for k in range(len(rows))]
        est = boolsplit.BoolSplitRegressor(penalty=0.05)
        self.assertIs(est.fit(rows, y, sample_weight=weights), est)
        res = boolsplit.search(rows, y, weights=weights, penalty=0.05)
        self.assertEqual(est.result_.to_dict(), res.to_dict())
        self.assertEqual(est.expression_, res.expression)
        self.assertEqual(est.complement_, res.complement)
        self.assertEqual(est.n_features_in_, len(rows[0]))
        groups = res.evaluate(rows)
        self.assertIn(-1, groups)
        means = {g.group: g.mean for g in res.groups}
        fallback = sum(w * v for v, w in zip(y, weights)) / sum(weights)
        self.assertAlmostEqual(est.fallback_, fallback, places=5)
        expected = [means[g] if g != -1 else est.fallback_ for g in groups]
        self.assertEqual(list(est.predict(rows)), expected)
        self.assertEqual(list(est.predict_group(rows)), groups)

    def test_no_model_predicts_the_fallback_everywhere(self):
        rows, y = planted_regression(n=80)
        est = boolsplit.BoolSplitRegressor(penalty=1e6).fit(rows, y)
        self.assertIsNone(est.expression_)
        self.assertEqual(est.result_.status, 2)
        self.assertEqual(list(est.predict(rows)), [est.fallback_] * len(rows))
        self.assertEqual(list(est.predict_group(rows)), [-1] * len(rows))

    def test_score_is_r_squared(self):
        rows, y = planted_regression()
        est = boolsplit.BoolSplitRegressor().fit(rows, y)
        predicted = est.predict(rows)
        mean = sum(y) / len(y)
        expected = 1 - (sum((a - p) ** 2 for a, p in zip(y, predicted))
                        / sum((a - mean) ** 2 for a in y))
        self.assertAlmostEqual(est.score(rows, y), expected, places=5)
        self.assertGreater(est.score(rows, y), 0.7)

    def test_score_weights_count_as_copies(self):
        rows, y = planted_regression(n=150, seed=8)
        est = boolsplit.BoolSplitRegressor().fit(rows, y)
        weights = [k % 4 for k in range(len(rows))]
        self.assertAlmostEqual(est.score(rows, y, sample_weight=weights),
                               est.score(copies(rows, weights), copies(y, weights)), places=12)
        self.assertNotAlmostEqual(est.score(rows, y, sample_weight=weights), est.score(rows, y))
        self.assertEqual(est.score(rows, y, sample_weight=[1] * len(rows)), est.score(rows, y))
        bad = [([1] * 3, "3 values but X has 150 rows"), ([-1] + [1] * 149, "0 or more"),
               ([0] * 150, "sample weight above 0"), ([float("nan")] * 150, "missing")]
        for weights, message in bad:
            with self.subTest(message), self.assertRaisesRegex(ValueError, message):
                est.score(rows, y, sample_weight=weights)

    def test_parameters_without_scikit_learn_too(self):
        est = boolsplit.BoolSplitRegressor(max_terms=3, penalty=0.5)
        params = est.get_params()
        self.assertEqual(params, {"balance": 0.0, "max_sizes": None, "max_terms": 3,
                                  "penalty": 0.5, "threads": 0, "size": None, "cv": 0,
                                  "seed": None, "min_group": None, "min_events": None})
        copy = type(est)(**params)
        self.assertEqual(copy.get_params(), params)
        self.assertIs(copy.set_params(max_terms=1, balance=1.0), copy)
        self.assertEqual((copy.max_terms, copy.balance), (1, 1.0))
        with self.assertRaises(ValueError):
            copy.set_params(max_term=2)
        with self.assertRaises(boolsplit.NotFittedError) as caught:
            copy.predict([[0, 1]])
        self.assertIsInstance(caught.exception, (ValueError, AttributeError))
        # bad parameters surface at fit, as the search's ValueError
        rows, y = planted_regression(n=40)
        with self.assertRaisesRegex(ValueError, "max_terms"):
            boolsplit.BoolSplitRegressor(max_terms=0).fit(rows, y)
        with self.assertRaisesRegex(ValueError, "threads"):
            boolsplit.BoolSplitRegressor(threads=-1).fit(rows, y)

    def test_threads_reach_the_search(self):
        rows, y = planted_regression(n=120)
        handed = []

        def recorder(call):
            handed.append(call.options.threads)
            return real(call)
        real = _search._call
        with mock.patch.object(_search, "_call", recorder):
            one = boolsplit.BoolSplitRegressor(threads=1).fit(rows, y)
            every = boolsplit.BoolSplitRegressor().fit(rows, y)
            boolsplit.BoolSplitRegressor().set_params(threads=3).fit(rows, y)
        self.assertEqual(handed, [1, 0, 3])
        self.assertEqual(one.result_.to_dict(), every.result_.to_dict())

    @need_numpy
    def test_arrays_and_frames(self):
        rows, y = planted_regression(missing=0.02)
        X = np.array([[np.nan if v == -1 else v for v in r] for r in rows])
        est = boolsplit.BoolSplitRegressor().fit(X, np.array(y))
        predicted = est.predict(X)
        self.assertIsInstance(predicted, np.ndarray)
        self.assertEqual(predicted.shape, (len(rows),))
        self.assertFalse(np.isnan(predicted).any())
        self.assertEqual(list(predicted), list(boolsplit.BoolSplitRegressor().fit(rows, y)
                                              .predict(rows)))
        if HAVE_PANDAS:
            import pandas as pd
            frame = pd.DataFrame(X, columns=[f"c{j}" for j in range(X.shape[1])])
            named = boolsplit.BoolSplitRegressor().fit(frame, y)
            self.assertEqual(list(named.feature_names_in_), list(frame.columns))
            reordered = frame[list(reversed(frame.columns))]
            self.assertEqual(list(named.predict(reordered)), list(predicted))


class KaplanMeierCurve(unittest.TestCase):
    def test_steps_of_a_hand_worked_table(self):
        # ties of events and censored times at 3, a weight 0 (also at a
        # time of its own, 4), a NaN time, rows out of order, events as
        # booleans and floats
        nan = float("nan")
        km = boolsplit.kaplan_meier([3, 1, 3, 3, 2, 5, nan, 4, 3], [2, 2, 2, 0, 1, 2, 2, 0, 1],
                                    [True, 0, 0, 1, 1.0, 1, 1, 0, 1])
        self.assertEqual(km.time, (1.0, 2.0, 3.0, 5.0))
        self.assertEqual(km.n_risk, (10, 8, 7, 2))
        self.assertEqual(km.n_event, (0, 1, 3, 2))
        self.assertEqual(km.n_censor, (2, 0, 2, 0))
        self.assertEqual(km.surv, (1.0, 0.875, 0.875 * (1 - 3 / 7), 0.0))
        self.assertEqual(km.median, 4.0)  # one half at 3, the next drop at 5
        self.assertEqual([km.at_risk(t) for t in (0, 1, 2.5, 5, 6)], [10, 10, 7, 2, 0])
        empty = boolsplit.kaplan_meier([], [], [])
        self.assertEqual((empty.time, empty.surv, empty.median), ((), (), None))
        with self.assertRaises(ValueError):
            boolsplit.kaplan_meier([1, 2], [1, -1], [1, 1])


@need_numpy
class Survival(unittest.TestCase):
    def test_the_fit_is_the_survival_search(self):
        X, Y, time, event = survival_data(missing_rows=(3, 8, 11))
        est = boolsplit.BoolSplitSurvival().fit(X, Y)
        res = boolsplit.search(X, time=time, event=event)
        self.assertEqual(est.result_.to_dict(), res.to_dict())
        groups = est.predict(X)
        self.assertEqual(groups.shape, (len(X),))
        self.assertEqual(list(groups), list(res.evaluate(X)))
        self.assertIn(1, res.model.variables)  # x2, missing in rows 3, 8 and 11
        self.assertEqual(list(groups[[3, 8, 11]]), [-1, -1, -1])
        # the Kaplan-Meier curves and the risks are those of the table's groups
        for summary in res.groups:
            km = est.km_[summary.group]
            self.assertEqual(km.n_risk[0], summary.weight)
            self.assertEqual(sum(km.n_event), summary.events)
        self.assertGreater(est.risk_[1], 1.0)
        self.assertLess(est.risk_[0], 1.0)
        self.assertGreater(est.score(X, Y), 0.55)

    def test_targets(self):
        X, Y, time, event = survival_data(n=120)
        reference = boolsplit.BoolSplitSurvival().fit(X, Y).result_.to_dict()
        flipped = np.array(list(zip(time, event)), dtype=[("t", "f8"), ("died", "?")])
        self.assertEqual(boolsplit.BoolSplitSurvival().fit(X, flipped).result_.to_dict(),
                         reference)
        bad = {
            "plain list": list(zip(event, time)),
            "two numbers": np.array(list(zip(event, time)), dtype=[("e", int), ("t", float)]),
            "three fields": np.array([(e, t, 0) for e, t in zip(event, time)],
                                     dtype=[("e", bool), ("t", float), ("z", int)]),
        }
        for label, target in bad.items():
            with self.subTest(label), self.assertRaisesRegex(ValueError, "y"):
                boolsplit.BoolSplitSurvival().fit(X, target)
        with self.assertRaisesRegex(ValueError, "rows"):
            boolsplit.BoolSplitSurvival().fit(X[:-1], Y)

    def test_concordance(self):
        from boolsplit import _survival
        # (risk, time, event, weight): the earlier event of each comparable
        # pair should be riskier; a pair counts the product of its weights
        cases = [
            ([2, 1, 0], [1, 2, 3], [1, 1, 1], None, 1.0),
            ([0, 1, 2], [1, 2, 3], [1, 1, 1], None, 0.0),
            ([1, 1, 1], [1, 2, 3], [1, 1, 1], None, 0.5),
            ([0, 1, 2], [1, 2, 3], [0, 0, 0], None, 0.5),   # nothing comparable
            ([2, 0, 1], [1, 2, 3], [1, 0, 1], None, 1.0),   # (1,2), (1,3) comparable; 2 censored
            # pairs (1,2) concordant, (1,3) and (2,3) discordant: weights 2x1, 2x3, 1x3
            ([1, 0, 2], [1, 2, 3], [1, 1, 0], [2, 1, 3], 2 / 11),
            ([1, 0, 2], [1, 2, 3], [1, 1, 0], [1, 1, 0], 1.0),  # weight 0 leaves row 3 out
            ([1, 1, 0], [1, 2, 3], [1, 1, 0], [2, 2, 1], (0.5 * 4 + 2 + 2) / 8),
            ([1, 0], [2, 2], [1, 1], [3, 3], 0.5),  # equal times are never comparable
        ]
        numpy_too = [False, True] if HAVE_NUMPY else [False]
        for risk, time, event, weight, expected in cases:
            for with_numpy in numpy_too:
                with self.subTest(risk=risk, weight=weight, numpy=with_numpy):
                    if with_numpy:
                        got = _survival.concordance_index(risk, time, event, weight)
                    else:
                        with mock.patch.dict("sys.modules", {"numpy": None}):
                            got = _survival.concordance_index(risk, time, event, weight)
                    self.assertAlmostEqual(got, expected)

    @need_numpy
    def test_score_weights_count_as_copies(self):
        X, Y, time, event = survival_data(n=160, missing_rows=(2, 9))
        est = boolsplit.BoolSplitSurvival(threads=1).fit(X, Y)
        self.assertEqual(est.get_params()["threads"], 1)
        weights = [(k * 7) % 4 for k in range(len(X))]
        expanded = np.array(copies(list(range(len(X))), weights))
        weighted = est.score(X, Y, sample_weight=np.array(weights))
        self.assertAlmostEqual(weighted, est.score(X[expanded], Y[expanded]), places=12)
        self.assertNotAlmostEqual(weighted, est.score(X, Y))
        self.assertEqual(est.score(X, Y, sample_weight=[1] * len(X)), est.score(X, Y))
        for weights, message in (([1] * 5, "5 values but X has 160 rows"),
                                 ([1] * 159 + [-2], "0 or more")):
            with self.subTest(message), self.assertRaisesRegex(ValueError, message):
                est.score(X, Y, sample_weight=weights)


@need_sklearn
class ScikitLearn(unittest.TestCase):
    def estimators(self):
        rows, y = planted_regression(n=240)
        X, Y, _, _ = survival_data(n=240)
        return [(boolsplit.BoolSplitRegressor(), np.array(rows, dtype=float), np.array(y)),
                (boolsplit.BoolSplitSurvival(max_terms=1), X, Y)]

    def test_parameter_checks(self):
        from sklearn.utils import estimator_checks as checks
        for est, X, y in self.estimators():
            name = type(est).__name__
            with self.subTest(name):
                checks.check_parameters_default_constructible(name, est)
                checks.check_get_params_invariance(name, est)
                checks.check_set_params(name, est)
                checks.check_no_attributes_set_in_init(name, est)

    def test_clone_fit_and_shapes(self):
        from sklearn.base import clone
        from sklearn.exceptions import NotFittedError
        for est, X, y in self.estimators():
            with self.subTest(type(est).__name__):
                est.set_params(penalty=0.01, threads=2)
                with self.assertRaises(NotFittedError):
                    est.predict(X)
                fitted = est.fit(X, y)
                copy = clone(fitted)
                self.assertEqual(copy.get_params(), fitted.get_params())
                self.assertEqual(copy.threads, 2)
                self.assertFalse(hasattr(copy, "result_"))
                self.assertEqual(fitted.predict(X).shape, (len(X),))
                self.assertEqual(fitted.predict(X[:7]).shape, (7,))
                self.assertTrue(np.isfinite(fitted.score(X, y)))
                with self.assertRaisesRegex(ValueError, "columns"):
                    fitted.predict(X[:, :-1])

    def test_model_selection(self):
        from sklearn.model_selection import GridSearchCV, KFold, cross_val_score
        from sklearn.pipeline import make_pipeline
        from sklearn.preprocessing import FunctionTransformer
        folds = KFold(3, shuffle=True, random_state=0)
        for est, X, y in self.estimators():
            with self.subTest(type(est).__name__):
                scores = cross_val_score(est, X, y, cv=folds, error_score="raise")
                self.assertEqual(len(scores), 3)
                self.assertTrue(np.isfinite(scores).all())
                grid = GridSearchCV(est, {"max_terms": [1, 2], "balance": [0.0, 0.5],
                                          "threads": [1]},
                                    cv=folds, error_score="raise").fit(X, y)
                self.assertIn(grid.best_params_["max_terms"], (1, 2))
                self.assertEqual(grid.best_estimator_.threads, 1)
                pipe = make_pipeline(FunctionTransformer(), est).fit(X, y)
                self.assertEqual(list(pipe.predict(X)), list(est.fit(X, y).predict(X)))
        # rows in neither group (missing values) get predictions the scorers take
        rows, y = planted_regression(n=240, missing=0.08)
        X = np.array([[np.nan if v == -1 else v for v in r] for r in rows])
        for scoring in ("r2", "neg_mean_squared_error", "neg_mean_absolute_error"):
            with self.subTest(scoring):
                scores = cross_val_score(boolsplit.BoolSplitRegressor(), X, np.array(y),
                                         cv=folds, scoring=scoring, error_score="raise")
                self.assertTrue(np.isfinite(scores).all())
        # the regressor's scores are scikit-learn's R^2 of its predictions
        from sklearn.metrics import r2_score
        est, X, y = self.estimators()[0]
        est.fit(X, y)
        self.assertAlmostEqual(est.score(X, y), r2_score(y, est.predict(X)))
        w = np.arange(len(y)) % 3 + 0.5
        self.assertAlmostEqual(est.score(X, y, sample_weight=w),
                               r2_score(y, est.predict(X), sample_weight=w))


@unittest.skipUnless(HAVE_MATPLOTLIB and HAVE_NUMPY, "matplotlib is not installed")
class Plots(unittest.TestCase):
    def test_survival_plot_draws_the_groups_of_the_fit(self):
        import matplotlib.pyplot as plt
        X, Y, _, _ = survival_data(missing_rows=(2, 5))
        est = boolsplit.BoolSplitSurvival().fit(X, Y)
        figure = est.plot()
        try:
            hull, histogram, km = figure.axes[:3]
            self.assertEqual(km.get_title(), "Kaplan-Meier curves of the two groups")
            steps = [line for line in km.get_lines() if line.get_drawstyle() == "steps-post"]
            self.assertEqual(len(steps), 2)
            for line, code in zip(steps, (1, 0)):
                curve = est.km_[code]
                self.assertEqual(list(line.get_xdata()), [0.0] + list(curve.time))
                self.assertEqual(list(line.get_ydata()), [1.0] + list(curve.surv))
            texts = [t.get_text() for t in km.texts]
            weights = [g.weight for g in est.result_.groups]
            self.assertIn(str(weights[0]), texts)
            self.assertIn(str(weights[1]), texts)
            hull_sizes = list(hull.get_lines()[0].get_xdata())
            self.assertEqual(hull_sizes, [p.size for p in est.result_.hull])
        finally:
            plt.close(figure)

    def test_regression_plot_and_errors(self):
        import matplotlib.pyplot as plt
        rows, y = planted_regression(n=120)
        est = boolsplit.BoolSplitRegressor().fit(rows, y)
        figure = est.plot()
        self.assertEqual(len([a for a in figure.axes if a.get_title()]), 2)
        hull, histogram = figure.axes[:2]
        # one score range for both panels
        self.assertEqual(hull.get_ylim(), histogram.get_ylim())
        res = est.result_
        top = max(max(p.score for p in res.hull),
                  max((b + 1) * res.bin_width for row in res.hist for b, c in enumerate(row) if c))
        self.assertAlmostEqual(hull.get_ylim()[1], 1.04 * top)
        plt.close(figure)
        # a long expression is wrapped, never wider than about 100 characters
        from boolsplit._plot import plot_fit
        names = ["predictor_%02d_" % k + "with_a_long_name" * 4 for k in range(8)]
        res = boolsplit.search(rows, y, names=names, penalty=0.0, max_terms=3, max_sizes=(3, 2, 2))
        self.assertGreater(len(res.expression), 200)
        figure = plot_fit(res)
        title = figure._suptitle.get_text()
        self.assertEqual(title.replace("\n", " "), "boolsplit: " + res.expression)
        self.assertLessEqual(max(len(line) for line in title.split("\n")), 100)
        plt.close(figure)
        _, axes = plt.subplots(1, 3)
        with self.assertRaisesRegex(ValueError, "2 matplotlib Axes"):
            est.plot(axes)
        plt.close("all")
        with self.assertRaises(boolsplit.NotFittedError):
            boolsplit.BoolSplitSurvival().plot()


if __name__ == "__main__":
    unittest.main()
