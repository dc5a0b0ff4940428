# boolsplit(): one search of the library on R data, returned as an S3
# object of class "boolsplit".

status_texts <- c(
  "0" = "converged: two successive steps gave the same best expression",
  "1" = "stopped after the eleventh step without converging",
  "2" = "the penalty is too large: no single predictor keeps a positive score",
  "3" = "finished, but a transposition failed for some candidate (that pass was skipped)",
  "4" = "finished, but an expansion failed for some candidate",
  "5" = paste("the library rejected the arguments (shape limits, work size or too many",
              "predictors for the term sizes)"),
  "6" = "the library could not allocate its work arrays")

status_text <- function(status) {
  text <- status_texts[as.character(status)]
  if (is.na(text)) paste("unknown status", status) else unname(text)
}

# Statuses 5 and 6 are errors (no results), 2 to 4 warnings. The library
# says which of its checks failed.
report_status <- function(status, message = "") {
  if (status == 5L) {
    stop("the library rejected the arguments (status 5): ",
         if (nzchar(message)) message else status_text(5L), call. = FALSE)
  }
  if (status == 6L) {
    stop("the library could not allocate its work arrays (status 6)", call. = FALSE)
  }
  if (status >= 2L && status <= 4L) {
    warning("boolsplit status ", status, ": ", status_text(status), call. = FALSE)
  }
}

# R has no 32-bit float type; writing doubles as 4-byte floats and reading
# them back rounds them as the library's float arithmetic does.
as_float <- function(v) {
  readBin(writeBin(as.double(v), raw(), size = 4L), "double", n = length(v), size = 4L)
}

# The hull points; the penalised score is rounded to a float as the
# library's other scores are.
hull_table <- function(sizes, scores, penalty, chosen) {
  data.frame(size = as.integer(sizes), score = scores,
             penalised = as_float(scores - penalty * sizes),
             chosen = as.integer(sizes) == chosen)
}

# Weighted Kaplan-Meier estimate of one group at each of its distinct
# times: the weight at risk (time at or after it), the weighted events and
# censored times there, and the estimate just after it.
km_curve <- function(time, weight, event) {
  times <- sort(unique(time))
  at <- factor(time, levels = times)
  total <- function(v) as.double(vapply(split(v, at), sum, numeric(1)))
  leaving <- total(weight)
  deaths <- total(weight * (event == 1))
  at_risk <- rev(cumsum(rev(leaving)))
  survival <- cumprod(ifelse(deaths > 0 & at_risk > 0, 1 - deaths / at_risk, 1))
  data.frame(time = times, n.risk = at_risk, n.event = deaths,
             n.censor = leaving - deaths, surv = survival)
}

# The median is the first event time at which the estimate falls to one
# half or below (NA when it never does).
km_median <- function(time, weight, event) {
  curve <- km_curve(time, weight, event)
  reached <- which(curve$n.event > 0 & curve$surv <= 0.5)
  if (length(reached)) curve$time[reached[1L]] else NA_real_
}

# Rows of weight 0 or with a negative response are left out, as the search
# leaves them out; the others of one group (TRUE expression, FALSE
# complement) as a logical vector.
left_out_rows <- function(response, weights) weights == 0 | as_float(response) < 0
group_rows <- function(group, left_out, member) !left_out & !is.na(group) & group == member

# The two groups of the model on the rows of the data, with the response
# as the library sees it (32-bit floats): rows, weighted count, and the
# weighted mean response (regression) or the weighted events and the
# Kaplan-Meier median time (survival). Rows of weight 0 or with a
# negative response are left out, as the search leaves them out.
group_summary <- function(group, response, event, weights, mode) {
  left_out <- left_out_rows(response, weights)
  response <- as_float(response)
  one_group <- function(member) {
    rows <- group_rows(group, left_out, member)
    w <- weights[rows]
    summary <- data.frame(group = if (member) "expression true" else "complement true",
                          rows = sum(rows), weight = sum(w))
    if (mode == "regression") {
      summary$mean <- if (sum(w) > 0) sum(w * response[rows]) / sum(w) else NA_real_
    } else {
      summary$events <- sum(w * event[rows])
      summary$median_time <- km_median(response[rows], w, event[rows])
    }
    summary
  }
  list(groups = rbind(one_group(TRUE), one_group(FALSE)),
       unclassified_rows = sum(!left_out & is.na(group)),
       left_out_rows = sum(left_out))
}

boolsplit <- function(x, ...) UseMethod("boolsplit")

# The matrix interface: x of 0/1/NA, y or time and event (or a Surv
# object as y).
boolsplit.default <- function(x, y = NULL, time = NULL, event = NULL, weights = NULL,
                              max_terms = 2, max_sizes = c(3, 1), penalty = NULL,
                              balance = 0, threads = 0, ...) {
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

  raw <- .Call(C_boolsplit_r_search, x, response$response, response$event, weights,
               sizes, pen, texp, nthreads, progress)
  report_status(raw$status, raw$message)

  predictors <- colnames(x)
  completed <- raw$status != 2L
  fit <- list(
    status = raw$status,
    status_text = status_text(raw$status),
    mode = response$mode,
    chosen_size = raw$chosen,
    best = raw$best,
    penalty = raw$penalty,
    bin_width = raw$bin_width,
    candidates = raw$candidates,
    hull = hull_table(raw$hull_size, raw$hull_score, raw$penalty, raw$chosen),
    lst1 = raw$lst1,
    lst0 = raw$lst0,
    model = if (completed) model_description(raw$lst1, raw$lst0, predictors),
    groups = NULL,
    unclassified_rows = 0L,
    left_out_rows = 0L,
    hist = matrix(raw$hist, nrow = 100L, ncol = 20L,
                  dimnames = list(bin = NULL, size = seq_len(20L))),
    predictors = predictors,
    fitted = rep(NA, n),
    response = response$response,
    event = response$event,
    weights = weights,
    max_sizes = sizes,
    balance = texp,
    automatic_penalty = is.null(penalty),
    call = call)
  if (completed) {
    fit$fitted <- classify_rows(x, raw$lst1, raw$lst0)
    fit[c("groups", "unclassified_rows", "left_out_rows")] <-
      group_summary(fit$fitted, response$response, response$event, weights, response$mode)
  }
  class(fit) <- "boolsplit"
  fit
}
