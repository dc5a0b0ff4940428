"""boolsplit.search: one call of the library's boolsplit_fit_run from Python data.

The Python objects are read into the forms the library takes (a fault of
form is a ValueError raised before the library is called), the options are
checked by the library, and the data go to it once: predictors as bytes,
responses, times and events as doubles. The fit does the whole analysis
(the response's units, the search, the penalty message, the groups, the
validation run) and is read back into a SearchResult. The search runs on
every core unless ``threads`` says otherwise, with results identical for
any number of threads; searches from several Python threads run at the
same time. Ctrl-C stops a search of the main thread within a fraction of a
second and raises KeyboardInterrupt.
"""

from __future__ import annotations

import ctypes
import threading
import warnings
from ctypes import POINTER, byref, c_char_p, c_double, c_int8, c_int32, c_void_p
from dataclasses import dataclass
from typing import Any, Callable, Optional

from . import _inputs, _native, _progress, _survival
from ._result import InputError, SearchError, from_fit
from ._validation import ValidationCancelled, ValidationError

_TEXT_ROOM = 1024
_UINT64_MAX = 2 ** 64 - 1
# The options' own spelling where the library's text names its field.
_SPELLING = {"folds": "cv", "statistic_size": "statistic"}


@dataclass
class FitCall:
    """What one search hands to the library: boolsplit_fit_data and
    boolsplit_fit_options (pointing into ``keep``, which must stay alive
    through the call), the validation run's progress callback and the
    progress display (a ProgressDisplay or None)."""
    data: _native.FitData
    options: _native.FitOptions
    keep: Any
    progress: Optional[Callable] = None
    display: Optional[Any] = None


