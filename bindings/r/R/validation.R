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
  if (v$permutations > 0L) {
    out$permutation_test <- list(
      permutations = v$permutations, seed = v$seed, statistic = v$statistic,
      exceed = v$exceed, p_value = v$p_value, automatic_penalty = raw$automatic_penalty,
      quantiles = data.frame(probability = v$quantile_prob, value = v$quantile),
      permuted = v$permuted)
  }
  if (v$folds > 0L) {
    out$cv <- as.data.frame(v$cv)
    chosen <- v$chosen_size
    out$cross_validation <- list(
      folds = v$folds, seed = v$seed,
      rule = if (v$best_mean) "best mean" else "one standard error",
      best_size = v$best_size, chosen_size = chosen,
      model = if (chosen > 0L) models[[as.character(chosen)]])
  }
  out
}

print_validation <- function(x, digits) {
  if (!is.null(x$permutation_test)) {
    t <- x$permutation_test
    cat("Permutation test (", t$permutations, " permutations, seed ", format(t$seed),
        "): p = ", format_number(t$p_value, digits), ", ", t$exceed,
        " permuted searches scored at least ", format_number(t$statistic, digits), "\n", sep = "")
  }
  if (!is.null(x$cross_validation)) {
    v <- x$cross_validation
    cat("Cross-validation (", v$folds, " folds, seed ", format(v$seed), ", ", v$rule,
        "): size ", v$chosen_size,
        if (v$chosen_size > 0L) paste0(", ", v$model$expression), "\n", sep = "")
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
  }
  if (!is.null(x$cv) && nrow(x$cv) == 0L) {
    cat("Cross-validated held-out score by model size: no size in any fold\n")
  } else if (!is.null(x$cv)) {
    cat("Cross-validated held-out score by model size:\n")
    cv <- x$cv
    cv$mean <- format_number(cv$mean, digits)
    cv$std_error <- format_number(cv$std_error, digits)
    cv$chosen <- ifelse(cv$size == x$cross_validation$chosen_size, "*", "")
    print(cv, row.names = FALSE)
  }
  print_validation(x, digits)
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
