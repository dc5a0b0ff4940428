"""scikit-learn estimators around ``boolsplit.search``.

``BoolSplitRegressor`` predicts the mean response of each row's group;
``BoolSplitSurvival`` takes its target in the structured (event, time) form
of scikit-learn's survival ecosystem and predicts each row's group. Both
follow scikit-learn's conventions (parameters in ``__init__``, fitted
attributes with a trailing underscore, ``get_params``/``set_params``) and
so work in ``cross_val_score``, ``GridSearchCV`` and ``Pipeline``. They
derive from scikit-learn's base classes when it is installed and work
without it.

A row goes to a group by ``Model.evaluate``, the rule the search scores
with: a row with a missing value in a predictor the model names is in
neither group.
"""

from __future__ import annotations

import inspect

import ctypes

from . import _inputs, _native
from ._model import COMPLEMENT_GROUP, EXPRESSION_GROUP, NEITHER
from ._search import search
from ._survival import concordance_index, kaplan_meier, observed_expected

try:
    from sklearn.base import BaseEstimator as _Base
    from sklearn.base import RegressorMixin as _RegressorBase
    from sklearn.exceptions import NotFittedError as _NotFittedBase
    HAVE_SKLEARN = True
except ImportError:
    HAVE_SKLEARN = False

    class _Base:
        """get_params and set_params as scikit-learn's BaseEstimator has them."""

        @classmethod
        def _get_param_names(cls):
            signature = inspect.signature(cls.__init__)
            return sorted(p.name for p in signature.parameters.values()
                          if p.name != "self" and p.kind != p.VAR_KEYWORD)

        def get_params(self, deep=True):
            return {name: getattr(self, name) for name in self._get_param_names()}

        def set_params(self, **params):
            valid = self._get_param_names()
            for name, value in params.items():
                if name not in valid:
                    raise ValueError(f"invalid parameter {name!r} for {type(self).__name__}; "
                                     f"valid parameters: {valid}")
                setattr(self, name, value)
            return self

        def __repr__(self):
            args = ", ".join(f"{k}={v!r}" for k, v in self.get_params().items())
            return f"{type(self).__name__}({args})"

    class _RegressorBase:
        _estimator_type = "regressor"

    class _NotFittedBase(ValueError, AttributeError):
        pass


class NotFittedError(_NotFittedBase):
    """predict, score or plot before fit (scikit-learn's NotFittedError when
    it is installed)."""


def _output(values, like_numpy):
    if like_numpy:
        import numpy as np
        return np.asarray(values)
    return list(values)


def _uses_numpy(X):
    return not _inputs.is_plain(X) and _inputs._np is not None


def _score_weights(sample_weight, n):
    """The sample weights of ``score``: one finite number of 0 or more per
    row (None: 1 each). A weight counts as that many copies of its row."""
    if sample_weight is None:
        return [1.0] * n
    values = _inputs._as_list(sample_weight, "sample_weight")
    _inputs._checked_length(values, "sample_weight", n)
    weights = []
    for i, v in enumerate(values):
        f = _inputs._number(v, "sample_weight", i)
        if f < 0:
            raise ValueError(f"sample_weight must be 0 or more; sample_weight[{i}] is {v!r}")
        weights.append(f)
    return weights


class _BoolSplitBase(_Base):
    """Parameters and fitted attributes both estimators share."""

    def __init__(self, max_terms=None, max_sizes=None, penalty=None, balance=0.0, threads=0,
                 size=None, cv=0, seed=None, min_group=None, min_events=None):
        self.min_group = min_group
        self.min_events = min_events
        self.max_terms = max_terms
        self.max_sizes = max_sizes
        self.penalty = penalty
        self.balance = balance
        self.threads = threads
        self.size = size
        self.cv = cv
        self.seed = seed

    def _search(self, X, sample_weight, **response):
        result = search(X, weights=sample_weight, max_terms=self.max_terms,
                        max_sizes=self.max_sizes, penalty=self.penalty, balance=self.balance,
                        threads=self.threads, size=self.size, cv=self.cv, seed=self.seed,
                        min_group=self.min_group, min_events=self.min_events, **response)
        self.result_ = result
        self.expression_ = result.expression
        self.complement_ = result.complement
        self.n_features_in_ = len(result.predictors)
        columns = _inputs.binary_matrix(X).columns if _inputs.is_dataframe(X) else None
        if columns is not None:
            import numpy as np
            self.feature_names_in_ = np.asarray(columns, dtype=object)
        elif hasattr(self, "feature_names_in_"):
            del self.feature_names_in_
        return result

    def _check_fitted(self):
        if not hasattr(self, "result_"):
            raise NotFittedError(f"this {type(self).__name__} is not fitted yet; call fit first")

    def predict_group(self, X, size=None):
        """The group of every row of X under the fitted model (or the
        training data's best expression of ``size``): 1 (the expression
        holds), 0 (its complement holds) or -1 (neither: a predictor the
        model names is missing; every row when the search found no model)."""
        self._check_fitted()
        if size is None and self.result_.model is None:
            n = _inputs.binary_matrix(X).n
            return _output([NEITHER] * n, _uses_numpy(X))
        return _output(self.result_.evaluate(X, size), _uses_numpy(X))

    def _more_tags(self):
        return {"requires_y": True, "allow_nan": True}

    def plot(self, axes=None):
        """Draws the hull of best score against model size and the histogram
        of candidate scores (and, for survival, the Kaplan-Meier curves of
        the two groups; with ``cv``, the cross-validation of the model size)
        with matplotlib; returns the figure."""
        self._check_fitted()
        from ._plot import plot_fit
        return plot_fit(self, axes)


