"""The library's validation run (include/boolsplit_validation.h) from Python:
the permutation test of the whole search, the cross-validation of the model
size and the whole data's best expression of every size.

The run is one library call (boolsplit_validate) made on a worker thread,
so that Ctrl-C in the main thread sets the run's cancel flag: the current
search and the run stop, and KeyboardInterrupt is raised once the library
has returned. A progress callback ``progress(search, searches, share)``
sees the run's share done (0 to 1); a true return value stops the run
(ValidationCancelled).
"""

from __future__ import annotations

import ctypes
import math
import threading
from ctypes import POINTER, Structure, c_char_p, c_double, c_float, c_int32, c_uint64, c_void_p
from dataclasses import dataclass
from typing import Optional, Tuple

from . import _native, lowlevel
from ._loader import bound_routine
from ._model import Model, parse_output_list

QUANTILES = 5
MAX_MODEL = lowlevel.MAX_MODEL


_RunProgress = ctypes.CFUNCTYPE(c_int32, c_void_p, c_int32, c_int32, c_double)


class _RunOptions(Structure):
    _fields_ = [("permutations", c_int32), ("folds", c_int32), ("seed", c_uint64),
                ("best_mean", c_int32), ("progress", _RunProgress), ("progress_user", c_void_p)]


class _CvRow(Structure):
    _fields_ = [("size", c_int32), ("folds", c_int32), ("mean", c_double),
                ("std_error", c_double)]


class _RunSummary(Structure):
    _fields_ = [("status", c_int32), ("search_status", c_int32), ("units", ctypes.c_int64),
                ("searches", c_int32), ("permutations", c_int32), ("seed", c_uint64),
                ("statistic", c_float), ("exceed", c_int32), ("p_value", c_double),
                ("quantile_prob", c_double * QUANTILES), ("quantile", c_double * QUANTILES),
                ("folds", c_int32), ("best_mean", c_int32), ("cv_sizes", c_int32),
                ("cv", _CvRow * MAX_MODEL), ("best_size", c_int32), ("chosen_size", c_int32)]


class _SizeRow(Structure):
    _fields_ = [("size", c_int32), ("score", c_float), ("penalised", c_float),
                ("on_hull", c_int32), ("chosen", c_int32)]


_SIGNATURES = {
    "boolsplit_validation_options_default": (None, [POINTER(_RunOptions)]),
    "boolsplit_validate": (c_int32, [POINTER(_native.Data), POINTER(_native.Options),
                                     POINTER(_RunOptions), POINTER(c_void_p)]),
    "boolsplit_validation_free": (None, [c_void_p]),
    "boolsplit_validation_summary_get": (c_int32, [c_void_p, POINTER(_RunSummary)]),
    "boolsplit_validation_permuted": (c_int32, [c_void_p, POINTER(c_float), c_int32]),
    "boolsplit_validation_search": (c_void_p, [c_void_p]),
    "boolsplit_validation_message": (c_char_p, [c_void_p]),
    "boolsplit_size_row_get": (c_int32, [c_void_p, c_int32, POINTER(_SizeRow), POINTER(c_int32),
                                         POINTER(c_int32)]),
}
_routines = {}


def _lib(name):
    return bound_routine(name, _SIGNATURES, _routines)


class ValidationError(RuntimeError):
    """The library refused or could not finish the validation run."""

    def __init__(self, status, message):
        self.status = status
        super().__init__(f"boolsplit validation failed with status {status}: {message}")


class ValidationCancelled(RuntimeError):
    """The progress callback stopped the validation run."""


@dataclass(frozen=True)
class PermutationTest:
    """The permutation test of the whole search: ``statistic`` is the
    search's penalised best score, ``p_value`` = (1 + ``exceed``) /
    (``permutations`` + 1), ``permuted`` the statistic of every permuted
    search in order, ``quantiles`` (probability, value) pairs of them."""

    permutations: int
    seed: int
    statistic: float
    exceed: int
    p_value: float
    automatic_penalty: bool
    quantiles: Tuple[Tuple[float, float], ...]
    permuted: Tuple[float, ...]

    def to_dict(self):
        return {"permutations": self.permutations, "seed": self.seed,
                "statistic": self.statistic, "exceed": self.exceed, "p_value": self.p_value,
                "automatic_penalty": self.automatic_penalty,
                "quantiles": [{"probability": p, "value": v} for p, v in self.quantiles],
                "permuted": list(self.permuted)}


@dataclass(frozen=True)
class CvRow:
    """One model size of the cross-validation: the folds in which it
    occurred, the mean held-out score over them and its standard error
    (None where undefined)."""

    size: int
    folds: int
    mean: Optional[float]
    std_error: Optional[float]


