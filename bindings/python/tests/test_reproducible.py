"""Results a user can reproduce: the groups reported are the groups the
search scored, and they give back its score; a change of the response's
unit keeps the model and scales the scores; negative responses are values;
data that cannot be searched raise, data without any split give no model;
Kaplan-Meier medians as survival::survfit prints them; the too-large
penalty warns with the real best single-predictor score."""

import math
import random
import re
import unittest
import warnings

from _support import boolsplit, planted_regression, planted_survival


def chosen_score(res):
    return [p.score for p in res.hull if p.chosen][0]


def blank(rows, share, seed):
    rng = random.Random(seed)
    return [[-1 if rng.random() < share else v for v in r] for r in rows]


class GroupsGiveBackTheScore(unittest.TestCase):
    CASES = [
        ("regression, complete", False, 0.0, 0.0),
        ("regression, 10% missing", False, 0.1, 0.0),
        ("regression, 10% missing, balance 1", False, 0.1, 1.0),
        ("survival, complete", True, 0.0, 0.0),
        ("survival, 10% missing", True, 0.1, 0.0),
    ]

    def test_cases(self):
        for label, survival, share, balance in self.CASES:
            with self.subTest(label):
                if survival:
                    rows, time, event = planted_survival(n=300, seed=31)
                    rows = blank(rows, share, 1)
                    res = boolsplit.search(rows, time=time, event=event, balance=balance)
                else:
                    rows, y = planted_regression(n=300, seed=32)
                    rows = blank(rows, share, 2)
                    wt = [1 + i % 3 for i in range(len(rows))]
                    res = boolsplit.search(rows, y, weights=wt, balance=balance)
                self.assertTrue(math.isclose(res.groups_score, chosen_score(res), rel_tol=2e-5),
                                (res.groups_score, chosen_score(res)))
                counted = sum(g.rows for g in res.groups) + sum(res.neither.values())
                self.assertEqual(counted, len(rows))
                if share:
                    self.assertGreater(res.neither["missing_predictor"], 0)
                    self.assertIn("in neither group (missing a predictor the model names)",
                                  str(res))
                # evaluate() on the search's own rows agrees with the groups
                codes = res.evaluate(rows)
                self.assertEqual(codes.count(-1), res.neither["missing_predictor"])

    def test_regression_groups_by_hand(self):
        # x1 splits; -5 is a value, weight 0 and missing x1 leave rows out,
        # a missing response too. The groups are below the automatic floor,
        # which is off here.
        rows = [[1], [1], [1], [0], [0], [0], [1], [-1], [0]]
        y = [1, 2, 3, 10, 20, 99, -5, 7, None]
        wt = [1, 1, 1, 1, 3, 0, 1, 1, 1]
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            res = boolsplit.search(rows, y, weights=wt, min_group=0)
        self.assertEqual(caught, [])  # a negative response is a value like any other
        g1, g0 = res.groups
        self.assertEqual((g1.rows, g1.weight, g1.mean), (4, 4, 0.25))
        self.assertEqual((g0.rows, g0.weight, g0.mean), (2, 4, 17.5))
        self.assertEqual(res.neither, {"missing_predictor": 1, "zero_weight": 1,
                                       "missing_response": 1})
        self.assertEqual(res.response_shift, -5.0)
        self.assertAlmostEqual(res.groups_score, 0.25 * 17.25 ** 2, places=9)


class Units(unittest.TestCase):
    def test_scaled_responses_give_the_same_model(self):
        rows, y = planted_regression(n=300, seed=33, missing=0.05)
        base = boolsplit.search(rows, y)
        for scale in (1e18, 1e-18, 1e-12, 1e30):
            with self.subTest(scale=scale):
                res = boolsplit.search(rows, [v * scale for v in y])
                self.assertEqual(res.expression, base.expression)
                self.assertEqual(res.chosen_size, base.chosen_size)
                for a, b in zip(base.hull, res.hull):
                    self.assertTrue(math.isclose(b.score, a.score * scale ** 2, rel_tol=1e-5))
                self.assertTrue(math.isclose(res.penalty, base.penalty * scale ** 2, rel_tol=1e-5))
                self.assertTrue(math.isclose(res.groups[0].mean, base.groups[0].mean * scale,
                                             rel_tol=1e-9))

    def test_centred_response_gives_the_same_model(self):
        rows, y = planted_regression(n=300, seed=34)
        base = boolsplit.search(rows, y)
        mean = sum(y) / len(y)
        with warnings.catch_warnings():
            warnings.simplefilter("error")  # no note for an ordinary centred response
            res = boolsplit.search(rows, [v - mean for v in y])
        self.assertEqual(res.expression, base.expression)
        self.assertTrue(math.isclose(chosen_score(res), chosen_score(base), rel_tol=1e-5))
        self.assertAlmostEqual(res.groups[0].mean, base.groups[0].mean - mean, places=9)


    def test_offset_responses_give_the_same_fit(self):
        # A signal of 2 where x2 OR x4 holds, noise in steps of 1/8: y + c
        # is exact in double for every offset, and the search, which sees
        # y shifted to a minimum of 0, gets the same floats.
        rng = random.Random(36)
        rows = [[rng.randint(0, 1) for _ in range(6)] for _ in range(160)]
        y = [2.0 * (r[1] or r[3]) + rng.randrange(9) / 8 for r in rows]
        base = boolsplit.search(rows, y)
        self.assertEqual(base.expression, "x2 OR x4")
        for c in (1e8, -1e8, 1e9, -1e9, 1e15, -1e15):
            with self.subTest(offset=c), warnings.catch_warnings():
                warnings.simplefilter("error")  # an offset is no reason for a note
                res = boolsplit.search(rows, [v + c for v in y])
            self.assertEqual((res.expression, res.complement), (base.expression, base.complement))
            self.assertEqual([(p.size, p.score, p.penalised) for p in res.hull],
                             [(p.size, p.score, p.penalised) for p in base.hull])
            self.assertEqual((res.best, res.penalty, res.candidates),
                             (base.best, base.penalty, base.candidates))
            self.assertEqual([(g.rows, g.weight) for g in res.groups],
                             [(g.rows, g.weight) for g in base.groups])
            self.assertTrue(math.isclose(res.groups_score, base.groups_score, rel_tol=1e-9))
            for g, b in zip(res.groups, base.groups):
                self.assertTrue(math.isclose(g.mean, b.mean + c, rel_tol=0, abs_tol=abs(c) * 1e-15),
                                (g.mean, b.mean + c))
            self.assertEqual(res.response_shift, min(y) + c)


