"""What a search returns: the result object, its hull points, the status
texts and the exception for the statuses that mean no search was run."""

from __future__ import annotations

from dataclasses import dataclass
from typing import List, Optional, Tuple

from ._model import GroupSummary, Model

STATUS_TEXT = {
    0: "converged: two successive steps gave the same best expression",
    1: "the eleventh step ended without convergence",
    2: "the penalty given is too large for the best single-variable score; no results",
    3: "a transposition failed for some candidate",
    4: "an expansion failed for some candidate",
    5: "arguments rejected before any work (shape limits, work array size, or too many "
       "predictors for the term sizes requested)",
    6: "a work array could not be allocated",
}


def status_text(status):
    return STATUS_TEXT.get(status, f"unknown status {status}")


class SearchError(RuntimeError):
    """The library ran no search: status 5 (arguments rejected) or 6 (a work
    array could not be allocated). ``status`` and ``status_text`` say which."""

    def __init__(self, status, detail=""):
        self.status = status
        self.status_text = status_text(status)
        message = f"boolsplit search failed with status {status}: {self.status_text}"
        super().__init__(message + (f" ({detail})" if detail else ""))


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
    results). ``chosen_size`` is None when no hull point has a penalised
    score above 0; the model then shows the running best. ``best`` is the
    penalised score of the chosen hull point. ``hist[s-1][b-1]`` counts the
    candidates of model size s whose score fell in bin b (width
    ``bin_width``). ``lst1`` and ``lst0`` are the library's two output
    lists as written (empty when not written). ``groups`` summarises the
    two groups on the data of the search; ``unclassified`` counts the rows
    that fell in neither (a missing value in a predictor the model names).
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

    def evaluate(self, X):
        """The group of every row of X under the chosen model: 1 (the
        expression holds), 0 (its complement holds) or -1 (neither: a
        predictor the model names is missing). See ``Model.evaluate``."""
        if self.model is None:
            raise RuntimeError(f"this search returned no model (status {self.status}: "
                               f"{self.status_text})")
        return self.model.evaluate(X)

    def plot(self, axes=None):
        """The hull and the histogram of candidate scores with matplotlib
        (two Axes, or a new figure); returns the figure."""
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
            groups.append(entry)
        return {
            "status": self.status, "status_text": self.status_text, "mode": self.mode,
            "chosen_size": self.chosen_size or 0, "best": self.best, "penalty": self.penalty,
            "bin_width": self.bin_width, "candidates": self.candidates,
            "hull": [{"size": p.size, "score": p.score, "penalised": p.penalised,
                      "chosen": p.chosen} for p in self.hull],
            "lst1": list(self.lst1), "lst0": list(self.lst0), "model": model,
            "groups": groups, "hist": [list(row) for row in self.hist],
            "predictors": list(self.predictors),
        }

    def __repr__(self):
        # A line, not the 20 x 100 histogram: print() or to_dict() show more.
        return (f"SearchResult(mode={self.mode!r}, status={self.status}, "
                f"expression={self.expression!r}, chosen_size={self.chosen_size}, "
                f"best={self.best:.6g}, penalty={self.penalty:.6g}, "
                f"candidates={self.candidates})")

    def __str__(self):
        lines = [f"boolsplit search ({self.mode}): status {self.status}, {self.status_text}"]
        if self.model is None:
            lines.append(f"best penalised single-variable score {self.best:.6g} with penalty "
                         f"{self.penalty:.6g}; {self.candidates} candidates scored")
            return "\n".join(lines)
        lines.append(f"expression: {self.model.expression}")
        lines.append(f"complement: {self.model.complement}")
        chosen = self.chosen_size if self.chosen_size is not None else "none"
        lines.append(f"chosen size {chosen}, penalised score {self.best:.6g}, penalty "
                     f"{self.penalty:.6g}, {self.candidates} candidates scored")
        lines.append("  size        score    penalised")
        for p in self.hull:
            mark = "*" if p.chosen else " "
            lines.append(f"{mark} {p.size:4d} {p.score:12.6g} {p.penalised:12.6g}")
        for g in self.groups:
            name = "expression group" if g.group == 1 else "complement group"
            extra = (f"mean {g.mean:.6g}" if g.mean is not None else
                     f"events {g.events}" if g.events is not None else "")
            lines.append(f"{name}: {g.rows} rows, weight {g.weight}" + (f", {extra}" if extra else ""))
        if self.unclassified:
            lines.append(f"in neither group (missing values): {self.unclassified} rows")
        return "\n".join(lines)