def search(X, y=None, *, time=None, event=None, weights=None, max_terms=None, max_sizes=None,
           penalty=None, balance=0.0, names=None, threads=0, permutations=0, cv=0, seed=None,
           cv_rule="one-se", progress=None, size=None, bootstrap=0, min_group=None,
           min_events=None, weights_as="rows", cv_criterion="gain", cv_repeats=1,
           statistic="penalised"):
    """Search the Boolean expression over the binary columns of X that best
    splits the rows into two groups.

    X: 2-D array-like (list of rows, numpy array or pandas DataFrame) of 0/1
    values; NaN, None or -1 mark a missing value. Regression: give ``y``,
    one response per row (the groups are compared by between-group sum of
    squares; None or NaN is a missing response, which leaves its row out; a
    response below 0 is a value like any other: the search sees the
    response shifted so that its minimum is 0, which changes no score).
    Survival: give ``time`` (0 or more; None or NaN missing) and ``event``
    (1 = event, 0 = censored) instead (log-rank statistic). Any unit will
    do: the library scales the response by a power of two into the range
    its arithmetic is safe in, and every score is reported in the units
    given.

    weights: whole numbers, 0 or more, one per row (default 1; 0 leaves a
    row out). max_terms: largest number of terms of a candidate (1 to 10;
    None: the library's default, 2). max_sizes: largest term size at each
    term position, one whole number for all positions or a non-increasing
    sequence of at most max_terms of them, a short one extended with its
    last value (default None: 3 for the first term, 1 for the others, i.e.
    (3, 1) with max_terms=2; larger limits multiply the number of
    candidates). penalty: penalty per unit of model size, 0 or more; None
    (or a negative number) lets the library choose it (0.03 times the best
    single-variable score). balance: exponent t of the (p(1-p))^t weight on every score, 0
    or more (0: no weight). names: one name per column (default: the
    DataFrame's columns, else x1, x2, ...). threads: the number of threads
    of the search, 0 for one per core (the results are the same for any
    number).

    permutations: R > 0 adds a permutation test of the whole search
    (``result.permutation_test``: the p-value (1 + #{permuted >= observed})
    / (R + 1) of the penalised best score, adjusted for every split the
    search tried). cv: K >= 2 adds K-fold cross-validation of the model
    size (``result.cross_validation``: the held-out score of every size,
    the chosen size and its model). seed: the 64-bit seed of the
    permutations and folds (None: the library's default, 1); a seed gives
    the same results here, in R and in the command-line tool, for any
    number of threads. cv_rule: "one-se" (the smallest size within one
    standard error of the best mean) or "best" (the best mean). With
    either, ``result.sizes`` holds the whole data's best expression of
    every size. progress: None (the default) shows the progress of a call
    that runs longer than about 2 s on standard error when it is a
    terminal (one line, rewritten and cleared at the end) or in a Jupyter
    notebook (a text output updated in place), and nothing otherwise (the
    environment variable BOOLSPLIT_PROGRESS=0 turns it off, =1 on); False
    shows nothing, True always shows it; a ``boolsplit.ProgressDisplay``
    chooses the stream, the style and the delay. A callable is instead
    called as progress(search, searches, share) during the validation run;
    a true return stops it (ValidationCancelled); Ctrl-C
    stops it too (KeyboardInterrupt). The run follows every search that gave results, also
    one without a split scoring above 0 (``split_found`` False; ``sizes``
    may then be empty), as in the command-line tool; after status 2 (no
    results) there is none.

    size: the model reported (``model``, ``groups``, ``effect``): None (the
    search's choice under the penalty), a size of 1 to 20 (the whole data's
    best expression of that size; none, with a warning, when the search did
    not reach it) or "cv" (the size the cross-validation chooses; needs
    ``cv``). ``result.effect`` is the difference of the reported model's two
    groups with its 95 % interval (regression: the difference of the
    weighted means, Welch's interval; survival: the Cox hazard ratio of the
    expression group, Efron's ties, Wald's interval), NOT adjusted for the
    search that chose the groups; with ``cv``, ``result.held_out_effect`` is
    that of the same size's models on the rows they did not see.
    bootstrap: B > 0 runs the search again on B bootstrap resamples of the
    rows (drawn from ``seed``) and reports in ``result.bootstrap`` how often
    each predictor and each term is in a resample's model and how often the
    reported expression comes back; the same for any number of threads.

    min_group, min_events: the floors every group of a model must meet:
    at least min_group of weight and, in survival, at least min_events of
    the events the log-rank score counts (None: automatic, 5 % of the
    weight with a response but at least 5, and 5 events; 0 turns a floor
    off). The permuted and held-out searches keep the whole data's floors;
    ``result.floors`` shows those in force.
    weights_as: "rows" (a weight is that of its row: the permutations move
    rows' responses, the folds deal whole rows) or "copies" (a row of
    weight k is k independent identical individuals, each permuted and
    dealt on its own). cv_criterion: the cross-validation's choice of size
    by "gain" (the held-out gain over no split, which knows the direction
    of the split and has a size 0, no split) or "score" (the held-out
    score); both columns are reported. cv_repeats: M runs of the K folds,
    each dealt afresh (the table pools them; ``chosen_count`` says how often
    each size was chosen). statistic: the permutation test's statistic,
    "penalised" (the penalised best), "chosen" (the score of the size the
    penalty chose) or a whole number K (the best score of size K); every
    size's own p-value is in ``permutation_test.size_p_values``.

    Returns a SearchResult. Statuses 2 to 4 are reported on it (status 2,
    a penalty too large for the data, also warns with the library's
    message); status 6 raises SearchError. Input that cannot be read (text,
    a ragged X, lengths that do not match) raises ValueError; input the
    library refuses (values out of range, data that cannot be searched such
    as no row with a weight and a response, a single one, no event, a
    negative time; more predictors than the term sizes allow) raises
    InputError, a SearchError of status 5 and a ValueError, with the
    library's reason. Data without any split scoring above 0 give a result
    with ``split_found`` False and no model. The library's notes on the
    data (a column that holds -1 and 1 but no 0, where -1 means missing;
    responses the search's floats cannot tell apart) are warnings. Ctrl-C
    (in the main thread) stops the search and raises KeyboardInterrupt.
    """
    def options_of(matrix, survival):
        return _options(matrix.nv, survival, max_terms, max_sizes, penalty, balance, threads,
                        permutations, cv, seed, cv_rule, size, bootstrap,
                        floors=(min_group, min_events),
                        validation=(weights_as, cv_criterion, cv_repeats, statistic))
    matrix, survival, call = _read_call(X, y, time, event, weights, names, options_of)
    call.progress, call.display = progress_choice(progress)
    with _call(call) as fit:
        summary = fit.summary()
        too_large = summary.status == _native.STATUS_PENALTY_TOO_LARGE
        if not summary.has_results and not too_large:
            error = InputError if summary.status == _native.STATUS_REFUSED else SearchError
            raise error(summary.status, fit.message())
        for note in fit.notes():
            warnings.warn(note, stacklevel=2)
        if too_large:
            warnings.warn(fit.message(), stacklevel=2)
        validation = summary.validation_status
        if validation not in (_native.VALIDATION_NOT_RUN, 0):
            if validation == _native.STATUS_REFUSED:
                raise ValueError(fit.message())
            raise ValidationError(validation, fit.message())
        result = from_fit(fit, survival)
        if survival and result.model is not None:
            curves = {g: fit.km(g) for g in (1, 0)}
            if all(c is not None for c in curves.values()):
                result.km = {g: _survival.KaplanMeier(*c) for g, c in curves.items()}
        return result


