"""Pictures of a search with matplotlib (imported only here, when a plot is
asked for): the hull of best score against model size, the histogram of
all candidate scores by model size, the Kaplan-Meier curves of the two
groups with the numbers at risk, the cross-validation of the model size,
and after a bootstrap how often each predictor is in a resample's model."""

from __future__ import annotations

import math

from ._model import COMPLEMENT_GROUP, EXPRESSION_GROUP

COLOURS = {EXPRESSION_GROUP: "#d62728", COMPLEMENT_GROUP: "#1f77b4"}


def _pyplot():
    try:
        import matplotlib.pyplot as plt
    except ImportError:
        raise ImportError("plotting needs matplotlib (Debian: python3-matplotlib)") from None
    return plt


def score_range(result):
    """The score range both panels share, so that a histogram column reads
    against the hull point of the same size: 0 to the highest hull score or
    the top edge of the highest non-empty bin (None when nothing is binned)."""
    tops = [p.score for p in result.hull]
    if result.bin_width > 0:
        tops += [(b + 1) * result.bin_width for row in result.hist for b, c in enumerate(row) if c]
    top = max(tops, default=0.0)
    return (0.0, top * 1.04) if top > 0 else None


def title_lines(text, width=100):
    """The title broken before " OR " (and, in a long term, before " AND ")
    into lines of about `width` characters, so that a long expression is
    never cut off at the figure's edges."""
    pieces = []
    for k, term in enumerate(text.split(" OR ")):
        words = term.split(" AND ")
        piece = ("OR " if k else "") + words[0]
        for word in words[1:]:
            if len(piece) + 5 + len(word) > width:
                pieces.append(piece)
                piece = "AND " + word
            else:
                piece += " AND " + word
        pieces.append(piece)
    lines = []
    for piece in pieces:
        if lines and len(lines[-1]) + 1 + len(piece) <= width:
            lines[-1] += " " + piece
        else:
            lines.append(piece)
    return "\n".join(lines)


def plot_hull(result, ax):
    """The hull points, the chosen one marked, and the penalty line of slope
    ``penalty`` that touches the hull there."""
    ax.set_title("Hull of best score by model size")
    ax.set_xlabel("model size")
    ax.set_ylabel("best score")
    if not result.hull:
        ax.text(0.5, 0.5, "no hull (the search gave no results)", ha="center",
                transform=ax.transAxes)
        return
    sizes = [p.size for p in result.hull]
    ax.plot(sizes, [p.score for p in result.hull], "o-", color="#1f77b4")
    ax.set_xticks(sizes)
    if score_range(result) is not None:
        ax.set_ylim(*score_range(result))
    for p in result.hull:
        if p.chosen:
            ends = [0.5, max(sizes) + 0.5]
            ax.plot(ends, [p.penalised + result.penalty * s for s in ends], "--",
                    color="#d62728", label="penalty line")
            ax.plot([p.size], [p.score], "o", markersize=12, fillstyle="none",
                    color="#d62728", label=f"chosen size {p.size}")
            ax.legend(loc="lower right", frameon=False)


def plot_histogram(result, ax):
    """log10 of the number of candidates in each score bin, by model size."""
    ax.set_title("Candidate scores by model size")
    ax.set_xlabel("model size")
    ax.set_ylabel("score")
    used = [s for s in range(len(result.hist)) if any(result.hist[s])]
    if not used or not result.bin_width > 0:
        ax.text(0.5, 0.5, "no candidate scored above 0", ha="center", transform=ax.transAxes)
        return
    sizes = max(used) + 1
    top = max(b for s in used for b, c in enumerate(result.hist[s]) if c) + 1
    width = result.bin_width
    cells = [[math.log10(result.hist[s][b]) if result.hist[s][b] else math.nan
              for s in range(sizes)] for b in range(top)]
    x_edges = [s + 0.5 for s in range(sizes + 1)]
    y_edges = [b * width for b in range(top + 1)]
    mesh = ax.pcolormesh(x_edges, y_edges, cells, cmap="YlOrRd", shading="flat")
    ax.figure.colorbar(mesh, ax=ax, label="log10 of the number of candidates")
    ax.set_xticks(range(1, sizes + 1))
    ax.set_ylim(*score_range(result))
    if result.chosen_size:
        ax.axvline(result.chosen_size, linestyle="--", color="grey")


