"""The panels of SearchResult.plot(): the Kaplan-Meier curves of the
search's two groups, and the cross-validation panel (the criterion's
column, its bars, the candidates, the one-standard-error line, the chosen
size and a key that covers no point or bar), read from the axes' artists."""

import unittest
import warnings

from _support import HAVE_MATPLOTLIB, boolsplit, planted_regression, planted_survival

if HAVE_MATPLOTLIB:
    import matplotlib.pyplot as plt
    from matplotlib.transforms import Bbox

SEARCH = dict(max_terms=2, max_sizes=(2, 1))


def panel(figure, title):
    found = [ax for ax in figure.axes if ax.get_title().startswith(title)]
    return found[0] if len(found) == 1 else None


def artists(ax):
    """The panel's artists by their gid."""
    return {a.get_gid(): a for a in ax.findobj() if a.get_gid()}


@unittest.skipUnless(HAVE_MATPLOTLIB, "matplotlib is not installed")
class CrossValidationPanel(unittest.TestCase):
    def tearDown(self):
        plt.close("all")

    def test_what_the_panel_draws(self):
        rows, y = planted_regression(n=200, seed=3)
        srows3, time3, event3 = planted_survival(n=120, seed=3)
        srows4, time4, event4 = planted_survival(n=120, seed=4)
        cases = [  # (label, the search, what the case shows)
            ("regression by the gain", lambda: boolsplit.search(rows, y, cv=5, **SEARCH),
             "size 0 drawn"),
            ("regression by the score, repeats",
             lambda: boolsplit.search(rows, y, cv=3, cv_repeats=2, cv_criterion="score",
                                      **SEARCH), "no size 0"),
            ("survival, sizes seen in fewer folds",
             lambda: boolsplit.search(srows3, time=time3, event=event3, cv=5,
                                      max_terms=3, max_sizes=(3, 2, 1)), "fewer folds"),
            ("survival, no split chosen",
             lambda: boolsplit.search(srows4, time=time4, event=event4, cv=5,
                                      max_terms=3, max_sizes=(3, 2, 1)), "size 0 chosen"),
        ]
        for label, run, shows in cases:
            with self.subTest(label), warnings.catch_warnings():
                warnings.simplefilter("error")  # drawing warns of nothing
                res = run()
                figure = res.plot()
                ax = panel(figure, "Cross-validation")
                self.assertIsNotNone(ax, [a.get_title() for a in figure.axes])
                figure.canvas.draw()
                self.check_panel(res.cross_validation, ax, shows)

    def check_panel(self, cv, ax, shows):
        gain = cv.criterion == "gain"
        every = cv.folds * cv.repeats
        rows = [r for r in (cv.gain_table if gain else cv.table) if r.folds > 0]
        drawn = artists(ax)
        self.assertEqual(ax.get_ylabel(), "held-out gain" if gain else "held-out score")
        # every size of the criterion's column at its mean, candidates filled
        points = {}
        for kind in ("candidate", "fewer"):
            if f"cv-{kind}" in drawn:
                line = drawn[f"cv-{kind}"]
                points.update((x, (y, kind)) for x, y in zip(line.get_xdata(), line.get_ydata()))
        self.assertEqual(points, {r.size: (r.mean, "candidate" if r.folds == every else "fewer")
                                  for r in rows})
        self.assertEqual(0 in points, gain)
        if gain:
            self.assertEqual(points[0], (0.0, "candidate"))
        fewer = any(r.folds < every for r in rows)
        if shows == "fewer folds":
            self.assertTrue(fewer)
        if fewer:
            self.assertEqual(drawn["cv-fewer"].get_markerfacecolor(), "white")
        # a bar of one standard error, none of length 0 (size 0 of the gain)
        bars = {seg[0][0]: sorted((seg[0][1], seg[1][1]))
                for seg in drawn["cv-bars"].get_segments()}
        expected = {r.size: [r.mean - r.std_error, r.mean + r.std_error] for r in rows
                    if r.std_error}
        self.assertEqual(sorted(bars), sorted(expected))
        for size, (low, high) in bars.items():
            self.assertAlmostEqual(low, expected[size][0])
            self.assertAlmostEqual(high, expected[size][1])
        # the line: the best candidate's mean minus its standard error
        best = max((r for r in rows if r.folds == every), key=lambda r: r.mean)
        line = drawn["cv-one-se-line"]
        self.assertEqual(line.get_linestyle(), "--")
        for v in line.get_ydata():
            self.assertAlmostEqual(v, best.mean - best.std_error)
        # the chosen size ringed, its word above its bar
        ring = drawn["cv-chosen"]
        chosen = {r.size: r for r in rows}[cv.chosen_size]
        self.assertEqual((list(ring.get_xdata()), list(ring.get_ydata())),
                         ([cv.chosen_size], [chosen.mean]))
        self.assertEqual(cv.chosen_size == 0, shows == "size 0 chosen")
        word = drawn["cv-chosen-label"]
        self.assertEqual(word.get_text(), "chosen")
        self.assertGreater(word.xy[1], chosen.mean + (chosen.std_error or 0.0))
        # the key names what is drawn and covers no point, bar or word
        key = ax.get_legend()
        self.assertEqual([t.get_text() for t in key.get_texts()],
                         ["mean \u00b1 1 SE"] + (["seen in fewer folds"] if fewer else []) +
                         ["1-SE line", "chosen"])
        box = key.get_window_extent()
        word_box = word.get_window_extent()
        for size, (y, _) in points.items():
            x0, y0 = ax.transData.transform((size, y))
            self.assertFalse(box.contains(x0, y0), f"the key covers the point of size {size}")
            self.assertFalse(word_box.contains(x0, y0), f"the word covers size {size}")
        for size, (low, high) in bars.items():
            (x0, y0), (x1, y1) = ax.transData.transform([(size, low), (size, high)])
            bar = Bbox([[x0 - 3, y0], [x1 + 3, y1]])  # the caps
            self.assertFalse(box.overlaps(bar), f"the key covers the bar of size {size}")
            self.assertFalse(word_box.overlaps(bar), f"the word covers the bar of size {size}")
        self.assertTrue(ax.bbox.contains(*box.p0) and ax.bbox.contains(*box.p1))

    def test_without_folds_there_is_no_panel(self):
        rows, y = planted_regression(n=150, seed=4)
        figure = boolsplit.search(rows, y, permutations=5, **SEARCH).plot()
        self.assertIsNone(panel(figure, "Cross-validation"))
        self.assertEqual(len(figure.axes), 3)  # hull, histogram and its colour bar
        figure = boolsplit.search(rows, y, cv=3, **SEARCH).plot()
        with self.assertRaisesRegex(ValueError, "3 matplotlib Axes"):
            boolsplit.search(rows, y, cv=3, **SEARCH).plot(figure.axes[:2])


