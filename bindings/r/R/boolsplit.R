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
  if (raw$bootstrap_status > 0L) {
    warning("boolsplit: the bootstrap failed (status ", raw$bootstrap_status, "): ",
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
    groups$scored_events <- table$scored_events
    groups$median_time <- table$median
  }
  groups
}

# The best expression of every size (raw$sizes): a table, and each model's
# readable forms with its output lists (predict(size =) classifies with
# them), named by size.
size_results <- function(raw, predictors) {
  models <- lapply(raw$sizes, function(m) {
    c(model_description(m, predictors), list(lst1 = m$lst1, lst0 = m$lst0))
  })
  names(models) <- vapply(raw$sizes, function(m) as.character(m$size), "")
  column <- function(name, type) vapply(raw$sizes, `[[`, type, name)
  table <- data.frame(size = column("size", 1L), score = column("score", 1),
                      penalised = column("penalised", 1), on_hull = column("on_hull", TRUE),
                      chosen = column("chosen", TRUE), reported = column("reported", TRUE))
  table$expression <- vapply(models, `[[`, "", "expression")
  table$complement <- vapply(models, `[[`, "", "complement")
  list(sizes = table, sizes_models = models)
}

# What a status of the library's effect (boolsplit_fit_effect) means.
effect_status_texts <- c("estimated", "too few rows in a group", "no spread in either group",
                         "unbounded (no events of one group while the other is at risk)",
                         "not converged")

# The library's effect of the reported model's two groups (group 1, the
# expression, against group 0), or NULL.
effect_result <- function(e) {
  if (is.null(e)) return(NULL)
  e$status_text <- effect_status_texts[e$status + 1L]
  names(e$rows) <- names(e$weight) <- names(e$events) <- names(e$mean) <- names(e$sd) <-
    c("expression", "complement")
  e
}

# The bootstrap's counts: how often each predictor and each term is in a
# resample's model, and how often the reported expression comes back.
bootstrap_result <- function(b, predictors) {
  if (is.null(b)) return(NULL)
  share <- function(count) if (b$resamples > 0L) count / b$resamples else NA_real_
  quoted <- quoted_names(predictors)
  terms <- data.frame(
    term = vapply(b$terms$members, function(m) paste(quoted[m], collapse = " & "), ""),
    members = lengths(b$terms$members), count = b$terms$count,
    share = share(b$terms$count), reported = b$terms$reported)
  list(resamples = b$resamples, seed = b$seed, units = b$units, with_model = b$with_model,
       same_expression = b$same_expression,
       same_share = share(b$same_expression),
       sizes = stats::setNames(b$size_count, 0:(length(b$size_count) - 1L)),
       penalty_too_large = b$penalty_too_large,
       predictors = data.frame(predictor = predictors, count = b$predictors,
                               share = share(b$predictors)),
       terms = terms)
}

# The Kaplan-Meier curves of the two groups as data frames (time, n.risk,
# n.event, n.censor, surv).
km_table <- function(km) {
  if (is.null(km)) return(NULL)
  list(expression = as.data.frame(km[[1L]]), complement = as.data.frame(km[[2L]]))
}

# The floors the search ran under: the least weight of either group and,
# in survival, the least number of scored events of either group (0: off),
# and whether the library chose them (5 % of the weight with a response,
# at least 5; 5 events).
floors_result <- function(raw) {
  list(min_group = raw$min_group, min_events = raw$min_events,
       automatic_min_group = raw$automatic_min_group,
       automatic_min_events = raw$automatic_min_events, total_weight = raw$total_weight)
}

boolsplit <- function(x, ...) UseMethod("boolsplit")

# An error naming the arguments in `...` that the function of help topic
# `topic` does not take.
refuse_unused <- function(dots, topic) {
  if (length(dots)) {
    unused <- names(dots)
    stop_input("unused argument(s) ",
               if (is.null(unused)) "without names" else paste(unused, collapse = ", "),
               "; see ?", topic)
  }
}

# The data of a search from the matrix interface's arguments: x as a
# double matrix of 0, 1 and NA, the response (y, time with event, or a
# Surv object as y: response_arguments' list) and the weights, each
# checked. The library checks their ranges.
search_data <- function(x, y, time, event, weights) {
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
  list(x = x, response = response_arguments(y, time, event, n),
       weights = check_weights(weights, n))
}

