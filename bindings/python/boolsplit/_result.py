"""What a search returns: the result object read from the fit, its hull
points, the status texts and the exceptions for the statuses that mean no
search was run."""

from __future__ import annotations

from collections.abc import Mapping
from dataclasses import dataclass, field
from typing import Any, Dict, List, Optional, Tuple

from . import _rules, _stability, _validation
from ._model import GroupSummary, Model, summarise_groups
from ._native import EFFECT_HELD_OUT, EFFECT_WHOLE_DATA, HIST_BINS, MAX_MODEL, SIZE_CHOSEN

class _StatusTexts(Mapping):
    """The library's status texts, read on first use (importing the package
    does not load the library)."""

    def __getitem__(self, status):
        if status not in range(7):
            raise KeyError(status)
        return _rules.status_text(status)

    def __iter__(self):
        return iter(range(7))

    def __len__(self):
        return 7


STATUS_TEXT = _StatusTexts()


def status_text(status):
    return _rules.status_text(status)


class SearchError(RuntimeError):
    """The library ran no search: status 5 (arguments rejected) or 6 (a work
    array could not be allocated). ``status`` and ``status_text`` say which."""

    def __init__(self, status, detail=""):
        self.status, self.detail = status, detail
        self.status_text = status_text(status)
        message = f"boolsplit search failed with status {status}: {self.status_text}"
        super().__init__(message + (f" ({detail})" if detail else ""))

    def __reduce__(self):
        return type(self), (self.status, self.detail)


class InputError(SearchError, ValueError):
    """Status 5: the library refused the data or the options. The message
    is its reason (a value out of range, data that cannot be searched, more
    predictors than the term sizes allow)."""

    def __init__(self, status, detail):
        super().__init__(status, detail)
        self.args = (detail,)


@dataclass(frozen=True)
class HullPoint:
    """A point of the upper convex hull of best score against model size."""

    size: int
    score: float
    penalised: float
    chosen: bool