@dataclass(frozen=True)
class Estimate:
    """The plan of a search and its time (boolsplit_fit_estimate).

    A candidate is a term set the search walks (its terms obey the rank
    rule and none lies inside another; after step 1 only those that hold
    the previous best): ``first_step_candidates`` in step 1 and
    ``later_step_candidates`` in each later step, the counts the search's
    progress reports; each is scored for both literal values (a single
    predictor of step 1 once), at most ``first_step_scorings`` and
    ``later_step_scorings``. ``exact`` is False when the counts are upper
    bounds (shapes with many large terms). The time, in seconds on
    ``threads`` threads, runs from ``fastest_seconds`` (the search converges
    in step 2) to ``slowest_seconds`` (it runs all eleven steps), from the
    rate at which the search scored passes on these data on one thread
    (``passes_per_second``) for a few milliseconds. Validation runs and the
    bootstrap are not in it: each of their searches costs about as much."""
    first_step_candidates: int
    first_step_scorings: int
    later_step_candidates: int
    later_step_scorings: int
    exact: bool
    threads: int
    passes_per_second: float
    fastest_seconds: float
    slowest_seconds: float


def estimate(X, y=None, *, time=None, event=None, weights=None, max_terms=None, max_sizes=None,
             penalty=None, balance=0.0, names=None, threads=0, min_group=None, min_events=None):
    """The plan and the time of ``search`` with these arguments (those that
    shape its whole-data search): an Estimate. The data and options are
    read and checked as by ``search`` (the same errors); the library then
    times the search itself for a few milliseconds."""
    def options_of(matrix, survival):
        return _options(matrix.nv, survival, max_terms, max_sizes, penalty, balance, threads,
                        0, 0, None, "one-se", floors=(min_group, min_events))
    matrix, survival, call = _read_call(X, y, time, event, weights, names, options_of)
    out = _native.Estimate()
    text = ctypes.create_string_buffer(_TEXT_ROOM)
    status = _native.routine("boolsplit_fit_estimate")(byref(call.data), byref(call.options),
                                                       byref(out), text, _TEXT_ROOM)
    if status == _native.STATUS_REFUSED:
        raise InputError(status, _native.text(text.value))
    if status != 0:
        raise SearchError(status, _native.text(text.value))
    p = out.plan
    return Estimate(int(p.first_step_sets), int(p.first_step_scorings), int(p.later_step_sets),
                    int(p.later_step_scorings), bool(p.exact), out.threads,
                    out.passes_per_second, out.fastest_seconds, out.slowest_seconds)


def _refuse(text):
    """Raises the library's refusal, the option's Python spelling first."""
    word = text.split(" ", 1)[0]
    if word in _SPELLING:
        text = f"{_SPELLING[word]}: {text}"
    raise InputError(_native.STATUS_REFUSED, text)


def _options(nv, survival, max_terms, max_sizes, penalty, balance, threads, permutations, cv,
             seed, cv_rule, size=None, bootstrap=0, floors=(None, None),
             validation=("rows", "gain", 1, "penalised")):
    """boolsplit_fit_options from the arguments, checked by the library."""
    o = _native.FitOptions()
    _native.routine("boolsplit_fit_options_default")(byref(o))
    o.survival = 1 if survival else 0
    if max_terms is not None:
        o.max_terms = _inputs.whole_number(max_terms, "max_terms")
    sizes = _inputs.size_list(max_sizes)
    text = ctypes.create_string_buffer(_TEXT_ROOM)
    if len(sizes) > _native.MAX_SHAPE:
        # more than the options hold: the library's reading says why not
        given = (c_int32 * len(sizes))(*sizes)
        read = (c_int32 * _native.MAX_SHAPE)()
        _native.routine("boolsplit_read_max_sizes")(o.max_terms, given, len(sizes), read, text,
                                                    _TEXT_ROOM)
        _refuse(_native.text(text.value))
    o.max_sizes_count = len(sizes)
    for i, limit in enumerate(sizes):
        o.max_sizes[i] = limit
    if penalty is not None:
        o.penalty = _inputs.real_number(penalty, "penalty")
    o.balance = _inputs.real_number(balance, "balance")
    o.threads = _inputs.whole_number(threads, "threads")
    o.permutations = _inputs.whole_number(permutations, "permutations")
    o.folds = _inputs.whole_number(cv, "cv")
    if seed is not None:
        o.seed = _inputs.whole_number(seed, "seed", 0, _UINT64_MAX)
    if cv_rule not in ("one-se", "best"):
        raise ValueError(f'cv_rule must be "one-se" or "best"; got {cv_rule!r}')
    o.best_mean = 1 if cv_rule == "best" else 0
    o.size = reported_size(size)
    o.bootstrap = _inputs.whole_number(bootstrap, "bootstrap")
    o.min_group, o.min_events = (_native.FLOOR_AUTOMATIC if v is None else _inputs.whole_number(v, what)
                                 for v, what in zip(floors, ("min_group", "min_events")))
    weights_as, cv_criterion, cv_repeats, statistic = validation
    o.weights_as_copies = _choice(weights_as, "weights_as", {"rows": 0, "copies": 1})
    o.cv_criterion = _choice(cv_criterion, "cv_criterion",
                             {"gain": _native.CV_GAIN, "score": _native.CV_SCORE})
    o.cv_repeats = _inputs.whole_number(cv_repeats, "cv_repeats")
    o.statistic, o.statistic_size = statistic_choice(statistic)
    if _native.routine("boolsplit_fit_check_options")(nv, byref(o), text, _TEXT_ROOM) != 0:
        _refuse(_native.text(text.value))
    return o


