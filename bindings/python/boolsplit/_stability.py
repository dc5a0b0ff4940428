"""What the fit says beside the model: the effect of the two groups with its
95 % interval (on the whole data, and held out when folds ran) and the
bootstrap's stability table, read from the fit as the library computed
them. Python only names and shows the figures."""

from __future__ import annotations

from dataclasses import dataclass
from typing import Optional, Tuple

from ._native import EFFECT_HAZARD_RATIO, MAX_MODEL
from ._rules import optional

# The statuses of an effect (BOOLSPLIT_EFFECT_OK, ...) in words, by kind.
_EFFECT_STATUS = {
    "mean difference": ("estimated", "too few rows: a group weighs less than 2",
                        "no spread: both groups are constant", "unbounded", "not converged"),
    "hazard ratio": ("estimated",
                     "too few: a group is empty or no event happens while both groups are at "
                     "risk", "no spread",
                     "unbounded: a group has no event while the other is at risk",
                     "not converged in 100 Newton steps"),
}


def effect_status_text(kind, status):
    texts = _EFFECT_STATUS[kind]
    return texts[status] if 0 <= status < len(texts) else f"unknown status {status}"


@dataclass(frozen=True)
class Effect:
    """How far the expression group (1) is from the complement group (0).

    ``kind`` "mean difference" (regression: the difference of the weighted
    means, Welch's interval) or "hazard ratio" (survival: the Cox hazard
    ratio of the expression group, Efron's ties, Wald's interval).
    ``estimate`` with its 95 % interval ``lower`` to ``upper`` (None unless
    ``status`` is 0), ``coefficient`` (the difference, or the log hazard
    ratio) with ``std_error``, ``statistic``, ``df`` and ``p_value``. The
    per-group figures are indexed by group code: ``rows[1]`` is the
    expression group. ``adjusted`` False: the groups were chosen on these
    rows because they differ, so the estimate is too large, the interval too
    narrow and the p-value too small; the held-out effect (adjusted True)
    groups every row by a model that did not see it."""

    kind: str
    status: int
    status_text: str
    adjusted: bool
    estimate: Optional[float]
    lower: Optional[float]
    upper: Optional[float]
    coefficient: Optional[float]
    std_error: Optional[float]
    statistic: Optional[float]
    df: Optional[float]
    p_value: Optional[float]
    iterations: int
    rows: Tuple[int, int]
    weight: Tuple[int, int]
    events: Optional[Tuple[int, int]]
    mean: Optional[Tuple[Optional[float], Optional[float]]]
    sd: Optional[Tuple[Optional[float], Optional[float]]]

    @property
    def ok(self):
        return self.status == 0

    def to_dict(self):
        out = {"kind": self.kind, "status": self.status, "status_text": self.status_text,
               "adjusted": self.adjusted, "estimate": self.estimate, "lower": self.lower,
               "upper": self.upper, "coefficient": self.coefficient,
               "std_error": self.std_error, "statistic": self.statistic, "df": self.df,
               "p_value": self.p_value, "iterations": self.iterations,
               "rows": list(self.rows), "weight": list(self.weight)}
        if self.events is not None:
            out["events"] = list(self.events)
        if self.mean is not None:
            out["mean"], out["sd"] = list(self.mean), list(self.sd)
        return out

    def line(self):
        """The effect in one line, as print(result) shows it."""
        held = "held-out " if self.adjusted else ""
        if self.kind == "hazard ratio":
            name = f"{held}hazard ratio of the expression group"
        else:
            name = f"{held}difference of means (expression group minus complement group)"
        if self.estimate is None:
            return f"{name}: none ({self.status_text})"
        text = f"{name}: {self.estimate:.6g}"
        if self.ok:
            text += (f", 95% interval {self.lower:.6g} to {self.upper:.6g}, "
                     f"p {self.p_value:.3g}")
        else:
            text += f" ({self.status_text})"
        return text


def read_effect(raw):
    """The Effect of a boolsplit_effect, or None."""
    if raw is None:
        return None
    kind = "hazard ratio" if raw.kind == EFFECT_HAZARD_RATIO else "mean difference"
    survival = kind == "hazard ratio"

    def pair(values):
        return (optional(values[0]), optional(values[1]))
    return Effect(
        kind=kind, status=raw.status, status_text=effect_status_text(kind, raw.status),
        adjusted=bool(raw.adjusted), estimate=optional(raw.estimate),
        lower=optional(raw.lower), upper=optional(raw.upper),
        coefficient=optional(raw.coefficient), std_error=optional(raw.std_error),
        statistic=optional(raw.statistic), df=optional(raw.df),
        p_value=optional(raw.p_value), iterations=raw.iterations,
        rows=(raw.rows[0], raw.rows[1]), weight=(raw.weight[0], raw.weight[1]),
        events=(raw.events[0], raw.events[1]) if survival else None,
        mean=None if survival else pair(raw.mean), sd=None if survival else pair(raw.sd))


