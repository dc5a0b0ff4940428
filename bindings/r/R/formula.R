# The formula interface: boolsplit(y ~ ., data), boolsplit(Surv(time,
# status) ~ a + b, data). The model frame's columns become the binary
# predictors of the matrix interface:
#   - logical columns and numeric columns of 0/1 as they are;
#   - a factor (or character column) of two levels as the indicator of its
#     second level, named as model.matrix names it ("sexfemale");
#   - a factor of more levels as one indicator per level;
#   - a logical or 0/1 matrix as one predictor per column;
#   - other numeric columns are refused: a cut-off such as I(age > 60) in
#     the formula makes them binary.
# Missing predictor values stay missing (the search handles them); by
# default only rows with a missing response or weight are dropped.

# Times and events of a right-censored Surv object, with its status as
# Surv coded it (0 censored, 1 event).
surv_columns <- function(s, what) {
  type <- attr(s, "type")
  m <- unclass(s)
  if (!identical(type, "right") || !is.matrix(m) ||
      !all(c("time", "status") %in% colnames(m))) {
    stop_input("'", what, "' must be right-censored survival data, Surv(time, status); ",
               "this one is of type '", if (is.null(type)) "unknown" else type, "'")
  }
  list(time = as.double(m[, "time"]), event = as.double(m[, "status"]))
}

# Surv(time, status) when the survival package is not installed: the
# status codings of survival's Surv (0/1, 1/2 with 2 the event, FALSE/TRUE).
surv_without_survival <- function(time, event, ...) {
  if (length(list(...))) {
    stop_input("without the survival package Surv() takes only 'time' and 'event' ",
               "(right-censored data)")
  }
  if (!is.numeric(time)) stop_input("the time of Surv() must be numeric")
  if (length(event) != length(time)) {
    stop_input("Surv(): 'time' and 'event' have different lengths")
  }
  if (is.logical(event)) {
    status <- as.double(event)
  } else if (is.numeric(event)) {
    observed <- event[!is.na(event)]
    status <- if (length(observed) && max(observed) == 2) event - 1 else as.double(event)
    if (any(!is.na(status) & status != 0 & status != 1)) {
      stop_input("the status of Surv() must be coded 0/1, 1/2 (2 = event) or FALSE/TRUE")
    }
  } else {
    stop_input("the status of Surv() must be logical or numeric")
  }
  structure(cbind(time = as.double(time), status = status), type = "right", class = "Surv")
}

# The formula with Surv() visible where the model frame evaluates it:
# the caller's own Surv, else survival's, else the one above.
formula_with_surv <- function(formula) {
  env <- environment(formula)
  if (is.null(env)) env <- parent.frame(2L)
  if (exists("Surv", envir = env, mode = "function")) return(formula)
  inner <- new.env(parent = env)
  inner$Surv <- if (requireNamespace("survival", quietly = TRUE)) {
    getExportedValue("survival", "Surv")
  } else {
    surv_without_survival
  }
  environment(formula) <- inner
  formula
}

# The binary columns of one model-frame variable, named as model.matrix
# names them; NULL with the reason in attr "refused" when it cannot be one.
binary_columns <- function(v, label, levels = NULL) {
  refuse <- function(reason) structure(list(), refused = paste0("'", label, "' ", reason))
  if (is.character(v) || is.factor(v)) {
    if (is.null(levels)) levels <- levels(as.factor(v))
    v <- factor(as.character(v), levels = levels)
    if (length(levels) < 2L) return(refuse("has a single level"))
    kept <- if (length(levels) == 2L) levels[2L] else levels
    columns <- lapply(kept, function(level) as.double(v == level))
    return(stats::setNames(columns, paste0(label, kept)))
  }
  if (is.matrix(v) && (is.logical(v) || is.numeric(v))) {
    names <- colnames(v)
    if (is.null(names)) names <- seq_len(ncol(v))
    columns <- lapply(seq_len(ncol(v)), function(j) as.double(v[, j]))
    return(binary_columns_checked(stats::setNames(columns, paste0(label, names)), refuse))
  }
  if (is.logical(v) || is.numeric(v)) {
    return(binary_columns_checked(stats::setNames(list(as.double(v)), label), refuse))
  }
  refuse(paste0("is of class ", class(v)[1L], ", not logical, 0/1, a factor or text"))
}

binary_columns_checked <- function(columns, refuse) {
  for (name in names(columns)) {
    v <- columns[[name]]
    if (any(!is.na(v) & v != 0 & v != 1)) {
      observed <- v[!is.na(v)]
      values <- sort(unique(observed))
      example <- if (length(values) == 2L) {
        paste0("I(", name, " == ", format(values[2L]), ") or factor(", name, ")")
      } else {
        paste0("I(", name, " > ", format(signif(stats::median(observed), 3)), ")")
      }
      return(refuse(paste0(
        "is numeric with values other than 0 and 1 (from ", format(min(observed)), " to ",
        format(max(observed)), "); make it binary with a cut-off in the formula, ",
        "for example ", example)))
    }
  }
  columns
}

