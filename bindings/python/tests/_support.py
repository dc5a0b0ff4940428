"""Shared fixtures of the Python tests: the package on sys.path, seeded data
with a planted expression, and direct calls of the library's routines
through boolsplit.lowlevel (the independent side of every comparison)."""

import ctypes
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE_ROOT = os.path.dirname(HERE)
REPO_ROOT = os.path.normpath(os.path.join(PACKAGE_ROOT, os.pardir, os.pardir))
HEADER = os.path.join(REPO_ROOT, "include", "boolsplit.h")
if PACKAGE_ROOT not in sys.path:
    sys.path.insert(0, PACKAGE_ROOT)

# no progress display in the tests unless one asks for it
os.environ.setdefault("BOOLSPLIT_PROGRESS", "0")

import boolsplit  # noqa: E402
from boolsplit import lowlevel  # noqa: E402

try:
    import numpy  # noqa: F401
    HAVE_NUMPY = True
except ImportError:
    HAVE_NUMPY = False

try:
    import pandas  # noqa: F401
    HAVE_PANDAS = True
except ImportError:
    HAVE_PANDAS = False

try:
    import matplotlib
    matplotlib.use("Agg")  # no window: the tests draw off screen
    HAVE_MATPLOTLIB = True
except ImportError:
    HAVE_MATPLOTLIB = False

i32, f32, f64 = ctypes.c_int32, ctypes.c_float, ctypes.c_double
ptr = ctypes.pointer


def planted_regression(n=300, nv=8, seed=11, missing=0.0):
    """Rows of 0/1 (-1 missing with the given rate) and responses that are
    high exactly where (x1 AND x2) OR x5 holds."""
    rng = random.Random(seed)
    rows, y = [], []
    for _ in range(n):
        row = [rng.randint(0, 1) for _ in range(nv)]
        truth = 1 if (row[0] and row[1]) or row[4] else 0
        # kept at 0 or more: the scoring leaves negative responses out
        y.append(max(0.0, 1.0 + 2.0 * truth + rng.gauss(0.0, 0.5)))
        rows.append([-1 if rng.random() < missing else v for v in row])
    return rows, y


def planted_survival(n=400, nv=6, seed=5):
    """Rows, times and events where rows with x2 OR x4 fail three times as fast."""
    rng = random.Random(seed)
    rows, time, event = [], [], []
    for _ in range(n):
        row = [rng.randint(0, 1) for _ in range(nv)]
        rate = 3.0 if (row[1] or row[3]) else 1.0
        t = rng.expovariate(rate)
        c = rng.expovariate(0.3)
        rows.append(row)
        time.append(round(min(t, c), 4))
        event.append(1 if t <= c else 0)
    return rows, time, event


def long_search(n=3000, nv=60, seed=7):
    """Random rows and responses on which a search with max_sizes (2, 2) on
    one thread runs for seconds (the interrupt tests stop it early)."""
    rng = random.Random(seed)
    rows = [[rng.randint(0, 1) for _ in range(nv)] for _ in range(n)]
    return rows, [rng.random() for _ in range(n)]


def direct_dolum(rows, y, wt, mxterm, mxsize, pen=-1.0, texp=0.0, events=None):
    """dolum_ called by hand: every argument built here, by reference."""
    n, nv = len(rows), len(rows[0])
    cols = [[r[j] for r in rows] for j in range(nv)]
    if events is not None:
        cols.append(list(events))
    x = lowlevel.int32_array([v for c in cols for v in c])
    out = dict(lst1=lowlevel.int32_array([-1] * lowlevel.LIST_LEN),
               lst0=lowlevel.int32_array([-1] * lowlevel.LIST_LEN),
               hx=lowlevel.float32_array([-1.0] * 20), hy=lowlevel.float32_array(20),
               hist=lowlevel.int32_array(2000), ichos=i32(0), pen=f32(pen), ierr=i32(-1),
               ncand=i32(0), best=f32(0), binw=f32(0))
    lowlevel.dolum_(x, lowlevel.float32_array(y), lowlevel.int32_array(wt), ptr(i32(n)),
                    ptr(i32(nv)), ptr(i32((n - 1) * (nv + 10) + nv)), out["lst1"], out["lst0"],
                    out["hx"], out["hy"], ptr(out["ichos"]), ptr(out["pen"]), ptr(out["ierr"]),
                    ptr(out["ncand"]), ptr(i32(mxterm)), lowlevel.int32_array(mxsize),
                    ptr(out["best"]), out["hist"], ptr(out["binw"]), ptr(f32(texp)),
                    ptr(i32(0 if events is None else 1)))
    return {k: (v.value if hasattr(v, "value") else list(v)) for k, v in out.items()}