@dataclass(frozen=True)
class BootstrapTerm:
    """A term of the models of the resamples: its members (names and
    0-based positions), the resamples whose model has it, and whether the
    reported model has it."""

    term: str
    members: Tuple[str, ...]
    indices: Tuple[int, ...]
    count: int
    reported: bool


@dataclass(frozen=True)
class Bootstrap:
    """The search on ``resamples`` bootstrap resamples of the rows (each
    draws ``units`` rows, a row of weight w being w units, with
    replacement; ``seed`` the fit's). ``predictors`` maps every predictor
    to the resamples whose model names it; ``terms`` lists every term of a
    resample's model or of the reported model, the most frequent first;
    ``same_expression`` counts the resamples whose model is the reported
    expression; ``size_count[s]`` the resamples with a model of size s
    (``size_count[0]``: without a model)."""

    resamples: int
    seed: int
    units: int
    with_model: int
    same_expression: int
    size_count: Tuple[int, ...]
    penalty_too_large: int
    search_status: int
    predictors: Tuple[Tuple[str, int], ...]
    terms: Tuple[BootstrapTerm, ...]

    def share(self, count):
        return count / self.resamples if self.resamples else 0.0

    @property
    def predictor_counts(self):
        return dict(self.predictors)

    def ranked_predictors(self):
        """(name, count) of the predictors some resample's model names, the
        most frequent first (then in column order)."""
        named = [(k, name, c) for k, (name, c) in enumerate(self.predictors) if c > 0]
        return [(name, c) for _, name, c in sorted(named, key=lambda e: (-e[2], e[0]))]

    def to_dict(self):
        return {"resamples": self.resamples, "seed": self.seed, "units": self.units,
                "with_model": self.with_model, "same_expression": self.same_expression,
                "size_count": list(self.size_count),
                "penalty_too_large": self.penalty_too_large,
                "search_status": self.search_status,
                "predictors": [{"name": name, "count": c, "share": self.share(c)}
                               for name, c in self.predictors],
                "terms": [{"term": t.term, "members": list(t.members), "count": t.count,
                           "share": self.share(t.count), "reported": t.reported}
                          for t in self.terms]}

    def lines(self, rows=10):
        """The stability table as print(result) shows it (at most ``rows``
        predictors and terms; to_dict has them all)."""
        out = [f"bootstrap: {self.resamples} resamples (seed {self.seed}), "
               f"{self.with_model} with a model, the reported expression in "
               f"{self.same_expression} ({100 * self.share(self.same_expression):.1f}%)"]
        ranked = self.ranked_predictors()
        width = max([len(n) for n, _ in ranked[:rows]] + [len(t.term) for t in self.terms[:rows]]
                    + [30])
        if ranked:
            out.append(f"  {'predictor':<{width + 2}} share of the resamples' models")
            for name, c in ranked[:rows]:
                out.append(f"    {name:<{width}} {100 * self.share(c):5.1f}%")
            if len(ranked) > rows:
                out.append(f"    ... and {len(ranked) - rows} more")
        if self.terms:
            out.append(f"  {'term (* in the reported model)':<{width + 2}} share")
            for t in self.terms[:rows]:
                mark = "*" if t.reported else " "
                out.append(f"  {mark} {t.term:<{width}} {100 * self.share(t.count):5.1f}%")
            if len(self.terms) > rows:
                out.append(f"    ... and {len(self.terms) - rows} more")
        return out


def read_bootstrap(raw, predictors):
    """The Bootstrap of the fit's (summary, counts, term rows), or None."""
    if raw is None:
        return None
    s, counts, rows = raw
    terms = tuple(BootstrapTerm(label, tuple(predictors[j] for j in members), members, count,
                                reported)
                  for members, count, reported, label in rows)
    return Bootstrap(
        resamples=s.resamples, seed=s.seed, units=s.units, with_model=s.with_model,
        same_expression=s.same_expression, size_count=tuple(s.size_count[:MAX_MODEL + 1]),
        penalty_too_large=s.penalty_too_large, search_status=s.search_status,
        predictors=tuple(zip(predictors, counts)), terms=terms)
