"""The library's structs and routines as ctypes sees them: the one mirror of
include/boolsplit_fit.h (and of the few structs of boolsplit_model.h,
boolsplit_validation.h and boolsplit.h that the package reads).

Every struct mirrored here is checked against boolsplit_struct_size(name)
when the library is loaded (``check_library``): a library built from other
headers than this package is refused with the names and sizes that differ,
instead of being read through a wrong layout.
"""

from __future__ import annotations

import ctypes
from ctypes import (CFUNCTYPE, POINTER, Structure, c_char_p, c_double, c_float, c_int8, c_int32,
                    c_int64, c_size_t, c_uint64, c_void_p)

from . import _version
from ._loader import bound_routine

# Capacities, as in include/boolsplit.h and include/boolsplit_validation.h.
MAX_TERMS = 100
MAX_MEMBERS = 10000
MAX_SHAPE = 10
MAX_STEPS = 11
MAX_DEFS = 10
MAX_MODEL = 20
SIZE_SLOTS = 100
HIST_BINS = 100
HIST_LEN = HIST_BINS * MAX_MODEL
MAX_CHOICES = 50000
LIST_LEN = 1 + MAX_TERMS + MAX_MEMBERS
ROW_PAD = 10
QUANTILES = 5

SIZE_CHOSEN = 0  # BOOLSPLIT_FIT_SIZE_CHOSEN: the model a fit reports
SIZE_CV = -1     # BOOLSPLIT_FIT_SIZE_CV: the size the cross-validation chooses
FLOOR_AUTOMATIC = -1  # a negative floor: the library's automatic one
CV_SCORE, CV_GAIN = 0, 1  # BOOLSPLIT_CV_SCORE, BOOLSPLIT_CV_GAIN
# BOOLSPLIT_STATISTIC_PENALISED, _SIZE, _CHOSEN
STATISTIC_PENALISED, STATISTIC_SIZE, STATISTIC_CHOSEN = 0, 1, 2
EFFECT_WHOLE_DATA, EFFECT_HELD_OUT = 0, 1
EFFECT_MEAN_DIFFERENCE, EFFECT_HAZARD_RATIO = 1, 2
STATUS_PENALTY_TOO_LARGE, STATUS_REFUSED, STATUS_NO_MEMORY = 2, 5, 6
VALIDATION_NOT_RUN = -1

SEARCH_PROGRESS = CFUNCTYPE(c_int32, c_void_p, c_int32, c_int64, c_int64)
RUN_PROGRESS = CFUNCTYPE(c_int32, c_void_p, c_int32, c_int32, c_double)


class Partix(Structure):
    """boolsplit_partix: walk state of the term-set enumerator parti_ (41 integers)."""
    _fields_ = [("equal_size", c_int32 * 10), ("last_rank", c_int32 * 10),
                ("offset", c_int32 * 11), ("rank", c_int32 * 10)]


class FitData(Structure):
    """boolsplit_fit_data."""
    _fields_ = [("n", c_int32), ("nv", c_int32), ("x", POINTER(c_int8)), ("y", POINTER(c_double)),
                ("event", POINTER(c_double)), ("weights", POINTER(c_int32)),
                ("names", POINTER(c_char_p))]


class FitOptions(Structure):
    """boolsplit_fit_options (the whole-data search hook left NULL)."""
    _fields_ = [("survival", c_int32), ("max_terms", c_int32), ("max_sizes_count", c_int32),
                ("max_sizes", c_int32 * MAX_SHAPE), ("penalty", c_double), ("balance", c_double),
                ("threads", c_int32), ("size", c_int32), ("permutations", c_int32),
                ("folds", c_int32), ("seed", c_uint64), ("best_mean", c_int32),
                ("progress", SEARCH_PROGRESS), ("run_progress", RUN_PROGRESS),
                ("progress_user", c_void_p), ("cancel", POINTER(c_int32)), ("search", c_void_p),
                ("bootstrap", c_int32), ("bootstrap_progress", RUN_PROGRESS),
                ("min_group", c_int32), ("min_events", c_int32),
                ("weights_as_copies", c_int32), ("cv_criterion", c_int32), ("cv_repeats", c_int32),
                ("statistic", c_int32), ("statistic_size", c_int32)]


