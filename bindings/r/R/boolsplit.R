# boolsplit(): one search of the library on R data, returned as an S3
# object of class "boolsplit".

# The library's texts of the statuses of the search.
status_text <- function(status) {
  text <- .Call(C_boolsplit_r_text, 0L, as.integer(status))
  if (is.na(text)) paste("unknown status", status) else text
}

# Statuses 5 and 6 are errors (no results), 2 to 4 warnings; status 5 is
# in the search's own words (which of its checks failed, with the limit it
# applies), status 2 says the best single-predictor score and the largest
# penalty allowed.
report_status <- function(status, penalty, best_single, message = "") {
  if (status == 5L) {
    reason <- if (nzchar(message)) message else status_text(5L)
    stop("the library rejected the arguments (status 5): ", reason,
         "; use fewer predictors or smaller 'max_sizes'", call. = FALSE)
  }
  if (status == 6L) {
    stop("the library could not allocate its work arrays (status 6)", call. = FALSE)
  }
  if (status == 2L) {
    warning("boolsplit status 2: ", .Call(C_boolsplit_r_penalty_text, penalty, best_single),
            call. = FALSE)
  } else if (status >= 3L && status <= 4L) {
    warning("boolsplit status ", status, ": ", status_text(status), call. = FALSE)
  }
}

# The hull points, scores in the units of the response.
hull_table <- function(raw) {
  data.frame(size = as.integer(raw$hull_size), score = raw$hull_score,
             penalised = raw$hull_penalised,
             chosen = as.integer(raw$hull_size) == raw$chosen)
}

# The library's weighted Kaplan-Meier estimate of one group at each of its
# distinct times: the weight at risk (time at or after it), the weighted
# events and censored times there, and the estimate just after it (rows of
# weight 0 or an NA time take no part).
km_curve <- function(time, weight, event) {
  as.data.frame(.Call(C_boolsplit_r_km_curve, time, weight, event))
}

# Rows the search left out whatever the model: weight 0 or a missing
# response; the rows of one group (TRUE expression, FALSE complement) as a
# logical vector (fitted is NA for every row in neither group).
left_out_rows <- function(response, weights) weights == 0 | is.na(response)
group_rows <- function(group, left_out, member) !left_out & !is.na(group) & group == member

# The library's table of the two groups the search scored: rows, weighted
# count, and the weighted mean response (regression) or the weighted
# events and the Kaplan-Meier median time (survival).
group_table <- function(raw, mode) {
  groups <- data.frame(group = c("expression true", "complement true"),
                       rows = as.integer(raw$group_rows), weight = raw$group_weight)
  if (mode == "regression") {
    groups$mean <- raw$group_mean
  } else {
    groups$events <- raw$group_events
    groups$median_time <- raw$group_median
  }
  groups
}

boolsplit <- function(x, ...) UseMethod("boolsplit")

# The matrix interface: x of 0/1/NA, y or time and event (or a Surv
# object as y).
boolsplit.default <- function(x, y = NULL, time = NULL, event = NULL, weights = NULL,
                              max_terms = 2, max_sizes = NULL, penalty = NULL,
                              balance = 0, threads = 0, permutations = 0, cv = 0,
                              seed = 1, cv_rule = c("one-se", "best"), ...) {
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
  sizes <- shape_limits(max_terms, max_sizes)
  pen <- check_penalty(penalty)
  texp <- check_balance(balance)
  nthreads <- check_threads(threads)
  progress <- isTRUE(getOption("boolsplit.progress", interactive()))
  permutations <- check_count(permutations, "permutations")
  cv <- check_count(cv, "cv")
  seed <- check_seed(seed)
  cv_rule <- match.arg(cv_rule)

  raw <- .Call(C_boolsplit_r_search, x, response$response, response$event, weights,
               sizes, pen, texp, nthreads, progress)
  report_status(raw$status, raw$penalty, raw$best_single, raw$message)
  if (raw$negative > 0) {
    message(raw$negative, " responses are below 0: the search sees y - (",
            format(signif(raw$shift, 7)), "), whose minimum is 0 (scores do not change; ",
            "means are in the units of y)")
  }

  predictors <- colnames(x)
  found <- isTRUE(raw$split_found)
  neither <- c(missing_predictor = 0L, zero_weight = 0L, missing_response = 0L)
  if (found) neither[] <- as.integer(raw$neither)
  fit <- list(
    status = raw$status,
    status_text = status_text(raw$status),
    mode = response$mode,
    chosen_size = raw$chosen,
    best = raw$best,
    penalty = raw$penalty,
    bin_width = raw$bin_width,
    candidates = raw$candidates,
    hull = hull_table(raw),
    lst1 = raw$lst1,
    lst0 = raw$lst0,
    split_found = found,
    model = if (found) model_description(raw$lst1, raw$lst0, predictors),
    groups = if (found) group_table(raw, response$mode),
    neither = neither,
    groups_score = if (found) raw$groups_score else NA_real_,
    response_shift = raw$shift,
    unclassified_rows = neither[["missing_predictor"]],
    left_out_rows = neither[["zero_weight"]] + neither[["missing_response"]],
    hist = matrix(raw$hist, nrow = 100L, ncol = 20L,
                  dimnames = list(bin = NULL, size = seq_len(20L))),
    predictors = predictors,
    fitted = if (found) group_of_code(raw$group) else rep(NA, n),
    response = response$response,
    event = response$event,
    weights = weights,
    max_sizes = sizes,
    balance = texp,
    automatic_penalty = is.null(penalty),
    call = call)
  # As in the command-line tool: the run follows every search that gave
  # results (status 2 gave none), whether or not a split scored above 0.
  if (raw$status != 2L && (permutations > 0L || cv > 0L)) {
    fit <- c(fit, run_validation(x, response, weights, sizes, pen, texp, nthreads, permutations,
                                 cv, seed, cv_rule, progress))
  }
  class(fit) <- "boolsplit"
  fit
}
