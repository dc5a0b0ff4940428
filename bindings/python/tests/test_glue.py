"""The layer between Python data and the library's search, with the search
replaced by a recorder: what is handed to the library (layout, types,
limits), what is refused before it is called, and how each status and
output is read back."""

import ctypes
import math
import unittest
import warnings
from unittest import mock

from _support import HAVE_NUMPY, HAVE_PANDAS, boolsplit

from boolsplit import _native, _search, lowlevel

try:
    import matplotlib
    matplotlib.use("Agg")
    HAVE_MATPLOTLIB = True
except ImportError:
    HAVE_MATPLOTLIB = False


class FakeSearch:
    """Stands in for the library's search (_search._call): records what it
    is handed, returns the given outputs as the real call reads them back
    (lists and hull padded as dolum_ leaves its buffers)."""

    def __init__(self, ierr=0, lst1=(0, 1, 0), lst0=(0, 1, 0), hx=(1.0,), hy=(2.0,), ichos=1,
                 pen=0.5, ncand=7, best=1.5, binw=0.1, hist=None, message=""):
        self.out = dict(ierr=ierr, lst1=lst1, lst0=lst0, hx=hx, hy=hy, ichos=ichos, pen=pen,
                        ncand=ncand, best=best, binw=binw, hist=hist or {}, message=message)
        self.calls = []

    def __call__(self, call):
        x = call.x if isinstance(call.x, list) else call.x.ravel(order="F").tolist()
        self.calls.append(dict(
            x=x, y=list(call.y), event=None if call.event is None else list(call.event),
            wt=list(call.weights), n=call.n, nv=call.nv, mxterm=call.max_terms,
            mxsize=list(call.max_sizes), pen=call.penalty, texp=call.balance,
            isurv=int(call.survival), threads=call.threads))
        o = self.out
        pad = lambda v, size, fill: list(v) + [fill] * (size - len(v))  # noqa: E731
        raw = dict(ierr=o["ierr"], message=o["message"], lst1=pad([], lowlevel.LIST_LEN, -1),
                   lst0=pad([], lowlevel.LIST_LEN, -1), hx=pad([], 20, -1.0), hy=pad([], 20, 0.0),
                   hist=[0] * lowlevel.HIST_LEN, ichos=0, pen=0.0, ncand=0, best=0.0, binw=0.0)
        if o["ierr"] in (5, 6):
            return raw
        raw.update(ncand=o["ncand"], best=o["best"], binw=o["binw"], pen=call.penalty)
        for pos, count in o["hist"].items():
            raw["hist"][pos - 1] = count
        if o["ierr"] == 2:
            return raw
        raw.update(lst1=pad(o["lst1"], lowlevel.LIST_LEN, -1), lst0=pad(o["lst0"], lowlevel.LIST_LEN, -1),
                   hx=pad(o["hx"], 20, -1.0), hy=pad(o["hy"], 20, 0.0), ichos=o["ichos"], pen=o["pen"])
        return raw


def run_fake(fake, *args, **kwargs):
    with mock.patch.object(_search, "_call", fake):
        return boolsplit.search(*args, **kwargs)


ROWS = [[1, 0, None], [0, 1, 1], [1, 1, float("nan")], [0, 0, -1]]
Y = [1.0, 2.5, 3.0, 0.1]


