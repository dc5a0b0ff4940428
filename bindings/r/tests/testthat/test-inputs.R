# Bad inputs give clear errors before the library is called; the library's
# statuses 5 and 6 are errors and 2 to 4 warnings.

test_that("bad inputs are rejected with a message naming the problem", {
  d <- planted_regression(n = 40, seed = 4)
  x <- d$x
  y <- d$y
  with_value <- function(value) { x[3, 2] <- value; x }
  cases <- list(
    list(quote(boolsplit(with_value(2), y)), "only 0, 1 or NA.*column 'p2' has 2"),
    list(quote(boolsplit(with_value(0.5), y)), "only 0, 1 or NA"),
    list(quote(boolsplit(data.frame(a = c("0", "1")), 1:2)), "logical or numeric columns; not: a"),
    list(quote(boolsplit(as.character(x), y)), "matrix or a data frame"),
    list(quote(boolsplit(x[0, ], numeric())), "at least one row"),
    list(quote(boolsplit(`colnames<-`(x[, 1:2], c("a", "a")), y)), "unique"),
    list(quote(boolsplit(x, y[-1])), "'y' has 39 elements but 'x' has 40 rows"),
    list(quote(boolsplit(x, rep(NA_real_, 40))), "no row has both a weight above 0 and a response"),
    list(quote(boolsplit(x, replace(rep(NA_real_, 40), 5, 1))), "only one row"),
    list(quote(boolsplit(x, replace(y, 5, Inf))), "finite"),
    list(quote(boolsplit(x, as.character(y))), "'y' must be numeric"),
    list(quote(boolsplit(x)), "either 'y'"),
    list(quote(boolsplit(x, y, time = y, event = rep(1, 40))), "not both"),
    list(quote(boolsplit(x, y, event = rep(1, 40))), "'event' goes with 'time'"),
    list(quote(boolsplit(x, time = y)), "need 'event'"),
    list(quote(boolsplit(x, time = y, event = rep(2, 40))), "'event' must hold only 0 and 1"),
    list(quote(boolsplit(x, time = y, event = rep(c(1, NA), 20))), "without NA"),
    list(quote(boolsplit(x, time = replace(y, 7, -2), event = rep(1, 40))),
         "a survival time is below 0: 'time'\\[7\\] is -2"),
    list(quote(boolsplit(x, time = y, event = rep(0, 40))), "no row of the search has an event"),
    list(quote(boolsplit(x, y, weights = rep(-1, 40))), "'weights' must not be negative"),
    list(quote(boolsplit(x, y, weights = rep(1.5, 40))), "whole numbers"),
    list(quote(boolsplit(x, y, weights = rep(1, 39))), "'weights' has 39 elements"),
    list(quote(boolsplit(x, y, weights = rep(NA, 40))), "'weights' has NA"),
    list(quote(boolsplit(x, y, weights = rep(0, 40))), "at least one weight must be positive"),
    list(quote(boolsplit(x, y, weights = rep(2^30, 40))), "32-bit counts"),
    list(quote(boolsplit(x, y, max_terms = 11)), "'max_terms' must be a whole number from 1 to 10"),
    list(quote(boolsplit(x, y, max_terms = 1.5)), "'max_terms'"),
    list(quote(boolsplit(x, y, max_terms = 2, max_sizes = c(1, 2))), "must not increase"),
    list(quote(boolsplit(x, y, max_terms = 3, max_sizes = c(2, 1))), "'max_terms' of them"),
    list(quote(boolsplit(x, y, max_sizes = 0)), "at least 1"),
    list(quote(boolsplit(x, y, max_sizes = c(1e10, 1))), "at most 2147483647"),
    list(quote(boolsplit(`colnames<-`(with_value(2), c("p1", strrep("n", 1e5), paste0("p", 3:8))),
                         y)),
         paste0("column '", strrep("n", 40), "\\.\\.\\. \\(100000 characters\\)' has 2$")),
    list(quote(boolsplit(data.frame(a = 0:1, b = c("0", "1"), c = c("x", "y")), 1:2)),
         "logical or numeric columns; not: b, c$"),
    list(quote(boolsplit(x, y, max_sizes = Inf)), "at most 2147483647"),
    list(quote(boolsplit(x, y != 0)), "'y' must be numeric"),
    list(quote(boolsplit(x, time = y > 5, event = rep(1, 40))), "'time' must be numeric"),
    list(quote(boolsplit(with_value("1"), y)), "matrix or a data frame"),
    list(quote(boolsplit(x, y, max_terms = 3, max_sizes = c(3, 1))), "'max_terms' of them"),
    list(quote(boolsplit(x, y, penalty = -1)), "'penalty' must be one number of 0 or more"),
    list(quote(boolsplit(x, y, penalty = c(1, 2))), "'penalty'"),
    list(quote(boolsplit(x, y, balance = -0.5)), "'balance' must be one number of 0 or more"),
    list(quote(boolsplit(x, y, threads = -1)),
         "'threads' must be one whole number, 0 \\(one thread per core\\) or more"),
    list(quote(boolsplit(x, y, threads = 2.5)), "'threads' must be one whole number"),
    list(quote(boolsplit(x, y, threads = c(1, 2))), "'threads' must be one whole number"),
    list(quote(boolsplit(x, y, threads = NA)), "'threads' must be one whole number"),
    list(quote(boolsplit(x, y, threads = "4")), "'threads' must be one whole number"))
  for (case in cases) {
    # an error and nothing else: no warning comes before it
    warned <- character()
    withCallingHandlers(
      expect_error(eval(case[[1]]), case[[2]], label = deparse(case[[1]])),
      warning = function(w) {
        warned <<- c(warned, conditionMessage(w))
        invokeRestart("muffleWarning")
      })
    expect_identical(warned, character(), label = deparse(case[[1]]))
  }
})

