"""The validation run of a fit (boolsplit_validate, run by boolsplit_fit_run
when permutations or folds are asked for): the permutation test of the
whole search, the cross-validation of the model size and the whole data's
best expression of every size, read from the fit in the caller's units.

A progress callback ``progress(search, searches, share)`` sees the run's
share done (0 to 1); a true return value stops the run
(ValidationCancelled). Ctrl-C stops it as it stops the search.
"""

from __future__ import annotations

import ctypes
import math
from dataclasses import dataclass
from typing import Optional, Tuple

from . import _native
from ._model import Model
from ._native import (CV_GAIN, CV_SCORE, MAX_MODEL, STATISTIC_CHOSEN, STATISTIC_PENALISED,
                      STATISTIC_SIZE)
from ._rules import optional


def _status_two_text(test):
    """What a permuted search of status 2 counts, in the library's words."""
    kind = {"penalised": STATISTIC_PENALISED, "chosen": STATISTIC_CHOSEN, "size": STATISTIC_SIZE}
    text = ctypes.create_string_buffer(256)
    _native.routine("boolsplit_validation_status_two_text")(
        kind[test.statistic_kind], test.statistic_size or 0, text, len(text))
    return text.value.decode("utf-8")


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
    search in order, ``quantiles`` (probability, value) pairs of them.
    ``statistic_kind`` is "penalised", "chosen" or "size" (the best score
    of ``statistic_size``); ``p_low`` and ``p_high`` bound the 95 %
    (Clopper-Pearson) interval of the p-value the permutations estimate;
    ``size_p_values`` holds, for every size the whole data reached, its
    best score and the p-value of that score among the permuted bests of
    the same size."""

    permutations: int
    seed: int
    statistic: float
    exceed: int
    p_value: float
    automatic_penalty: bool
    quantiles: Tuple[Tuple[float, float], ...]
    permuted: Tuple[float, ...]
    statistic_kind: str = "penalised"
    statistic_size: Optional[int] = None
    p_low: Optional[float] = None
    p_high: Optional[float] = None
    size_p_values: Tuple["SizePValue", ...] = ()

    def to_dict(self):
        return {"permutations": self.permutations, "seed": self.seed,
                "statistic": self.statistic, "exceed": self.exceed, "p_value": self.p_value,
                "automatic_penalty": self.automatic_penalty,
                "quantiles": [{"probability": p, "value": v} for p, v in self.quantiles],
                "permuted": list(self.permuted), "statistic_kind": self.statistic_kind,
                "statistic_size": self.statistic_size or 0, "p_low": self.p_low,
                "p_high": self.p_high,
                "size_p_values": [{"size": r.size, "statistic": r.statistic,
                                   "exceed": r.exceed, "p_value": r.p_value}
                                  for r in self.size_p_values]}

    def lines(self, mode="regression", penalty=None):
        """The test as the command-line tool's text report lays it out;
        ``mode`` names what was permuted, ``penalty`` the given penalty
        (with an automatic one the permuted searches choose their own)."""
        what = {"penalised": "the search's penalised best score",
                "chosen": "the score of the size the penalty chose",
                "size": f"the best score of size {self.statistic_size}"}[self.statistic_kind]
        permuted = "times and events" if mode == "survival" else "response"
        quantiles = "".join(f"  {number(100 * p, 3)}% {number(v, 5)}" for p, v in self.quantiles)
        if self.automatic_penalty or penalty is None:
            rule = "automatic, chosen anew by every permuted search"
        else:
            rule = (f"{number(penalty, 7)} in every search; a permuted search for which it is "
                    f"too large (status 2) {_status_two_text(self)}")
        return [f"Permutation test ({count(self.permutations)} permutations of the {permuted}, "
                f"seed {self.seed}):",
                f"  statistic:         {number(self.statistic, 7)} ({what})",
                f"  as large or more:  {count(self.exceed)} of {count(self.permutations)} "
                "permuted searches",
                f"  p-value:           {number(self.p_value, 4)} = (1 + {self.exceed}) / "
                f"({self.permutations} + 1), adjusted for the whole search",
                f"  95 % interval:     {number(self.p_low, 4)} to {number(self.p_high, 4)} (of "
                "the chance that a permuted search reaches the statistic; more permutations "
                "narrow it)",
                "  permuted quantiles:" + quantiles,
                f"  penalty:           {rule}"]


@dataclass(frozen=True)
class SizePValue:
    """The whole data's best score of one size and its p-value among the
    permuted searches' bests of that size."""

    size: int
    statistic: float
    exceed: int
    p_value: float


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
    data's best expression of that size (None when no size was chosen).

    ``table`` is the held-out score of sizes 1 up, ``gain_table`` the
    held-out gain over no split of sizes 0 (no split, a gain of 0) up; the
    sizes are chosen by ``criterion`` ("gain" or "score"), and each
    column's own choice is in ``score_best_size`` / ``score_chosen_size``
    and ``gain_best_size`` / ``gain_chosen_size``. The held-out scores and
    gains carry no balance weight. With ``repeats`` M above 1 the K folds
    are dealt M times and the table pools the repeats; ``chosen_count``
    maps each size to the repeats that chose it. ``fold_scores`` and
    ``fold_gains`` are [repeat][fold] -> {size: held-out value};
    ``row_folds`` the fold of every row in each repeat (0 for a row of
    weight 0; None with weights as copies, whose copies of a row may fall
    into different folds). ``score_one_se_line`` and ``gain_one_se_line``
    are each column's line of the one-standard-error rule (the best
    candidate's mean less its standard error; None without one)."""

    folds: int
    seed: int
    rule: str
    table: Tuple[CvRow, ...]
    best_size: int
    chosen_size: int
    model: Optional[Model]
    criterion: str = "gain"
    repeats: int = 1
    weights_as: str = "rows"
    gain_table: Tuple[CvRow, ...] = ()
    score_best_size: int = 0
    score_chosen_size: int = 0
    gain_best_size: int = 0
    gain_chosen_size: int = 0
    chosen_count: Tuple[Tuple[int, int], ...] = ()
    fold_scores: Tuple[Tuple[dict, ...], ...] = ()
    fold_gains: Tuple[Tuple[dict, ...], ...] = ()
    row_folds: Optional[Tuple[Tuple[int, ...], ...]] = None
    # each column's one-standard-error line (its best candidate's mean
    # minus that mean's standard error; None without one)
    score_one_se_line: Optional[float] = None
    gain_one_se_line: Optional[float] = None

    def to_dict(self):
        def rows(table):
            return [{"size": r.size, "folds": r.folds, "mean": r.mean,
                     "std_error": r.std_error} for r in table]

        def per_fold(values):
            return [[{str(k): v for k, v in sorted(fold.items())} for fold in repeat]
                    for repeat in values]
        return {"folds": self.folds, "seed": self.seed, "rule": self.rule,
                "table": rows(self.table),
                "best_size": self.best_size, "chosen_size": self.chosen_size,
                "model": _model_dict(self.model), "criterion": self.criterion,
                "repeats": self.repeats, "weights_as": self.weights_as,
                "gain_table": rows(self.gain_table),
                "score_best_size": self.score_best_size,
                "score_chosen_size": self.score_chosen_size,
                "gain_best_size": self.gain_best_size,
                "gain_chosen_size": self.gain_chosen_size,
                "score_one_se_line": self.score_one_se_line,
                "gain_one_se_line": self.gain_one_se_line,
                # every size of the table, as the command-line tool writes it
                "chosen_count": [{"size": k, "repeats": dict(self.chosen_count).get(k, 0)}
                                 for k in range(len(self.table) + 1)],
                "fold_scores": per_fold(self.fold_scores),
                "fold_gains": per_fold(self.fold_gains),
                "weights_as_copies": self.weights_as == "copies",
                "fold_values": self._fold_values(),
                "row_folds": None if self.row_folds is None else [list(f) for f in self.row_folds]}

    def _fold_values(self):
        """Per repeat, per fold: the gain of sizes 0.. and the score of sizes
        1.. of the table (None where the size did not occur), as the
        command-line tool's JSON lays them out."""
        sizes = range(len(self.table) + 1)
        out = []
        for gains, scores in zip(self.fold_gains, self.fold_scores):
            out.append([{"fold": f + 1, "gain": [g.get(k) for k in sizes],
                         "score": [None if k == 0 else sc.get(k) for k in sizes]}
                        for f, (g, sc) in enumerate(zip(gains, scores))])
        return out

    def candidate(self, row):
        """Whether a row of the table of the run's criterion occurred in
        every fold of every repeat (the rows the rule chooses among)."""
        return row is not None and row.folds == self.folds * self.repeats

    def lines(self, mode="regression"):
        """The cross-validation as the command-line tool's text report lays
        it out (its table of every size, the means and standard errors of
        both columns, how often each size was chosen), the rows the rule
        chooses among marked; the choice is the library's."""
        survival = mode == "survival"
        gain = self.criterion == "gain"
        dealt = f" dealt {self.repeats} times" if self.repeats > 1 else ""
        dealing = "a row of weight k as k copies" if self.weights_as == "copies" else "whole rows"
        out = [f"Cross-validation of the model size ({self.folds} folds{dealt}, seed "
               f"{self.seed}, {dealing}; chosen by the held-out {self.criterion}):",
               "  gain: the held-out log-rank z of the expression group, signed by the training "
               "direction (0: no split)" if survival else
               "  gain: the held-out mean squared error of no split minus the model's "
               "(0: no split)",
               "  score: the held-out " + ("log-rank chi-square" if survival else
                                           "between-group sum of squares per unit of weight") +
               "; held-out scores carry no balance weight"]
        scores = {r.size: r for r in self.table}
        gains = {r.size: r for r in self.gain_table}
        counts = dict(self.chosen_count)
        column = gains if gain else scores
        rows = [["", "size", "folds", "mean gain", "std. error", "mean score", "std. error",
                 "chosen", "candidate"]]
        for size in range(len(self.table) + 1):
            g = gains.get(size)
            row = ["*" if size == self.chosen_size else "", str(size),
                   str(g.folds if g else 0), *_cells(g)]
            row += ["", ""] if size == 0 else _cells(scores.get(size))
            row += [f"{counts.get(size, 0)} of {self.repeats}",
                    "yes" if self.candidate(column.get(size)) else "no"]
            rows.append(row)
        out += aligned(rows, (1, 6, 7, 14, 14, 14, 14, 10, 11),
                       (True,) + (False,) * 8, "  ")
        out.append("  chosen: how often each size was chosen, one dealing of the folds at a time")
        out.append(f"  candidate: the size occurred in every fold ({self.folds * self.repeats}); "
                   "the rule chooses among these sizes")
        if self.chosen_size == 0:
            out.append("  chosen size:       0: no size predicts held-out rows better than no "
                       "split" if gain else
                       "  No model size occurred in every fold: no size was chosen.")
            return out
        if self.rule == "best mean":
            why = "the best mean"
        elif self.chosen_size == self.best_size:
            why = "the best mean; no smaller size within one standard error of it"
        else:
            why = (f"the smallest within one standard error of the best mean, size "
                   f"{self.best_size}")
        out.append(f"  chosen size:       {self.chosen_size} ({why})")
        if self.model is not None:
            out.append(f"  final model:       {self.model.expression}")
        return out