class ArgumentsHandedOver(unittest.TestCase):
    def test_regression_layout(self):
        fake = FakeSearch()
        run_fake(fake, ROWS, Y, weights=[1, 2, 0, 3], max_terms=3, max_sizes=[3, 2, 2],
                 penalty=0.25, balance=1.5)
        c = fake.calls[0]
        # column-major, missing values as -1, no events
        self.assertEqual(c["x"], [1, 0, 1, 0, 0, 1, 1, 0, -1, 1, -1, -1])
        self.assertEqual((c["n"], c["nv"], c["isurv"], c["event"], c["threads"]), (4, 3, 0, None, 0))
        # shifted to a minimum of 0 in double, then rounded to float
        self.assertEqual(c["y"], [ctypes.c_float(v - 0.1).value for v in Y])
        self.assertEqual(c["wt"], [1, 2, 0, 3])
        self.assertEqual((c["mxterm"], c["mxsize"], c["pen"], c["texp"]), (3, [3, 2, 2], 0.25, 1.5))

    def test_survival_events_and_defaults(self):
        fake = FakeSearch()
        run_fake(fake, [[1, 0], [0, 1], [1, 1]], time=[3, 1, 2], event=[True, 0, 1.0], threads=3)
        c = fake.calls[0]
        self.assertEqual((c["x"], c["event"], c["threads"]), ([1, 0, 1, 0, 1, 1], [1, 0, 1], 3))
        self.assertEqual((c["isurv"], c["y"], c["wt"]), (1, [3.0, 1.0, 2.0], [1, 1, 1]))
        # automatic penalty, no balance weight, default shape limits
        self.assertEqual((c["pen"], c["texp"]), (-1.0, 0.0))
        self.assertEqual((c["mxterm"], c["mxsize"]), (2, [3, 1]))

    def test_shape_limits(self):
        cases = [({"max_terms": 3}, 3, [3, 1, 1]), ({"max_terms": 1}, 1, [3]),
                 ({"max_terms": 3, "max_sizes": 4}, 3, [4, 4, 4]),
                 ({"max_terms": 2, "max_sizes": (3, 3)}, 2, [3, 3])]
        for kwargs, mxterm, mxsize in cases:
            with self.subTest(**kwargs):
                fake = FakeSearch()
                run_fake(fake, [[0], [1]], [1, 2], **kwargs)
                self.assertEqual((fake.calls[0]["mxterm"], fake.calls[0]["mxsize"]), (mxterm, mxsize))

    @unittest.skipUnless(HAVE_NUMPY, "numpy is not installed")
    def test_numpy_input_hands_over_the_same_buffers(self):
        import numpy as np
        fake = FakeSearch()
        X = np.array([[1, 0, np.nan], [0, 1, 1], [1, 1, np.nan], [0, 0, -1]])
        for variant in (X, X.astype(np.float32), np.asfortranarray(X), X[:, [0, 1, 2]]):
            run_fake(fake, variant, np.array(Y), weights=np.array([1, 2, 0, 3], dtype=np.int64))
        run_fake(fake, ROWS, Y, weights=[1, 2, 0, 3])
        run_fake(fake, np.array([[True, False], [False, True]]), time=np.array([1.0, 2.0]),
                 event=np.array([1, 0]))
        for dtype in (np.uint8, np.uint64, np.int8):
            run_fake(fake, np.array([[1, 0], [0, 1]], dtype=dtype), time=np.array([1.0, 2.0]),
                     event=np.array([1, 0]))
        first = fake.calls[0]
        for c in fake.calls[1:4]:
            self.assertEqual(c, first)
        self.assertEqual(fake.calls[4], first)
        self.assertEqual((fake.calls[5]["x"], fake.calls[5]["event"]), ([1, 0, 0, 1], [1, 0]))
        for c in fake.calls[6:]:
            self.assertEqual(c, fake.calls[5])

    @unittest.skipUnless(HAVE_PANDAS, "pandas is not installed")
    def test_pandas_input_hands_over_the_same_buffers(self):
        import pandas as pd
        fake = FakeSearch()
        df = pd.DataFrame({"a": [1, 0, 1, 0], "b": [0, 1, 1, 0],
                           "c": pd.array([None, 1, None, None], dtype="Int64")})
        res = run_fake(fake, df, pd.Series(Y), weights=pd.Series([1, 2, 0, 3]))
        run_fake(fake, ROWS, Y, weights=[1, 2, 0, 3])
        self.assertEqual(fake.calls[0], fake.calls[1])
        self.assertEqual(res.predictors, ("a", "b", "c"))