class BoolSplitRegressor(_RegressorBase, _BoolSplitBase):
    """The Boolean expression over binary predictors that best splits the
    rows by a continuous response, as a scikit-learn regressor.

    Parameters are those of ``boolsplit.search``: ``max_terms``,
    ``max_sizes``, ``penalty`` (None: chosen by the library), ``balance``,
    ``threads`` (threads of the search, 0 for one per core; the fit is
    the same for any number, so keep it at 1 when scikit-learn already runs
    fits in parallel with ``n_jobs``), ``size`` (None: the search's choice;
    1 to 20: the best expression of that size; "cv": the size the
    cross-validation of ``cv`` folds chooses), ``cv``, ``seed``,
    ``min_group`` and ``min_events`` (the floors on each group's weight and
    events; None automatic, 0 off). The
    size is a parameter like the others, so GridSearchCV can choose it
    (``{"size": [1, 2, 3, "cv"]}``). ``fit(X, y, sample_weight=None)``
    takes X of 0/1 (NaN, None or -1 for missing) and whole-number sample
    weights.

    ``predict`` gives the weighted mean response of the row's group on the
    training data (``group_means_``). A row in neither group (a predictor
    the model names is missing), a group without training rows, and every
    row when the search found no model (status 2: the penalty is too large)
    get ``fallback_``, the weighted mean response of all training rows the
    search scored: a number, never NaN.

    Fitted attributes: ``result_`` (the SearchResult), ``expression_`` and
    ``complement_`` (text, None without a model), ``group_means_`` ({1:
    mean of the expression group, 0: of the complement group}),
    ``size_means_`` (those of every size's best expression),
    ``fallback_``, ``n_features_in_`` and, for a DataFrame, ``feature_names_in_``.
    """

    def fit(self, X, y, sample_weight=None):
        result = self._search(X, sample_weight, y=y)
        n = _inputs.binary_matrix(X).n
        response = _inputs.response_vector(y, "y", n)
        weights = _inputs.weight_vector(sample_weight, n)
        scored = [(v, w) for v, w in zip(response, weights) if w > 0 and v is not None]
        total = sum(w for _, w in scored)
        self.fallback_ = sum(v * w for v, w in scored) / total if total else 0.0
        self.group_means_ = {EXPRESSION_GROUP: self.fallback_, COMPLEMENT_GROUP: self.fallback_}
        for g in result.groups:
            if g.mean is not None:
                self.group_means_[g.group] = g.mean
        # the group means of every size's best expression, by the library
        self.size_means_ = {}
        for row in result.sizes:
            effect = _group_effect(row.model.evaluate(X), response, weights)
            self.size_means_[row.size] = {
                code: (m if m == m else self.fallback_)
                for code, m in ((EXPRESSION_GROUP, effect.mean[1]),
                                (COMPLEMENT_GROUP, effect.mean[0]))}
        return self

    def predict(self, X, size=None):
        """The mean training response of each row's group (see the class)
        under the fitted model, or under the training data's best
        expression of ``size``."""
        groups = self.predict_group(X, size)
        means = self.group_means_ if size is None else self.size_means_[size]
        values = [means.get(int(g), self.fallback_) for g in groups]
        return _output([float(v) for v in values], _uses_numpy(X))

    def score(self, X, y, sample_weight=None):
        """The coefficient of determination R^2 of ``predict(X)`` for y,
        weighted by ``sample_weight`` (finite, 0 or more; a weight counts as
        that many copies of its row, as in scikit-learn's r2_score). Rows
        with a missing y take no part."""
        predicted = self.predict(X)
        n = len(predicted)
        actual = _inputs.response_vector(y, "y", n)
        weights = _score_weights(sample_weight, n)
        kept = [k for k, v in enumerate(actual) if v is not None]  # a missing y says nothing
        actual, predicted = [actual[k] for k in kept], [predicted[k] for k in kept]
        weights = [weights[k] for k in kept]
        total = sum(weights)
        if not total > 0:
            raise ValueError("score needs a row with a response and a sample weight above 0")
        mean = sum(w * v for w, v in zip(weights, actual)) / total
        residual = sum(w * (v - p) ** 2 for w, v, p in zip(weights, actual, predicted))
        spread = sum(w * (v - mean) ** 2 for w, v in zip(weights, actual))
        if spread == 0:
            return 1.0 if residual == 0 else 0.0
        return 1.0 - residual / spread


