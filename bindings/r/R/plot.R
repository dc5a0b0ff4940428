# plot method of "boolsplit" objects: the hull of best score against model
# size with the chosen size marked, and the histogram of all candidate
# scores by model size.

empty_panel <- function(main, message) {
  plot.new()
  title(main = main)
  text(0.5, 0.5, message)
}

plot_hull <- function(x, ...) {
  main <- "Hull of best score by model size"
  hull <- x$hull
  if (nrow(hull) == 0L) return(empty_panel(main, "no hull (the search gave no results)"))
  plot(hull$size, hull$score, type = "b", pch = 1, xaxt = "n",
       xlab = "model size", ylab = "best score", main = main, ...)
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
  image(x = c(sizes - 0.5, max(sizes) + 0.5), y = edges, z = log10(z),
        ylim = c(0, edges[top + 1L]), col = hcl.colors(24, "YlOrRd", rev = TRUE),
        xaxt = "n", xlab = "model size", ylab = if (binned) "score" else "score bin",
        main = main, sub = "colour: log10 of the number of candidates")
  axis(1, at = sizes)
  if (x$chosen_size >= 1L) abline(v = x$chosen_size, lty = 2, col = "grey40")
}

plot.boolsplit <- function(x, which = c("hull", "histogram"), ...) {
  which <- match.arg(which, several.ok = TRUE)
  if (length(which) > 1L) {
    old <- par(mfrow = c(1L, length(which)))
    on.exit(par(old))
  }
  if ("hull" %in% which) plot_hull(x, ...)
  if ("histogram" %in% which) plot_histogram(x)
  invisible(x)
}