class RefusedBeforeTheCall(unittest.TestCase):
    """Every bad input is a ValueError and the library is never reached."""

    CASES = [
        ("non-binary value", ([[0, 2], [1, 0]], [1, 2]), {}, "X\\[0\\]\\[1\\] is 2"),
        ("fraction", ([[0, 0.5], [1, 0]], [1, 2]), {}, "0.5"),
        ("text value", ([[0, "1"], [1, 0]], [1, 2]), {}, "'1'"),
        ("ragged rows", ([[0, 1], [1]], [1, 2]), {}, "ragged"),
        ("1-D X", ([0, 1], [1, 2]), {}, "2-D"),
        ("no rows", ([], []), {}, "no rows"),
        ("no columns", ([[], []], [1, 2]), {}, "no predictor"),
        ("y too short", ([[0], [1]], [1]), {}, "y has 1 values but X has 2 rows"),
        ("y missing but one", ([[0], [1]], [1, float("nan")]), {}, "only one row has both"),
        ("y None", ([[0], [1]], [None, None]), {}, "no row has both a weight above 0 and a response"),
        ("every weight 0", ([[0], [1]], [1, 2]), {"weights": [0, 0]}, "no row has both"),
        ("no events", ([[0], [1]],), {"time": [1, 2], "event": [0, 0]}, "no row of the search has an event"),
        ("y infinite", ([[0], [1]], [1, float("inf")]), {}, "finite"),
        ("y an int beyond the doubles", ([[0], [1]], [1, 10 ** 400]), {},
         "y\\[1\\] is beyond the range of 64-bit floats"),
        ("time an int beyond the doubles", ([[0], [1]],), {"time": [-10 ** 400, 2], "event": [1, 1]},
         "time\\[0\\] is beyond the range of 64-bit floats"),
        ("weight an int beyond the doubles", ([[0], [1]], [1, 2]), {"weights": [1, 10 ** 400]},
         "weights\\[1\\] is beyond the range of 64-bit floats"),
        ("y text", ([[0], [1]], [1, "2"]), {}, "numbers"),
        ("negative weight", ([[0], [1]], [1, 2]), {"weights": [1, -1]}, "weights must be 0 or more"),
        ("fractional weight", ([[0], [1]], [1, 2]), {"weights": [1, 1.5]}, "whole numbers"),
        ("weight too large", ([[0], [1]], [1, 2]), {"weights": [1, 2 ** 31]}, "32-bit"),
        ("weights total too large", ([[0], [1]], [1, 2]), {"weights": [2 ** 30, 2 ** 30]}, "add up"),
        ("weights wrong length", ([[0], [1]], [1, 2]), {"weights": [1]}, "weights has 1 values"),
        ("no response", ([[0], [1]],), {}, "give y"),
        ("time without event", ([[0], [1]],), {"time": [1, 2]}, "give y"),
        ("both modes", ([[0], [1]], [1, 2]), {"time": [1, 2], "event": [1, 0]}, "not both"),
        ("negative time", ([[0], [1]],), {"time": [1, -2], "event": [1, 0]},
         "a survival time is below 0: time\\[1\\] is -2"),
        ("event not 0/1", ([[0], [1]],), {"time": [1, 2], "event": [1, 2]}, "event must hold 0 or 1"),
        ("event missing", ([[0], [1]],), {"time": [1, 2], "event": [1, None]}, "event\\[1\\] is missing"),
        ("max_terms 0", ([[0], [1]], [1, 2]), {"max_terms": 0}, "max_terms must be from 1 to 10"),
        ("max_terms 11", ([[0], [1]], [1, 2]), {"max_terms": 11}, "max_terms must be from 1 to 10"),
        ("max_terms fraction", ([[0], [1]], [1, 2]), {"max_terms": 2.5}, "whole number"),
        ("max_sizes 0", ([[0], [1]], [1, 2]), {"max_sizes": 0}, "at least 1"),
        ("max_sizes increasing", ([[0], [1]], [1, 2]), {"max_sizes": [1, 2]}, "not increase"),
        ("max_sizes wrong length", ([[0], [1]], [1, 2]), {"max_sizes": [2, 2, 1]}, "one size limit"),
        ("negative penalty", ([[0], [1]], [1, 2]), {"penalty": -0.1}, "penalty must be 0 or more"),
        ("penalty NaN", ([[0], [1]], [1, 2]), {"penalty": float("nan")}, "finite"),
        ("negative balance", ([[0], [1]], [1, 2]), {"balance": -1}, "balance must be 0 or more"),
        ("names wrong length", ([[0], [1]], [1, 2]), {"names": ["a", "b"]}, "names has 2 entries"),
        ("names repeated", ([[0, 1], [1, 0]], [1, 2]), {"names": ["a", "a"]}, "unique"),
        ("names a string", ([[0, 1], [1, 0]], [1, 2]), {"names": "ab"}, "single string"),
        ("threads negative", ([[0], [1]], [1, 2]), {"threads": -1},
         "threads must be a whole number, 0 \\(one thread per core\\) or more; got -1"),
        ("threads fraction", ([[0], [1]], [1, 2]), {"threads": 1.5}, "threads .* got 1.5"),
        ("threads text", ([[0], [1]], [1, 2]), {"threads": "4"}, "threads .* got '4'"),
        ("threads True", ([[0], [1]], [1, 2]), {"threads": True}, "threads .* got True"),
        ("threads beyond 32 bits", ([[0], [1]], [1, 2]), {"threads": 2 ** 31}, "threads .* got 2147483648"),
        ("text 0/1 in lists", ([[0, "1"], [1, 0]], [1, 2]), {}, "X\\[0\\]\\[1\\] is '1'; text is not read"),
        ("huge text cell", ([[0, "x" * 10 ** 6]], [1]), {},
         "X\\[0\\]\\[1\\] is 'x{39}\\.\\.\\. \\(1000002 characters\\); text"),
        ("boolean y", ([[0], [1]], [True, False]), {}, "y must hold numbers, not True/False; y\\[0\\]"),
        ("boolean time", ([[0], [1]],), {"time": [1.0, True], "event": [1, 0]},
         "time must hold numbers, not True/False; time\\[1\\]"),
        ("long repeated name", ([[0, 1], [1, 0]], [1, 2]), {"names": ["n" * 10 ** 5] * 2},
         "names must be unique; 'n{39}\\.\\.\\. \\(100002 characters\\) appears twice"),
        ("long text for max_terms", ([[0], [1]], [1, 2]), {"max_terms": "2" * 10 ** 5},
         "max_terms must be a whole number; got '2{39}\\.\\.\\."),
        ("max_sizes beyond 32 bits", ([[0], [1]], [1, 2]), {"max_sizes": [2 ** 40, 1]}, "32-bit"),
    ]

    def test_cases(self):
        def never_called(call):
            raise AssertionError("the library was called")
        for label, args, kwargs, message in self.CASES:
            with self.subTest(label), mock.patch.object(_search, "_call", never_called):
                with self.assertRaisesRegex(ValueError, message) as cm:
                    boolsplit.search(*args, **kwargs)
                # a message quotes at most a short excerpt of the input
                self.assertLess(len(str(cm.exception)), 300)

    @unittest.skipUnless(HAVE_NUMPY, "numpy is not installed")
    def test_numpy_cases(self):
        import numpy as np

        def never_called(call):
            raise AssertionError("the library was called")
        cases = [
            ("non-binary int", (np.array([[0, 3], [1, 0]]), [1, 2]), "X\\[0, 1\\] is 3"),
            ("non-binary float", (np.array([[0, 1], [0.25, 0]]), [1, 2]), "X\\[1, 0\\] is 0.25"),
            ("infinite", (np.array([[0, 1], [np.inf, 0]]), [1, 2]), "X\\[1, 0\\] is inf"),
            ("text array", (np.array([["0", "1"], ["1", "0"]]), [1, 2]), "X\\[0, 0\\] is '0'; text is not read"),
            ("object with text", (np.array([[0, "x"], [1, 0]], dtype=object), [1, 2]), "'x'"),
            ("3-D", (np.zeros((2, 2, 2)), [1, 2]), "2-D"),
            ("y 2-D", (np.zeros((2, 2)), np.zeros((2, 1))), "1-D"),
            ("y NaN", (np.zeros((2, 2)), np.array([np.nan, np.nan])), "no row has both"),
            ("uint64 above 1", (np.array([[0, 2 ** 63], [1, 0]], dtype=np.uint64), [1, 2]),
             "X\\[0, 1\\] is 9223372036854775808"),
            ("bytes array", (np.array([[b"0", b"1"], [b"1", b"0"]]), [1, 2]),
             "X\\[0, 0\\] is b'0'; text is not read"),
            ("boolean y array", (np.zeros((2, 2)), np.array([True, False])), "not True/False"),
        ]
        for label, args, message in cases:
            with self.subTest(label), mock.patch.object(_search, "_call", never_called):
                with self.assertRaisesRegex(ValueError, message):
                    boolsplit.search(*args)

    @unittest.skipUnless(HAVE_PANDAS, "pandas is not installed")
    def test_pandas_cases(self):
        import pandas as pd

        def never_called(call):
            raise AssertionError("the library was called")
        cases = [
            ("text cell", pd.DataFrame({"a": [0, 1], "b": ["0", "yes"]}), [1, 2], "column 'b'"),
            ("value 2", pd.DataFrame({"a": [0, 1], "b": [0, 2]}), [1, 2], "row 1, column 'b' is 2"),
            ("response NA", pd.DataFrame({"a": [0, 1]}), pd.Series([1.0, None]), "only one row"),
            # text 0/1 cells are refused as in numpy arrays and lists
            ("text 0/1 cells", pd.DataFrame({"a": [0, 1], "b": ["0", "1"]}), [1, 2],
             "row 0, column 'b' is '0'; text is not read"),
            ("boolean y series", pd.DataFrame({"a": [0, 1]}), pd.Series([True, False]),
             "not True/False"),
        ]
        for label, X, y, message in cases:
            with self.subTest(label), mock.patch.object(_search, "_call", never_called):
                with self.assertRaisesRegex(ValueError, message):
                    boolsplit.search(X, y)

    def test_negative_responses_warn(self):
        with self.assertWarnsRegex(UserWarning, "1 responses are below 0: the search sees y - \\(-2\\)"):
            run_fake(FakeSearch(), [[0], [1]], [1.0, -2.0])

    def test_columns_coded_minus_one_plus_one_warn(self):
        # (rows, warned columns): -1 with 1 and no 0 is a -1/+1 code; NaN or
        # None for missing, or a column with 0s, is not.
        nan = float("nan")
        cases = [([[1, 0], [-1, 1], [1, 0]], ["x1"]),
                 ([[1, -1], [-1, 1], [-1, 1]], ["x1", "x2"]),
                 ([[1, 0], [nan, 1], [None, 0]], []),
                 ([[1, 0], [-1, 1], [0, 0]], [])]
        for rows, warned in cases:
            with self.subTest(rows=rows), warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                run_fake(FakeSearch(), rows, [1.0, 2.0, 3.0])
            texts = [str(w.message) for w in caught]
            self.assertEqual(len(texts), len(warned), texts)
            for name, text in zip(warned, texts):
                self.assertIn(f"column {name!r} holds -1 and 1 but no 0: -1 means missing", text)