class FitSummary(Structure):
    """boolsplit_fit_summary."""
    _fields_ = [("status", c_int32), ("has_results", c_int32), ("split_found", c_int32),
                ("chosen_size", c_int32), ("size", c_int32), ("input_status", c_int32),
                ("survival", c_int32), ("n", c_int32), ("nv", c_int32), ("penalty", c_double),
                ("automatic_penalty", c_int32), ("best", c_double), ("bin_width", c_double),
                ("best_single", c_double), ("balance", c_double), ("candidates", c_int64),
                ("steps", c_int32), ("step_candidates", c_int64 * MAX_STEPS),
                ("hull_points", c_int32), ("hull_size", c_int32 * MAX_MODEL),
                ("hull_score", c_double * MAX_MODEL), ("hull_penalised", c_double * MAX_MODEL),
                ("sizes", c_int32), ("shift", c_double), ("factor", c_double),
                ("score_factor", c_double), ("usable_rows", c_int64),
                ("missing_response", c_int64), ("total_weight", c_int64), ("notes", c_int32),
                ("validated", c_int32), ("validation_status", c_int32), ("seconds", c_double),
                ("validation_seconds", c_double), ("zero_time_events", c_int64),
                ("bootstrapped", c_int32), ("bootstrap_status", c_int32),
                ("bootstrap_seconds", c_double), ("min_group", c_int32),
                ("min_events", c_int32), ("automatic_min_group", c_int32),
                ("automatic_min_events", c_int32), ("floor_candidates", c_int64)]


class FitModel(Structure):
    """boolsplit_fit_model."""
    _fields_ = [("size", c_int32), ("terms", c_int32), ("complement_terms", c_int32),
                ("score", c_double), ("penalised", c_double), ("search_score", c_float),
                ("on_hull", c_int32), ("chosen", c_int32), ("reported", c_int32)]


class Group(Structure):
    """boolsplit_group."""
    _fields_ = [("rows", c_int64), ("weight", c_int64), ("mean", c_double), ("events", c_int64),
                ("median", c_double)]


class Groups(Structure):
    """boolsplit_groups: [0] group 0, [1] group 1."""
    _fields_ = [("group", Group * 2), ("missing_predictor", c_int64), ("zero_weight", c_int64),
                ("missing_response", c_int64), ("score", c_double),
                ("scored_events", c_int64 * 2)]


class CvRow(Structure):
    """boolsplit_cv_row."""
    _fields_ = [("size", c_int32), ("folds", c_int32), ("mean", c_double),
                ("std_error", c_double)]


class ValidationSummary(Structure):
    """boolsplit_validation_summary."""
    _fields_ = [("status", c_int32), ("search_status", c_int32), ("units", c_int64),
                ("searches", c_int32), ("permutations", c_int32), ("seed", c_uint64),
                ("statistic", c_float), ("exceed", c_int32), ("p_value", c_double),
                ("quantile_prob", c_double * QUANTILES), ("quantile", c_double * QUANTILES),
                ("folds", c_int32), ("best_mean", c_int32), ("cv_sizes", c_int32),
                ("cv", CvRow * MAX_MODEL), ("best_size", c_int32), ("chosen_size", c_int32),
                ("weights_as_copies", c_int32), ("rows", c_int32), ("cv_criterion", c_int32),
                ("cv_repeats", c_int32), ("gain", CvRow * (MAX_MODEL + 1)),
                ("score_best_size", c_int32), ("score_chosen_size", c_int32),
                ("gain_best_size", c_int32), ("gain_chosen_size", c_int32),
                ("chosen_count", c_int32 * (MAX_MODEL + 1)), ("statistic_kind", c_int32),
                ("statistic_size", c_int32), ("whole_status", c_int32), ("p_low", c_double),
                ("p_high", c_double), ("size_statistic", c_float * MAX_MODEL),
                ("size_exceed", c_int32 * MAX_MODEL), ("size_p_value", c_double * MAX_MODEL),
                ("score_one_se_line", c_double), ("gain_one_se_line", c_double),
                ("planned_searches", c_int32)]


class Effect(Structure):
    """boolsplit_effect: [g] entries are group g (0 or 1)."""
    _fields_ = [("kind", c_int32), ("status", c_int32), ("adjusted", c_int32),
                ("iterations", c_int32), ("estimate", c_double), ("lower", c_double),
                ("upper", c_double), ("coefficient", c_double), ("std_error", c_double),
                ("statistic", c_double), ("df", c_double), ("p_value", c_double),
                ("rows", c_int64 * 2), ("weight", c_int64 * 2), ("events", c_int64 * 2),
                ("mean", c_double * 2), ("sd", c_double * 2), ("log_likelihood", c_double * 2)]


class BootstrapSummary(Structure):
    """boolsplit_bootstrap_summary."""
    _fields_ = [("resamples", c_int32), ("seed", c_uint64), ("units", c_int64),
                ("with_model", c_int32), ("same_expression", c_int32), ("terms", c_int32),
                ("size_count", c_int32 * (MAX_MODEL + 1)), ("penalty_too_large", c_int32),
                ("search_status", c_int32)]


