# plot method of "boolsplit" objects: the hull of best score against model
# size with the chosen size marked, the histogram of all candidate scores
# by model size, and for survival data the Kaplan-Meier curves of the two
# groups (the library's, from the fit) with the numbers at risk, and the
# bootstrap's shares of predictors and terms.

empty_panel <- function(main, message) {
  plot.new()
  title(main = main)
  text(0.5, 0.5, message)
}

# The score range both panels share, so that a histogram column reads
# against the hull point of the same size: from 0 to the highest hull score
# or the top edge of the highest non-empty bin (NULL when the histogram is
# not binned on the score scale).
score_range <- function(x) {
  if (!(x$bin_width > 0)) return(NULL)
  filled <- which(rowSums(x$hist) > 0)
  top <- max(c(x$hull$score, if (length(filled)) max(filled) * x$bin_width, 0))
  if (top > 0) c(0, top) else NULL
}

plot_hull <- function(x, ...) {
  main <- "Hull of best score by model size"
  hull <- x$hull
  if (nrow(hull) == 0L) return(empty_panel(main, "no hull (the search gave no results)"))
  args <- list(...)
  if (is.null(args$ylim)) args$ylim <- score_range(x)
  do.call(plot, c(list(hull$size, hull$score, type = "b", pch = 1, xaxt = "n",
                       xlab = "model size", ylab = "best score", main = main), args))
  axis(1, at = hull$size)
  chosen <- hull[hull$chosen, , drop = FALSE]
  if (nrow(chosen)) {
    # the chosen point maximises score - penalty x size: the line of that
    # slope through it touches the hull there
    abline(a = x$best, b = x$penalty, lty = 2, col = "grey40")
    points(chosen$size, chosen$score, pch = 19, col = "red", cex = 1.4)
    legend("bottomright", bty = "n", pch = c(19, NA), lty = c(NA, 2),
           col = c("red", "grey40"),
           legend = c(paste("chosen size", chosen$size), "penalty line"))
  }
}

# Colours of the histogram: log10 of the count of a bin on a scale from 0
# to log10 of the fullest bin, with a key of 1, 10, 100, ... beside it.
histogram_colours <- hcl.colors(24, "YlOrRd", rev = TRUE)

plot_histogram <- function(x) {
  main <- "Candidate scores by model size"
  counts <- x$hist
  sizes <- which(colSums(counts) > 0)
  if (length(sizes) == 0L) return(empty_panel(main, "no candidate scores"))
  sizes <- seq_len(max(sizes))
  # cell edges: bin b of size s covers scores from (b-1) to b bin widths
  binned <- x$bin_width > 0
  edges <- seq(0, nrow(counts))
  if (binned) edges <- edges * x$bin_width
  z <- t(counts[, sizes, drop = FALSE])
  z[z == 0] <- NA
  top <- max(which(rowSums(counts) > 0))
  ylim <- if (binned) score_range(x) else c(0, edges[top + 1L])
  zmax <- max(log10(max(counts)), 1e-9)
  old <- par(mar = pmax(par("mar"), c(0, 0, 0, 6.5)))
  on.exit(par(old))
  image(x = c(sizes - 0.5, max(sizes) + 0.5), y = edges, z = log10(z), zlim = c(0, zmax),
        ylim = ylim, yaxs = "r", col = histogram_colours, xaxt = "n", xlab = "model size",
        ylab = if (binned) "score" else "score bin", main = main)
  axis(1, at = sizes)
  if (x$chosen_size >= 1L) abline(v = x$chosen_size, lty = 2, col = "grey40")
  # the key: the colour of 1, 10, 100, ... candidates, up to the fullest bin
  marks <- 10^(0:floor(zmax + 1e-9))
  colour <- histogram_colours[pmin(length(histogram_colours),
                                   1L + floor(log10(marks) / zmax * length(histogram_colours)))]
  usr <- par("usr")
  legend(usr[2L], usr[4L], xpd = TRUE, bty = "n", fill = colour, cex = 0.8,
         title = "candidates\nin a bin", legend = format(marks, big.mark = ",", scientific = FALSE))
}

# The weight at risk (time at or after t) of each group at the times t:
# that of the first step of the group's curve (the fit's) at t or later,
# else 0.
km_at_risk <- function(x, at) {
  count <- function(curve) {
    vapply(at, function(t) {
      later <- which(curve$time >= t)
      if (length(later)) curve$n.risk[later[1L]] else 0
    }, numeric(1))
  }
  data.frame(time = at, expression = count(x$km$expression),
             complement = count(x$km$complement))
}

# The key of the curves above the plotting area, from its left edge, where
# it covers no curve: the text shrinks (down to cex 0.6) to fit the area's
# width, and the longest labels are then cut with "..." until the key
# fits, so that it reaches past neither edge.
km_legend <- function(labels, colours) {
  usr <- par("usr")
  room <- usr[2L] - usr[1L]
  place <- function(text, cex, plot) {
    legend(usr[1L], usr[4L], xjust = 0, yjust = 0, xpd = TRUE, bty = "n", lwd = 2,
           col = colours, legend = text, cex = cex, plot = plot)
  }
  width <- function(text, cex) place(text, cex, FALSE)$rect$w
  cex <- 0.8
  while (cex > 0.6 && width(labels, cex) > room) cex <- cex - 0.05
  full <- labels
  keep <- nchar(full)
  while (max(keep) > 12L && width(labels, cex) > room) {
    k <- which.max(keep)
    keep[k] <- keep[k] - 1L
    labels[k] <- paste0(substr(full[k], 1L, keep[k]), "...")
  }
  c(place(labels, cex, TRUE)["rect"], list(labels = labels, cex = cex))
}