class StatusesAndOutputs(unittest.TestCase):
    def test_statuses_five_and_six_raise(self):
        for status, why in ((5, "at most 1625 predictors with a first term size of 3"),
                            (6, "out of memory")):
            with self.subTest(status=status):
                with self.assertRaises(boolsplit.SearchError) as cm:
                    run_fake(FakeSearch(ierr=status, message=why), [[0], [1]], [1, 2])
                self.assertEqual(cm.exception.status, status)
                self.assertEqual(cm.exception.status_text, boolsplit.STATUS_TEXT[status])
                self.assertIn(str(status), str(cm.exception))
                self.assertIn(f"({why})", str(cm.exception))

    def test_status_five_names_the_predictor_limit(self):
        # 40 predictors with terms of up to 10 members: 11 x C(41, 11) is
        # beyond 32 bits; 34 predictors is the most that fits (10 x C(35,
        # 10) = 1,835,793,960). The words are the library's.
        # The library's own search, whose result carries its reason.
        with self.assertRaises(boolsplit.SearchError) as cm:
            boolsplit.search([[0] * 40, [1] * 40], [1, 2], max_sizes=[10, 1])
        self.assertIn("status 5", str(cm.exception))
        self.assertIn("(at most 34 predictors with a first term size of 10, not 40)",
                      str(cm.exception))

    def test_repr_is_one_short_line(self):
        res = run_fake(FakeSearch(), [[0], [1]], [1, 2], names=["a b"])
        text = repr(res)
        self.assertEqual(text, "SearchResult(mode='regression', status=0, expression='\"a b\"', "
                               "chosen_size=1, best=1.5, penalty=0.5, candidates=7)")
        self.assertEqual(repr(res.model), "Model('\"a b\"', 1 predictors)")

    def test_help_states_the_defaults(self):
        doc = boolsplit.search.__doc__
        self.assertIn("default None: 3 for the first term, 1 for the others", doc)
        fake = FakeSearch()
        run_fake(fake, [[0], [1]], [1, 2])
        self.assertEqual(fake.calls[0]["mxsize"], [3, 1])

    def test_statuses_one_three_four_are_reported(self):
        for status in (0, 1, 3, 4):
            with self.subTest(status=status):
                res = run_fake(FakeSearch(ierr=status), [[0], [1]], [1, 2])
                self.assertEqual((res.status, res.status_text),
                                 (status, boolsplit.STATUS_TEXT[status]))
                self.assertIsNotNone(res.model)

    def test_status_two_has_no_model(self):
        res = run_fake(FakeSearch(ierr=2, best=-0.5, ncand=2), [[0], [1]], [1, 2], penalty=9.0)
        self.assertEqual((res.status, res.model, res.hull, res.chosen_size), (2, None, (), None))
        self.assertEqual((res.best, res.penalty, res.candidates, res.lst1, res.lst0),
                         (-0.5, 9.0, 2, (), ()))
        self.assertIn("no results", res.status_text)
        with self.assertRaisesRegex(RuntimeError, "status 2"):
            res.evaluate([[0]])
        self.assertIn("status 2", str(res))

    def test_outputs_read_back(self):
        fake = FakeSearch(lst1=(0, 3, 5, 0, 2, 0), lst0=(0, 2, 3, 0, 2, 5, 0),
                         hx=(1.0, 3.0, 4.0), hy=(2.0, 5.0, 5.5), ichos=3, pen=0.75, ncand=42,
                         best=2.75, binw=0.125, hist={1: 4, 101: 2, 2000: 9})
        rows = [[0, 1, 0, 1, 1], [1, 0, 1, 0, 0]]
        res = run_fake(fake, rows, [1, 2], names=list("abcde"))
        self.assertEqual(res.lst1, (0, 3, 5, 0, 2, 0))
        self.assertEqual(res.lst0, (0, 2, 3, 0, 2, 5, 0))
        m = res.model
        self.assertEqual(m.term_indices, ((2, 4), (1,)))
        self.assertEqual(m.terms, (("c", "e"), ("b",)))
        self.assertEqual(m.complement_terms, (("b", "c"), ("b", "e")))
        self.assertEqual(res.expression, "(c AND e) OR b")
        self.assertEqual(res.complement, "(NOT b AND NOT c) OR (NOT b AND NOT e)")
        self.assertEqual([(p.size, p.score, p.chosen) for p in res.hull],
                         [(1, 2.0, False), (3, 5.0, True), (4, 5.5, False)])
        self.assertEqual([p.penalised for p in res.hull], [2.0 - 0.75, 5.0 - 2.25, 5.5 - 3.0])
        self.assertEqual((res.chosen_size, res.best, res.penalty, res.bin_width, res.candidates),
                         (3, 2.75, 0.75, 0.125, 42))
        self.assertEqual((len(res.hist), {len(r) for r in res.hist}), (20, {100}))
        self.assertEqual((res.hist[0][0], res.hist[1][0], res.hist[19][99]), (4, 2, 9))
        self.assertEqual(sum(map(sum, res.hist)), 15)
        d = res.to_dict()
        self.assertEqual(d["model"]["terms"], [["c", "e"], ["b"]])
        self.assertEqual((d["chosen_size"], d["hull"][1]["chosen"], d["mode"]), (3, True, "regression"))

    def test_no_hull_point_chosen(self):
        res = run_fake(FakeSearch(ichos=0, best=0.0), [[0], [1]], [1, 2])
        self.assertIsNone(res.chosen_size)
        self.assertFalse(any(p.chosen for p in res.hull))
        self.assertEqual(res.to_dict()["chosen_size"], 0)

    def test_group_summaries(self):
        # expression x1; complement NOT x1; the row with weight 0 and the
        # missing value are in neither group, the negative response is a value
        fake = FakeSearch(lst1=(0, 1, 0), lst0=(0, 1, 0))
        rows = [[1], [1], [0], [0], [1], [-1]]
        with self.assertWarns(UserWarning):
            res = run_fake(fake, rows, [2.0, 4.0, 1.0, 9.0, -1.0, 5.0], weights=[1, 3, 2, 0, 1, 1])
        g1, g0 = res.groups
        self.assertEqual((g1.group, g1.rows, g1.weight, g1.mean), (1, 3, 5, 2.6))
        self.assertEqual((g0.group, g0.rows, g0.weight, g0.mean), (0, 1, 2, 1.0))
        self.assertEqual(res.unclassified, 1)
        self.assertEqual(res.neither, {"missing_predictor": 1, "zero_weight": 1,
                                       "missing_response": 0})
        surv = run_fake(fake, rows, time=[1, 2, 3, 4, 5, 6], event=[1, 1, 0, 1, 1, 1],
                        weights=[1, 3, 2, 0, 1, 1])
        s1, s0 = surv.groups
        self.assertEqual((s1.rows, s1.weight, s1.events, s0.rows, s0.weight, s0.events),
                         (3, 5, 5, 1, 2, 0))

    def test_malformed_list_is_refused(self):
        for lst in ((0, 9, 0), (3, 0), (0, 1)):
            with self.subTest(lst=lst), self.assertRaisesRegex(RuntimeError, "malformed"):
                run_fake(FakeSearch(lst1=lst), [[0, 1], [1, 0]], [1, 2])


