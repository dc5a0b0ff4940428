# The library's validation run from R: a permutation test of the whole
# search and a cross-validation of the model size (boolsplit(...,
# permutations =, cv =, seed =)), run by the fit. The rules, the generator
# and the folds are the library's, so a seed gives the same numbers as the
# Python package and the command-line tool.

# The run's results as the fit's fields: the permutation test and the
# cross-validation (models: the whole data's best expression of every size).
validation_results <- function(raw, models) {
  v <- raw$validation
  out <- list()
  weights_as <- if (v$weights_as_copies) "copies" else "rows"
  if (v$permutations > 0L) {
    sized <- !is.na(v$size_statistic)
    out$permutation_test <- list(
      permutations = v$permutations, seed = v$seed,
      statistic_kind = statistic_kinds[v$statistic_kind + 1L],
      statistic_size = v$statistic_size, statistic = v$statistic,
      exceed = v$exceed, p_value = v$p_value, p_interval = c(lower = v$p_low, upper = v$p_high),
      automatic_penalty = raw$automatic_penalty, weights_as = weights_as,
      quantiles = data.frame(probability = v$quantile_prob, value = v$quantile),
      permuted = v$permuted,
      sizes = data.frame(size = which(sized), statistic = v$size_statistic[sized],
                         exceed = v$size_exceed[sized], p_value = v$size_p_value[sized]))
  }
  if (v$folds > 0L) {
    out$cv <- as.data.frame(v$cv)
    out$cv_gain <- as.data.frame(v$gain)
    chosen <- v$chosen_size
    sizes <- seq_len(nrow(out$cv_gain)) - 1L
    out$cross_validation <- list(
      folds = v$folds, repeats = v$cv_repeats, seed = v$seed, weights_as = weights_as,
      rule = if (v$best_mean) "best mean" else "one standard error",
      criterion = v$cv_criterion,
      best_size = v$best_size, chosen_size = chosen,
      score_best_size = v$score_best_size, score_chosen_size = v$score_chosen_size,
      gain_best_size = v$gain_best_size, gain_chosen_size = v$gain_chosen_size,
      score_one_se_line = v$score_one_se_line, gain_one_se_line = v$gain_one_se_line,
      chosen_count = stats::setNames(v$chosen_count[sizes + 1L], sizes),
      model = if (chosen > 0L) models[[as.character(chosen)]])
    out$cv_folds <- as.data.frame(v$fold_values, check.names = FALSE)
    out$cv_row_folds <- v$row_folds
  }
  out
}

# A seed as printed: a number up to 2^53 in all its digits, a larger one
# (kept as text, as the library read it) as it is.
seed_text <- function(seed) {
  if (is.character(seed)) seed else format(seed, scientific = FALSE)
}

# What the permutation test's statistic is (the library's choice).
statistic_kinds <- c("penalised best", "best score of one size", "score of the chosen size")

statistic_text <- function(t) {
  if (t$statistic_kind == statistic_kinds[2L]) paste0("best score of size ", t$statistic_size)
  else t$statistic_kind
}

print_validation <- function(x, digits) {
  if (!is.null(x$permutation_test)) {
    t <- x$permutation_test
    cat("Permutation test (", t$permutations, " permutations, seed ", seed_text(t$seed),
        "): p = ", format_number(t$p_value, digits), " (95% CI ",
        format_number(t$p_interval[["lower"]], digits), " to ",
        format_number(t$p_interval[["upper"]], digits), "), ", t$exceed,
        " permuted searches scored at least ", format_number(t$statistic, digits),
        if (t$statistic_kind != statistic_kinds[1L]) paste0(" (", statistic_text(t), ")"),
        "\n", sep = "")
  }
  if (!is.null(x$cross_validation)) {
    v <- x$cross_validation
    cat("Cross-validation (", v$folds, " folds",
        if (v$repeats > 1L) paste0(" x ", v$repeats, " repeats"), ", seed ", seed_text(v$seed),
        ", ", v$rule, ", held-out ", v$criterion, ", weights as ", v$weights_as,
        "): size ", v$chosen_size,
        if (v$chosen_size > 0L) paste0(", ", v$model$expression)
        else if (v$criterion == "gain") " (no split)", "\n", sep = "")
  }
}