class Plan(Structure):
    """boolsplit_plan."""
    _fields_ = [("first_step_sets", c_double), ("first_step_scorings", c_double),
                ("later_step_sets", c_double), ("later_step_scorings", c_double),
                ("exact", c_int32)]


class Estimate(Structure):
    """boolsplit_estimate."""
    _fields_ = [("plan", Plan), ("threads", c_int32), ("timed_passes", c_int64),
                ("timed_seconds", c_double), ("passes_per_second", c_double),
                ("fastest_seconds", c_double), ("slowest_seconds", c_double)]


# The structs checked against the library, under their C names.
STRUCTS = {"boolsplit_partix": Partix, "boolsplit_fit_data": FitData,
           "boolsplit_fit_options": FitOptions, "boolsplit_fit_summary": FitSummary,
           "boolsplit_fit_model": FitModel, "boolsplit_group": Group,
           "boolsplit_groups": Groups, "boolsplit_cv_row": CvRow,
           "boolsplit_validation_summary": ValidationSummary, "boolsplit_effect": Effect,
           "boolsplit_bootstrap_summary": BootstrapSummary, "boolsplit_plan": Plan,
           "boolsplit_estimate": Estimate}

_P = c_void_p  # a boolsplit_fit*
_I, _D, _I64 = POINTER(c_int32), POINTER(c_double), POINTER(c_int64)
_PROTOTYPES = {
    "boolsplit_version": (c_char_p, []),
    "boolsplit_struct_size": (c_size_t, [c_char_p]),
    "boolsplit_read_max_sizes": (c_int32, [c_int32, _I, c_int32, _I, c_char_p, c_int32]),
    "boolsplit_validation_status_two_text": (c_int32, [c_int32, c_int32, c_char_p, c_int32]),
    "boolsplit_fit_options_default": (None, [POINTER(FitOptions)]),
    "boolsplit_fit_check_options": (c_int32, [c_int32, POINTER(FitOptions), c_char_p, c_int32]),
    "boolsplit_fit_run": (c_int32, [POINTER(FitData), POINTER(FitOptions), POINTER(_P)]),
    "boolsplit_fit_estimate": (c_int32, [POINTER(FitData), POINTER(FitOptions),
                                         POINTER(Estimate), c_char_p, c_int32]),
    "boolsplit_fit_free": (None, [_P]),
    "boolsplit_fit_summary_get": (c_int32, [_P, POINTER(FitSummary)]),
    "boolsplit_fit_status_text": (c_char_p, [_P]),
    "boolsplit_fit_message": (c_char_p, [_P]),
    "boolsplit_fit_note": (c_char_p, [_P, c_int32]),
    "boolsplit_fit_name": (c_char_p, [_P, c_int32]),
    "boolsplit_fit_model_get": (c_int32, [_P, c_int32, POINTER(FitModel)]),
    "boolsplit_fit_model_lists": (c_int32, [_P, c_int32, _I, _I, c_int32]),
    "boolsplit_fit_term": (c_int32, [_P, c_int32, c_int32, c_int32, _I, c_int32]),
    "boolsplit_fit_expression": (c_char_p, [_P, c_int32, c_int32]),
    "boolsplit_fit_groups": (c_int32, [_P, POINTER(Groups)]),
    "boolsplit_fit_histogram": (c_int32, [_P, _I64]),
    "boolsplit_fit_validation_summary": (c_int32, [_P, POINTER(ValidationSummary)]),
    "boolsplit_fit_permuted": (c_int32, [_P, _D, c_int32]),
    "boolsplit_fit_fold_value": (c_int32, [_P, c_int32, c_int32, c_int32, c_int32, _D]),
    "boolsplit_fit_row_folds": (c_int32, [_P, c_int32, _I, c_int32]),
    "boolsplit_fit_classify": (c_int32, [_P, c_int32, c_int32, POINTER(c_int8), _I]),
    "boolsplit_fit_km": (c_int32, [_P, c_int32, _D, _I64, _I64, _I64, _D, c_int32]),
    "boolsplit_fit_effect": (c_int32, [_P, c_int32, POINTER(Effect)]),
    "boolsplit_group_effect": (c_int32, [c_int32, _I, _D, _I, _I, POINTER(Effect)]),
    "boolsplit_fit_bootstrap_summary": (c_int32, [_P, POINTER(BootstrapSummary)]),
    "boolsplit_fit_bootstrap_predictors": (c_int32, [_P, _I, c_int32]),
    "boolsplit_fit_bootstrap_term": (c_int32, [_P, c_int32, _I, c_int32, _I, _I]),
    "boolsplit_fit_bootstrap_term_text": (c_char_p, [_P, c_int32]),
    "boolsplit_status_text": (c_char_p, [c_int32]),
    "boolsplit_neither_text": (c_char_p, [c_int32]),
    "boolsplit_list_terms": (c_int32, [_I, c_int32, c_int32, _I, c_int32, _I, c_int32]),
    "boolsplit_classify_rows": (c_int32, [c_int32, c_int32, _I, POINTER(c_float), _I, _I, _I,
                                          c_int32, _I]),
    "boolsplit_km_median": (c_int32, [c_int32, _D, _I, _I, _D]),
    "boolsplit_km_curve": (c_int32, [c_int32, _D, _I, _I, _D, _I64, _I64, _I64, _D, c_int32]),
}
_routines = {}