def number(v, digits, keep_zeros=False):
    """A number as the command-line tool writes it: ``digits`` significant
    digits in fixed notation (trailing zeros dropped unless ``keep_zeros``),
    in exponent notation below 1e-4 or from 1e15; "-" for None."""
    if v is None:
        return "-"
    if math.isnan(v):
        return "nan"
    if math.isinf(v):
        return "inf" if v > 0 else "-inf"
    magnitude = abs(v)
    if magnitude != 0.0 and (magnitude >= 1e15 or magnitude < 1e-4):
        return f"{v:.{digits}g}"
    if magnitude >= 1.0:
        decimals = digits - (math.floor(math.log10(magnitude)) + 1)
    elif magnitude > 0.0:
        decimals = digits - math.floor(math.log10(magnitude)) - 1
    else:
        decimals = digits - 1
    text = f"{v:.{max(decimals, 0)}f}"
    if not keep_zeros and "." in text:
        text = text.rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def count(n):
    """A whole number with its thousands separated by commas."""
    return f"{n:,}"


def aligned(rows, widths, left, indent, tails=()):
    """The rows of text cells as lines of columns at least ``widths`` wide
    (a right-aligned column two wider than its widest cell), each line
    followed by its entry of ``tails``."""
    w = list(widths)
    for row in rows:
        for c, cell in enumerate(row[:len(w)]):
            w[c] = max(w[c], len(cell) + (0 if left[c] else 2))
    out = []
    for r, row in enumerate(rows):
        line = "".join(cell.ljust(w[c]) if left[c] else cell.rjust(w[c])
                       for c, cell in enumerate(row[:len(w)]))
        out.append(indent + line + (tails[r] if r < len(tails) else ""))
    return out


