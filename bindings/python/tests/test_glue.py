"""The layer between Python data and the library's fit: what is handed to
boolsplit_fit_run (layout, types, the options as given), what is refused
before it is called, and how each status and output of a fit is read back
(the fit's routines replaced by a stand-in where the outputs are chosen)."""

import ctypes
import json
import math
import os
import pickle
import unittest
import warnings
from unittest import mock

from _support import HAVE_MATPLOTLIB, HAVE_NUMPY, HAVE_PANDAS, REPO_ROOT, boolsplit

from boolsplit import _native, _search


def handed(data, options):
    """What boolsplit_fit_run receives, as plain values."""
    n, nv = data.n, data.nv
    return dict(
        x=[data.x[k] for k in range(n * nv)], y=[data.y[i] for i in range(n)],
        event=[data.event[i] for i in range(n)] if data.event else None,
        weights=[data.weights[i] for i in range(n)] if data.weights else None,
        names=[data.names[j].decode() for j in range(nv)] if data.names else None, n=n, nv=nv,
        survival=options.survival, max_terms=options.max_terms,
        max_sizes=list(options.max_sizes[:options.max_sizes_count]), penalty=options.penalty,
        balance=options.balance, threads=options.threads, permutations=options.permutations,
        folds=options.folds, seed=options.seed, best_mean=options.best_mean)


class Recorder:
    """Wraps _search._call: records what each fit is handed, then runs it."""

    def __init__(self):
        self.calls = []
        self.real = _search._call

    def __call__(self, call):
        self.calls.append(handed(call.data, call.options))
        return self.real(call)

    def search(self, *args, **kwargs):
        with mock.patch.object(_search, "_call", self):
            return boolsplit.search(*args, **kwargs)


class FakeFit:
    """Stands in for boolsplit_fit_run and the fit's getters
    (_native.routine): a fit of the given status, summary fields, reported
    model (terms from 0 and texts of both forms, their lists), groups,
    histogram ({position: count}) and notes. Other routines are the
    library's. ``calls`` records what boolsplit_fit_run was handed."""

    def __init__(self, status=0, message="", notes=(), summary=None, model=None, lists=None,
                 groups=None, histogram=None):
        self.status, self.message, self.notes = status, message, list(notes)
        self.fields = dict(has_results=int(status in (0, 1, 3, 4)), split_found=1,
                           chosen_size=1, size=1, penalty=0.5, best=1.5, bin_width=0.1,
                           candidates=7, hull_points=1, hull_size=[1], hull_score=[2.0],
                           hull_penalised=[1.5])
        self.fields.update(summary or {})
        self.reported = model or (((0,),), ((0,),), "x1", "NOT x1")
        self.lists = lists or ((0, 1, 0), (0, 1, 0))
        self.table, self.counts = groups, histogram or {}
        self.calls, self.names = [], []
        self.real = _native.routine

    def routine(self, name):
        return getattr(self, name, None) or self.real(name)

    def __call__(self, *args, **kwargs):
        with mock.patch.object(_native, "routine", self.routine):
            return boolsplit.search(*args, **kwargs)

    def boolsplit_fit_run(self, data, options, handle):
        data, options = data._obj, options._obj
        self.calls.append(handed(data, options))
        self.names = ([data.names[j].decode() for j in range(data.nv)] if data.names
                      else [f"x{j + 1}" for j in range(data.nv)])
        self.nv = data.nv
        handle._obj.value = 1
        return self.status

    def boolsplit_fit_free(self, handle):
        pass

    def boolsplit_fit_classify(self, handle, size, n, x, group):
        return 1  # the fake fit groups no rows (a survival result then has no curves)

    def boolsplit_fit_km(self, handle, g, time, at_risk, events, censored, survival, capacity):
        return -1  # no curve

    def boolsplit_fit_summary_get(self, handle, summary):
        s = summary._obj
        s.status, s.nv = self.status, self.nv
        for key, value in self.fields.items():
            if isinstance(value, list):
                getattr(s, key)[:len(value)] = value
            else:
                setattr(s, key, value)
        return 1

    def boolsplit_fit_message(self, handle):
        return self.message.encode()

    def boolsplit_fit_note(self, handle, i):
        return self.notes[i].encode() if i < len(self.notes) else None

    def boolsplit_fit_name(self, handle, j):
        return self.names[j].encode()

    def boolsplit_fit_model_get(self, handle, size, model):
        if size != 0 or not self.fields["split_found"]:
            return 0
        model._obj.size = self.fields["size"]
        return 1

    def boolsplit_fit_term(self, handle, size, form, term, members, room):
        terms = self.reported[0 if form == 1 else 1]
        if term >= len(terms):
            return -1
        for k, j in enumerate(terms[term][:room]):
            members[k] = j
        return len(terms[term])

    def boolsplit_fit_expression(self, handle, size, form):
        return self.reported[2 if form == 1 else 3].encode()

    def boolsplit_fit_model_lists(self, handle, size, lst1, lst0, length):
        if size != 0 or not self.fields["split_found"]:
            return 0
        for target, values in zip((lst1, lst0), self.lists):
            target[:length] = list(values) + [-1] * (length - len(values))
        return 1

    def boolsplit_fit_groups(self, handle, groups):
        if self.table is None:
            return 0
        ctypes_groups = groups._obj
        for code, (rows, weight, mean) in self.table.items():
            g = ctypes_groups.group[code]
            g.rows, g.weight, g.mean = rows, weight, mean
        return 1

    def boolsplit_fit_histogram(self, handle, counts):
        for pos, count in self.counts.items():
            counts[pos] = count
        return 1

    def boolsplit_fit_effect(self, handle, which, effect):
        return 0

    def boolsplit_fit_bootstrap_summary(self, handle, summary):
        return 0