class FakeResult:
    """Stands in for the library's result routines (_native.routine): the
    result of a search whose counts pass 32 bits, as boolsplit_result_summary
    and boolsplit_result_histogram give them, the 64-bit counts beside
    dolum_'s capped ones. Routines not faked are the library's."""

    CAP = 2147483647

    def __init__(self, candidates, counts):
        self.candidates, self.counts = candidates, counts  # counts: {position: count}
        self.real = _native.routine

    def routine(self, name):
        return getattr(self, name, None) or self.real(name)

    def boolsplit_search(self, data, options, handle):
        handle._obj.value = 1
        return 0

    def boolsplit_result_free(self, handle):
        pass

    def boolsplit_result_message(self, handle):
        return b""

    def boolsplit_result_summary(self, handle, summary):
        s = summary._obj
        s.status, s.chosen_size, s.penalty, s.best, s.bin_width = 0, 1, 0.5, 1.5, 0.25
        s.candidates, s.candidates32 = self.candidates, min(self.candidates, self.CAP)
        s.hull_points, s.hull_size[0], s.hull_score[0] = 1, 1.0, 2.0
        return 1

    def boolsplit_result_histogram(self, handle, counts, hist32):
        for pos, count in self.counts.items():
            counts[pos] = count
            if hist32:
                hist32[pos] = min(count, self.CAP)
        return 1

    def boolsplit_result_model(self, handle, size, lst1, lst0, score):
        lst1[:3], lst0[:3] = [0, 1, 0], [0, 1, 0]
        return 1