plot_km <- function(x, ...) {
  main <- "Kaplan-Meier curves of the two groups"
  if (x$mode != "survival") {
    stop_input("the Kaplan-Meier curves need a survival fit (time and event)")
  }
  if (is.null(x$model)) {
    empty_panel(main, "no model, no groups")
    return(invisible(NULL))
  }
  curves <- x$km
  colours <- c(expression = "#d62728", complement = "#1f77b4")
  end <- max(c(0, unlist(lapply(curves, `[[`, "time"))))
  # room below for the numbers at risk, above for the key
  old <- par(mar = pmax(par("mar"), c(8.5, 4.1, 5.4, 1.1)))
  on.exit(par(old))
  plot(NA, xlim = c(0, if (end > 0) end else 1), ylim = c(0, 1), xlab = "", ylab = "survival",
       main = main, ...)
  title(xlab = "time", line = 2.2)
  for (group in names(curves)) {
    curve <- curves[[group]]
    if (nrow(curve) == 0L) next
    lines(c(0, curve$time), c(1, curve$surv), type = "s", col = colours[[group]], lwd = 2)
    censored <- curve$n.censor > 0
    points(curve$time[censored], curve$surv[censored], pch = 3, cex = 0.6,
           col = colours[[group]])
  }
  labels <- c(expression = paste("expression:", x$model$expression),
              complement = paste("complement:", x$model$complement))
  key <- km_legend(labels, colours)
  at <- axTicks(1)
  at_risk <- km_at_risk(x, at)
  mtext("at risk", side = 1, line = 4, adj = 0, cex = 0.8)
  for (k in seq_along(colours)) {
    group <- names(colours)[k]
    mtext(format(at_risk[[group]]), side = 1, line = 4 + k, at = at, cex = 0.8,
          col = colours[[group]])
  }
  invisible(list(curves = curves, at_risk = at_risk, key = key))
}

# The bootstrap's stability: the share of resamples whose model names each
# predictor (the most frequent first, at most 15) and the shares of the
# most frequent terms, those of the reported model filled.
plot_bootstrap <- function(x, ...) {
  main <- "Bootstrap: share of resamples"
  b <- x$bootstrap
  if (is.null(b)) {
    empty_panel(main, "no bootstrap (use bootstrap = B)")
    return(invisible(NULL))
  }
  p <- b$predictors[order(-b$predictors$count, seq_len(nrow(b$predictors))), , drop = FALSE]
  p <- p[seq_len(min(15L, nrow(p))), , drop = FALSE]
  terms <- b$terms[seq_len(min(10L, nrow(b$terms))), , drop = FALSE]
  old <- par(mfrow = c(1L, 2L), mar = c(4.1, 11, 3.5, 1.1))
  on.exit(par(old))
  used <- x$predictors %in% unlist(x$model$terms)
  barplot(rev(p$share), names.arg = rev(p$predictor), horiz = TRUE, las = 1, xlim = c(0, 1),
          col = ifelse(rev(p$predictor %in% x$predictors[used]), "#d62728", "grey70"),
          xlab = "share of resamples", main = "Predictors in the model", cex.names = 0.8, ...)
  if (nrow(terms)) {
    barplot(rev(terms$share), names.arg = rev(terms$term), horiz = TRUE, las = 1,
            xlim = c(0, 1), col = ifelse(rev(terms$reported), "#d62728", "grey70"),
            xlab = "share of resamples", main = "Terms in the model", cex.names = 0.8, ...)
  } else {
    empty_panel("Terms in the model", "no resample had a model")
  }
  mtext(paste0(b$resamples, " resamples; the reported expression came back in ",
               b$same_expression, " (", format(signif(100 * b$same_share, 3)),
               "%); red: in the reported model"),
        side = 3, line = -1.2, outer = TRUE, cex = 0.8)
  invisible(b)
}

plot.boolsplit <- function(x, which = c("hull", "histogram"), type = NULL, ...) {
  if (!is.null(type)) which <- type
  if (missing(which) && is.null(type) && !is.null(x$cv)) which <- c(which, "cv")
  which <- match.arg(which, c("hull", "histogram", "km", "cv", "bootstrap"), several.ok = TRUE)
  if ("bootstrap" %in% which) {
    if (length(which) > 1L) stop_input("type = \"bootstrap\" draws its own two panels: ask for it alone")
    return(plot_bootstrap(x, ...))
  }
  if (length(which) > 1L) {
    old <- par(mfrow = c(1L, length(which)))
    on.exit(par(old))
  }
  if ("hull" %in% which) plot_hull(x, ...)
  if ("histogram" %in% which) plot_histogram(x)
  if ("cv" %in% which) plot_cv(x, ...)
  if ("km" %in% which) return(plot_km(x))
  invisible(x)
}