def _cells(row):
    """A table row's mean and standard error as cells ("-" where there is none)."""
    if row is None or row.folds == 0:
        return ["-", "-"]
    return [number(row.mean, 7, True), number(row.std_error, 7, True)]


def size_lines(sizes, test=None):
    """The whole data's best expression of every size as the command-line
    tool's text report lays it out, with each size's p-value after a
    permutation test; the size the penalty chose marked."""
    p_values = {r.size: r.p_value for r in test.size_p_values} if test is not None else None
    head = ["", "size", "best score", "penalised", "hull"]
    rows, tails = [head + (["p-value"] if p_values is not None else [])], ["  expression"]
    for r in sizes:
        row = ["*" if r.chosen else "", str(r.size), number(r.score, 7, True),
               number(r.penalised, 7, True), "yes" if r.on_hull else "no"]
        if p_values is not None:
            p = p_values.get(r.size)
            row.append("-" if p is None else number(p, 4))
        rows.append(row)
        tails.append("  " + r.model.expression)
    widths = (1, 6, 14, 14, 6) + ((8,) if p_values is not None else ())
    out = ["Best expression of every model size (whole data):"]
    out += aligned(rows, widths, (True,) + (False,) * (len(widths) - 1), "  ", tails)
    if p_values is not None:
        out.append("  p-value of a size: the share of permuted searches whose best score of "
                   "that size reaches the whole data's")
    return out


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