def plot_km(km, labels, ax):
    """The Kaplan-Meier curves of ``km`` ({group: KaplanMeier}) as steps,
    censored times marked, the numbers at risk below the axis."""
    ax.set_title("Kaplan-Meier curves of the two groups")
    ax.set_xlabel("time")
    ax.set_ylabel("survival")
    end = max([0.0] + [t for curve in km.values() for t in curve.time])
    for code, curve in km.items():
        if not curve.time:
            continue
        ax.step([0.0] + list(curve.time), [1.0] + list(curve.surv), where="post",
                color=COLOURS[code], linewidth=2, label=labels[code])
        censored = [(t, s) for t, c, s in zip(curve.time, curve.n_censor, curve.surv) if c > 0]
        if censored:
            ax.plot(*zip(*censored), "+", color=COLOURS[code], markersize=5)
    ax.set_xlim(0, end if end > 0 else 1)
    ax.set_ylim(0, 1.02)
    ax.legend(loc="upper right", frameon=False, fontsize="small")
    ticks = [t for t in ax.get_xticks() if 0 <= t <= (end if end > 0 else 1)]
    ax.set_xticks(ticks)
    transform = ax.get_xaxis_transform()
    ax.text(0, -0.2, "at risk", transform=ax.transAxes, fontsize="small")
    for row, (code, curve) in enumerate(km.items()):
        for t in ticks:
            ax.text(t, -0.27 - 0.07 * row, str(curve.at_risk(t)), transform=transform,
                    ha="center", fontsize="small", color=COLOURS[code])


def plot_bootstrap(result, ax, rows=15):
    """The share of the bootstrap resamples whose model names each
    predictor (the most frequent ``rows``), the reported model's predictors
    in the expression group's colour."""
    boot = result.bootstrap
    ax.set_title(f"Stability over {boot.resamples} bootstrap resamples")
    ax.set_xlabel("share of the resamples' models naming the predictor")
    ranked = boot.ranked_predictors()[:rows]
    if not ranked:
        ax.text(0.5, 0.5, "no resample gave a model", ha="center", transform=ax.transAxes)
        return
    used = set()
    if result.model is not None:
        used = {result.predictors[j] for j in result.model.variables}
    names = [name for name, _ in ranked][::-1]
    shares = [boot.share(c) for _, c in ranked][::-1]
    colours = [COLOURS[EXPRESSION_GROUP] if name in used else "#7f7f7f" for name in names]
    ax.barh(range(len(names)), shares, color=colours)
    ax.set_yticks(range(len(names)))
    ax.set_yticklabels(names, fontsize="small")
    ax.set_xlim(0, 1.0)
    for k, v in enumerate(shares):
        ax.text(min(v, 0.86) + 0.01, k, f"{100 * v:.0f}%", va="center", fontsize="x-small")
    same = boot.share(boot.same_expression)
    ax.text(0.98, 0.02, f"reported expression in {100 * same:.0f}% of the resamples\n"
            "red: in the reported model", transform=ax.transAxes, ha="right", va="bottom",
            fontsize="small")


CV_COLOURS = {"candidate": "#202020", "fewer": "#9a9a9a", "chosen": "#d62728",
              "line": "#5a5a5a"}


def cv_column(cv):
    """(rows, the one-standard-error line or None, the axis label) of the
    column the run's criterion chose by: the gain of sizes 0 (no split)
    up, or the score of sizes 1 up; rows without a mean are left out."""
    if cv.criterion == "gain":
        rows, line, label = cv.gain_table, cv.gain_one_se_line, "held-out gain"
    else:
        rows, line, label = cv.table, cv.score_one_se_line, "held-out score"
    return [r for r in rows if r.folds > 0 and r.mean is not None], line, label