@dataclass
class SearchResult:
    """Everything one search returns.

    ``model`` is None after status 2 (the given penalty is too large: no
    results) and when no split scores above 0 (``split_found`` False: the
    library's lists then name an arbitrary expression, which is not shown).
    ``chosen_size`` is None when no hull point has a penalised
    score above 0; the model then shows the running best. ``best`` is the
    penalised score of the chosen hull point. ``candidates`` is the number
    of candidates scored and ``hist[s-1][b-1]`` counts the candidates of
    model size s whose score fell in bin b (width ``bin_width``), both
    exact (the library's 64-bit counts, not capped at 2147483647 as the
    classic routines' are). ``lst1`` and ``lst0`` are the model's two output
    lists as the search wrote them (empty without a model). ``groups`` summarises the
    two groups the search scored; ``neither`` counts the rows in neither
    group by reason (missing_predictor: a missing value in a predictor the
    model names; zero_weight; missing_response), ``unclassified`` is its
    missing_predictor count. ``groups_score`` is the score recomputed from
    the two groups alone (the between-group sum of squares per unit of
    weight, or the log-rank chi-square, times the balance weight). Scores,
    ``best``, ``penalty`` and ``bin_width`` are in the units of the response
    given; ``response_shift`` is the value subtracted from a regression
    response before the search (its lowest usable value; 0 in survival).

    ``size`` is the size of the reported model (``model``, ``groups``,
    ``effect``): the search's choice unless ``search(size=...)`` asked for
    another (None without a model). ``sizes`` holds the whole data's best
    expression of every size the search reached. ``effect`` is the
    difference of the groups with its 95 % interval, not adjusted for the
    search that chose them; ``held_out_effect`` (with cv) is that of models
    that did not see the rows. ``bootstrap`` (search(bootstrap=B)) is the
    stability table. ``zero_time_events`` (survival) counts the weighted
    events at time 0, which no log-rank score counts.
    """

    status: int
    status_text: str
    mode: str
    model: Optional[Model]
    chosen_size: Optional[int]
    best: float
    penalty: float
    bin_width: float
    candidates: int
    hull: Tuple[HullPoint, ...]
    hist: List[List[int]]
    lst1: Tuple[int, ...]
    lst0: Tuple[int, ...]
    groups: Tuple[GroupSummary, ...]
    unclassified: int
    predictors: Tuple[str, ...]
    split_found: bool = False
    neither: Dict[str, int] = field(default_factory=dict)
    groups_score: Optional[float] = None
    response_shift: float = 0.0
    # search(..., permutations=R, cv=K): see boolsplit._validation
    permutation_test: Optional[Any] = None
    cross_validation: Optional[Any] = None
    sizes: Tuple[Any, ...] = ()
    size: Optional[int] = None
    effect: Optional[Any] = None
    held_out_effect: Optional[Any] = None
    bootstrap: Optional[Any] = None
    zero_time_events: int = 0
    notes: Tuple[str, ...] = ()
    # the floors in force: min_group, min_events (0: off; min_events 0 in
    # regression) and automatic_min_group, automatic_min_events
    floors: Dict[str, Any] = field(default_factory=dict)
    # survival with a model: {1: KaplanMeier of the expression group, 0: of
    # the complement group} on the rows the search grouped
    km: Optional[Dict[int, Any]] = None

    @property
    def expression(self):
        """The chosen model as a readable expression, or None without a model."""
        return self.model.expression if self.model is not None else None

    @property
    def complement(self):
        """The chosen model's complement, written with NOT, or None."""
        return self.model.complement if self.model is not None else None

    @property
    def penalised_score(self):
        return self.best

    @property
    def converged(self):
        return self.status == 0

    def model_of_size(self, size=None):
        """The reported model (size None), or the whole data's best
        expression of ``size`` (1 to 20); raises when there is none."""
        if size is None:
            if self.model is None:
                raise RuntimeError(f"this search returned no model (status {self.status}: "
                                   f"{self.status_text})")
            return self.model
        if isinstance(size, bool) or not isinstance(size, int):
            raise ValueError(f"size must be a whole number of 1 to {MAX_MODEL} or None; "
                             f"got {size!r}")
        for row in self.sizes:
            if row.size == size:
                return row.model
        reached = ", ".join(str(row.size) for row in self.sizes) or "none"
        raise ValueError(f"the search has no expression of size {size} (sizes: {reached})")

    def evaluate(self, X, size=None):
        """The group of every row of X under the reported model (or the best
        expression of ``size``): 1 (the expression holds), 0 (its complement
        holds) or -1 (neither: a predictor the model names is missing). See
        ``Model.evaluate``."""
        return self.model_of_size(size).evaluate(X)

    def predict(self, X, size=None):
        """The same as ``evaluate``."""
        return self.evaluate(X, size)

    def plot(self, axes=None):
        """The hull and the histogram of candidate scores, and, when they
        are known, the Kaplan-Meier curves of the two groups (survival),
        the cross-validation of the model size (cv) and how often each
        predictor is in a bootstrap resample's model, with matplotlib (one
        Axes per panel, or a new figure); returns the figure."""
        from ._plot import plot_fit
        return plot_fit(self, axes)

    def to_dict(self):
        """The result as plain data under the field names of the command-line
        tool's --json output (chosen_size 0 when no point was chosen)."""
        model = None
        if self.model is not None:
            model = {"expression": self.model.expression, "complement": self.model.complement,
                     "terms": [list(t) for t in self.model.terms],
                     "complement_terms": [list(t) for t in self.model.complement_terms]}
        groups = []
        for g in self.groups:
            entry = {"group": g.group, "description": g.description, "rows": g.rows,
                     "weight": g.weight}
            if g.mean is not None or self.mode == "regression":
                entry["mean"] = g.mean
            if g.events is not None:
                entry["events"] = g.events
                entry["scored_events"] = g.scored_events
                entry["median_time"] = g.median
            groups.append(entry)
        out = {
            "status": self.status, "status_text": self.status_text, "mode": self.mode,
            "chosen_size": self.chosen_size or 0, "best": self.best, "penalty": self.penalty,
            "bin_width": self.bin_width, "candidates": self.candidates,
            "hull": [{"size": p.size, "score": p.score, "penalised": p.penalised,
                      "chosen": p.chosen} for p in self.hull],
            "lst1": list(self.lst1), "lst0": list(self.lst0), "split_found": self.split_found,
            "model": model, "groups": groups, "neither": dict(self.neither),
            "groups_score": self.groups_score, "response_shift": self.response_shift,
            "hist": [list(row) for row in self.hist],
            "predictors": list(self.predictors), "size": self.size or 0,
            "effect": self.effect.to_dict() if self.effect is not None else None,
            "floors": dict(self.floors),
        }
        if self.mode == "survival":
            out["zero_time_events"] = self.zero_time_events
        if self.held_out_effect is not None:
            out["held_out_effect"] = self.held_out_effect.to_dict()
        if self.bootstrap is not None:
            out["bootstrap"] = self.bootstrap.to_dict()
        if self.permutation_test is not None or self.cross_validation is not None:
            # with the validation, even when the search found no expression
            out["sizes"] = [row.to_dict() for row in self.sizes]
        if self.permutation_test is not None:
            out["permutation_test"] = self.permutation_test.to_dict()
        if self.cross_validation is not None:
            out["cross_validation"] = self.cross_validation.to_dict()
        return out

    def __repr__(self):
        # A line, not the 20 x 100 histogram: print() or to_dict() show more.
        return (f"SearchResult(mode={self.mode!r}, status={self.status}, "
                f"expression={self.expression!r}, chosen_size={self.chosen_size}, "
                f"best={self.best:.6g}, penalty={self.penalty:.6g}, "
                f"candidates={self.candidates})")

    def __str__(self):
        lines = [f"boolsplit search ({self.mode}): status {self.status}, {self.status_text}"]
        if self.model is None:
            if self.status != 2 and not self.split_found:
                lines.append("no split found: no split of these data scores above 0")
            lines.extend(self.notes)
            lines.append(f"penalty {self.penalty:.6g}; {self.candidates} candidates scored")
            lines.extend(self._floor_lines())
            lines.extend(self._stability_lines())
            return "\n".join(lines)
        lines.append(f"expression: {self.model.expression}")
        lines.append(f"complement: {self.model.complement}")
        chosen = self.chosen_size if self.chosen_size is not None else "none"
        lines.append(f"chosen size {chosen}, penalised score {self.best:.6g}, penalty "
                     f"{self.penalty:.6g}, {self.candidates} candidates scored")
        lines.extend(self._floor_lines())
        if self.chosen_size is not None and self.size != self.chosen_size:
            lines.append(f"reported model: the best expression of size {self.size}")
        lines.append("  size        score    penalised")
        for p in self.hull:
            mark = "*" if p.chosen else " "
            lines.append(f"{mark} {p.size:4d} {p.score:12.6g} {p.penalised:12.6g}")
        for g in self.groups:
            name = "expression group" if g.group == 1 else "complement group"
            if self.mode == "regression":
                extra = f"mean {g.mean:.6g}" if g.mean is not None else ""
            else:
                median = f"{g.median:.6g}" if g.median is not None else "not reached"
                scored = (f" ({g.scored_events} in the score)"
                          if g.scored_events is not None and g.scored_events != g.events else "")
                extra = f"events {g.events}{scored}, median time {median}"
            lines.append(f"{name}: {g.rows} rows, weight {g.weight}" + (f", {extra}" if extra else ""))
        for reason, rows in self.neither.items():
            if rows:
                code = _rules.NEITHER_REASONS[reason]
                lines.append(f"in neither group ({_rules.neither_text(code)}): {rows} rows")
        if self.groups_score is not None:
            lines.append(f"score of these groups: {self.groups_score:.7g}")
        if self.effect is not None:
            lines.append(self.effect.line() + " (not adjusted for the search)")
        if self.held_out_effect is not None:
            lines.append(self.held_out_effect.line() +
                         " (each row grouped by a model that did not see it)")
        lines.extend(self._stability_lines())
        return "\n".join(lines)

    def _floor_lines(self):
        if not self.floors:
            return []
        def shown(name, unit):
            value = self.floors[name]
            if not value:
                return f"no floor on {unit}"
            auto = " (automatic)" if self.floors[f"automatic_{name}"] else ""
            return f"at least {value} of {unit}{auto}"
        parts = [shown("min_group", "weight")]
        if self.mode == "survival":
            parts.append(shown("min_events", "scored events"))
        return ["floors in force in each group: " + ", ".join(parts)]

    def _stability_lines(self):
        lines = []
        if self.permutation_test is not None or self.cross_validation is not None:
            # the validation run's sections, as the command-line tool's report has them
            lines += [""] + _validation.size_lines(self.sizes, self.permutation_test)
        if self.permutation_test is not None:
            lines += [""] + self.permutation_test.lines(self.mode, self.penalty)
        if self.cross_validation is not None:
            lines += [""] + self.cross_validation.lines(self.mode)
        if len(lines) > 1:
            lines.append("")
        if self.zero_time_events:
            lines.append(f"{self.zero_time_events} events at time 0 take no part in the "
                         f"log-rank score")
        if self.bootstrap is not None:
            lines.extend(self.bootstrap.lines())
        return lines


