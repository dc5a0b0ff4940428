# The arguments of boolsplit() and predict() as R holds them: the
# predictor matrix (or data frame) with its column names, the response
# and the weights, checked for type and length so that an error names the
# argument and the offending column. Every range of the data and of the
# options, and its text, is the library's (the glue passes them on).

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
    # ncol given: without rows unlist() gives nothing to count the columns by
    x <- matrix(as.double(unlist(x, use.names = FALSE)), nrow = nrow(x), ncol = length(columns),
                dimnames = list(NULL, columns))
  } else if (is.matrix(x) && (is.logical(x) || is.numeric(x))) {
    storage.mode(x) <- "double"
  } else {
    stop_input("'", what, "' must be a logical or numeric matrix or a data frame")
  }
  if (nrow(x) < 1L || ncol(x) < 1L) {
    stop_input("'", what, "' has ", nrow(x), if (nrow(x) == 1L) " row" else " rows", " and ",
               ncol(x), if (ncol(x) == 1L) " column" else " columns",
               ": it needs at least one row and one column")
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
# refused), n of them. NA (and NaN) is a missing value, whose row takes no
# part in the search. The library prepares the response for its float
# arithmetic and refuses what it cannot search (an infinite value, a
# negative survival time).
check_real <- function(v, n, what) {
  if (!is.numeric(v)) stop_input("'", what, "' must be numeric")
  check_length(v, n, what)
  as.double(v)
}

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
  # 0/1 or FALSE/TRUE, as R codes an event; checked here so that the
  # error names the argument
  if (anyNA(event) || any(event != 0 & event != 1)) {
    stop_input("'event' must hold only 0 and 1 (or FALSE and TRUE), without NA")
  }
  list(mode = "survival", response = time, event = as.double(event))
}

# Whole-number weights, one per row (NULL: every weight 1); their range is
# the library's.
check_weights <- function(weights, n) {
  if (is.null(weights)) return(rep(1, n))
  if (!(is.numeric(weights) || is.logical(weights))) stop_input("'weights' must be numeric")
  check_length(weights, n, "weights")
  if (anyNA(weights)) stop_input("'weights' has NA values")
  as.double(weights)
}
