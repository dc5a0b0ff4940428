"""The validation run of a fit (boolsplit_validate, run by boolsplit_fit_run
when permutations or folds are asked for): the permutation test of the
whole search, the cross-validation of the model size and the whole data's
best expression of every size, read from the fit in the caller's units.

A progress callback ``progress(search, searches, share)`` sees the run's
share done (0 to 1); a true return value stops the run
(ValidationCancelled). Ctrl-C stops it as it stops the search.
"""

from __future__ import annotations

from dataclasses import dataclass
from typing import Optional, Tuple

from ._model import Model
from ._native import CV_GAIN, CV_SCORE, MAX_MODEL, STATISTIC_CHOSEN, STATISTIC_SIZE
from ._rules import optional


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

    def lines(self):
        what = {"penalised": "the penalised best score", "chosen": "the chosen size's score",
                "size": f"the best score of size {self.statistic_size}"}[self.statistic_kind]
        out = [f"permutation test ({self.permutations} permutations, seed {self.seed}): "
               f"statistic ({what}) {self.statistic:.6g}, {self.exceed} permuted at or above it, "
               f"p-value {self.p_value:.4g} (95 % interval {_shown(self.p_low)} to "
               f"{_shown(self.p_high)})"]
        if self.size_p_values:
            out.append("  size  best score  p-value")
            out.extend(f"  {r.size:4d} {r.statistic:11.6g} {r.p_value:8.4g}"
                       for r in self.size_p_values)
        return out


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

    def lines(self):
        repeats = f", {self.repeats} repeats" if self.repeats > 1 else ""
        out = [f"cross-validation ({self.folds} folds{repeats}, seed {self.seed}, weights as "
               f"{self.weights_as}; {self.rule} rule by the held-out {self.criterion}): "
               f"chosen size {self.chosen_size}" +
               (f" {self.model.expression}" if self.model is not None else
                " (no split)" if self.chosen_size == 0 else ""),
               "held-out gain and score by size (held-out scores carry no balance weight)",
               "  size folds        gain   std error       score   std error  chosen"]
        score = {r.size: r for r in self.table}
        counts = dict(self.chosen_count)
        for g in self.gain_table:
            s = score.get(g.size)
            out.append(f"  {g.size:4d} {g.folds:5d} {_shown(g.mean, 11)} "
                       f"{_shown(g.std_error, 11)} "
                       f"{_shown(s.mean if s else None, 11)} "
                       f"{_shown(s.std_error if s else None, 11)} {counts.get(g.size, 0):7d}")
        return out


def _shown(v, width=0):
    text = "-" if v is None else f"{v:.6g}"
    return text.rjust(width)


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
            fit.row_folds(repeats, fit.summary().n),
            optional(s.score_one_se_line), optional(s.gain_one_se_line))
    return test, cv, sizes


def _frozen(values):
    return tuple(tuple(folds) for folds in values)