def crnch_split(rows, y, wt, terms1, terms0):
    """(nexp, ntrn, score) of crnch_ for the expression terms1 (literal 1)
    against terms0; terms hold 0-based columns."""
    xr, stride = lowlevel.row_form(rows)
    lowlevel.dims_[0] = stride
    ec, es, em, _ = lowlevel.term_list([[j + 1 for j in t] for t in terms1])
    tc, ts, tm, _ = lowlevel.term_list([[j + 1 for j in t] for t in terms0])
    d = [f64() for _ in range(5)]
    sums = [lowlevel.float64_array(100) for _ in range(4)]
    nexp, ntrn, necnt, ntcnt, score = i32(), i32(), i32(), i32(), f32()
    lowlevel.crnch_(xr, lowlevel.float32_array(y), ptr(i32(len(rows))), em, ptr(ec), es, tm,
                    ptr(tc), ts, ptr(i32(1)), lowlevel.int32_array(wt), ptr(i32(1)), ptr(d[0]),
                    ptr(d[1]), ptr(d[2]), ptr(d[3]), ptr(i32(0)), *sums, ptr(nexp), ptr(ntrn),
                    ptr(d[4]), ptr(necnt), ptr(ntcnt), ptr(score))
    return nexp.value, ntrn.value, score.value


def dtaloo_groups(rows, y, wt, expr, lit, trans):
    """Weighted counts of dtaloo_'s expression-true and transposition-true
    groups for expr (literal ``lit``) and trans; terms hold 0-based columns."""
    xr, stride = lowlevel.row_form(rows)
    lowlevel.dims_[0] = stride
    ec, es, em, _ = lowlevel.term_list([[j + 1 for j in t] for t in expr])
    tc, ts, tm, _ = lowlevel.term_list([[j + 1 for j in t] for t in trans])
    ecnt, tcnt = lowlevel.int32_array(101), lowlevel.int32_array(101)
    esum, essq, tsum, tssq = (lowlevel.float64_array(101) for _ in range(4))
    lowlevel.dtaloo_(xr, lowlevel.float32_array(y), ptr(i32(len(rows))), em, ptr(ec), es, tm,
                     ptr(tc), ts, ptr(i32(lit)), lowlevel.int32_array(wt), ptr(i32(1)), ecnt,
                     esum, essq, tcnt, tsum, tssq, ptr(i32(0)))
    return ecnt[ec.value], tcnt[tc.value]


def logrank_split(rows, time, event, wt, terms1):
    """(ng0, ng1, score) of logrnk_ for terms1 with literal 1 and the
    missing-value screen on, as the search scores it."""
    n = len(rows)
    xr, stride = lowlevel.row_form(rows)
    lowlevel.dims_[0] = stride
    ec, es, em, _ = lowlevel.term_list([[j + 1 for j in t] for t in terms1])
    ng0, ng1, score = i32(), i32(), f32()
    lowlevel.logrnk_(xr, lowlevel.float32_array(time), lowlevel.int32_array(event), ptr(i32(n)),
                     em, ptr(ec), es, ptr(i32(1)), lowlevel.int32_array(wt), ptr(i32(1)),
                     ptr(ng0), ptr(ng1), ptr(score), ptr(i32(0)), lowlevel.int32_array(n),
                     lowlevel.float32_array(n))
    return ng0.value, ng1.value, score.value


def weight_by_group(groups, wt, keep=None):
    """Total weight of the rows in group 1 and in group 0."""
    totals = {1: 0, 0: 0, -1: 0}
    for k, (g, w) in enumerate(zip(groups, wt)):
        if keep is None or keep[k]:
            totals[int(g)] += w
    return totals[1], totals[0]


def as_term_sets(terms):
    return {frozenset(t) for t in terms}


def close(a, b, rel=1e-6):
    return math.isclose(a, b, rel_tol=rel, abs_tol=1e-12)