def size_table(models):
    """The SizeRows of ``models`` (size: (figures, Model)), by size."""
    return tuple(SizeRow(size, figures.score, figures.penalised, bool(figures.on_hull),
                         bool(figures.chosen), model)
                 for size, (figures, model) in sorted(models.items()))


def read(fit, models, automatic_penalty):
    """(PermutationTest or None, CrossValidation or None, the size table)
    of the fit's completed run; ``models`` maps each size to the whole
    data's best expression of that size (a Model) and its figures."""
    s, permuted = fit.validation()
    sizes = size_table(models)
    test = None
    if s.permutations > 0:
        kind = {STATISTIC_SIZE: "size", STATISTIC_CHOSEN: "chosen"}.get(s.statistic_kind,
                                                                         "penalised")
        by_size = tuple(SizePValue(k + 1, s.size_statistic[k], s.size_exceed[k],
                                   s.size_p_value[k])
                        for k in range(MAX_MODEL) if optional(s.size_p_value[k]) is not None)
        test = PermutationTest(
            s.permutations, s.seed, s.statistic, s.exceed, s.p_value, automatic_penalty,
            tuple((s.quantile_prob[q], s.quantile[q]) for q in range(len(s.quantile))),
            permuted, kind, s.statistic_size if kind == "size" else None, optional(s.p_low),
            optional(s.p_high), by_size)
    cv = None
    if s.folds > 0:
        count = min(s.cv_sizes, MAX_MODEL)
        table = tuple(CvRow(r.size, r.folds, optional(r.mean), optional(r.std_error))
                      for r in s.cv[:count])
        gains = tuple(CvRow(r.size, r.folds, optional(r.mean), optional(r.std_error))
                      for r in s.gain[:count + 1])
        chosen = models.get(s.chosen_size)
        repeats = max(s.cv_repeats, 1)
        cv = CrossValidation(
            s.folds, s.seed, "best mean" if s.best_mean else "one standard error",
            table, s.best_size, s.chosen_size, chosen[1] if chosen is not None else None,
            "gain" if s.cv_criterion == CV_GAIN else "score", repeats,
            "copies" if s.weights_as_copies else "rows", gains, s.score_best_size,
            s.score_chosen_size, s.gain_best_size, s.gain_chosen_size,
            tuple((k, s.chosen_count[k]) for k in range(MAX_MODEL + 1) if s.chosen_count[k]),
            _frozen(fit.fold_values(CV_SCORE, repeats, s.folds, range(1, count + 1))),
            _frozen(fit.fold_values(CV_GAIN, repeats, s.folds, range(0, count + 1))),
            fit.row_folds(repeats, fit.summary().n), optional(s.score_one_se_line),
            optional(s.gain_one_se_line))
    return test, cv, sizes


def _frozen(values):
    return tuple(tuple(folds) for folds in values)
