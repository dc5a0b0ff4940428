"""boolsplit.search: one call of the library's boolsplit_search from Python data.

The data are checked first (every fault is a ValueError raised before the
library is called), then copied into the compact buffers the library reads
(predictors as bytes), and the outputs are read back into a SearchResult.
The search runs on every core unless ``threads`` says otherwise, with
results identical for any number of threads; searches from several Python
threads run at the same time. Ctrl-C stops a search of the main thread
within a fraction of a second and raises KeyboardInterrupt.
"""

from __future__ import annotations

import ctypes
import numbers
import signal
import threading
import warnings
from dataclasses import dataclass
from typing import Optional, Sequence

from . import _inputs, _native, _rules, _validation, lowlevel
from ._model import Model, summarise_groups
from ._result import HullPoint, SearchError, SearchResult, status_text


def _has_results(status):
    """True for the statuses after which the search wrote its results."""
    return status in (0, 1, 3, 4)

DEFAULT_MAX_TERMS = 2
DEFAULT_MAX_SIZES = None  # (3, 1, 1, ...): see _inputs.shape_limits
DEFAULT_THREADS = 0       # one per core


@dataclass
class SearchCall:
    """What one search hands to the library: the predictors (0, 1 or -1),
    as an n x nv numpy array or as a list of their values column by column;
    the response or times as the search receives them (the float buffer of
    boolsplit_prepare_response), the events (survival only) and the weights
    as lists; and the options (a penalty given in the search's units)."""
    x: object
    y: Sequence[float]
    event: Optional[Sequence[int]]
    weights: Sequence[int]
    n: int
    nv: int
    survival: bool
    max_terms: int
    max_sizes: Sequence[int]
    penalty: float
    balance: float
    threads: int


def _predictors(matrix):
    """x for SearchCall: the numpy array, or the rows' values column by column."""
    if matrix.array is not None:
        return matrix.array
    return [row[j] for j in range(matrix.nv) for row in matrix.rows]


def _check_sizes(n, nv):
    if n < 1:
        raise ValueError("X has no rows")
    if nv < 1:
        raise ValueError("X has no predictor columns")
    limit = _inputs.INT32_MAX
    if n > limit or nv > limit:
        raise ValueError(f"X ({n} rows x {nv} predictors) is too large for the library's "
                         f"32-bit counts of rows and predictors ({limit})")


def _thread_count(threads):
    if (isinstance(threads, bool) or not isinstance(threads, numbers.Integral)
            or not 0 <= threads <= _inputs.INT32_MAX):
        raise ValueError(f"threads must be a whole number, 0 (one thread per core) or more; "
                         f"got {_inputs._shown_value(threads)}")
    return int(threads)