@unittest.skipUnless(HAVE_MATPLOTLIB, "matplotlib is not installed")
class KaplanMeierPanel(unittest.TestCase):
    def tearDown(self):
        plt.close("all")

    def test_the_curves_of_the_searchs_two_groups(self):
        rows, time, event = planted_survival(n=200, seed=6)
        wt = [1 + (i % 4 == 0) for i in range(len(rows))]
        time = [None if i == 3 else t for i, t in enumerate(time)]  # a row without a time
        rows[5][1] = -1  # and one in neither group when the model names x2
        res = boolsplit.search(rows, time=time, event=event, weights=wt, cv=3, **SEARCH)
        # the curves of the groups the model gives the rows (Python's evaluation)
        groups = res.evaluate(rows)
        for code, group in ((1, res.groups[0]), (0, res.groups[1])):
            keep = [k for k, g in enumerate(groups) if g == code and time[k] is not None]
            curve = boolsplit.kaplan_meier([time[k] for k in keep], [wt[k] for k in keep],
                                           [event[k] for k in keep])
            self.assertEqual(res.km[code], curve)
            self.assertEqual(sum(curve.n_event), group.events)
            self.assertEqual(curve.n_risk[0], group.weight)
        figure = res.plot()
        self.assertEqual([ax.get_title().split(" (")[0] for ax in figure.axes[:4]],
                         ["Hull of best score by model size", "Candidate scores by model size",
                          "Kaplan-Meier curves of the two groups", "Cross-validation"])
        km = figure.axes[2]
        steps = [line for line in km.get_lines() if line.get_drawstyle() == "steps-post"]
        for line, code in zip(steps, (1, 0)):
            self.assertEqual(list(line.get_ydata()), [1.0] + list(res.km[code].surv))
        # regression has no curves; nor a survival search without a split
        self.assertIsNone(boolsplit.search(*planted_regression(n=100), **SEARCH).km)
        flat = boolsplit.search([[i % 2] for i in range(20)], time=[1.0] * 20,
                                event=[1] * 20, **SEARCH)
        self.assertIsNone(flat.model)
        self.assertIsNone(flat.km)
        self.assertEqual(len(flat.plot().axes), 2)


if __name__ == "__main__":
    unittest.main()
