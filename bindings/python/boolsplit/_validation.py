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
from ._native import MAX_MODEL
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
        test = PermutationTest(
            s.permutations, s.seed, s.statistic, s.exceed, s.p_value, automatic_penalty,
            tuple((s.quantile_prob[q], s.quantile[q]) for q in range(len(s.quantile))),
            permuted)
    cv = None
    if s.folds > 0:
        table = tuple(CvRow(r.size, r.folds, optional(r.mean), optional(r.std_error))
                      for r in s.cv[:min(s.cv_sizes, MAX_MODEL)])
        chosen = models.get(s.chosen_size)
        cv = CrossValidation(s.folds, s.seed, "best mean" if s.best_mean else "one standard error",
                             table, s.best_size, s.chosen_size,
                             chosen[1] if chosen is not None else None)
    return test, cv, sizes