ROWS = [[1, 0, None], [0, 1, 1], [1, 1, float("nan")], [0, 0, -1]]
Y = [1.0, 2.5, 3.0, 0.1]


class ArgumentsHandedOver(unittest.TestCase):
    def default_options(self):
        o = _native.FitOptions()
        _native.routine("boolsplit_fit_options_default")(o)
        return o

    def test_regression_layout(self):
        fake = FakeFit()
        fake(ROWS, Y, weights=[1, 2, 0, 3], max_terms=3, max_sizes=[3, 2, 2], penalty=0.25,
             balance=1.5)
        c = fake.calls[0]
        # bytes column by column, missing values as -1; the responses as
        # given, in double (the library shifts and scales them)
        self.assertEqual(c["x"], [1, 0, 1, 0, 0, 1, 1, 0, -1, 1, -1, -1])
        self.assertEqual((c["n"], c["nv"], c["survival"], c["event"], c["names"]),
                         (4, 3, 0, None, None))
        self.assertEqual((c["y"], c["weights"]), (Y, [1, 2, 0, 3]))
        self.assertEqual((c["max_terms"], c["max_sizes"], c["penalty"], c["balance"], c["threads"]),
                         (3, [3, 2, 2], 0.25, 1.5, 0))

    def test_survival_and_the_library_defaults(self):
        fake = FakeFit()
        fake([[1, 0], [0, 1], [1, 1]], time=[3, 1, 2], event=[True, 0, 1.0], threads=3,
             names=["a", "b"])
        c = fake.calls[0]
        self.assertEqual((c["x"], c["event"], c["threads"]), ([1, 0, 1, 0, 1, 1], [1.0, 0.0, 1.0], 3))
        self.assertEqual((c["survival"], c["y"], c["weights"], c["names"]),
                         (1, [3.0, 1.0, 2.0], None, ["a", "b"]))
        # what is not given is the library's default: automatic penalty, no
        # balance weight, its shape, seed and rule, no validation
        d = self.default_options()
        self.assertEqual(c["penalty"], -1.0)
        for key in ("balance", "max_terms", "permutations", "folds", "seed", "best_mean"):
            self.assertEqual(c[key], getattr(d, key), key)
        self.assertEqual(c["max_sizes"], [])

    def test_size_lists_go_as_given(self):
        # the library reads the list (a short one extended with its last value)
        cases = [({"max_terms": 3}, 3, []), ({"max_terms": 1}, 1, []),
                 ({"max_terms": 3, "max_sizes": 4}, 3, [4]),
                 ({"max_terms": 3, "max_sizes": (3, 2)}, 3, [3, 2]),
                 ({"max_terms": 2, "max_sizes": (3, 3)}, 2, [3, 3])]
        for kwargs, max_terms, sizes in cases:
            with self.subTest(**kwargs):
                fake = FakeFit()
                fake([[0], [1]], [1, 2], **kwargs)
                self.assertEqual((fake.calls[0]["max_terms"], fake.calls[0]["max_sizes"]),
                                 (max_terms, sizes))

    def test_validation_options(self):
        fake = FakeFit()
        fake([[0], [1]], [1, 2], permutations=9, cv=3, seed=2 ** 64 - 1, cv_rule="best")
        c = fake.calls[0]
        self.assertEqual((c["permutations"], c["folds"], c["seed"], c["best_mean"]),
                         (9, 3, 2 ** 64 - 1, 1))

    @unittest.skipUnless(HAVE_NUMPY, "numpy is not installed")
    def test_numpy_input_hands_over_the_same_buffers(self):
        import numpy as np
        rec = Recorder()
        X = np.array([[1, 0, np.nan], [0, 1, 1], [1, 1, np.nan], [0, 0, -1]])
        for variant in (X, X.astype(np.float32), np.asfortranarray(X), X[:, [0, 1, 2]]):
            rec.search(variant, np.array(Y), weights=np.array([1, 2, 0, 3], dtype=np.int64))
        rec.search(ROWS, Y, weights=[1, 2, 0, 3])
        rec.search(np.array([[True, False], [False, True]]), time=np.array([1.0, 2.0]),
                   event=np.array([1, 0]))
        for dtype in (np.uint8, np.uint64, np.int8):
            rec.search(np.array([[1, 0], [0, 1]], dtype=dtype), time=np.array([1.0, 2.0]),
                       event=np.array([1, 0]))
        first = rec.calls[0]
        for c in rec.calls[1:5]:
            self.assertEqual(c, first)
        self.assertEqual((rec.calls[5]["x"], rec.calls[5]["event"]), ([1, 0, 0, 1], [1.0, 0.0]))
        for c in rec.calls[6:]:
            self.assertEqual(c, rec.calls[5])

    @unittest.skipUnless(HAVE_PANDAS, "pandas is not installed")
    def test_pandas_input_hands_over_the_same_buffers(self):
        import pandas as pd
        rec = Recorder()
        df = pd.DataFrame({"a": [1, 0, 1, 0], "b": [0, 1, 1, 0],
                           "c": pd.array([None, 1, None, None], dtype="Int64")})
        res = rec.search(df, pd.Series(Y), weights=pd.Series([1, 2, 0, 3]))
        rec.search(ROWS, Y, weights=[1, 2, 0, 3], names=["a", "b", "c"])
        self.assertEqual(rec.calls[0], rec.calls[1])
        self.assertEqual(res.predictors, ("a", "b", "c"))