class CountsBeyond32Bits(unittest.TestCase):
    """candidates and the histogram are the library's 64-bit counts, not
    dolum_'s capped ones."""

    BIG, BIN = 3_000_000_000, 5_000_000_007

    def search(self):
        fake = FakeResult(self.BIG, {0: self.BIN, 150: 12})
        with mock.patch.object(_native, "routine", fake.routine):
            return boolsplit.search([[0], [1], [1]], [1.0, 2.0, 2.5])

    def test_result_and_dict(self):
        res = self.search()
        self.assertEqual(res.candidates, self.BIG)
        self.assertEqual((res.hist[0][0], res.hist[1][50], sum(map(sum, res.hist))),
                         (self.BIN, 12, self.BIN + 12))
        d = res.to_dict()
        self.assertEqual((d["candidates"], d["hist"][0][0]), (self.BIG, self.BIN))
        self.assertIn("3000000000 candidates scored", str(res))
        self.assertIn("candidates=3000000000", repr(res))

    @unittest.skipUnless(HAVE_MATPLOTLIB and HAVE_NUMPY, "matplotlib is not installed")
    def test_plot(self):
        import matplotlib.pyplot as plt
        figure = self.search().plot()
        try:
            mesh = figure.axes[1].collections[0]
            self.assertAlmostEqual(float(mesh.get_array().max()), math.log10(self.BIN))
        finally:
            plt.close(figure)


if __name__ == "__main__":
    unittest.main()