print_validation_tables <- function(x, digits) {
  if (!is.null(x$sizes) && nrow(x$sizes) == 0L) {
    cat("Best expression of every model size: none (no split found)\n")
  } else if (!is.null(x$sizes)) {
    cat("Best expression of every model size:\n")
    shown <- x$sizes[c("size", "score", "penalised", "on_hull", "expression")]
    shown$score <- format_number(shown$score, digits)
    shown$penalised <- format_number(shown$penalised, digits)
    print_columns(shown, left = "expression")
  }
  if (!is.null(x$permutation_test)) {
    cat("Quantiles of the permuted statistics:\n")
    q <- x$permutation_test$quantiles
    print(stats::setNames(format_number(q$value, digits), paste0(100 * q$probability, "%")),
          quote = FALSE)
    sizes <- x$permutation_test$sizes
    if (nrow(sizes)) {
      cat("Permutation p-value of the best score of every size:\n")
      sizes$statistic <- format_number(sizes$statistic, digits)
      sizes$p_value <- format_number(sizes$p_value, digits)
      print(sizes, row.names = FALSE)
    }
  }
  if (!is.null(x$cv) && nrow(x$cv) == 0L) {
    cat("Cross-validated held-out score by model size: no size in any fold\n")
  } else if (!is.null(x$cv)) {
    v <- x$cross_validation
    cat("Cross-validated held-out score by model size, with the held-out gain against no",
        " split (size 0); held-out scores carry no balance weight",
        if (v$repeats > 1L) paste0("; ", v$repeats, " repeats of the folds"), ":\n", sep = "")
    table <- cv_table(x, digits)
    print_columns(table)
    if (any(startsWith(c(table$folds, table$score_folds), "("))) {
      cat("(k): the size was found in only k of the ", v$folds * v$repeats, " folds",
          if (v$repeats > 1L) paste0(" (", v$folds, " in each of ", v$repeats, " repeats)"),
          "; only sizes found in every fold are candidates of the rule\n", sep = "")
    }
  }
  print_validation(x, digits)
}

# The score and gain tables side by side, sizes 0 up, with how often each
# size was chosen across the repeats and the size chosen marked.
cv_table <- function(x, digits) {
  gain <- x$cv_gain
  score <- x$cv[match(gain$size, x$cv$size), , drop = FALSE]
  v <- x$cross_validation
  blank <- function(values) ifelse(is.na(values), "", format_number(values, digits))
  # a size found in fewer than every fold is no candidate of the rule:
  # its count in parentheses
  all_folds <- v$folds * v$repeats
  marked <- function(folds, counted) {
    ifelse(counted & folds < all_folds, paste0("(", folds, ")"), as.character(folds))
  }
  score_folds <- ifelse(is.na(score$folds), 0L, score$folds)
  data.frame(size = gain$size, folds = marked(gain$folds, TRUE), gain = blank(gain$mean),
             gain_se = blank(gain$std_error),
             score_folds = marked(score_folds, gain$size > 0L),
             score = blank(score$mean), score_se = blank(score$std_error),
             times_chosen = as.integer(v$chosen_count[as.character(gain$size)]),
             chosen = ifelse(gain$size == v$chosen_size, "*", ""))
}

# The cross-validation panel: the column the run's criterion chose by
# (the held-out gain, sizes 0 up, size 0 no split; or the held-out
# score, sizes 1 up) against model size, one standard error either side
# (no bar where it is NA or 0), the candidates (sizes found in every fold)
# filled and the other sizes hollow grey, the column's one-standard-error
# line dashed and the chosen size ringed and labelled above its bar. The
# line, the fold counts and the choice are the library's (the fit's).
cv_colours <- c(candidate = "grey15", fewer = "grey60", line = "grey40", chosen = "#d62728",
                bar = "grey40")