def never_called(call):
    raise AssertionError("the library's fit was called")


class RefusedBeforeTheCall(unittest.TestCase):
    """Input that cannot be read, and options the library refuses, raise
    ValueError before any fit: the texts of the ranges are the library's
    (boolsplit_fit_check_options), those of the Python forms are Python's."""

    CASES = [
        ("non-binary value", ([[0, 2], [1, 0]], [1, 2]), {}, "X\\[0\\]\\[1\\] is 2"),
        ("fraction", ([[0, 0.5], [1, 0]], [1, 2]), {}, "0.5"),
        ("text value", ([[0, "1"], [1, 0]], [1, 2]), {}, "'1'"),
        ("ragged rows", ([[0, 1], [1]], [1, 2]), {}, "ragged"),
        ("1-D X", ([0, 1], [1, 2]), {}, "2-D"),
        ("no rows", ([], []), {}, "the data need at least 1 predictor, not 0"),
        ("no columns", ([[], []], [1, 2]), {}, "the data need at least 1 predictor, not 0"),
        ("y too short", ([[0], [1]], [1]), {}, "y has 1 values but X has 2 rows"),
        ("y an int beyond the doubles", ([[0], [1]], [1, 10 ** 400]), {},
         "y\\[1\\] is beyond the range of 64-bit floats"),
        ("time an int beyond the doubles", ([[0], [1]],), {"time": [-10 ** 400, 2], "event": [1, 1]},
         "time\\[0\\] is beyond the range of 64-bit floats"),
        ("weight an int beyond the doubles", ([[0], [1]], [1, 2]), {"weights": [1, 10 ** 400]},
         "weights\\[1\\] is beyond the range of 64-bit floats"),
        ("y text", ([[0], [1]], [1, "2"]), {}, "numbers"),
        ("event text", ([[0], [1]],), {"time": [1, 2], "event": [1, "0"]}, "event must hold numbers"),
        ("fractional weight", ([[0], [1]], [1, 2]), {"weights": [1, 1.5]}, "whole numbers"),
        ("missing weight", ([[0], [1]], [1, 2]), {"weights": [1, None]}, "weights\\[1\\] is missing"),
        ("weight too large", ([[0], [1]], [1, 2]), {"weights": [1, 2 ** 31]}, "32-bit"),
        ("weights wrong length", ([[0], [1]], [1, 2]), {"weights": [1]}, "weights has 1 values"),
        ("no response", ([[0], [1]],), {}, "give y"),
        ("time without event", ([[0], [1]],), {"time": [1, 2]}, "give y"),
        ("both modes", ([[0], [1]], [1, 2]), {"time": [1, 2], "event": [1, 0]}, "not both"),
        ("max_terms 0", ([[0], [1]], [1, 2]), {"max_terms": 0}, "max_terms must be from 1 to 10, not 0"),
        ("max_terms 11", ([[0], [1]], [1, 2]), {"max_terms": 11}, "max_terms must be from 1 to 10, not 11"),
        ("max_terms fraction", ([[0], [1]], [1, 2]), {"max_terms": 2.5}, "whole number"),
        ("max_sizes 0", ([[0], [1]], [1, 2]), {"max_sizes": 0},
         "max_sizes: every size must be from 1 to 10 \\(size 1 is 0\\)"),
        ("max_sizes increasing", ([[0], [1]], [1, 2]), {"max_sizes": [1, 2]}, "not increase"),
        ("max_sizes too long", ([[0], [1]], [1, 2]), {"max_sizes": [2, 2, 1]},
         "max_sizes lists 3 sizes but max_terms is 2"),
        ("max_sizes beyond the options", ([[0], [1]], [1, 2]), {"max_sizes": [1] * 11},
         "max_sizes lists 11 sizes but max_terms is 2"),
        ("penalty NaN", ([[0], [1]], [1, 2]), {"penalty": float("nan")}, "penalty must be a finite number"),
        ("penalty beyond the floats", ([[0], [1]], [1, 2]), {"penalty": 1e39}, "fit a 32-bit float"),
        ("negative balance", ([[0], [1]], [1, 2]), {"balance": -1},
         "balance must be a finite number of 0 or more, not -1"),
        ("names wrong length", ([[0], [1]], [1, 2]), {"names": ["a", "b"]}, "names has 2 entries"),
        ("names repeated", ([[0, 1], [1, 0]], [1, 2]), {"names": ["a", "a"]}, "unique"),
        ("names a string", ([[0, 1], [1, 0]], [1, 2]), {"names": "ab"}, "single string"),
        ("name with NUL", ([[0, 1], [1, 0]], [1, 2]), {"names": ["a", "b\0"]}, "NUL"),
        ("threads negative", ([[0], [1]], [1, 2]), {"threads": -1},
         "threads must be 0 \\(one thread per core\\) or more, not -1"),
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
        ("too many predictors for the sizes", ([[0] * 2000, [1] * 2000], [1.0, 2.0]),
         {"max_sizes": 3}, "at most 1625 predictors with a first term size of 3, not 2000"),
    ]

    def test_cases(self):
        for label, args, kwargs, message in self.CASES:
            with self.subTest(label), mock.patch.object(_search, "_call", never_called):
                with self.assertRaisesRegex(ValueError, message) as cm:
                    boolsplit.search(*args, **kwargs)
                # a message quotes at most a short excerpt of the input
                self.assertLess(len(str(cm.exception)), 300)

    def test_the_library_refusals_are_status_five(self):
        with self.assertRaises(boolsplit.InputError) as cm:
            boolsplit.search([[0], [1]], [1, 2], max_terms=0)
        self.assertIsInstance(cm.exception, boolsplit.SearchError)
        self.assertEqual(cm.exception.status, 5)
        # the option's Python spelling before the library's text
        with self.assertRaisesRegex(boolsplit.InputError, "cv: folds must be 0"):
            boolsplit.search([[0], [1]], [1, 2], cv=1)

    @unittest.skipUnless(HAVE_NUMPY, "numpy is not installed")
    def test_numpy_cases(self):
        import numpy as np
        cases = [
            ("non-binary int", (np.array([[0, 3], [1, 0]]), [1, 2]), "X\\[0, 1\\] is 3"),
            ("non-binary float", (np.array([[0, 1], [0.25, 0]]), [1, 2]), "X\\[1, 0\\] is 0.25"),
            ("infinite", (np.array([[0, 1], [np.inf, 0]]), [1, 2]), "X\\[1, 0\\] is inf"),
            ("text array", (np.array([["0", "1"], ["1", "0"]]), [1, 2]), "X\\[0, 0\\] is '0'; text is not read"),
            ("object with text", (np.array([[0, "x"], [1, 0]], dtype=object), [1, 2]), "'x'"),
            ("3-D", (np.zeros((2, 2, 2)), [1, 2]), "2-D"),
            ("y 2-D", (np.zeros((2, 2)), np.zeros((2, 1))), "1-D"),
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
        cases = [
            ("text cell", pd.DataFrame({"a": [0, 1], "b": ["0", "yes"]}), [1, 2], "column 'b'"),
            ("value 2", pd.DataFrame({"a": [0, 1], "b": [0, 2]}), [1, 2], "row 1, column 'b' is 2"),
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


class OptionsTable(unittest.TestCase):
    """The options of tests/options_table.json, as the other front ends read
    them: the library's reading of the term sizes, or its refusal text
    (with the Python spelling of an option before it where the two differ)."""

    NUMBERS = {"NaN": math.nan, "Infinity": math.inf, "-Infinity": -math.inf}
    ARGUMENTS = {"penalty": "penalty", "balance": "balance", "threads": "threads",
                 "permutations": "permutations", "folds": "cv"}

    def reading(self, options):
        out = (ctypes.c_int32 * 10)()
        given = (ctypes.c_int32 * 10)(*options.max_sizes)
        _native.routine("boolsplit_read_max_sizes")(options.max_terms, given,
                                                    options.max_sizes_count, out, None, 0)
        return list(out[:options.max_terms])

    def test_cases(self):
        with open(os.path.join(REPO_ROOT, "tests", "options_table.json"), encoding="utf-8") as f:
            cases = json.load(f)["cases"]
        for case in cases:
            if "size" in case or "bootstrap" in case:
                continue  # the package reports the search's choice and runs no bootstrap
            kwargs = {self.ARGUMENTS[key]: self.NUMBERS.get(value, value)
                      for key, value in case.items() if key in self.ARGUMENTS}
            sizes = case["max_sizes"]
            for max_sizes in ([sizes or None] + ([sizes[0]] if len(sizes) == 1 else [])):
                with self.subTest(case["about"], max_sizes=max_sizes):
                    args = (case.get("nv", 10), False, case["max_terms"], max_sizes,
                            kwargs.get("penalty"), kwargs.get("balance", 0.0),
                            kwargs.get("threads", 0), kwargs.get("permutations", 0),
                            kwargs.get("cv", 0), None, "one-se")
                    if "refusal" in case:
                        with self.assertRaises(boolsplit.InputError) as cm:
                            _search._options(*args)
                        prefix = "cv: " if case["refusal"].startswith("folds ") else ""
                        self.assertEqual(str(cm.exception), prefix + case["refusal"])
                    else:
                        self.assertEqual(self.reading(_search._options(*args)), case["reading"])


class RefusedByTheFit(unittest.TestCase):
    """Data whose values the library refuses: InputError (status 5, a
    ValueError) with the library's reason, before any search."""

    CASES = [
        ("y missing but one", ([[0], [1]], [1, float("nan")]), {}, "only one row has both"),
        ("y None", ([[0], [1]], [None, None]), {}, "no row has both a weight above 0 and a response"),
        ("every weight 0", ([[0], [1]], [1, 2]), {"weights": [0, 0]}, "no row has both"),
        ("no events", ([[0], [1]],), {"time": [1, 2], "event": [0, 0]}, "no row of the search has an event"),
        ("y infinite", ([[0], [1]], [1, float("inf")]), {},
         "a response is infinite: response inf in row 1 \\(from 0\\)"),
        ("negative weight", ([[0], [1]], [1, 2]), {"weights": [1, -1]},
         "weight -1 in row 1 \\(from 0\\) is negative"),
        ("weights total too large", ([[0], [1]], [1, 2]), {"weights": [2 ** 30, 2 ** 30]},
         "the weights add up to more than 2147483647"),
        ("negative time", ([[0], [1]],), {"time": [1, -2], "event": [1, 0]},
         "a survival time is below 0: time -2 in row 1 \\(from 0\\)"),
        ("event not 0/1", ([[0], [1]],), {"time": [1, 2], "event": [1, 2]},
         "event value 2 in row 1 \\(from 0\\) is not 0 or 1"),
        ("event missing", ([[0], [1]],), {"time": [1, 2], "event": [1, None]},
         "the event indicator in row 1 \\(from 0\\) is missing"),
    ]

    def test_cases(self):
        for label, args, kwargs, message in self.CASES:
            with self.subTest(label):
                with self.assertRaisesRegex(boolsplit.InputError, message) as cm:
                    boolsplit.search(*args, **kwargs)
                self.assertEqual(cm.exception.status, 5)
                self.assertIsInstance(cm.exception, ValueError)

    @unittest.skipUnless(HAVE_NUMPY, "numpy is not installed")
    def test_arrays(self):
        import numpy as np
        cases = [("y NaN", (np.zeros((2, 2)), np.array([np.nan, np.nan])), "no row has both"),
                 ("no rows", (np.zeros((0, 2)), np.zeros(0)), "the data need at least 1 row, not 0")]
        for label, args, message in cases:
            with self.subTest(label), self.assertRaisesRegex(boolsplit.InputError, message):
                boolsplit.search(*args)

    @unittest.skipUnless(HAVE_PANDAS, "pandas is not installed")
    def test_frames(self):
        import pandas as pd
        with self.assertRaisesRegex(boolsplit.InputError, "only one row"):
            boolsplit.search(pd.DataFrame({"a": [0, 1]}), pd.Series([1.0, None]))


class Notes(unittest.TestCase):
    """The fit's notes on the data are warnings, and only they."""

    def test_columns_holding_minus_one_and_one_but_no_zero(self):
        # (rows, warned columns): -1 with 1 and no 0 is read as a -1/+1
        # code; a column with 0s is not. The library sees bytes, so NaN and
        # None (-1 there) count as -1.
        nan = float("nan")
        cases = [([[1, 0], [-1, 1], [1, 0]], ["x1"]),
                 ([[1, -1], [-1, 1], [-1, 1]], ["x1", "x2"]),
                 ([[1, 0], [nan, 1], [None, 0]], ["x1"]),
                 ([[1, 0], [-1, 1], [0, 0]], [])]
        for rows, warned in cases:
            with self.subTest(rows=rows), warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                boolsplit.search(rows, [1.0, 2.0, 3.0])
            texts = [str(w.message) for w in caught]
            self.assertEqual(len(texts), len(warned), texts)
            for name, text in zip(warned, texts):
                self.assertIn(f"column {name!r} holds -1 and 1 but no 0: -1 means missing", text)

    def test_every_note_warns_in_order(self):
        fake = FakeFit(notes=["first note", "second note"])
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            fake([[0], [1]], [1, 2])
        self.assertEqual([str(w.message) for w in caught], ["first note", "second note"])
        self.assertTrue(all(w.filename == __file__ for w in caught), [w.filename for w in caught])

    def test_no_warning_for_an_ordinary_response_below_zero(self):
        # centred or with negative values: shifted by the library, silently
        rows = [[1], [0], [1], [0]]
        for y in ([-1.5, 0.5, -0.5, 1.5], [1.0, -2.0, 3.0, -4.0]):
            with self.subTest(y=y), warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                res = boolsplit.search(rows, y)
            self.assertEqual(caught, [])
            self.assertEqual(res.response_shift, min(y))


class StatusesAndOutputs(unittest.TestCase):
    def test_statuses_five_and_six_raise(self):
        # status 5 says the library's reason, as a ValueError; 6 the status too
        for status, why, error, text in (
                (5, "at most 1625 predictors with a first term size of 3", boolsplit.InputError,
                 "at most 1625 predictors with a first term size of 3"),
                (6, "out of memory", boolsplit.SearchError,
                 "boolsplit search failed with status 6: " + boolsplit.STATUS_TEXT[6] +
                 " (out of memory)")):
            with self.subTest(status=status):
                with self.assertRaises(error) as cm:
                    FakeFit(status=status, message=why)([[0], [1]], [1, 2])
                self.assertEqual(cm.exception.status, status)
                self.assertEqual(cm.exception.status_text, boolsplit.STATUS_TEXT[status])
                self.assertEqual(str(cm.exception), text)
                self.assertEqual(isinstance(cm.exception, ValueError), status == 5)
                copy = pickle.loads(pickle.dumps(cm.exception))
                self.assertEqual((type(copy), copy.status, str(copy)),
                                 (error, status, text))

    def test_a_fit_that_could_not_be_made_is_status_six(self):
        fake = FakeFit(status=6)
        fake.boolsplit_fit_run = lambda data, options, handle: 6  # *fit stays NULL
        with self.assertRaises(boolsplit.SearchError) as cm:
            fake([[0], [1]], [1, 2])
        self.assertEqual(cm.exception.status, 6)

    def test_status_five_names_the_predictor_limit(self):
        # 40 predictors with terms of up to 10 members: 11 x C(41, 11) is
        # beyond 32 bits; 34 predictors is the most that fits (10 x C(35,
        # 10) = 1,835,793,960). The words are the library's.
        with self.assertRaises(boolsplit.SearchError) as cm:
            boolsplit.search([[0] * 40, [1] * 40], [1, 2], max_sizes=[10, 1])
        self.assertEqual(cm.exception.status, 5)
        self.assertIn("at most 34 predictors with a first term size of 10, not 40",
                      str(cm.exception))

    def test_repr_is_one_short_line(self):
        res = FakeFit(model=(((0,),), ((0,),), '"a b"', 'NOT "a b"'))([[0], [1]], [1, 2],
                                                                      names=["a b"])
        text = repr(res)
        self.assertEqual(text, "SearchResult(mode='regression', status=0, expression='\"a b\"', "
                               "chosen_size=1, best=1.5, penalty=0.5, candidates=7)")
        self.assertEqual(repr(res.model), "Model('\"a b\"', 1 predictors)")

    def test_help_states_the_defaults(self):
        doc = boolsplit.search.__doc__
        self.assertIn("default None: 3 for the first term, 1 for the others", doc)
        self.assertIn("None: the library's default, 2", doc)
        o = _native.FitOptions()
        _native.routine("boolsplit_fit_options_default")(o)
        read = (ctypes.c_int32 * 10)()
        _native.routine("boolsplit_read_max_sizes")(o.max_terms, None, 0, read, None, 0)
        self.assertEqual((o.max_terms, list(read[:o.max_terms])), (2, [3, 1]))

    def test_statuses_one_three_four_are_reported(self):
        for status in (0, 1, 3, 4):
            with self.subTest(status=status):
                res = FakeFit(status=status)([[0], [1]], [1, 2])
                self.assertEqual((res.status, res.status_text),
                                 (status, boolsplit.STATUS_TEXT[status]))
                self.assertIsNotNone(res.model)

    def test_status_two_has_no_model_and_warns_with_the_fit_message(self):
        fake = FakeFit(status=2, message="the penalty 9 is too large",
                       summary=dict(split_found=0, chosen_size=0, hull_points=0, best=-0.5,
                                    penalty=9.0, candidates=2))
        with self.assertWarns(UserWarning) as cm:
            res = fake([[0], [1]], [1, 2], penalty=9.0)
        self.assertEqual(str(cm.warning), "the penalty 9 is too large")
        self.assertEqual((res.status, res.model, res.hull, res.chosen_size), (2, None, (), None))
        self.assertEqual((res.best, res.penalty, res.candidates, res.lst1, res.lst0),
                         (-0.5, 9.0, 2, (), ()))
        self.assertIn("no results", res.status_text)
        with self.assertRaisesRegex(RuntimeError, "status 2"):
            res.evaluate([[0]])
        self.assertIn("status 2", str(res))

    def test_outputs_read_back(self):
        fake = FakeFit(summary=dict(hull_points=3, hull_size=[1, 3, 4], hull_score=[2.0, 5.0, 5.5],
                                    hull_penalised=[1.25, 2.75, 2.5], chosen_size=3, size=3,
                                    penalty=0.75, candidates=42, best=2.75, bin_width=0.125),
                       model=(((2, 4), (1,)), ((1, 2), (1, 4)), "(c AND e) OR b",
                              "(NOT b AND NOT c) OR (NOT b AND NOT e)"),
                       lists=((0, 3, 5, 0, 2, 0), (0, 2, 3, 0, 2, 5, 0)),
                       groups={1: (1, 1, 2.0), 0: (1, 1, 1.0)},
                       histogram={0: 4, 100: 2, 1999: 9})
        rows = [[0, 1, 0, 1, 1], [1, 0, 1, 0, 0]]
        res = fake(rows, [1, 2], names=list("abcde"))
        self.assertEqual(res.lst1, (0, 3, 5, 0, 2, 0))
        self.assertEqual(res.lst0, (0, 2, 3, 0, 2, 5, 0))
        m = res.model
        self.assertEqual(m.term_indices, ((2, 4), (1,)))
        self.assertEqual(m.terms, (("c", "e"), ("b",)))
        self.assertEqual(m.complement_terms, (("b", "c"), ("b", "e")))
        self.assertEqual(res.expression, "(c AND e) OR b")
        self.assertEqual(res.complement, "(NOT b AND NOT c) OR (NOT b AND NOT e)")
        self.assertEqual([(p.size, p.score, p.penalised, p.chosen) for p in res.hull],
                         [(1, 2.0, 1.25, False), (3, 5.0, 2.75, True), (4, 5.5, 2.5, False)])
        self.assertEqual((res.chosen_size, res.best, res.penalty, res.bin_width, res.candidates),
                         (3, 2.75, 0.75, 0.125, 42))
        # bin b of size s at (b-1) + 100 (s-1)
        self.assertEqual((len(res.hist), {len(r) for r in res.hist}), (20, {100}))
        self.assertEqual((res.hist[0][0], res.hist[1][0], res.hist[19][99]), (4, 2, 9))
        self.assertEqual(sum(map(sum, res.hist)), 15)
        self.assertEqual([(g.group, g.description, g.mean) for g in res.groups],
                         [(1, "(c AND e) OR b", 2.0),
                          (0, "(NOT b AND NOT c) OR (NOT b AND NOT e)", 1.0)])
        # evaluate uses the model's lists with the library's rule
        self.assertEqual(res.evaluate([[0, 0, 1, 0, 1], [0, 1, 0, 0, 0], [1, 0, 0, 1, 0],
                                       [0, -1, 1, 0, 1], [0, 0, 1, -1, 0]]), [1, 1, 0, -1, 0])
        d = res.to_dict()
        self.assertEqual(d["model"]["terms"], [["c", "e"], ["b"]])
        self.assertEqual((d["chosen_size"], d["hull"][1]["chosen"], d["mode"]), (3, True, "regression"))

    def test_no_hull_point_chosen(self):
        res = FakeFit(summary=dict(chosen_size=0, best=0.0))([[0], [1]], [1, 2])
        self.assertIsNone(res.chosen_size)
        self.assertFalse(any(p.chosen for p in res.hull))
        self.assertEqual(res.to_dict()["chosen_size"], 0)

    def test_group_summaries(self):
        # x1 splits; the row with weight 0 and the missing value are in
        # neither group, the negative response is a value (floors off: the
        # groups are smaller than the automatic floor)
        rows = [[1], [1], [0], [0], [1], [-1]]
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            res = boolsplit.search(rows, [2.0, 4.0, 1.0, 9.0, -1.0, 5.0],
                                   weights=[1, 3, 2, 0, 1, 1], min_group=0)
        self.assertEqual(res.expression, "x1")
        g1, g0 = res.groups
        self.assertEqual((g1.group, g1.rows, g1.weight, g1.mean), (1, 3, 5, 2.6))
        self.assertEqual((g0.group, g0.rows, g0.weight, g0.mean), (0, 1, 2, 1.0))
        self.assertEqual(res.unclassified, 1)
        self.assertEqual(res.neither, {"missing_predictor": 1, "zero_weight": 1,
                                       "missing_response": 0})
        surv = boolsplit.search(rows, time=[1, 2, 3, 4, 5, 6], event=[1, 1, 0, 1, 1, 1],
                                weights=[1, 3, 2, 0, 1, 1], min_group=0, min_events=0)
        s1, s0 = surv.groups
        self.assertEqual((s1.rows, s1.weight, s1.events, s0.rows, s0.weight, s0.events),
                         (3, 5, 5, 1, 2, 0))


class CountsBeyond32Bits(unittest.TestCase):
    """candidates and the histogram are the fit's 64-bit counts."""

    BIG, BIN = 3_000_000_000, 5_000_000_007

    def search(self):
        fake = FakeFit(summary=dict(candidates=self.BIG), histogram={0: self.BIN, 150: 12})
        return fake([[0], [1], [1]], [1.0, 2.0, 2.5])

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