test_that("the default max_sizes suits every max_terms", {
  d <- planted_regression(n = 60, seed = 5)
  for (k in 1:4) {
    fit <- boolsplit(d$x, d$y, max_terms = k)
    expect_identical(fit$max_sizes, as.integer(c(3, rep(1, k - 1))), label = paste("max_terms", k))
  }
})

test_that("a negative response is a value, and the shift is said in one line", {
  d <- planted_regression(n = 60, seed = 9)
  y <- d$y
  y[1:3] <- -1
  expect_message(fit <- boolsplit(d$x, y), "3 responses are below 0: the search sees y - \\(-1\\)")
  expect_identical(fit$left_out_rows, 0L)
  expect_identical(fit$response_shift, -1)
  expect_identical(sum(fit$groups$rows), 60L)
})

test_that("status 5 (too many predictors for the term sizes) is an error", {
  # 40 predictors and terms of up to 10: s x C(41, s) passes 2^31 - 1
  set.seed(1)
  x <- matrix(rbinom(20 * 40, 1, 0.5), 20)
  # 10 x C(35, 10) fits: at most 34 predictors
  expect_error(boolsplit(x, runif(20), max_terms = 2, max_sizes = c(10, 1)),
               paste("rejected the arguments \\(status 5\\): at most 34 predictors with a",
                     "first term size of 10, not 40; use fewer predictors"))
  expect_error(boolsplit(x[, 1:35], runif(20), max_sizes = c(10, 1)), "at most 34 .*, not 35")
})

test_that("status 2 (penalty too large) is a warning and leaves no model", {
  d <- planted_regression(n = 60, seed = 6)
  single <- boolsplit(d$x, d$y)$hull$score[1]
  expect_warning(fit <- boolsplit(d$x, d$y, penalty = 1000),
                 paste0("status 2: the penalty 1000 is too large for these data: the best ",
                        "single predictor scores ", sprintf("%.7g", single), ", and that ",
                        "score must stay at least twice the penalty, so the penalty may be ",
                        "at most ", sprintf("%.7g", single / 2)), fixed = TRUE)
  expect_identical(fit$status, 2L)
  expect_null(fit$model)
  expect_identical(nrow(fit$hull), 0L)
  expect_identical(fit$chosen_size, 0L)
  expect_true(all(is.na(fit$fitted)))
  expect_error(predict(fit, d$x), "without a model \\(status 2\\)")
  expect_output(print(fit), "No model was chosen")
})

test_that("the native routine checks its arguments itself", {
  search <- function(x, y = 1, event = NULL, w = 1, sizes = 1L, pen = -1, texp = 0,
                     threads = 0, progress = FALSE) {
    .Call(boolsplit:::C_boolsplit_r_search, x, y, event, w, sizes, pen, texp, threads, progress)
  }
  one <- matrix(1, 1, 1)
  expect_error(search(1), "'x' must be a matrix")
  expect_error(search(matrix(2, 1, 1)), "only 0, 1 or NA")
  expect_error(search(matrix("1", 1, 1)), "logical or numeric")
  expect_error(search(one, y = c(1, 2)), "'y' must have 1 elements")
  expect_error(search(one, y = Inf), "a response is infinite")
  expect_error(search(one, y = NaN), "no row has both a weight above 0 and a response")
  expect_error(search(one), "only one row")
  expect_error(search(one, w = -1), "whole numbers")
  expect_error(search(one, event = NA), "'event' must hold only 0, 1")
  expect_error(search(one, sizes = integer()), "1 to 10 entries")
  expect_error(search(one, pen = c(1, 2)), "'penalty' must have 1 elements")
  expect_error(search(one, threads = -1), "'threads' must hold whole numbers from 0")
  expect_error(search(one, threads = 1.5), "'threads' must hold whole numbers from 0")
  expect_error(search(one, threads = c(1, 2)), "'threads' must have 1 elements")
  expect_error(search(one, progress = NA_integer_), "'progress' must be TRUE or FALSE")
  expect_identical(search(matrix(c(0, 1), 2, 1), y = c(1, 2), w = c(1, 1))$status, 0L)
})
