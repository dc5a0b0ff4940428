# The library's validation run from R: a permutation test of the whole
# search and a cross-validation of the model size (boolsplit(...,
# permutations =, cv =, seed =)). The rules, the generator and the folds
# are the library's, so a seed gives the same numbers as the Python package
# and the command-line tool.

# A count of 0 or more; the library states its own upper limits.
check_count <- function(v, what) {
  if (!whole_number(v) || v < 0 || v > int_max) {
    stop_input("'", what, "' must be one whole number of 0 or more")
  }
  as.integer(v)
}

check_seed <- function(seed) {
  if (!whole_number(seed) || seed < 0 || seed > 2^53) {
    stop_input("'seed' must be one whole number from 0 to 2^53")
  }
  as.double(seed)
}

# x (a double matrix of 0, 1, NA) as the glue takes it: integers, NA as -1.
validation_matrix <- function(x) {
  xi <- x
  xi[is.na(xi)] <- -1
  storage.mode(xi) <- "integer"
  xi
}

run_validation <- function(x, response, weights, sizes, pen, texp, threads, permutations, cv,
                           seed, cv_rule, progress) {
  event <- if (!is.null(response$event)) as.integer(response$event)
  raw <- .Call(C_boolsplit_r_validate, validation_matrix(x), as.double(response$response),
               event, as.integer(weights), sizes, pen, texp, threads, permutations, cv, seed,
               cv_rule == "best", isTRUE(progress))
  if (raw$status == 5L) stop_input("cannot validate: ", raw$message)
  if (raw$status != 0L) {
    stop("the validation failed (status ", raw$status, "): ", raw$message, call. = FALSE)
  }
  predictors <- colnames(x)
  sizes_table <- data.frame(size = raw$sizes$size, score = raw$sizes$score,
                            penalised = raw$sizes$penalised, on_hull = raw$sizes$on_hull,
                            chosen = raw$sizes$chosen)
  models <- Map(function(l1, l0) model_description(l1, l0, predictors),
                raw$sizes$lst1, raw$sizes$lst0)
  sizes_table$expression <- vapply(models, `[[`, "", "expression")
  sizes_table$complement <- vapply(models, `[[`, "", "complement")
  out <- list(sizes = sizes_table, sizes_models = models)
  if (permutations > 0L) {
    out$permutation_test <- list(
      permutations = raw$permutations, seed = seed, statistic = raw$statistic,
      exceed = raw$exceed, p_value = raw$p_value, automatic_penalty = pen < 0,
      quantiles = data.frame(probability = raw$quantile_prob, value = raw$quantile),
      permuted = raw$permuted)
  }
  if (cv > 0L) {
    out$cv <- as.data.frame(raw$cv)
    chosen <- raw$chosen_size
    out$cross_validation <- list(
      folds = raw$folds, seed = seed,
      rule = if (raw$best_mean) "best mean" else "one standard error",
      best_size = raw$best_size, chosen_size = chosen,
      model = if (chosen > 0L) models[[which(raw$sizes$size == chosen)]])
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
    print(shown, row.names = FALSE)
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