def _choice(value, what, words):
    """The code of one of the words an option takes."""
    if not isinstance(value, str) or value not in words:
        listed = " or ".join(f'"{w}"' for w in words)
        raise ValueError(f"{what} must be {listed}; got {value!r}")
    return words[value]


def statistic_choice(statistic):
    """(options.statistic, options.statistic_size) of ``statistic``:
    "penalised", "chosen" or a whole number K, the best score of size K
    (the library checks its range)."""
    if isinstance(statistic, str):
        kinds = {"penalised": _native.STATISTIC_PENALISED, "chosen": _native.STATISTIC_CHOSEN}
        if statistic not in kinds:
            raise ValueError('statistic must be "penalised", "chosen" or a whole number (a '
                             f'model size); got {statistic!r}')
        return kinds[statistic], 0
    return _native.STATISTIC_SIZE, _inputs.whole_number(statistic, "statistic")


def reported_size(size):
    """options.size of ``size``: None the search's choice, "cv" the
    cross-validation's, else the whole number given (the library checks
    its range)."""
    if size is None:
        return _native.SIZE_CHOSEN
    if isinstance(size, str):
        if size != "cv":
            raise ValueError(f'size must be a whole number, "cv" or None; got {size!r}')
        return _native.SIZE_CV
    return _inputs.whole_number(size, "size")


def progress_choice(progress):
    """(the user's callback, the display) of ``progress``: None the
    default display (or none), False neither, True a display on standard
    error, a ProgressDisplay that display, a callable the callback."""
    if progress is None:
        return None, _progress.default_display()
    if progress is False:
        return None, None
    if progress is True:
        return None, _progress.ProgressDisplay()
    if isinstance(progress, _progress.ProgressDisplay):
        return None, progress
    if callable(progress):
        return progress, None
    raise ValueError("progress must be None, True, False, a boolsplit.ProgressDisplay or a "
                     f"callable; got {progress!r}")


def _read_call(X, y, time, event, weights, names, options_of):
    """The data and options of a search read and checked in the order the
    user meets their errors: the predictors, which response, the names,
    the options (options_of(matrix, survival)), the response, the weights.
    Returns the matrix, whether it is a survival search and the FitCall."""
    matrix = _inputs.binary_matrix(X)
    n = matrix.n
    if y is not None and (time is not None or event is not None):
        raise ValueError("give y (regression) or time and event (survival), not both")
    if y is None and (time is None or event is None):
        raise ValueError("give y for a regression search, or both time and event for a "
                         "survival search")
    survival = y is None
    given_names = _inputs.predictor_names(names, matrix)
    options = options_of(matrix, survival)
    if survival:
        response = _inputs.response_vector(time, "time", n)
        events = _inputs.indicator_vector(event, "event", n)
    else:
        response = _inputs.response_vector(y, "y", n)
        events = None
    wts = None if weights is None else _inputs.weight_vector(weights, n)
    return matrix, survival, _fit_call(matrix, response, events, wts, given_names, options)