@dataclass(frozen=True)
class CrossValidation:
    """K-fold cross-validation of the model size. ``chosen_size`` follows
    ``rule`` ("one standard error" or "best mean"); ``model`` is the whole
    data's best expression of that size (None when no size was chosen)."""

    folds: int
    seed: int
    rule: str
    table: Tuple[CvRow, ...]
    best_size: int
    chosen_size: int
    model: Optional[Model]

    def to_dict(self):
        return {"folds": self.folds, "seed": self.seed, "rule": self.rule,
                "table": [{"size": r.size, "folds": r.folds, "mean": r.mean,
                           "std_error": r.std_error} for r in self.table],
                "best_size": self.best_size, "chosen_size": self.chosen_size,
                "model": _model_dict(self.model)}


@dataclass(frozen=True)
class SizeRow:
    """The whole data's best expression of one model size."""

    size: int
    score: float
    penalised: float
    on_hull: bool
    chosen: bool
    model: Model

    def to_dict(self):
        return {"size": self.size, "score": self.score, "penalised": self.penalised,
                "on_hull": self.on_hull, "chosen": self.chosen, "model": _model_dict(self.model)}


def _model_dict(model):
    if model is None:
        return None
    return {"expression": model.expression, "complement": model.complement,
            "terms": [list(t) for t in model.terms],
            "complement_terms": [list(t) for t in model.complement_terms]}


def _optional(v):
    return None if math.isnan(v) else v


def run(data, options, score_factor, predictors, permutations, folds, seed, best_mean, progress):
    """The validation run on the search's data and options (boolsplit_data
    and boolsplit_options, alive through the call; the response as the
    search receives it, a penalty given in its units); returns
    (PermutationTest or None, CrossValidation or None, the size table),
    every score divided by score_factor, in the caller's units."""
    cancel = c_int32(0)
    options.cancel = ctypes.pointer(cancel)
    run_options = _RunOptions()
    _lib("boolsplit_validation_options_default")(ctypes.byref(run_options))
    run_options.permutations = permutations
    run_options.folds = folds
    run_options.seed = seed
    run_options.best_mean = 1 if best_mean else 0
    stopped = []
    if progress is not None:
        def report(_user, search, searches, share):
            try:
                stop = bool(progress(search, searches, share))
            except BaseException as e:  # an exception in the callback stops the run
                stopped.append(e)
                return 1
            if stop:
                stopped.append(ValidationCancelled("the progress callback stopped the run"))
            return 1 if stop else 0
        callback = _RunProgress(report)
        run_options.progress = callback

    handle = c_void_p()
    outcome = {}

    def call():
        outcome["status"] = _lib("boolsplit_validate")(ctypes.byref(data), ctypes.byref(options),
                                                       ctypes.byref(run_options),
                                                       ctypes.byref(handle))

    worker = threading.Thread(target=call, name="boolsplit-validation", daemon=True)
    worker.start()
    interrupted = False
    while worker.is_alive():
        try:
            worker.join(0.1)
        except KeyboardInterrupt:
            cancel.value = 1
            interrupted = True
    try:
        status = outcome.get("status", 6)
        if interrupted:
            raise KeyboardInterrupt
        if stopped:
            raise stopped[0]
        if status != 0:
            message = _lib("boolsplit_validation_message")(handle).decode("utf-8", "replace")
            if status == 5:
                raise ValueError(message)
            raise ValidationError(status, message)
        return _read(handle, data.nv, predictors, options.penalty < 0, score_factor)
    finally:
        _lib("boolsplit_validation_free")(handle)


def _read(handle, nv, predictors, automatic_penalty, f):
    s = _RunSummary()
    _lib("boolsplit_validation_summary_get")(handle, ctypes.byref(s))
    permuted = (c_float * max(s.permutations, 1))()
    _lib("boolsplit_validation_permuted")(handle, permuted, s.permutations)
    whole = _lib("boolsplit_validation_search")(handle)
    sizes, models = [], {}
    l1, l0 = lowlevel.int32_array(lowlevel.LIST_LEN), lowlevel.int32_array(lowlevel.LIST_LEN)
    row = _SizeRow()
    for size in range(1, MAX_MODEL + 1):
        if not _lib("boolsplit_size_row_get")(whole, size, ctypes.byref(row), l1, l0):
            continue
        model = Model(predictors, parse_output_list(list(l1), nv), parse_output_list(list(l0), nv))
        models[size] = model
        sizes.append(SizeRow(row.size, row.score / f, row.penalised / f, bool(row.on_hull),
                             bool(row.chosen), model))
    test = None
    if s.permutations > 0:
        test = PermutationTest(
            s.permutations, s.seed, s.statistic / f, s.exceed, s.p_value, automatic_penalty,
            tuple((s.quantile_prob[q], s.quantile[q] / f) for q in range(QUANTILES)),
            tuple(permuted[i] / f for i in range(s.permutations)))
    cv = None
    if s.folds > 0:
        table = tuple(CvRow(r.size, r.folds, _optional(r.mean / f), _optional(r.std_error / f))
                      for r in s.cv[:s.cv_sizes])
        cv = CrossValidation(s.folds, s.seed, "best mean" if s.best_mean else "one standard error",
                             table, s.best_size, s.chosen_size, models.get(s.chosen_size))
    return test, cv, tuple(sizes)