def routine(name):
    """The library's routine ``name`` with its prototype set."""
    return bound_routine(name, _PROTOTYPES, _routines)


def text(raw):
    """A text the library returned (UTF-8; a name keeps any lone surrogate
    it was given), or None for NULL."""
    if raw is None:
        return None
    try:
        return raw.decode("utf-8", "surrogatepass")
    except UnicodeDecodeError:
        return raw.decode("utf-8", "replace")


def version():
    """The loaded library's version, "MAJOR.MINOR.PATCH"."""
    return text(routine("boolsplit_version")())


def check_library(lib, structs=None, package_version=_version.version):
    """Why ``lib`` (a ctypes.CDLL) cannot serve this package, or None: it
    must export boolsplit_struct_size, be of the package's version, and every
    struct mirrored here must have the library's size."""
    try:
        size_of = lib.boolsplit_struct_size
    except AttributeError:
        return "it is not a boolsplit library of this package's interface (no boolsplit_struct_size)"
    size_of.restype, size_of.argtypes = c_size_t, [c_char_p]
    wrong = []
    theirs = getattr(lib, "boolsplit_version", None)
    if theirs is not None and package_version is not None:
        theirs.restype, theirs.argtypes = c_char_p, []
        if text(theirs()) != package_version:
            wrong.append(f"the library is version {text(theirs())}, this package {package_version}")
    for name, struct in (structs or STRUCTS).items():
        theirs, ours = size_of(name.encode()), ctypes.sizeof(struct)
        if theirs != ours:
            shown = "unknown to it" if theirs == 0 else f"{theirs} bytes"
            wrong.append(f"{name} is {shown} in the library, {ours} bytes in this package")
    if not wrong:
        return None
    return ("it was built from other sources than this package (" + "; ".join(wrong) +
            "): build or install the package and the library from the same sources")


