"""Survival summaries of the groups: the weighted Kaplan-Meier estimate (the
library's curve), the observed and expected events of the log-rank
comparison, and Harrell's concordance index (standard library only)."""

from __future__ import annotations

from dataclasses import dataclass
from typing import Tuple

from . import _rules


@dataclass(frozen=True)
class KaplanMeier:
    """The weighted Kaplan-Meier estimate of one group at each of its
    distinct times: ``n_risk`` the weight at risk (time at or after it),
    ``n_event`` and ``n_censor`` the weighted events and censored times
    there, ``surv`` the estimate just after it."""

    time: Tuple[float, ...]
    n_risk: Tuple[int, ...]
    n_event: Tuple[int, ...]
    n_censor: Tuple[int, ...]
    surv: Tuple[float, ...]

    @property
    def median(self):
        """The median time as R's survival::survfit prints it (the library's
        rule: the first time the estimate is below one half, the midpoint to
        the next drop where it is one half), or None when never reached."""
        times, weights, events = [], [], []
        for t, d, c in zip(self.time, self.n_event, self.n_censor):
            for count, event in ((d, 1), (c, 0)):
                if count:
                    times.append(t)
                    weights.append(count)
                    events.append(event)
        return _rules.km_median(times, weights, events)

    def at_risk(self, t):
        """The weight at risk at time t (time at or after t)."""
        for k, tk in enumerate(self.time):
            if tk >= t:
                return self.n_risk[k]
        return 0


def kaplan_meier(time, weight, event):
    """KaplanMeier of the rows given by their times, weights (whole numbers,
    0 or more) and events (1: an event, any other value: censored), the
    library's curve (rows of weight 0 or a NaN time take no part)."""
    times, n_risk, n_event, n_censor, surv = _rules.km_curve(list(time), list(weight),
                                                            list(event))
    return KaplanMeier(time=times, n_risk=n_risk, n_event=n_event, n_censor=n_censor, surv=surv)


def group_curves(groups, time, weight, event, codes=(1, 0)):
    """{code: KaplanMeier} of the rows of each group code (a row of weight 0,
    a missing time (None) or a missing event (NaN) takes no part)."""
    curves = {}
    for code in codes:
        rows = [k for k, g in enumerate(groups)
                if g == code and weight[k] > 0 and time[k] is not None and event[k] == event[k]]
        curves[code] = kaplan_meier([time[k] for k in rows], [weight[k] for k in rows],
                                    [event[k] for k in rows])
    return curves


def observed_expected(groups, time, weight, event, codes=(1, 0)):
    """Weighted observed and expected events of each group code among the
    rows in one of ``codes`` (the log-rank comparison's O and E)."""
    rows = sorted((t, w, e, g) for g, t, w, e in zip(groups, time, weight, event)
                  if g in codes and w > 0)
    risk = {c: sum(w for _, w, _, g in rows if g == c) for c in codes}
    observed = dict.fromkeys(codes, 0.0)
    expected = dict.fromkeys(codes, 0.0)
    i = 0
    while i < len(rows):
        t = rows[i][0]
        j = i
        while j < len(rows) and rows[j][0] == t:
            j += 1
        tied = rows[i:j]
        deaths = sum(w for _, w, e, _ in tied if e == 1)
        total = sum(risk.values())
        for c in codes:
            observed[c] += sum(w for _, w, e, g in tied if e == 1 and g == c)
            if total > 0:
                expected[c] += deaths * risk[c] / total
        for _, w, _, g in tied:
            risk[g] -= w
        i = j
    return observed, expected


def concordance_index(risk, time, event, weight=None):
    """Harrell's concordance index: among the pairs where the shorter time
    is an event, the share in which that row has the higher risk (ties in
    risk count one half). 0.5 when no pair is comparable. ``weight``: one
    per row (default 1), a weight counting as that many copies of the row,
    so that a pair of rows counts the product of their weights (copies of
    one row share its time and are never comparable)."""
    if weight is None:
        weight = [1.0] * len(risk)
    try:
        import numpy as np
    except ImportError:
        np = None
    if np is not None:
        risk, time, event, weight = (np.asarray(v, dtype=float)
                                     for v in (risk, time, event, weight))
        earlier = (time[:, None] < time[None, :]) & (event[:, None] == 1)
        pair = np.where(earlier, weight[:, None] * weight[None, :], 0.0)
        pairs = pair.sum()
        if pairs == 0:
            return 0.5
        higher = pair[risk[:, None] > risk[None, :]].sum()
        tied = pair[risk[:, None] == risk[None, :]].sum()
        return float((higher + 0.5 * tied) / pairs)
    pairs = agree = 0.0
    for ri, ti, ei, wi in zip(risk, time, event, weight):
        if ei != 1 or wi == 0:
            continue
        for rj, tj, wj in zip(risk, time, weight):
            if ti < tj:
                pairs += wi * wj
                agree += wi * wj * (1.0 if ri > rj else 0.5 if ri == rj else 0.0)
    return agree / pairs if pairs else 0.5