def plot_cv(cv, ax):
    """The cross-validation of the model size: the mean of every size in
    the criterion's column with a bar of one standard error, the sizes
    seen in every fold (the candidates) filled, the others hollow, the
    one-standard-error line dashed and the chosen size ringed; all of it
    as the library's summary gives it."""
    repeats = f" x {cv.repeats}" if cv.repeats > 1 else ""
    ax.set_title(f"Cross-validation ({cv.folds} folds{repeats}, {cv.rule})")
    rows, line, label = cv_column(cv)
    gain = cv.criterion == "gain"
    ax.set_xlabel("model size (0: no split)" if gain else "model size")
    ax.set_ylabel(label)
    if not rows:
        ax.text(0.5, 0.5, "no size occurred in a fold", ha="center", transform=ax.transAxes)
        return
    barred = [r for r in rows if r.std_error is not None and r.std_error > 0]
    handles = []
    if barred:
        bars = ax.errorbar([r.size for r in barred], [r.mean for r in barred],
                           yerr=[r.std_error for r in barred], fmt="none",
                           ecolor=CV_COLOURS["line"], elinewidth=1.2, capsize=3, zorder=2)
        bars.lines[2][0].set_gid("cv-bars")  # the LineCollection of the bars
    groups = (("candidate", [r for r in rows if cv.candidate(r)], "mean \u00b1 1 SE"),
              ("fewer", [r for r in rows if not cv.candidate(r)], "seen in fewer folds"))
    for kind, chosen_rows, text in groups:
        if not chosen_rows:
            continue
        filled = kind == "candidate"
        points, = ax.plot([r.size for r in chosen_rows], [r.mean for r in chosen_rows], "o",
                          markersize=6, color=CV_COLOURS[kind], zorder=3,
                          markerfacecolor=CV_COLOURS[kind] if filled else "white",
                          label=text, gid=f"cv-{kind}")
        handles.append(points)
    if line is not None:
        handles.append(ax.axhline(line, linestyle="--", linewidth=1, color=CV_COLOURS["line"],
                                  zorder=1, label="1-SE line", gid="cv-one-se-line"))
    by_size = {r.size: r for r in rows}
    chosen = by_size.get(cv.chosen_size) if gain or cv.chosen_size > 0 else None
    tops = [r.mean + (r.std_error or 0.0) for r in rows]
    bottoms = [r.mean - (r.std_error or 0.0) for r in rows]
    if line is not None:
        tops.append(line)
        bottoms.append(line)
    low, high = min(bottoms), max(tops)
    span = high - low if high > low else max(abs(high), 1.0)
    if chosen is not None:
        ring, = ax.plot([chosen.size], [chosen.mean], "o", markersize=13, fillstyle="none",
                        markeredgewidth=2, color=CV_COLOURS["chosen"], zorder=4, label="chosen",
                        gid="cv-chosen")
        handles.append(ring)
        # above its bar and above those of its neighbours, which the word spans
        near = [r.mean + (r.std_error or 0.0) for r in rows if abs(r.size - chosen.size) <= 1]
        ax.annotate("chosen", (chosen.size, max(near) + 0.05 * span), ha="center", va="bottom",
                    color=CV_COLOURS["chosen"], fontsize="small", gid="cv-chosen-label")
        high = max(high, max(near) + 0.15 * span)  # the word's own height above it
    # the data in the lower three quarters; the key in the band above them,
    # where it covers no point or bar
    low -= 0.06 * span
    ax.set_ylim(low, high + 0.38 * (high - low))
    sizes = [r.size for r in rows]
    ax.set_xlim(min(sizes) - 0.6, max(sizes) + 0.6)
    step = 1 if max(sizes) - min(sizes) <= 12 else 2
    ax.set_xticks(range(min(sizes), max(sizes) + 1, step))
    ax.legend(handles=handles, loc="upper center", ncol=2, fontsize="small", framealpha=1.0,
              borderaxespad=0.4)


def plot_fit(fitted, axes=None):
    """The panels of a fitted estimator or a SearchResult (the hull, the
    histogram; the Kaplan-Meier curves of the two groups in survival; the
    cross-validation of the model size when folds ran; the bootstrap's
    stability when it ran), on a new figure (one row of up to three
    panels, else two rows) or on the Axes given, one per panel; returns
    the figure."""
    result = getattr(fitted, "result_", fitted)
    km = getattr(fitted, "km_", None)
    if km is None:
        km = getattr(result, "km", None)
    cv = getattr(result, "cross_validation", None)
    boot = getattr(result, "bootstrap", None) is not None
    panels = 2 + (km is not None) + (cv is not None) + boot
    if axes is None:
        plt = _pyplot()
        rows = 1 if panels <= 3 else 2
        columns = -(-panels // rows)
        # the numbers at risk below the Kaplan-Meier axis need room of their own
        height = 5.4 if km is not None else 4.8
        figure, grid = plt.subplots(rows, columns, figsize=(5.6 * columns, height * rows),
                                    constrained_layout=True, squeeze=False)
        axes = [ax for row in grid for ax in row]
        for spare in axes[panels:]:
            spare.remove()
        axes = axes[:panels]
    else:
        axes = list(axes)
        if len(axes) != panels:
            raise ValueError(f"axes must hold {panels} matplotlib Axes, one per panel")
        figure = axes[0].figure
    plot_hull(result, axes[0])
    plot_histogram(result, axes[1])
    k = 2
    if km is not None:
        labels = {EXPRESSION_GROUP: "expression true", COMPLEMENT_GROUP: "complement true"}
        plot_km(km, labels, axes[k])
        k += 1
    if cv is not None:
        plot_cv(cv, axes[k])
        k += 1
    if boot:
        plot_bootstrap(result, axes[k])
    if result.expression is not None:
        figure.suptitle(title_lines(f"boolsplit: {result.expression}"))
    return figure
