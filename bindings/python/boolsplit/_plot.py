"""Pictures of a search with matplotlib (imported only here, when a plot is
asked for): the hull of best score against model size, the histogram of
all candidate scores by model size, the Kaplan-Meier curves of the two
groups with the numbers at risk, and after a bootstrap how often each
predictor is in a resample's model."""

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


def plot_fit(fitted, axes=None):
    """The panels of a fitted estimator or a SearchResult side by side (the
    Kaplan-Meier curves only for a fitted survival estimator, which keeps
    the groups of its training rows); returns the figure."""
    result = getattr(fitted, "result_", fitted)
    km = getattr(fitted, "km_", None)
    boot = getattr(result, "bootstrap", None) is not None
    panels = 2 + (km is not None) + boot
    if axes is None:
        plt = _pyplot()
        # the numbers at risk below the Kaplan-Meier axis need room of their own
        figure, axes = plt.subplots(1, panels, figsize=(5.2 * panels, 5.4 if km is not None else 4.8),
                                    constrained_layout=True)
        axes = list(axes)
        engine = getattr(figure, "get_layout_engine", None)  # matplotlib 3.5 and later
        if km is not None and engine is not None:
            engine().set(rect=(0, 0.08, 1, 0.92))
    else:
        axes = list(axes)
        if len(axes) != panels:
            raise ValueError(f"axes must hold {panels} matplotlib Axes, one per panel")
        figure = axes[0].figure
    plot_hull(result, axes[0])
    plot_histogram(result, axes[1])
    if km is not None:
        labels = {EXPRESSION_GROUP: "expression true", COMPLEMENT_GROUP: "complement true"}
        plot_km(km, labels, axes[2])
    if boot:
        plot_bootstrap(result, axes[-1])
    if result.expression is not None:
        figure.suptitle(title_lines(f"boolsplit: {result.expression}"))
    return figure