class Degenerate(unittest.TestCase):
    def test_data_that_cannot_be_searched(self):
        cases = [
            ("all weights 0", ([[0], [1], [1]], [1, 2, 3]), {"weights": [0, 0, 0]},
             "no row has both a weight above 0 and a response"),
            ("one row", ([[1]], [2.0]), {}, "only one row"),
            ("no events", ([[0], [1], [1]],), {"time": [1, 2, 3], "event": [0, 0, 0]},
             "no row of the search has an event"),
            ("negative time", ([[0], [1], [1]],), {"time": [1, 2, -3], "event": [1, 0, 1]},
             "a survival time is below 0: time -3 in row 2 \\(from 0\\)"),
        ]
        for label, args, kwargs, message in cases:
            with self.subTest(label), self.assertRaisesRegex(ValueError, message):
                boolsplit.search(*args, **kwargs)

    def test_constant_response_finds_no_split(self):
        rows, _ = planted_regression(n=60)
        res = boolsplit.search(rows, [4.0] * len(rows))
        self.assertEqual((res.split_found, res.model, res.expression, res.groups),
                         (False, None, None, ()))
        self.assertIsNone(res.to_dict()["model"])
        self.assertIn("no split found", str(res))


class Medians(unittest.TestCase):
    def test_exact_half_gives_the_midpoint(self):
        # x = 1: events at 1..4 (estimate 1/2 from 2 to 3); x = 0: 24 events
        # at 11..34, whose estimate after 12 is 0.5000000000000001. The
        # group of 4 is below the automatic floors, which are off here.
        rows = [[1]] * 4 + [[0]] * 24
        time = [1, 2, 3, 4] + list(range(11, 35))
        res = boolsplit.search(rows, time=time, event=[1] * len(rows), min_group=0,
                               min_events=0)
        medians = {g.group: g.median for g in res.groups}
        self.assertEqual(medians, {1: 2.5, 0: 22.5})
        self.assertEqual(res.to_dict()["groups"][0]["median_time"], 2.5)


class Penalty(unittest.TestCase):
    def test_too_large_a_penalty_warns_with_the_real_best_score(self):
        # The message names the best single score under the balance weight
        # the search used (with balance 1 it is well below the plain one),
        # and the automatic penalty of that search.
        rows, y = planted_regression(n=120, seed=35)
        plain = boolsplit.search(rows, y, max_terms=1, max_sizes=1).hull[0].score
        for balance in (0.0, 1.0):
            single = boolsplit.search(rows, y, max_terms=1, max_sizes=1,
                                      balance=balance).hull[0].score
            automatic = boolsplit.search(rows, y, balance=balance).penalty
            self.assertEqual(single == plain, balance == 0.0)
            for penalty in (1e6, 0.6 * single):
                with self.subTest(balance=balance, penalty=penalty):
                    with self.assertWarns(UserWarning) as cm:
                        res = boolsplit.search(rows, y, penalty=penalty, balance=balance)
                    text = str(cm.warning)
                    self.assertEqual((res.status, res.model), (2, None))
                    self.assertIn("the best single predictor scores %.7g" % single, text)
                    self.assertIn("must stay at least twice the penalty", text)
                    self.assertIn("may be at most %.7g" % (single / 2), text)
                    named = float(re.search(r"automatic penalty would be ([0-9.e+-]+)\)",
                                            text).group(1))
                    self.assertTrue(math.isclose(named, automatic, rel_tol=1e-6),
                                    (named, automatic))


if __name__ == "__main__":
    unittest.main()
