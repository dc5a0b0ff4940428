# boolsplit(): one fit of the library (the search, its groups and the
# validation run asked for) on R data, returned as an S3 object of class
# "boolsplit".

# A fit the library refused (status 5: the message names the check and
# its limit) or could not allocate (6) is an error; the penalty message of
# status 2 and the statuses 3 and 4 are warnings; a validation run that
# failed is an error.
report_status <- function(raw) {
  if (raw$status == 5L || raw$status == 6L) {
    stop("boolsplit: ", if (nzchar(raw$message)) raw$message else raw$status_text, call. = FALSE)
  }
  if (raw$status == 2L) {
    warning("boolsplit status 2: ", raw$message, call. = FALSE)
  } else if (raw$status == 3L || raw$status == 4L) {
    warning("boolsplit status ", raw$status, ": ", raw$status_text, call. = FALSE)
  }
  if (raw$validation_status > 0L) {
    stop("boolsplit: the validation failed (status ", raw$validation_status, "): ",
         raw$message, call. = FALSE)
  }
}

# The hull points, scores in the units of the response.
hull_table <- function(hull) {
  data.frame(size = hull$size, score = hull$score, penalised = hull$penalised,
             chosen = hull$chosen)
}

# The library's table of the two groups the search scored: rows, weighted
# count, and the weighted mean response (regression) or the weighted
# events and the Kaplan-Meier median time (survival).
group_table <- function(table, mode) {
  groups <- data.frame(group = c("expression true", "complement true"),
                       rows = as.integer(table$rows), weight = table$weight)
  if (mode == "regression") {
    groups$mean <- table$mean
  } else {
    groups$events <- table$events
    groups$median_time <- table$median
  }
  groups
}

# The Kaplan-Meier curves of the two groups as data frames (time, n.risk,
# n.event, n.censor, surv).
km_table <- function(km) {
  if (is.null(km)) return(NULL)
  list(expression = as.data.frame(km[[1L]]), complement = as.data.frame(km[[2L]]))
}

boolsplit <- function(x, ...) UseMethod("boolsplit")

# The matrix interface: x of 0/1/NA, y or time and event (or a Surv
# object as y). An option left NULL takes the library's default.
boolsplit.default <- function(x, y = NULL, time = NULL, event = NULL, weights = NULL,
                              max_terms = NULL, max_sizes = NULL, penalty = NULL,
                              balance = NULL, threads = NULL, permutations = NULL, cv = NULL,
                              seed = NULL, cv_rule = c("one-se", "best"), ...) {
  call <- match.call()
  call[[1L]] <- as.name("boolsplit")
  if (length(list(...))) {
    unused <- names(list(...))
    stop_input("unused argument(s) ",
               if (is.null(unused)) "without names" else paste(unused, collapse = ", "),
               "; see ?boolsplit")
  }
  x <- predictor_matrix(x)
  n <- nrow(x)
  if (inherits(y, "Surv")) {
    if (!is.null(time) || !is.null(event)) {
      stop_input("a Surv object as 'y' holds the times and events: give no 'time' or 'event'")
    }
    survival_data <- surv_columns(y, "y")
    y <- NULL
    time <- survival_data$time
    event <- survival_data$event
  }
  response <- response_arguments(y, time, event, n)
  weights <- check_weights(weights, n)
  cv_rule <- match.arg(cv_rule)
  options <- list(max_terms = max_terms, max_sizes = max_sizes,
                  penalty = penalty, balance = balance, threads = threads,
                  permutations = permutations, folds = cv, seed = seed,
                  best_mean = cv_rule == "best",
                  progress = isTRUE(getOption("boolsplit.progress", interactive())))

  raw <- .Call(C_boolsplit_r_fit, x, response$response, response$event, weights, options)
  report_status(raw)
  for (note in raw$notes) message(note)

  predictors <- colnames(x)
  found <- raw$split_found
  table <- if (found) raw$groups
  neither <- c(missing_predictor = 0L, zero_weight = 0L, missing_response = 0L)
  if (!is.null(table)) neither[] <- table$neither
  fit <- list(
    status = raw$status,
    status_text = raw$status_text,
    mode = response$mode,
    chosen_size = raw$chosen_size,
    best = raw$best,
    penalty = raw$penalty,
    bin_width = raw$bin_width,
    candidates = raw$candidates,
    hull = hull_table(raw$hull),
    lst1 = if (!is.null(raw$model)) raw$model$lst1 else integer(),
    lst0 = if (!is.null(raw$model)) raw$model$lst0 else integer(),
    split_found = found,
    model = if (found) model_description(raw$model, predictors),
    groups = if (!is.null(table)) group_table(table, response$mode),
    neither = neither,
    groups_score = if (!is.null(table)) table$score else NA_real_,
    response_shift = raw$shift,
    unclassified_rows = neither[["missing_predictor"]],
    left_out_rows = neither[["zero_weight"]] + neither[["missing_response"]],
    hist = matrix(raw$hist, nrow = 100L, ncol = 20L,
                  dimnames = list(bin = NULL, size = seq_len(20L))),
    predictors = predictors,
    fitted = if (found) raw$fitted else rep(NA, n),
    km = if (found) km_table(raw$km),
    response = response$response,
    event = response$event,
    weights = weights,
    usable_rows = raw$usable_rows,
    max_sizes = raw$max_sizes,
    balance = raw$balance,
    automatic_penalty = raw$automatic_penalty,
    call = call)
  if (!is.null(raw$validation)) fit <- c(fit, validation_results(raw, predictors))
  class(fit) <- "boolsplit"
  fit
}

# The version of the library the package compiled (its DESCRIPTION's
# Version is written from the same header by assemble.sh).
boolsplit_version <- function() .Call(C_boolsplit_r_version)
