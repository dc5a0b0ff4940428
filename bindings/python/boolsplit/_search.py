"""boolsplit.search: one call of dolum_ from Python data.

The data are checked first (every fault is a ValueError raised before the
library is called), then copied into the 32-bit buffers that dolum_ takes by
reference, and the outputs are read back into a SearchResult.
"""

from __future__ import annotations

import ctypes
import threading
import warnings

from . import _inputs, _rules, lowlevel
from ._refusal import refusal_text
from ._model import Model, summarise_groups
from ._result import HullPoint, SearchError, SearchResult, status_text

DEFAULT_MAX_TERMS = 2
DEFAULT_MAX_SIZES = None  # (3, 1, 1, ...): see _inputs.shape_limits

# The library keeps one search's state in static storage, and ctypes
# releases the interpreter lock during the call: searches from several
# threads must take turns.
_search_lock = threading.Lock()


def _dolum():
    return lowlevel.routine("dolum_")


def _check_sizes(n, nv):
    if n < 1:
        raise ValueError("X has no rows")
    if nv < 1:
        raise ValueError("X has no predictor columns")
    limit = _inputs.INT32_MAX
    nwork = (n - 1) * (nv + lowlevel.ROW_PAD) + nv
    if n > limit or nv + lowlevel.ROW_PAD > limit or nwork > limit:
        raise ValueError(f"X ({n} rows x {nv} predictors) is too large for the library's "
                         f"32-bit work array: (n-1)(nv+10)+nv = {nwork} exceeds {limit}")
    return nwork


def search(X, y=None, *, time=None, event=None, weights=None, max_terms=DEFAULT_MAX_TERMS,
           max_sizes=DEFAULT_MAX_SIZES, penalty=None, balance=0.0, names=None):
    """Search the Boolean expression over the binary columns of X that best
    splits the rows into two groups.

    X: 2-D array-like (list of rows, numpy array or pandas DataFrame) of 0/1
    values; NaN, None or -1 mark a missing value. Regression: give ``y``,
    one response per row (the groups are compared by between-group sum of
    squares; None or NaN is a missing response, which leaves its row out; a
    response below 0 is a value: the search sees the response shifted so
    that its minimum is 0, which changes no score, and a warning says so).
    Survival: give ``time`` (0 or more; None or NaN missing) and ``event``
    (1 = event, 0 = censored) instead (log-rank statistic). Any unit will
    do: the library scales the response by a power of two into the range
    its arithmetic is safe in, and every score is reported in the units
    given.

    weights: whole numbers, 0 or more, one per row (default 1; 0 leaves a
    row out). max_terms: largest number of terms of a candidate (1 to 10).
    max_sizes: largest term size at each term position, one whole number
    for all positions or a non-increasing sequence of max_terms of them
    (default None: 3 for the first term, 1 for the others, i.e. (3, 1) with
    max_terms=2; larger limits multiply the number of candidates).
    penalty: penalty per unit of model size, 0 or more; None lets the
    library choose it (0.03 times the best single-variable score).
    balance: exponent t of the (p(1-p))^t weight on every score, 0 or more
    (0: no weight). names: one name per column (default: the DataFrame's
    columns, else x1, x2, ...).

    Returns a SearchResult. Statuses 2 to 4 are reported on it (status 2,
    a penalty too large for the data, also warns); statuses 5 and 6 raise
    SearchError (status 5 with the library's reason, such as the number of
    predictors the term sizes allow). Bad input, and data that cannot be
    searched (no row with a weight and a response, a single one, no event,
    a negative time), raise ValueError. Data without any split scoring
    above 0 give a result with ``split_found`` False and no model. A column
    that holds -1 and 1 but no 0 gives a warning: -1 means missing, so a
    column coded -1/+1 must be recoded to 0/1 first.
    """
    matrix = _inputs.binary_matrix(X)
    n = matrix.n
    nwork = _check_sizes(n, matrix.nv)
    if y is not None and (time is not None or event is not None):
        raise ValueError("give y (regression) or time and event (survival), not both")
    if y is None and (time is None or event is None):
        raise ValueError("give y for a regression search, or both time and event for a "
                         "survival search")
    survival = y is None
    if survival:
        response = _inputs.response_vector(time, "time", n)
        events = _inputs.indicator_vector(event, "event", n)
    else:
        response = _inputs.response_vector(y, "y", n)
        events = None
    wts = _inputs.weight_vector(weights, n)
    mxterm, mxsize = _inputs.shape_limits(max_terms, max_sizes, lowlevel.MAX_SHAPE)
    pen = -1.0 if penalty is None else _inputs.real_number(penalty, "penalty")
    texp = _inputs.real_number(balance, "balance")
    predictors = tuple(_inputs.predictor_names(names, matrix))
    for j in matrix.signed_columns():
        warnings.warn(f"column {predictors[j]!r} holds -1 and 1 but no 0: -1 means missing, so "
                      f"its -1 rows take no part where it is used; recode a -1/+1 column to "
                      f"0/1", stacklevel=2)
    searched, scaling = _rules.prepare_response(response, wts, events, survival,
                                                "time" if survival else "y")
    if scaling.shift != 0:
        warnings.warn(f"{scaling.negative} responses are below 0: the search sees y - "
                      f"({scaling.shift:.7g}), whose minimum is 0 (scores do not change; means "
                      f"are in the units of y)", stacklevel=2)
    if pen >= 0:
        pen *= scaling.score_factor

    storage, x = _rules.column_major(matrix, events)  # storage stays alive through the call
    raw = _call(x, searched, wts, n, matrix.nv, nwork, mxterm, mxsize, pen, texp, survival)
    if raw["ierr"] == 5:
        raise SearchError(5, refusal_text(matrix.nv, mxterm, mxsize))
    return _result(raw, x, matrix, predictors, searched, scaling, response, wts, events,
                   survival, texp)


