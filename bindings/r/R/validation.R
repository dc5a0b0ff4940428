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
      chosen_count = stats::setNames(v$chosen_count[sizes + 1L], sizes),
      model = if (chosen > 0L) models[[as.character(chosen)]])
    out$cv_folds <- as.data.frame(v$fold_values, check.names = FALSE)
    out$cv_row_folds <- v$row_folds
  }
  out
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
    cat("Permutation test (", t$permutations, " permutations, seed ", format(t$seed),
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
        if (v$repeats > 1L) paste0(" x ", v$repeats, " repeats"), ", seed ", format(v$seed),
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
    print(shown, row.names = FALSE, right = FALSE)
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
    print(cv_table(x, digits), row.names = FALSE)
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
  data.frame(size = gain$size, folds = gain$folds, gain = blank(gain$mean),
             gain_se = blank(gain$std_error),
             score_folds = ifelse(is.na(score$folds), 0L, score$folds),
             score = blank(score$mean), score_se = blank(score$std_error),
             times_chosen = as.integer(v$chosen_count[as.character(gain$size)]),
             chosen = ifelse(gain$size == v$chosen_size, "*", ""))
}

# The cross-validation curve: the mean held-out score of every size with
# one standard error either side, the chosen size marked.
plot_cv <- function(x, ...) {
  main <- "Cross-validated score by model size"
  cv <- x$cv
  if (is.null(cv)) return(empty_panel(main, "no cross-validation (use cv = K)"))
  cv <- cv[cv$folds > 0L, , drop = FALSE]
  if (nrow(cv) == 0L) return(empty_panel(main, "no model size was found in any fold"))
  se <- ifelse(is.na(cv$std_error), 0, cv$std_error)
  plot(cv$size, cv$mean, type = "b", pch = 19, xaxt = "n",
       ylim = range(0, cv$mean + se, cv$mean - se), xlab = "model size",
       ylab = "mean held-out score", main = main, ...)
  axis(1, at = cv$size)
  arrows(cv$size, cv$mean - se, cv$size, cv$mean + se, angle = 90, code = 3,
         length = 0.04, col = "grey40")
  chosen <- x$cross_validation$chosen_size
  if (chosen > 0L) {
    points(chosen, cv$mean[cv$size == chosen], pch = 1, col = "red", cex = 2.2, lwd = 2)
    legend("bottomright", bty = "n", pch = 1, col = "red",
           legend = paste0("chosen size ", chosen, " (", x$cross_validation$rule, ")"))
  }
}