def search(X, y=None, *, time=None, event=None, weights=None, max_terms=DEFAULT_MAX_TERMS,
           max_sizes=DEFAULT_MAX_SIZES, penalty=None, balance=0.0, names=None,
           threads=DEFAULT_THREADS, permutations=0, cv=0, seed=1, cv_rule="one-se",
           progress=None):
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
    columns, else x1, x2, ...). threads: the number of threads of the
    search, 0 for one per core (the results are the same for any number).

    permutations: R > 0 adds a permutation test of the whole search
    (``result.permutation_test``: the p-value (1 + #{permuted >= observed})
    / (R + 1) of the penalised best score, adjusted for every split the
    search tried). cv: K >= 2 adds K-fold cross-validation of the model
    size (``result.cross_validation``: the held-out score of every size,
    the chosen size and its model). seed: the 64-bit seed of the
    permutations and folds; a seed gives the same results here, in R and
    in the command-line tool, for any number of threads. cv_rule: "one-se"
    (the smallest size within one standard error of the best mean) or
    "best" (the best mean). With either, ``result.sizes`` holds the whole
    data's best expression of every size. progress: called as
    progress(search, searches, share) during the run; a true return stops
    it (ValidationCancelled); Ctrl-C stops it too (KeyboardInterrupt). A
    weight k counts as k copies of its row throughout. The run follows
    every search that gave results, also one without a split scoring above
    0 (``split_found`` False; ``sizes`` may then be empty), as in the
    command-line tool; after status 2 (no results) there is none.

    Returns a SearchResult. Statuses 2 to 4 are reported on it (status 2,
    a penalty too large for the data, also warns); statuses 5 and 6 raise
    SearchError (status 5 with the library's reason, such as the number of
    predictors the term sizes allow). Bad input, and data that cannot be
    searched (no row with a weight and a response, a single one, no event,
    a negative time), raise ValueError. Data without any split scoring
    above 0 give a result with ``split_found`` False and no model. A column
    that holds -1 and 1 but no 0 gives a warning: -1 means missing, so a
    column coded -1/+1 must be recoded to 0/1 first. Ctrl-C (in the main
    thread) stops the search and raises KeyboardInterrupt.
    """
    matrix = _inputs.binary_matrix(X)
    n = matrix.n
    _check_sizes(n, matrix.nv)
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
    nthreads = _thread_count(threads)
    for j in matrix.signed_columns():
        warnings.warn(f"column {predictors[j]!r} holds -1 and 1 but no 0: -1 means missing, so "
                      f"its -1 rows take no part where it is used; recode a -1/+1 column to "
                      f"0/1", stacklevel=2)
    searched, scaling = _rules.prepare_response(response, wts, events, survival,
                                                "time" if survival else "y")
    if scaling.negative > 0:
        warnings.warn(f"{scaling.negative} responses are below 0: the search sees y - "
                      f"({scaling.shift:.7g}), whose minimum is 0 (scores do not change; means "
                      f"are in the units of y)", stacklevel=2)
    if pen >= 0:
        pen *= scaling.score_factor

    permutations = _inputs.whole_number(permutations, "permutations", 0)
    cv = _inputs.whole_number(cv, "cv", 0)
    seed = _inputs.whole_number(seed, "seed", 0, 2 ** 64 - 1)
    if cv_rule not in ("one-se", "best"):
        raise ValueError(f'cv_rule must be "one-se" or "best"; got {cv_rule!r}')

    call = SearchCall(x=_predictors(matrix), y=searched, event=events, weights=wts, n=n,
                      nv=matrix.nv, survival=survival, max_terms=mxterm, max_sizes=mxsize,
                      penalty=pen, balance=texp, threads=nthreads)
    raw = _call(call)
    if raw["ierr"] in (5, 6) or not 0 <= raw["ierr"] <= 6:
        # status 5 in the search's own words, with the limit it applies
        raise SearchError(raw["ierr"], raw.get("message", ""))
    # The rows as the library's rules take them (x n x nv column-major
    # int32, then the events); storage stays alive while x is used.
    storage, x = _rules.column_major(matrix, events)
    wt = lowlevel.int32_array(wts)
    if raw["ierr"] == 2:
        # The search cannot tell the best single score after status 2.
        raw["single"] = _rules.best_single_score(x, searched, wt, n, matrix.nv, survival)
    result = _result(raw, x, wt, matrix, predictors, searched, scaling, response, wts, events,
                     survival, texp)
    # As in the command-line tool: the run follows every search that gave
    # results (status 2 gave none), with or without a split scoring above 0.
    if (permutations or cv) and _has_results(result.status):
        data, keep = _search_data(call)
        result.permutation_test, result.cross_validation, result.sizes = _validation.run(
            data, _search_options(call), scaling.score_factor, predictors, permutations, cv,
            seed, cv_rule == "best", progress)
        del keep
    return result


def _int8_buffer(values):
    data = bytearray(v & 0xFF for v in values)
    return (ctypes.c_int8 * max(len(data), 1)).from_buffer(data or bytearray(1))


def _search_data(call):
    """(boolsplit_data, the buffers it points to) of ``call``; keep the
    buffers alive while the data are used."""
    if isinstance(call.x, list):
        x_buffer = _int8_buffer(call.x)
        x = ctypes.cast(x_buffer, ctypes.POINTER(ctypes.c_int8))
    else:
        import numpy as np
        x_buffer = np.asfortranarray(call.x, dtype=np.int8)
        x = x_buffer.ctypes.data_as(ctypes.POINTER(ctypes.c_int8))
    y = call.y if isinstance(call.y, ctypes.Array) else lowlevel.float32_array(call.y)
    events = _int8_buffer(call.event) if call.survival else None
    wts = lowlevel.int32_array(call.weights)
    data = _native.Data(call.n, call.nv, x, ctypes.cast(y, ctypes.POINTER(ctypes.c_float)),
                        ctypes.cast(events, ctypes.POINTER(ctypes.c_int8)) if events else None,
                        ctypes.cast(wts, ctypes.POINTER(ctypes.c_int32)))
    return data, (x_buffer, y, events, wts)


def _search_options(call):
    """boolsplit_options of ``call``: no progress, no cancel flag."""
    options = _native.Options()
    _native.routine("boolsplit_options_default")(ctypes.byref(options))
    options.survival = 1 if call.survival else 0
    options.max_terms = call.max_terms
    for i, size in enumerate(call.max_sizes):
        options.max_sizes[i] = size
    options.penalty = call.penalty
    options.balance = call.balance
    options.threads = call.threads
    return options


def _call(call):
    """Runs boolsplit_search on buffers made from ``call``; returns its
    outputs under dolum_'s names (see _native.search). Raises
    KeyboardInterrupt when Ctrl-C stopped the search."""
    data, keep = _search_data(call)  # the buffers stay alive through the call
    options = _search_options(call)
    # the callback stays alive through the call too (held by watch)
    watch = _InterruptWatch()
    with watch:
        if watch.armed:
            options.progress = watch.callback
        status, raw = _native.search(data, options)
    del keep
    watch.raise_pending()
    if status == _native.STATUS_CANCELLED:
        raise KeyboardInterrupt
    return raw


class _InterruptWatch:
    """Ctrl-C during a search of the main thread.

    Python runs its SIGINT handler on the main thread between bytecodes,
    here as the library's progress callback (on the thread that called the
    search, about ten times a second) starts. Raised there, the default
    handler's KeyboardInterrupt would leave the callback before any of its
    code runs, and ctypes would print it and drop it. So for the span of the
    search the handler in place is wrapped: whatever it raises is kept, the
    next progress call returns 1 (cancel), and the kept exception is raised
    once the library has returned and freed its result. A handler that does
    not raise lets the search go on. Searches of other threads (which never
    see signals) and searches under SIG_IGN or SIG_DFL are left alone."""

    def __init__(self):
        self.armed = False
        self.pending = None
        self._previous = None
        self.callback = _native.PROGRESS(self._progress)

    def __enter__(self):
        if threading.current_thread() is not threading.main_thread():
            return self
        try:
            previous = signal.getsignal(signal.SIGINT)
            if callable(previous):
                signal.signal(signal.SIGINT, self._on_signal)
                self._previous, self.armed = previous, True
        except (ValueError, OSError):  # not the main interpreter
            pass
        return self

    def __exit__(self, *exc):
        if self.armed:
            signal.signal(signal.SIGINT, self._previous)
        return False

    def _on_signal(self, signum, frame):
        try:
            self._previous(signum, frame)
        except BaseException as exc:  # noqa: B902 - kept and raised after the call
            if self.pending is None:
                self.pending = exc

    def _progress(self, user, step, done, planned):
        try:
            return 0 if self.pending is None else 1
        except BaseException as exc:  # noqa: B902 - never leave a ctypes callback by an exception
            if self.pending is None:
                self.pending = exc
            return 1

    def raise_pending(self):
        if self.pending is not None:
            pending, self.pending = self.pending, None
            raise pending


def _hull(raw, chosen_size, score_factor):
    points = []
    pen = raw["pen"]
    for size, score in zip(raw["hx"], raw["hy"][:_rules.hull_points(raw["hx"])]):
        penalised = _rules.penalised_score(score, pen, int(size))
        points.append(HullPoint(int(size), score / score_factor, penalised / score_factor,
                                chosen_size is not None and int(size) == chosen_size))
    return tuple(points)


def _written_list(values):
    """The part of an output-list buffer that the library wrote."""
    end = 0
    while end < len(values) and values[end] != -1:
        end += 1
    return tuple(values[:end])


def _result(raw, x, wt, matrix, predictors, searched, scaling, response, wts, events,
            survival, texp):
    status = raw["ierr"]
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
        codes = _rules.classify(x, matrix.n, matrix.nv, raw["lst1"], raw["lst0"], searched, wt)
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