def _call(x, response, wts, n, nv, nwork, mxterm, mxsize, pen, texp, survival):
    """Runs dolum_ on freshly made buffers; returns them, read back."""
    i32, f32 = ctypes.c_int32, ctypes.c_float
    out = {
        "lst1": lowlevel.int32_array([-1] * lowlevel.LIST_LEN),
        "lst0": lowlevel.int32_array([-1] * lowlevel.LIST_LEN),
        "hx": lowlevel.float32_array([-1.0] * lowlevel.MAX_MODEL),
        "hy": lowlevel.float32_array(lowlevel.MAX_MODEL),
        "hist": lowlevel.int32_array(lowlevel.HIST_LEN),
        "ichos": i32(0), "pen": f32(pen), "ierr": i32(-1), "ncand": i32(0),
        "best": f32(0.0), "binw": f32(0.0),
    }
    y = response  # the float buffer of boolsplit_prepare_response
    wt = lowlevel.int32_array(wts)
    sizes = lowlevel.int32_array(mxsize)
    p = ctypes.pointer
    with _search_lock:
        _dolum()(x, y, wt, p(i32(n)), p(i32(nv)), p(i32(nwork)), out["lst1"], out["lst0"],
                 out["hx"], out["hy"], p(out["ichos"]), p(out["pen"]), p(out["ierr"]),
                 p(out["ncand"]), p(i32(mxterm)), sizes, p(out["best"]), out["hist"],
                 p(out["binw"]), p(f32(texp)), p(i32(1 if survival else 0)))
        if out["ierr"].value == 2:
            # The search cannot tell the best single score after status 2.
            out["single"] = ctypes.c_float(_rules.best_single_score(x, y, wt, n, nv, survival))
    return {k: (v.value if hasattr(v, "value") else list(v)) for k, v in out.items()}


def _hull(raw, chosen_size, score_factor):
    points = []
    pen = raw["pen"]
    for size, score in zip(raw["hx"], raw["hy"][:_rules.hull_points(raw["hx"])]):
        penalised = lowlevel.float32_array([score - pen * size])[0]  # as the search rounds it
        points.append(HullPoint(int(size), score / score_factor, penalised / score_factor,
                                chosen_size is not None and int(size) == chosen_size))
    return tuple(points)


def _written_list(values):
    """The part of an output-list buffer that the library wrote."""
    end = 0
    while end < len(values) and values[end] != -1:
        end += 1
    return tuple(values[:end])


def _result(raw, x, matrix, predictors, searched, scaling, response, wts, events, survival,
            texp):
    status = raw["ierr"]
    if status in (5, 6) or not 0 <= status <= 6:
        raise SearchError(status)
    factor = scaling.score_factor
    chosen = raw["ichos"] if raw["ichos"] >= 1 else None
    found = status != 2 and _rules.split_found(raw["hx"], raw["hy"])
    model, groups, neither, groups_score = None, (), dict.fromkeys(_rules.NEITHER_REASONS, 0), None
    if status == 2:
        warnings.warn(_rules.penalty_message(raw["pen"] / factor, raw["single"] / factor),
                      stacklevel=3)
    if found:
        terms1 = _rules.terms_of_list(raw["lst1"], matrix.nv)
        terms0 = _rules.terms_of_list(raw["lst0"], matrix.nv)
        model = Model(predictors, terms1, terms0)
        codes = _rules.classify(x, matrix.n, matrix.nv, raw["lst1"], raw["lst0"], searched,
                                lowlevel.int32_array(wts))
        groups, neither, groups_score = summarise_groups(model, codes, matrix.n, response, wts,
                                                         events, texp)
    hist = [raw["hist"][s * lowlevel.HIST_BINS:(s + 1) * lowlevel.HIST_BINS]
            for s in range(lowlevel.MAX_MODEL)]
    return SearchResult(
        status=status, status_text=status_text(status),
        mode="survival" if survival else "regression", model=model,
        chosen_size=chosen if model is not None else None, best=raw["best"] / factor,
        penalty=raw["pen"] / factor, bin_width=raw["binw"] / factor, candidates=raw["ncand"],
        hull=_hull(raw, chosen, factor) if model is not None else (),
        hist=hist, lst1=_written_list(raw["lst1"]), lst0=_written_list(raw["lst0"]),
        groups=groups, unclassified=neither["missing_predictor"], predictors=predictors,
        split_found=found, neither=neither, groups_score=groups_score,
        response_shift=scaling.shift)
