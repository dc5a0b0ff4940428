"""The chosen model: its two forms, how they read, and how rows fall into
its groups.

The library returns the model as two output lists (0, then each term's
members numbered from 1, each term followed by 0):

* lst1, the form whose literals test 1: a term holds when all its
  predictors are 1. This is "the expression".
* lst0, the form whose literals test 0: a term holds when all its
  predictors are 0. It is the complement of the expression, written again
  as an OR of AND-terms.

A searched model carries the library's texts of both forms; a Model made by
hand writes them here. Group of a row: the library's rule
(boolsplit_classify_rows), the one the search scores with. A row that has a
missing value in any predictor the model names falls in neither group; so
does, on the data of a search, a row of weight 0 or with a missing
response. Otherwise it is in the expression group (1) when the expression
holds, else in the complement group (0).
"""

from __future__ import annotations

import json
from ctypes import c_int32
from dataclasses import dataclass, field
from typing import Optional, Tuple

from . import _inputs, _rules

EXPRESSION_GROUP = 1
COMPLEMENT_GROUP = 0
NEITHER = -1


def parse_output_list(values, nv):
    """Terms (tuples of 0-based predictor positions) of an output list.

    ``values`` is the buffer the library wrote, pre-filled with -1 past the
    list; returns None when the list was not written at all."""
    return _rules.terms_of_list(list(values), nv)


_WORDS = {"AND", "OR", "NOT", "TRUE", "FALSE"}


def shown_name(name):
    """A name as it stands in the expression of a Model made by hand: as it
    is when it is a Python identifier and not a word of the expression
    language, else as a Python string literal in double quotes ("a b",
    "AND", "x\\"y"), so that the text reads back without ambiguity."""
    if name.isidentifier() and name not in _WORDS:
        return name
    return json.dumps(name, ensure_ascii=False)


def format_terms(names_of_terms, negate=False):
    """Readable OR of AND-terms, e.g. "(a AND b) OR c"; with ``negate`` every
    literal is written "NOT name". Names that are not plain are quoted
    (``shown_name``)."""
    if not names_of_terms:
        return "FALSE"
    prefix = "NOT " if negate else ""
    parts = []
    for term in names_of_terms:
        if not term:
            parts.append("TRUE")
            continue
        text = " AND ".join(prefix + shown_name(name) for name in term)
        parts.append(f"({text})" if len(term) > 1 and len(names_of_terms) > 1 else text)
    return " OR ".join(parts)


@dataclass(frozen=True)
class Model:
    """The chosen Boolean model in both forms.

    ``term_indices`` / ``complement_term_indices`` hold 0-based column
    positions of X; ``terms`` / ``complement_terms`` the same as names.
    ``expression`` and ``complement`` are the library's texts for a searched
    model; left out, they are written by ``format_terms``."""

    predictors: Tuple[str, ...]
    term_indices: Tuple[Tuple[int, ...], ...]
    complement_term_indices: Tuple[Tuple[int, ...], ...]
    expression: Optional[str] = None
    complement: Optional[str] = None
    terms: Tuple[Tuple[str, ...], ...] = field(init=False)
    complement_terms: Tuple[Tuple[str, ...], ...] = field(init=False)

    def __post_init__(self):
        names = self.predictors
        terms = tuple(tuple(names[j] for j in t) for t in self.term_indices)
        comp = tuple(tuple(names[j] for j in t) for t in self.complement_term_indices)
        object.__setattr__(self, "terms", terms)
        object.__setattr__(self, "complement_terms", comp)
        if self.expression is None:
            object.__setattr__(self, "expression", format_terms(terms))
        if self.complement is None:
            object.__setattr__(self, "complement", format_terms(comp, negate=True))

    @property
    def variables(self):
        """0-based positions of every predictor the model names, ascending."""
        used = {j for t in self.term_indices + self.complement_term_indices for j in t}
        return tuple(sorted(used))

    def __str__(self):
        return self.expression

    def __repr__(self):
        return f"Model({self.expression!r}, {len(self.predictors)} predictors)"

    # ---- evaluation ----------------------------------------------------

    def evaluate(self, X):
        """The group of every row of X: 1 (the expression holds), 0 (its
        complement holds) or -1 (neither: a predictor the model names is
        missing in that row).

        X is 2-D like the data of the search, with the same columns: a
        pandas DataFrame is matched by column name. Returns a list for
        plain lists, a numpy int8 array for arrays and a pandas Series
        (same index) for a DataFrame."""
        matrix = self._matrix(X)
        codes = self._codes(matrix)
        if matrix.array is not None:
            import numpy as np
            groups = np.array(codes, dtype=np.int8)
            if matrix.index is not None:
                import pandas as pd
                return pd.Series(groups, index=matrix.index, name="group")
            return groups
        return codes

    def _codes(self, matrix):
        if matrix.n == 0:
            return []
        storage, x = matrix.column_major(c_int32)
        codes = _rules.classify(x, matrix.n, matrix.nv, *self.lists)
        del storage
        return codes

    @property
    def lists(self):
        """The model's two output lists (lst1, lst0) in the form the search
        writes them: 0, then each term's members (from 1) and a 0."""
        def form(terms):
            return [0] + [v for t in terms for v in [j + 1 for j in t] + [0]]
        return form(self.term_indices), form(self.complement_term_indices)

    def _matrix(self, X):
        if _inputs.is_dataframe(X):
            columns = [str(c) for c in X.columns]
            lookup = {c: k for k, c in enumerate(columns)}
            missing = [p for p in self.predictors if p not in lookup]
            if missing:
                raise ValueError(f"X lacks {len(missing)} of the model's predictor columns: "
                                 f"{_inputs._shown_value(missing, 200)}")
            X = X.iloc[:, [lookup[p] for p in self.predictors]]
        matrix = _inputs.binary_matrix(X)
        if (matrix.n or matrix.array is not None) and matrix.nv != len(self.predictors):
            raise ValueError(f"X has {matrix.nv} columns; the model was searched on "
                             f"{len(self.predictors)}")
        return matrix


@dataclass(frozen=True)
class GroupSummary:
    """One group of the chosen split, on the data of the search: the rows the
    search scored in it (rows of weight 0, with a missing response or with a
    missing predictor of the model are in neither group). ``mean`` is the
    weighted mean response (regression), ``events`` the weighted number of
    events and ``median`` the Kaplan-Meier median time, as R's
    survival::survfit prints it, or None when not reached (survival)."""

    group: int
    description: str
    rows: int
    weight: int
    mean: Optional[float] = None
    events: Optional[int] = None
    median: Optional[float] = None
    scored_events: Optional[int] = None


def summarise_groups(model, table, survival):
    """(summaries of the expression and the complement group, the rows in
    neither group by reason, the score the two groups give) from the
    library's group table (boolsplit_groups)."""
    out = []
    for code, text in ((EXPRESSION_GROUP, model.expression), (COMPLEMENT_GROUP, model.complement)):
        g = table.group[code]
        if not survival:
            out.append(GroupSummary(code, text, g.rows, g.weight,
                                    mean=_rules.optional(g.mean)))
        else:
            out.append(GroupSummary(code, text, g.rows, g.weight, events=g.events,
                                    median=_rules.optional(g.median),
                                    scored_events=table.scored_events[code]))
    neither = {name: getattr(table, name) for name in _rules.NEITHER_REASONS}
    return tuple(out), neither, table.score


__all__ = ["Model", "GroupSummary", "parse_output_list", "format_terms", "shown_name",
           "EXPRESSION_GROUP", "COMPLEMENT_GROUP", "NEITHER"]