# The matrix interface: x of 0/1/NA, y or time and event (or a Surv
# object as y). An option left NULL takes the library's default.
boolsplit.default <- function(x, y = NULL, time = NULL, event = NULL, weights = NULL,
                              max_terms = NULL, max_sizes = NULL, penalty = NULL,
                              balance = NULL, threads = NULL, permutations = NULL, cv = NULL,
                              seed = NULL, cv_rule = c("one-se", "best"), size = NULL,
                              bootstrap = NULL, min_group = NULL, min_events = NULL,
                              weights_as = NULL, cv_criterion = NULL, cv_repeats = NULL,
                              statistic = NULL, ...) {
  call <- match.call()
  call[[1L]] <- as.name("boolsplit")
  refuse_unused(list(...), "boolsplit")
  input <- search_data(x, y, time, event, weights)
  x <- input$x
  n <- nrow(x)
  response <- input$response
  weights <- input$weights
  cv_rule <- match.arg(cv_rule)
  options <- list(max_terms = max_terms, max_sizes = max_sizes,
                  penalty = penalty, balance = balance, threads = threads,
                  permutations = permutations, folds = cv, seed = seed,
                  best_mean = cv_rule == "best", size = size, bootstrap = bootstrap,
                  min_group = min_group, min_events = min_events, weights_as = weights_as,
                  cv_criterion = cv_criterion, cv_repeats = cv_repeats, statistic = statistic,
                  progress = isTRUE(getOption("boolsplit.progress", interactive())))

  raw <- .Call(C_boolsplit_r_fit, x, response$response, response$event, weights, options)
  report_status(raw)
  for (note in raw$notes) message(note)

  predictors <- colnames(x)
  found <- raw$split_found
  reported <- !is.null(raw$model) && found
  table <- if (reported) raw$groups
  neither <- c(missing_predictor = 0L, zero_weight = 0L, missing_response = 0L)
  if (!is.null(table)) neither[] <- table$neither
  fit <- list(
    status = raw$status,
    status_text = raw$status_text,
    mode = response$mode,
    chosen_size = raw$chosen_size,
    size = raw$size,
    size_asked = if (is.null(size)) "chosen" else size,
    best = raw$best,
    penalty = raw$penalty,
    bin_width = raw$bin_width,
    candidates = raw$candidates,
    hull = hull_table(raw$hull),
    lst1 = if (reported) raw$model$lst1 else integer(),
    lst0 = if (reported) raw$model$lst0 else integer(),
    split_found = found,
    model = if (reported) model_description(raw$model, predictors),
    notes = raw$notes,
    groups = if (!is.null(table)) group_table(table, response$mode),
    neither = neither,
    groups_score = if (!is.null(table)) table$score else NA_real_,
    response_shift = raw$shift,
    unclassified_rows = neither[["missing_predictor"]],
    left_out_rows = neither[["zero_weight"]] + neither[["missing_response"]],
    hist = matrix(raw$hist, nrow = 100L, ncol = 20L,
                  dimnames = list(bin = NULL, size = seq_len(20L))),
    predictors = predictors,
    fitted = if (reported) raw$fitted else rep(NA, n),
    km = if (reported) km_table(raw$km),
    effect = effect_result(raw$effect),
    held_out_effect = effect_result(raw$held_out_effect),
    zero_time_events = raw$zero_time_events,
    bootstrap = bootstrap_result(raw$bootstrap, predictors),
    response = response$response,
    event = response$event,
    weights = weights,
    usable_rows = raw$usable_rows,
    max_sizes = raw$max_sizes,
    balance = raw$balance,
    automatic_penalty = raw$automatic_penalty,
    floors = floors_result(raw),
    call = call)
  if (raw$has_results) fit <- c(fit, size_results(raw, predictors))
  if (!is.null(raw$validation)) fit <- c(fit, validation_results(raw, fit$sizes_models))
  class(fit) <- "boolsplit"
  fit
}

# The version of the library the package compiled (its DESCRIPTION's
# Version is written from the same header by assemble.sh).
boolsplit_version <- function() .Call(C_boolsplit_r_version)
