"""The model object: how its forms read, which group a row falls in, and
that the groups are those the library's scoring forms (dtaloo_)."""

import random
import unittest

from _support import HAVE_NUMPY, HAVE_PANDAS, dtaloo_groups, weight_by_group

from boolsplit import Model
from boolsplit._model import format_terms, parse_output_list, shown_name

NAMES = ("a", "b", "c", "d")
# (x1 AND x2) OR x3 and its complement (NOT x1 AND NOT x3) OR (NOT x2 AND NOT x3)
AB_OR_C = Model(NAMES, ((0, 1), (2,)), ((0, 2), (1, 2)))
# x4 alone
D = Model(NAMES, ((3,),), ((3,),))
# x1 AND x2 AND x4, complement NOT x1 OR NOT x2 OR NOT x4
ABD = Model(NAMES, ((0, 1, 3),), ((0,), (1,), (3,)))


class Reading(unittest.TestCase):
    def test_expression_strings(self):
        self.assertEqual(AB_OR_C.expression, "(a AND b) OR c")
        self.assertEqual(AB_OR_C.complement, "(NOT a AND NOT c) OR (NOT b AND NOT c)")
        self.assertEqual((D.expression, D.complement), ("d", "NOT d"))
        self.assertEqual((ABD.expression, ABD.complement), ("a AND b AND d", "NOT a OR NOT b OR NOT d"))
        self.assertEqual((format_terms(()), format_terms(((),))), ("FALSE", "TRUE"))
        self.assertEqual(AB_OR_C.terms, (("a", "b"), ("c",)))
        self.assertEqual(AB_OR_C.variables, (0, 1, 2))

    def test_names_that_are_not_identifiers_are_quoted(self):
        names = ("a b", "(x)", "AND", 'q"uote', "ok_1", "back\\slash", "NOT", "é")
        m = Model(names, ((0, 1), (2,), (3, 5), (4, 7)), ((6,),))
        self.assertEqual(m.expression, '("a b" AND "(x)") OR "AND" OR ("q\\"uote" AND "back\\\\slash")'
                                       ' OR (ok_1 AND é)')
        self.assertEqual(m.complement, 'NOT "NOT"')
        # Each quoted name is a Python string literal of the name itself.
        import ast
        for name in names:
            shown = shown_name(name)
            self.assertEqual(ast.literal_eval(shown) if shown.startswith('"') else shown, name)

    def test_output_lists(self):
        cases = [
            ([0, 3, 5, 0, 2, 0, -1, -1], 5, ((2, 4), (1,))),
            ([0, 1, 0, -1], 1, ((0,),)),
            ([0, -1], 3, ()),
        ]
        for values, nv, expected in cases:
            with self.subTest(values=values):
                self.assertEqual(parse_output_list(values, nv), expected)
        self.assertIsNone(parse_output_list([-1, 0, 1, 0], 2))
        for bad in ([1, 0], [0, 3, 0], [0, 1]):
            with self.subTest(bad=bad), self.assertRaises(RuntimeError):
                parse_output_list(bad + [-1], 2)


class Groups(unittest.TestCase):
    # row (a, b, c, d) -> group under AB_OR_C; -1 is a missing value
    TABLE = [
        ((1, 1, 0, 0), 1),
        ((0, 0, 1, 1), 1),
        ((1, 0, 0, 1), 0),
        ((0, 0, 0, 0), 0),
        ((1, 1, -1, 0), -1),   # expression true, but c is missing: neither
        ((-1, 0, 0, 0), -1),   # complement true, but a is missing: neither
        ((0, 0, 1, -1), 1),    # d is not in the model
    ]

    def test_rule(self):
        rows = [list(r) for r, _ in self.TABLE]
        self.assertEqual(AB_OR_C.evaluate(rows), [g for _, g in self.TABLE])
        # missing values written as None or NaN mean the same as -1
        alt = [[None if v == -1 else v for v in r] for r in rows]
        alt[1] = [float("nan") if v == -1 else float(v) for v in rows[1]]
        self.assertEqual(AB_OR_C.evaluate(alt), [g for _, g in self.TABLE])
        self.assertEqual(AB_OR_C.evaluate([]), [])

    def test_column_count_must_match(self):
        with self.assertRaisesRegex(ValueError, "3 columns"):
            AB_OR_C.evaluate([[0, 1, 1]])
        with self.assertRaisesRegex(ValueError, "must hold"):
            AB_OR_C.evaluate([[0, 1, 1, 2]])

    @unittest.skipUnless(HAVE_NUMPY, "numpy is not installed")
    def test_numpy_rows_agree_with_lists(self):
        import numpy as np
        rng = random.Random(3)
        rows = [[rng.choice((0, 1, 1, 0, -1)) for _ in NAMES] for _ in range(500)]
        for model in (AB_OR_C, D, ABD):
            expected = model.evaluate(rows)
            got = model.evaluate(np.array(rows, dtype=float))
            self.assertIsInstance(got, np.ndarray)
            self.assertEqual(got.tolist(), expected)
            self.assertEqual(model.evaluate(np.array(rows) == 1).tolist(),
                             model.evaluate([[1 if v == 1 else 0 for v in r] for r in rows]))
        self.assertEqual(AB_OR_C.evaluate(np.zeros((0, 4))).tolist(), [])
        with self.assertRaisesRegex(ValueError, "2 columns"):
            AB_OR_C.evaluate(np.zeros((0, 2)))

    @unittest.skipUnless(HAVE_PANDAS, "pandas is not installed")
    def test_dataframe_matched_by_column_name(self):
        import pandas as pd
        rows = [list(r) for r, _ in self.TABLE]
        df = pd.DataFrame(rows, columns=list(NAMES), index=[10 * k for k in range(len(rows))])
        df = df.replace(-1, float("nan"))[["d", "c", "b", "a"]]  # another column order
        df["extra"] = 7  # other columns are ignored
        got = AB_OR_C.evaluate(df)
        self.assertIsInstance(got, pd.Series)
        self.assertEqual(list(got.index), list(df.index))
        self.assertEqual(got.tolist(), [g for _, g in self.TABLE])
        with self.assertRaisesRegex(ValueError, "lacks"):
            AB_OR_C.evaluate(df.drop(columns="c"))


class SameGroupsAsTheScoring(unittest.TestCase):
    """On data with missing values and weights, the weight of each group
    equals dtaloo_'s group counts, whichever form is the scored expression."""

    def test_against_dtaloo(self):
        rng = random.Random(17)
        rows = [[rng.choice((0, 1, 1, 0, -1)) for _ in NAMES] for _ in range(400)]
        y = [rng.choice((-1.0, 0.0, 1.5, 2.0, 3.0)) for _ in rows]
        wt = [rng.choice((0, 1, 1, 2, 5)) for _ in rows]
        counted = [w != 0 and v >= 0 for w, v in zip(wt, y)]
        for model in (AB_OR_C, D, ABD):
            with self.subTest(model=model.expression):
                mine = weight_by_group(model.evaluate(rows), wt, counted)
                one, zero = model.term_indices, model.complement_term_indices
                self.assertEqual(dtaloo_groups(rows, y, wt, one, 1, zero), mine)
                self.assertEqual(dtaloo_groups(rows, y, wt, zero, 0, one), mine[::-1])
                self.assertGreater(min(mine), 0)


if __name__ == "__main__":
    unittest.main()
