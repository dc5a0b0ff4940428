# Shared fixtures of the tests: planted data, a small JSON reader (base R
# has none), the command-line tool's location and the library's option
# table.

# Binary predictors p1..p8 (some missing when asked) and a response that
# is high exactly where (p1 AND p2) OR p5 holds.
planted_regression <- function(n = 240, seed = 11, missing = 0) {
  set.seed(seed)
  x <- matrix(rbinom(n * 8, 1, 0.5), n, dimnames = list(NULL, paste0("p", 1:8)))
  truth <- (x[, "p1"] == 1 & x[, "p2"] == 1) | x[, "p5"] == 1
  y <- 1 + 2 * truth + rnorm(n, sd = 0.25)
  if (missing > 0) x[sample(length(x), missing)] <- NA
  list(x = x, y = y, truth = truth)
}

# Survival times whose hazard is five times higher where p3 OR p6 holds,
# about a fifth of them censored.
planted_survival <- function(n = 240, seed = 5) {
  set.seed(seed)
  x <- matrix(rbinom(n * 6, 1, 0.5), n, dimnames = list(NULL, paste0("p", 1:6)))
  truth <- x[, "p3"] == 1 | x[, "p6"] == 1
  time <- rexp(n, rate = ifelse(truth, 5, 1))
  event <- as.integer(runif(n) > 0.2)
  list(x = x, time = time, event = event, truth = truth)
}

# Random predictors q1..q4 with responses no split can separate: a
# constant y, and survival times all equal (every row an event).
no_split_data <- function(n = 40, seed = 3) {
  set.seed(seed)
  x <- matrix(rbinom(n * 4, 1, 0.5), n, dimnames = list(NULL, paste0("q", 1:4)))
  list(x = x, y = rep(2.5, n), time = rep(1, n), event = rep(1L, n))
}

# Terms as sorted character vectors in a canonical order, for comparing
# models regardless of the order the library lists them in.
canonical_terms <- function(terms) {
  terms <- lapply(terms, sort)
  terms[order(vapply(terms, paste, character(1), collapse = " "))]
}

# R has no 32-bit float type; writing doubles as 4-byte floats and reading
# them back rounds them as the library's float arithmetic does.
as_float <- function(v) {
  readBin(writeBin(as.double(v), raw(), size = 4L), "double", n = length(v), size = 4L)
}

# --- a minimal JSON reader: objects become named lists, arrays of scalars
# vectors, other arrays lists ---
parse_json <- function(text) {
  pattern <- paste0('"(\\\\.|[^"\\\\])*"', "|-?[0-9][0-9.eE+-]*|true|false|null|[][{}:,]")
  tokens <- regmatches(text, gregexpr(pattern, text, perl = TRUE))[[1]]
  state <- new.env()
  state$i <- 1L
  next_token <- function() {
    token <- tokens[state$i]
    state$i <- state$i + 1L
    token
  }
  unquote <- function(token) {
    body <- substr(token, 2L, nchar(token) - 1L)
    body <- gsub("\\\\u([0-9a-fA-F]{4})", "<U+\\1>", body, perl = TRUE)
    gsub('\\\\(["\\\\/])', "\\1", body, perl = TRUE)
  }
  # Returns list(value, is_scalar) so that an array of arrays of one
  # element stays a list of vectors.
  parse_value <- function() {
    token <- next_token()
    if (token == "{") {
      out <- list()
      if (tokens[state$i] == "}") { next_token(); return(list(out, FALSE)) }
      repeat {
        key <- unquote(next_token())
        stopifnot(next_token() == ":")
        out[key] <- list(parse_value()[[1L]])
        if (next_token() == "}") return(list(out, FALSE))
      }
    }
    if (token == "[") {
      out <- list()
      scalar <- logical()
      if (tokens[state$i] == "]") { next_token(); return(list(out, FALSE)) }
      repeat {
        element <- parse_value()
        out[[length(out) + 1L]] <- element[[1L]]
        scalar <- c(scalar, element[[2L]])
        if (next_token() == "]") break
      }
      return(list(if (all(scalar)) unlist(out) else out, FALSE))
    }
    value <- if (token == "true") TRUE else if (token == "false") FALSE
      else if (token == "null") NA else if (startsWith(token, '"')) unquote(token)
      else as.numeric(token)
    list(value, TRUE)
  }
  parse_value()[[1L]]
}

# The command-line tool: $BOOLSPLIT_CLI (run-tests.sh sets it from the
# build), else the default build folder of a source tree around the tests.
cli_tool <- function() {
  candidates <- c(Sys.getenv("BOOLSPLIT_CLI"),
                  file.path("..", "..", "..", "..", "build", "cli", "boolsplit"))
  found <- candidates[nzchar(candidates) & file.exists(candidates)]
  if (length(found) == 0L) {
    testthat::skip(paste("the command-line tool boolsplit is not built;",
                         "set BOOLSPLIT_CLI to its path to compare with its --json"))
  }
  normalizePath(found[1L])
}

# The library's table of option readings and refusals (tests/options_table.json
# of the project): $BOOLSPLIT_OPTIONS_TABLE (run-tests.sh sets it), else the
# source tree around the tests.
options_table <- function() {
  candidates <- c(Sys.getenv("BOOLSPLIT_OPTIONS_TABLE"),
                  file.path("..", "..", "..", "..", "tests", "options_table.json"))
  found <- candidates[nzchar(candidates) & file.exists(candidates)]
  if (length(found) == 0L) {
    testthat::skip("the library's option table tests/options_table.json is not at hand")
  }
  parse_json(paste(readLines(found[1L], warn = FALSE), collapse = "\n"))
}

# The project's README.md beside the option table (the source tree around
# the tests), or a skip.
readme_text <- function() {
  table <- Sys.getenv("BOOLSPLIT_OPTIONS_TABLE")
  candidates <- c(if (nzchar(table)) file.path(dirname(dirname(table)), "README.md"),
                  file.path("..", "..", "..", "..", "README.md"))
  found <- candidates[file.exists(candidates)]
  if (length(found) == 0L) testthat::skip("the project's README.md is not at hand")
  readLines(found[1L], warn = FALSE)
}