def _fit_call(matrix, response, events, weights, names, options):
    """The FitCall of the read data: predictors as bytes column by column,
    responses and events as doubles (NaN missing), weights as int32 (NULL:
    every weight 1), names as UTF-8 (NULL: the library's x1, x2, ...)."""
    x_keep, x = matrix.column_major(c_int8)
    y_keep, y = _inputs.doubles(response)
    keep = [x_keep, y_keep, y]
    data = _native.FitData(matrix.n, matrix.nv, ctypes.cast(x, POINTER(c_int8)),
                           ctypes.cast(y, POINTER(c_double)), None, None, None)
    if events is not None:
        e_keep, e = _inputs.doubles(events)
        keep += [e_keep, e]
        data.event = ctypes.cast(e, POINTER(c_double))
    if weights is not None:
        w_keep, w = _inputs.int32s(weights)
        keep += [w_keep, w]
        data.weights = ctypes.cast(w, POINTER(c_int32))
    if names is not None:
        encoded = (c_char_p * max(len(names), 1))(*[s.encode("utf-8", "surrogatepass")
                                                    for s in names])
        keep.append(encoded)
        data.names = ctypes.cast(encoded, POINTER(c_char_p))
    return FitCall(data, options, keep)


def _call(call):
    """Runs boolsplit_fit_run on ``call``; returns the fit (a _native.Fit,
    to be closed). Raises KeyboardInterrupt when Ctrl-C stopped it, and
    ValidationCancelled or the callback's own exception when the progress
    callback stopped the validation run."""
    cancel = c_int32(0)
    call.options.cancel = ctypes.pointer(cancel)
    stopped = []
    if call.progress is not None:
        def report(_user, search, searches, share):
            try:
                stop = bool(call.progress(search, searches, share))
            except BaseException as exc:  # noqa: B902 - an exception in the callback stops the run
                stopped.append(exc)
                return 1
            if stop:
                stopped.append(ValidationCancelled("the progress callback stopped the run"))
            return 1 if stop else 0
        callback = _native.RUN_PROGRESS(report)  # alive through the call
        call.options.run_progress = callback
    display = call.display
    if display is not None:
        # kept alive through the call with the display
        hooks = _display_hooks(display, threading.current_thread() is not threading.main_thread())
        call.options.progress, call.options.run_progress, call.options.bootstrap_progress = hooks
        display.start()
    handle = c_void_p()

    def run():
        _native.routine("boolsplit_fit_run")(byref(call.data), byref(call.options), byref(handle))
    try:
        interrupted = _interruptible(run, cancel, display.tick if display is not None else None)
    finally:
        if display is not None:
            display.close()
    fit = _native.Fit(handle.value)
    if interrupted is not None or stopped:
        fit.close()
        raise interrupted if interrupted is not None else stopped[0]
    if not fit.handle:
        raise SearchError(_native.STATUS_NO_MEMORY, "out of memory")
    return fit


def _display_hooks(display, draw):
    """The library's three progress callbacks (the search's, the
    validation run's, the bootstrap's) feeding ``display``, which they
    also draw when ``draw`` (a call off the main thread, whose waiting
    loop is the library call itself). Nothing raised in them leaves them,
    and they never stop the run."""
    def of_search(_user, step, done, planned):
        try:
            display.search(step, done, planned)
            if draw:
                display.tick()
        except BaseException:  # noqa: B902 - the display never stops the search
            pass
        return 0

    def of_run(what):
        def report(_user, search, searches, share):
            try:
                display.run(what, search, searches, share)
                if draw:
                    display.tick()
            except BaseException:  # noqa: B902 - the display never stops the run
                pass
            return 0
        return _native.RUN_PROGRESS(report)
    return _native.SEARCH_PROGRESS(of_search), of_run("validation"), of_run("bootstrap")


def _interruptible(run, cancel, tick=None):
    """Calls run(), a library call that stops soon after ``cancel`` is set.

    On the main thread, run() goes to a worker thread while the main thread
    waits, so that Ctrl-C reaches Python's SIGINT handler at once: whatever
    the handler raises (KeyboardInterrupt with the default handler) sets
    the cancel flag and is returned once the library has returned; a
    handler that does not raise lets the call go on. ``tick`` (when given)
    is called on the main thread about ten times a second while it waits.
    Other threads (which never see signals) call run() themselves."""
    if threading.current_thread() is not threading.main_thread():
        run()
        return None
    failure = []

    def work():
        try:
            run()
        except BaseException as exc:  # noqa: B902 - raised on the calling thread
            failure.append(exc)
    worker = threading.Thread(target=work, name="boolsplit-fit", daemon=True)
    worker.start()
    pending = None
    while worker.is_alive():
        try:
            worker.join(0.1)
            if tick is not None:
                tick()
        except BaseException as exc:  # noqa: B902 - kept and raised after the call
            if pending is None:
                pending = exc
            cancel.value = 1
    if failure:
        raise failure[0]
    return pending
