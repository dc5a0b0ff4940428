# estimate(): what the whole-data search of boolsplit() on the same data
# and options would walk, and about how long it would take, from the
# library's plan and a short timed start of that search
# (boolsplit_fit_estimate). Returned as an S3 object of class
# "boolsplit_estimate".

estimate <- function(x, ...) UseMethod("estimate")

# The matrix interface, with the arguments of boolsplit() that shape its
# whole-data search, read and checked by the same code. An option left
# NULL takes the library's default.
estimate.default <- function(x, y = NULL, time = NULL, event = NULL, weights = NULL,
                             max_terms = NULL, max_sizes = NULL, penalty = NULL,
                             balance = NULL, threads = NULL, min_group = NULL,
                             min_events = NULL, ...) {
  refuse_unused(list(...), "estimate")
  input <- search_data(x, y, time, event, weights)
  # best_mean, always read by the native routine, shapes only the validation run
  options <- list(max_terms = max_terms, max_sizes = max_sizes, penalty = penalty,
                  balance = balance, threads = threads, min_group = min_group,
                  min_events = min_events, best_mean = FALSE)
  out <- .Call(C_boolsplit_r_estimate, input$x, input$response$response,
               input$response$event, input$weights, options)
  out$mode <- input$response$mode
  class(out) <- "boolsplit_estimate"
  out
}

estimate.formula <- function(formula, data = NULL, weights, subset, na.action, ...) {
  d <- formula_data(match.call(expand.dots = FALSE), formula, missing(na.action),
                    parent.frame())
  estimate.default(d$x, y = d$y, time = d$time, event = d$event, weights = d$weights, ...)
}

# A count with thousands separators; the counts are whole numbers and may
# pass 2^31, so they are printed from the double.
count_text <- function(v) formatC(v, format = "f", digits = 0, big.mark = ",")

# Seconds with two significant digits, fixed notation down to 0.0001 s.
seconds_text <- function(s) {
  if (s > 0 && s < 1e-4) return(paste(format(signif(s, 2), scientific = TRUE), "s"))
  paste(format(signif(s, 2), scientific = FALSE, big.mark = ","), "s")
}

print.boolsplit_estimate <- function(x, ...) {
  at_most <- if (x$exact) "" else "at most "
  threads <- paste(x$threads, if (x$threads == 1L) "thread" else "threads")
  cat("Plan of the search (", x$mode, ", ", x$predictors,
      if (x$predictors == 1L) " predictor" else " predictors", "):\n", sep = "")
  cat("  step 1:     ", at_most, count_text(x$first_step_candidates), " candidates, ",
      count_text(x$first_step_scorings), " scorings\n", sep = "")
  cat("  steps 2-11: ", at_most, count_text(x$later_step_candidates), " candidates, ",
      count_text(x$later_step_scorings), " scorings each\n", sep = "")
  if (x$passes_per_second > 0) {
    cat("  time:       ", seconds_text(x$fastest_seconds), " (converging in step 2) to ",
        seconds_text(x$slowest_seconds), " (all 11 steps) on ", threads, "\n",
        "              (at ", count_text(floor(x$passes_per_second)),
        " scorings a second on one thread)\n", sep = "")
  } else {
    cat("  time:       not measured\n")
  }
  cat("Validation and the bootstrap are not included: each of their searches (every\n",
      "permutation, fold and resample) costs about as much as this one.\n", sep = "")
  if (!x$exact) {
    cat("The counts are upper bounds: the shape has too many large terms to count\n",
        "its candidates exactly.\n", sep = "")
  }
  invisible(x)
}