plot_cv <- function(x, ...) {
  v <- x$cross_validation
  gain <- !is.null(v) && identical(v$criterion, "gain")
  main <- if (gain) "Cross-validated gain by model size" else "Cross-validated score by model size"
  if (is.null(v)) return(empty_panel(main, "no cross-validation (use cv = K)"))
  column <- if (gain) x$cv_gain else x$cv
  column <- column[column$folds > 0L & !is.na(column$mean), , drop = FALSE]
  if (nrow(column) == 0L) return(empty_panel(main, "no model size was found in any fold"))
  line <- if (gain) v$gain_one_se_line else v$score_one_se_line
  if (length(line) != 1L || !is.finite(line)) line <- NA_real_
  se <- column$std_error
  bar <- is.finite(se) & se > 0
  half <- ifelse(bar, se, 0)
  top <- column$mean + half
  candidate <- column$folds == v$folds * v$repeats
  chosen <- v$chosen_size
  # with the score, 0 is no choice and has no row; with the gain, no split
  ringed <- which(column$size == chosen)

  keys <- c("mean", if (any(!candidate)) "fewer", if (!is.na(line)) "line",
            if (length(ringed)) "chosen")
  labels <- list(mean = quote("mean" %+-% "1 SE"), fewer = "seen in fewer folds",
                 line = "1-SE line", chosen = "chosen")
  # the key in the right margin, wide enough for its longest entry and
  # its symbols (a character's width is about half its height)
  key_inches <- 0.8 * par("cex") * par("cin")[2L] * (0.55 * 19 + 4)
  old <- par(mai = pmax(par("mai"), c(0, 0, 0, key_inches)))
  on.exit(par(old))
  plot.new()
  xlim <- range(column$size) + c(-0.5, 0.5)
  ylim <- range(0, column$mean - half, top, line, na.rm = TRUE)
  label_cex <- 0.8
  # the ring's radius (pch 1 at cex ring_cex) in inches
  ring_cex <- 2.2
  ring <- 0.375 * ring_cex * par("cex") * par("ps") / 72
  label_at <- NA_real_
  plot.window(xlim, ylim)
  if (length(ringed)) {
    # the label's bottom above every bar, point and the ring under its
    # width, the range grown until it fits (the room it needs in the
    # data's units depends on the range)
    for (step in 1:5) {
      span <- 0.5 * strwidth("chosen", cex = label_cex) + max(0.15, xinch(ring))
      under <- abs(column$size - chosen) <= span
      label_at <- max(top[under], column$mean[under] + yinch(0.05),
                      column$mean[ringed] + yinch(ring)) +
        0.3 * strheight("chosen", cex = label_cex)
      need <- label_at + strheight("chosen", cex = label_cex)
      if (need <= ylim[2L]) break
      ylim[2L] <- need
      plot.window(xlim, ylim)
    }
  }
  box()
  axis(1, at = column$size)
  axis(2)
  title(main = main, xlab = "model size", ylab = if (gain) "held-out gain" else "held-out score")
  if (gain) abline(h = 0, col = "grey85")
  if (!is.na(line)) abline(h = line, lty = 2, col = cv_colours[["line"]])
  if (any(bar)) {
    segments(column$size[bar], column$mean[bar] - se[bar], column$size[bar], top[bar],
             col = cv_colours[["bar"]])
    cap <- 0.12
    segments(column$size[bar] - cap, c(column$mean[bar] - se[bar], top[bar]),
             column$size[bar] + cap, c(column$mean[bar] - se[bar], top[bar]),
             col = cv_colours[["bar"]])
  }
  lines(column$size, column$mean, col = "grey75")
  points(column$size[candidate], column$mean[candidate], pch = 19,
         col = cv_colours[["candidate"]])
  points(column$size[!candidate], column$mean[!candidate], pch = 21, bg = "white",
         col = cv_colours[["fewer"]])
  if (length(ringed)) {
    points(chosen, column$mean[ringed], pch = 1, cex = ring_cex, lwd = 2,
           col = cv_colours[["chosen"]])
    text(chosen, label_at, "chosen", adj = c(0.5, 0), cex = label_cex,
         col = cv_colours[["chosen"]])
  }
  usr <- par("usr")
  legend(usr[2L], usr[4L], xpd = TRUE, bty = "n", cex = 0.8,
         legend = as.expression(labels[keys]),
         pch = c(mean = 19, fewer = 21, line = NA, chosen = 1)[keys],
         pt.bg = "white", pt.cex = c(mean = 1, fewer = 1, line = 1, chosen = 1.8)[keys],
         lty = c(mean = NA, fewer = NA, line = 2, chosen = NA)[keys],
         lwd = c(mean = 1, fewer = 1, line = 1, chosen = 2)[keys],
         col = c(mean = cv_colours[["candidate"]], fewer = cv_colours[["fewer"]],
                 line = cv_colours[["line"]], chosen = cv_colours[["chosen"]])[keys])
  invisible(column)
}