# The predictor matrix of a model frame (response and weights left out).
formula_predictors <- function(mf, mt, xlevels = NULL) {
  labels <- attr(mt, "term.labels")
  if (length(labels) == 0L) stop_input("the formula names no predictors")
  if (any(attr(mt, "order") > 1L)) {
    stop_input("the formula has interactions (", paste(labels[attr(mt, "order") > 1L],
               collapse = ", "), "); the search builds its AND-terms itself: ",
               "give the predictors only")
  }
  columns <- list()
  refused <- character()
  for (label in labels) {
    found <- binary_columns(mf[[label]], label, xlevels[[label]])
    if (!is.null(attr(found, "refused"))) refused <- c(refused, attr(found, "refused"))
    columns <- c(columns, found)
  }
  if (length(refused)) {
    stop_input("these predictors are not binary:\n  ", paste(refused, collapse = "\n  "))
  }
  x <- matrix(as.double(unlist(columns, use.names = FALSE)), nrow = nrow(mf),
              ncol = length(columns), dimnames = list(rownames(mf), names(columns)))
  if (anyDuplicated(colnames(x))) {
    stop_input("two predictors get the same name: ",
               paste(unique(colnames(x)[duplicated(colnames(x))]), collapse = ", "))
  }
  x
}

# The data of a formula call as the matrix interface takes them: the
# predictors x, y or time and event, the weights, with the model frame's
# terms, factor levels and omitted rows. `call` is the formula method's
# match.call(expand.dots = FALSE), evaluated in `env`; `default_na` is
# TRUE when the call gave no na.action.
formula_data <- function(call, formula, default_na, env) {
  if (length(formula) != 3L) {
    stop_input("the formula needs a response: y ~ predictors or Surv(time, status) ~ predictors")
  }
  mf <- call[c(1L, match(c("formula", "data", "subset", "weights", "na.action"), names(call),
                         0L))]
  mf[[1L]] <- quote(stats::model.frame)
  mf$formula <- formula_with_surv(formula)
  mf$drop.unused.levels <- TRUE
  if (default_na) mf$na.action <- quote(stats::na.pass)
  mf <- eval(mf, env)
  if (default_na) {
    # missing predictor values are the search's business; a row without a
    # response or weight cannot be scored
    lacking <- !stats::complete.cases(stats::model.response(mf)) |
      is.na(if (is.null(stats::model.weights(mf))) 0 else stats::model.weights(mf))
    if (any(lacking)) {
      omitted <- which(lacking)
      names(omitted) <- rownames(mf)[lacking]
      class(omitted) <- "omit"
      mf <- mf[!lacking, , drop = FALSE]
      attr(mf, "na.action") <- omitted
    }
  }
  if (nrow(mf) == 0L) stop_input("no rows are left to search")
  mt <- attr(mf, "terms")
  out <- list(x = formula_predictors(mf, mt), y = NULL, time = NULL, event = NULL,
              weights = stats::model.weights(mf), terms = mt,
              xlevels = stats::.getXlevels(mt, mf), na.action = attr(mf, "na.action"))
  response <- stats::model.response(mf)
  if (inherits(response, "Surv")) {
    s <- surv_columns(response, "the response")
    out$time <- s$time
    out$event <- s$event
  } else if (is.numeric(response) && is.null(dim(response))) {
    out$y <- as.double(response)
  } else {
    stop_input("the response must be numeric or Surv(time, status)")
  }
  out
}

boolsplit.formula <- function(formula, data = NULL, weights, subset, na.action, ...) {
  call <- match.call()
  call[[1L]] <- as.name("boolsplit")
  d <- formula_data(match.call(expand.dots = FALSE), formula, missing(na.action),
                    parent.frame())
  fit <- boolsplit.default(d$x, y = d$y, time = d$time, event = d$event, weights = d$weights,
                           ...)
  fit$call <- call
  fit$terms <- d$terms
  fit$xlevels <- d$xlevels
  fit$na.action <- d$na.action
  fit
}

# The predictor matrix of new data under the formula of a fit.
formula_newdata <- function(object, newdata) {
  if (!is.data.frame(newdata) && !is.list(newdata)) {
    stop_input("'newdata' must be a data frame for a fit from a formula")
  }
  mt <- stats::delete.response(object$terms)
  mf <- stats::model.frame(mt, newdata, na.action = stats::na.pass, xlev = object$xlevels)
  formula_predictors(mf, mt, object$xlevels)
}