def _group_effect(groups, response, weights):
    """boolsplit_group_effect of training rows in the given groups."""
    n = len(response)
    group = (ctypes.c_int32 * max(n, 1))(*[int(g) for g in groups])
    y = (ctypes.c_double * max(n, 1))(*[float("nan") if v is None else v for v in response])
    wt = (ctypes.c_int32 * max(n, 1))(*weights)
    effect = _native.Effect()
    _native.routine("boolsplit_group_effect")(n, group, y, wt, None, ctypes.byref(effect))
    return effect


def survival_target(y, n=None):
    """(event, time) lists of a structured target: a numpy structured array
    (or record array) with a boolean event field and a numeric time field,
    in either order, as scikit-learn's survival packages make them."""
    dtype = getattr(y, "dtype", None)
    names = getattr(dtype, "names", None)
    if not names or len(names) != 2:
        raise ValueError("y must be a structured array of two fields, a boolean event and a "
                         "float time, for example numpy.array(list(zip(event, time)), "
                         "dtype=[('event', bool), ('time', float)])")
    kinds = [dtype[name].kind for name in names]
    if sorted(kinds) not in (["b", "f"], ["b", "i"], ["b", "u"]):
        raise ValueError(f"y's fields {names} must be one boolean (the event) and one number "
                         f"(the time); their kinds are {kinds}")
    event_field = names[kinds.index("b")]
    time_field = names[1 - kinds.index("b")]
    if getattr(y, "ndim", 1) != 1:
        raise ValueError(f"y must be 1-D; got shape {y.shape}")
    events = [int(v) for v in y[event_field].tolist()]
    times = y[time_field].tolist()
    if n is not None and len(events) != n:
        raise ValueError(f"y has {len(events)} values but X has {n} rows")
    return events, times


class BoolSplitSurvival(_BoolSplitBase):
    """The Boolean expression over binary predictors whose two groups differ
    most in survival (log-rank), as a scikit-learn estimator.

    ``fit(X, y, sample_weight=None)`` takes y as a structured array with a
    boolean event field and a float time field (scikit-survival's
    ``Surv.from_arrays`` makes one; times 0 or more). ``predict`` gives the
    group of each row: 1 (the expression holds), 0 (its complement holds)
    or -1 (neither: a predictor the model names is missing, or the search
    found no model).

    ``score(X, y, sample_weight=None)`` is Harrell's concordance index of
    the groups' risks (``risk_``: observed over expected events of each
    group on the training data, the log-rank comparison's ratio) with the
    observed times; rows in neither group get risk 1, the ratio of the data
    as a whole. A sample weight counts as that many copies of its row: a
    comparable pair counts the product of the two weights.

    Parameters: ``max_terms``, ``max_sizes``, ``penalty``, ``balance``,
    ``threads``, ``size``, ``cv``, ``seed``, ``min_group`` and
    ``min_events``, as for
    ``BoolSplitRegressor``.

    Fitted attributes: ``result_``, ``expression_``, ``complement_``,
    ``risk_`` ({1: ..., 0: ...}), ``km_`` ({1: KaplanMeier of the expression
    group, 0: of the complement group} on the training rows),
    ``n_features_in_`` and, for a DataFrame, ``feature_names_in_``.
    """

    def fit(self, X, y, sample_weight=None):
        n = _inputs.binary_matrix(X).n
        events, times = survival_target(y, n)
        self._search(X, sample_weight, time=times, event=events)
        # a row with a missing time takes no part, as in the search
        given = _inputs.response_vector(times, "time", n)
        weights = [0 if t is None else w
                   for t, w in zip(given, _inputs.weight_vector(sample_weight, n))]
        time32 = [0.0 if t is None else t for t in given]
        groups = self.predict_group(X)
        self.km_ = {}
        for code in (EXPRESSION_GROUP, COMPLEMENT_GROUP):
            rows = [k for k, g in enumerate(groups) if g == code and weights[k] > 0]
            self.km_[code] = kaplan_meier([time32[k] for k in rows], [weights[k] for k in rows],
                                          [events[k] for k in rows])
        observed, expected = observed_expected([int(g) for g in groups], time32, weights, events)
        self.risk_ = {c: (observed[c] / expected[c] if expected[c] > 0 else 1.0)
                      for c in (EXPRESSION_GROUP, COMPLEMENT_GROUP)}
        return self

    def predict(self, X, size=None):
        """The group of each row: 1, 0 or -1 (see the class), under the
        fitted model or the training data's best expression of ``size``."""
        return self.predict_group(X, size)

    def score(self, X, y, sample_weight=None):
        """Harrell's concordance index of the groups' risks, weighted by
        ``sample_weight`` (finite, 0 or more; a weight counts as that many
        copies of its row; see the class)."""
        groups = self.predict_group(X)
        events, times = survival_target(y, len(groups))
        weights = _score_weights(sample_weight, len(groups))
        risk = [self.risk_.get(int(g), 1.0) for g in groups]
        return concordance_index(risk, times, events, weights)