class Fit:
    """One boolsplit_fit, freed by ``close`` (or at the end of a with block)."""

    def __init__(self, handle):
        self.handle = handle

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        if self.handle:
            routine("boolsplit_fit_free")(self.handle)
            self.handle = None

    def summary(self):
        s = FitSummary()
        routine("boolsplit_fit_summary_get")(self.handle, ctypes.byref(s))
        return s

    def message(self):
        return text(routine("boolsplit_fit_message")(self.handle)) or ""

    def notes(self):
        out, i = [], 0
        while True:
            note = text(routine("boolsplit_fit_note")(self.handle, i))
            if note is None:
                return out
            out.append(note)
            i += 1

    def names(self, nv):
        return tuple(text(routine("boolsplit_fit_name")(self.handle, j)) for j in range(nv))

    def model(self, size):
        """(boolsplit_fit_model, terms of the expression, terms of the
        complement, the expression, the complement) of ``size``, or None."""
        figures = FitModel()
        if not routine("boolsplit_fit_model_get")(self.handle, size, ctypes.byref(figures)):
            return None
        forms = [self._terms(size, form) for form in (1, 0)]
        texts = [text(routine("boolsplit_fit_expression")(self.handle, size, form))
                 for form in (1, 0)]
        return figures, forms[0], forms[1], texts[0], texts[1]

    def _terms(self, size, form):
        term_of = routine("boolsplit_fit_term")
        terms = []
        while True:
            count = term_of(self.handle, size, form, len(terms), None, 0)
            if count < 0:
                return tuple(terms)
            members = (c_int32 * max(count, 1))()
            term_of(self.handle, size, form, len(terms), members, count)
            terms.append(tuple(members[:count]))

    def lists(self, size):
        """The written parts of the model's two output lists, or ((), ())."""
        lst1, lst0 = (c_int32 * LIST_LEN)(), (c_int32 * LIST_LEN)()
        if not routine("boolsplit_fit_model_lists")(self.handle, size, lst1, lst0, LIST_LEN):
            return (), ()
        return tuple(_written(lst1)), tuple(_written(lst0))

    def groups(self):
        table = Groups()
        return table if routine("boolsplit_fit_groups")(self.handle, ctypes.byref(table)) else None

    def histogram(self):
        counts = (c_int64 * HIST_LEN)()
        routine("boolsplit_fit_histogram")(self.handle, counts)
        return list(counts)

    def validation(self):
        """(boolsplit_validation_summary, the permuted statistics), or None."""
        s = ValidationSummary()
        if not routine("boolsplit_fit_validation_summary")(self.handle, ctypes.byref(s)):
            return None
        count = routine("boolsplit_fit_permuted")(self.handle, None, 0)
        permuted = (c_double * max(count, 1))()
        routine("boolsplit_fit_permuted")(self.handle, permuted, count)
        return s, tuple(permuted[:count])

    def fold_values(self, criterion, repeats, folds, sizes):
        """[repeat][fold] -> {size: held-out value} of column ``criterion``
        for the sizes given (those that occurred in the fold)."""
        value_of, value = routine("boolsplit_fit_fold_value"), c_double()
        return [[{size: value.value for size in sizes
                  if value_of(self.handle, criterion, r, k, size, ctypes.byref(value))}
                 for k in range(1, folds + 1)] for r in range(1, repeats + 1)]

    def row_folds(self, repeats, n):
        """The fold of every row in each repeat (0 for a row of weight 0),
        or None (no folds, or weights as copies)."""
        out = []
        for r in range(1, repeats + 1):
            fold = (c_int32 * max(n, 1))()
            if not routine("boolsplit_fit_row_folds")(self.handle, r, fold, n):
                return None
            out.append(tuple(fold[:n]))
        return tuple(out)

    def effect(self, which):
        """The boolsplit_effect ``which`` (EFFECT_WHOLE_DATA or
        EFFECT_HELD_OUT), or None when the fit has none."""
        e = Effect()
        return e if routine("boolsplit_fit_effect")(self.handle, which, ctypes.byref(e)) else None

    def classify(self, size, n, nv, x):
        """The group codes of n rows (x: n x nv column-major int8 bytes)
        under the model of ``size``, or None without such a model."""
        group = (c_int32 * max(n, 1))()
        if routine("boolsplit_fit_classify")(self.handle, size, n, x, group) != 0:
            return None
        return list(group[:n])

    def km(self, group):
        """The Kaplan-Meier steps of group 1 or 0 of the reported model as
        (time, at risk, events, censored, survival) tuples, or None without
        a curve (regression, no model)."""
        f = routine("boolsplit_fit_km")
        count = f(self.handle, group, None, None, None, None, None, 0)
        if count < 0:
            return None
        room = max(count, 1)
        t, r, e, c, s = ((c_double * room)(), (c_int64 * room)(), (c_int64 * room)(),
                         (c_int64 * room)(), (c_double * room)())
        f(self.handle, group, t, r, e, c, s, room)
        return tuple(t[:count]), tuple(r[:count]), tuple(e[:count]), tuple(c[:count]), tuple(
            s[:count])

    def bootstrap(self):
        """(boolsplit_bootstrap_summary, the count of every predictor, the
        term table as (members, count, reported, text) rows), or None."""
        s = BootstrapSummary()
        if not routine("boolsplit_fit_bootstrap_summary")(self.handle, ctypes.byref(s)):
            return None
        count = routine("boolsplit_fit_bootstrap_predictors")(self.handle, None, 0)
        counts = (c_int32 * max(count, 1))()
        routine("boolsplit_fit_bootstrap_predictors")(self.handle, counts, count)
        term_of, rows = routine("boolsplit_fit_bootstrap_term"), []
        for i in range(s.terms):
            size = term_of(self.handle, i, None, 0, None, None)
            members, times, reported = (c_int32 * max(size, 1))(), c_int32(), c_int32()
            term_of(self.handle, i, members, size, ctypes.byref(times), ctypes.byref(reported))
            label = text(routine("boolsplit_fit_bootstrap_term_text")(self.handle, i))
            rows.append((tuple(members[:size]), times.value, bool(reported.value), label))
        return s, tuple(counts[:count]), tuple(rows)


def _written(lst):
    """The entries of a list buffer before the first -1 the library left."""
    values = list(lst)
    return values[:values.index(-1)] if -1 in values else values