def from_fit(fit, survival):
    """The SearchResult of a fit with results or of status 2."""
    s = fit.summary()
    predictors = fit.names(s.nv)
    model, groups, neither, groups_score = None, (), dict.fromkeys(_rules.NEITHER_REASONS, 0), None
    reported = fit.model(SIZE_CHOSEN)  # none without a split scoring above 0
    if reported is not None:
        model = Model(predictors, *reported[1:])
        table = fit.groups()
        if table is not None:
            groups, neither, groups_score = summarise_groups(model, table, survival)
    chosen = s.chosen_size if s.has_results and s.split_found and s.chosen_size >= 1 else None
    size = reported[0].size if model is not None else None
    shown = bool(s.has_results and s.split_found)
    hull = ()
    if shown:
        hull = tuple(HullPoint(s.hull_size[i], s.hull_score[i], s.hull_penalised[i],
                               s.hull_size[i] == chosen)
                     for i in range(min(s.hull_points, MAX_MODEL)))
    counts = fit.histogram()
    lst1, lst0 = fit.lists(SIZE_CHOSEN)
    result = SearchResult(
        status=s.status, status_text=status_text(s.status),
        mode="survival" if survival else "regression", model=model, chosen_size=chosen,
        best=s.best, penalty=s.penalty, bin_width=s.bin_width, candidates=s.candidates,
        hull=hull, hist=[counts[k * HIST_BINS:(k + 1) * HIST_BINS] for k in range(MAX_MODEL)],
        lst1=lst1, lst0=lst0, groups=groups, unclassified=neither["missing_predictor"],
        predictors=predictors, split_found=bool(s.split_found), neither=neither,
        groups_score=groups_score, response_shift=s.shift, size=size,
        zero_time_events=s.zero_time_events if survival else 0,
        notes=tuple(fit.notes()),
        floors={"min_group": s.min_group, "min_events": s.min_events,
                "automatic_min_group": bool(s.automatic_min_group),
                "automatic_min_events": bool(s.automatic_min_events)})
    models = {}
    for k in range(1, MAX_MODEL + 1):
        got = fit.model(k)
        if got is not None:
            models[k] = (got[0], Model(predictors, *got[1:]))
    result.sizes = _validation.size_table(models)
    if model is not None:
        result.effect = _stability.read_effect(fit.effect(EFFECT_WHOLE_DATA))
        result.held_out_effect = _stability.read_effect(fit.effect(EFFECT_HELD_OUT))
    result.bootstrap = _stability.read_bootstrap(fit.bootstrap(), predictors)
    if s.validated:
        result.permutation_test, result.cross_validation, result.sizes = _validation.read(
            fit, models, bool(s.automatic_penalty))
    return result
