# Checks of the arguments of boolsplit() and predict(), made in R so that
# the errors name the argument and the offending column or value. The
# native glue checks types and ranges once more before calling the library.

stop_input <- function(...) stop(paste0(...), call. = FALSE)

# A name or value fit to stand in a message: at most 40 characters, with
# the length of what was cut.
excerpt <- function(s, width = 40L) {
  s <- as.character(s)
  long <- nchar(s, type = "chars", allowNA = TRUE, keepNA = FALSE) > width
  s[long] <- paste0(substr(s[long], 1L, width), "... (", nchar(s[long]), " characters)")
  s
}

# x as a double matrix of 0, 1 and NA with unique column names.
# Accepts a logical or numeric matrix or a data frame of such columns.
predictor_matrix <- function(x, what = "x") {
  if (is.data.frame(x)) {
    usable <- vapply(x, function(col) is.logical(col) || is.numeric(col), logical(1))
    if (!all(usable)) {
      stop_input("'", what, "' must hold logical or numeric columns; not: ",
                 paste(excerpt(names(x)[!usable][seq_len(min(10L, sum(!usable)))]),
                       collapse = ", "),
                 if (sum(!usable) > 10L) paste0(" and ", sum(!usable) - 10L, " more"))
    }
    columns <- names(x)
    x <- matrix(as.double(unlist(x, use.names = FALSE)), nrow = nrow(x),
                dimnames = list(NULL, columns))
  } else if (is.matrix(x) && (is.logical(x) || is.numeric(x))) {
    storage.mode(x) <- "double"
  } else {
    stop_input("'", what, "' must be a logical or numeric matrix or a data frame")
  }
  if (nrow(x) < 1L || ncol(x) < 1L) {
    stop_input("'", what, "' needs at least one row and one column")
  }
  if (is.null(colnames(x))) colnames(x) <- paste0("x", seq_len(ncol(x)))
  columns <- colnames(x)
  if (anyNA(columns) || any(columns == "") || anyDuplicated(columns)) {
    stop_input("the column names of '", what, "' must be unique and not empty")
  }
  bad <- !is.na(x) & x != 0 & x != 1
  if (any(bad)) {
    column <- columns[which(colSums(bad) > 0)[1L]]
    stop_input("'", what, "' must hold only 0, 1 or NA (missing); column '", excerpt(column),
               "' has ", format(x[bad][1L]))
  }
  x
}

check_length <- function(v, n, what) {
  if (length(v) != n) {
    stop_input("'", what, "' has ", length(v), " elements but 'x' has ", n, " rows")
  }
}

# One number per row, returned as doubles: numeric (logical and text are
# refused), n of them, none infinite. NA (and NaN) is a missing value, whose
# row takes no part in the search. Any size and sign pass here: the
# library shifts a response below 0 and scales the response by a power of
# two into the range of its float arithmetic (boolsplit_prepare_response),
# and refuses a negative survival time there.
check_real <- function(v, n, what) {
  if (!is.numeric(v)) stop_input("'", what, "' must be numeric")
  check_length(v, n, what)
  if (any(is.infinite(v))) stop_input("'", what, "' must be finite (or NA for a missing value)")
  as.double(v)
}

float_max <- 3.4028234663852886e38
int_max <- .Machine$integer.max

# The response of the search: y alone (regression) or time with event
# (survival). Returns list(mode, response, event).
response_arguments <- function(y, time, event, n) {
  if (is.null(y) == is.null(time)) {
    stop_input("give either 'y' (a continuous response) or 'time' and 'event' ",
               "(survival data), not both or neither")
  }
  if (!is.null(y)) {
    if (!is.null(event)) stop_input("'event' goes with 'time', not with 'y'")
    y <- check_real(y, n, "y")
    return(list(mode = "regression", response = y, event = NULL))
  }
  if (is.null(event)) stop_input("survival data need 'event' (1 = event, 0 = censored)")
  time <- check_real(time, n, "time")
  if (!(is.logical(event) || is.numeric(event))) {
    stop_input("'event' must be logical or numeric")
  }
  check_length(event, n, "event")
  if (anyNA(event) || any(event != 0 & event != 1)) {
    stop_input("'event' must hold only 0 and 1 (or FALSE and TRUE), without NA")
  }
  list(mode = "survival", response = time, event = as.double(event))
}

check_weights <- function(weights, n) {
  if (is.null(weights)) return(rep(1, n))
  if (!(is.numeric(weights) || is.logical(weights))) stop_input("'weights' must be numeric")
  check_length(weights, n, "weights")
  if (anyNA(weights)) stop_input("'weights' has NA values")
  weights <- as.double(weights)
  if (any(weights < 0)) stop_input("'weights' must not be negative")
  if (any(weights != round(weights)) || any(weights > int_max)) {
    stop_input("'weights' must be whole numbers (the library counts observations)")
  }
  if (sum(weights) > int_max) {
    stop_input("the weights add up to more than the library's 32-bit counts hold")
  }
  if (!any(weights > 0)) stop_input("at least one weight must be positive")
  weights
}

whole_number <- function(v) is.numeric(v) && length(v) == 1L && !is.na(v) && v == round(v)

# The shape limits: max_terms terms at most, term i of at most
# max_sizes[i] members, the limits not increasing. NULL: 3 for the first
# term and 1 for the others, whatever max_terms is.
shape_limits <- function(max_terms, max_sizes) {
  if (!whole_number(max_terms) || max_terms < 1 || max_terms > 10) {
    stop_input("'max_terms' must be a whole number from 1 to 10")
  }
  if (is.null(max_sizes)) max_sizes <- c(3, rep(1, max_terms - 1))
  if (!is.numeric(max_sizes) || anyNA(max_sizes) ||
      !(length(max_sizes) %in% c(1L, max_terms))) {
    stop_input("'max_sizes' must be one whole number or 'max_terms' of them")
  }
  max_sizes <- rep_len(as.double(max_sizes), max_terms)
  if (any(max_sizes != round(max_sizes)) || any(max_sizes < 1) || any(max_sizes > int_max)) {
    stop_input("'max_sizes' must be whole numbers of at least 1 and at most ", int_max)
  }
  if (any(diff(max_sizes) > 0)) {
    stop_input("'max_sizes' must not increase from one term to the next")
  }
  as.integer(max_sizes)
}

# NULL: the library's automatic choice (passed as -1).
check_penalty <- function(penalty) {
  if (is.null(penalty)) return(-1)
  if (!is.numeric(penalty) || length(penalty) != 1L || is.na(penalty) ||
      penalty < 0 || penalty > float_max) {
    stop_input("'penalty' must be one number of 0 or more, or NULL to choose it automatically")
  }
  as.double(penalty)
}

# 0: one thread per core.
check_threads <- function(threads) {
  if (!whole_number(threads) || threads < 0 || threads > int_max) {
    stop_input("'threads' must be one whole number, 0 (one thread per core) or more")
  }
  as.double(threads)
}

check_balance <- function(balance) {
  if (!is.numeric(balance) || length(balance) != 1L || is.na(balance) ||
      balance < 0 || balance > float_max) {
    stop_input("'balance' must be one number of 0 or more (0: no balance weight)")
  }
  as.double(balance)
}
