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
    list(quote(boolsplit(as.data.frame(x)[0, ], numeric())),
         "'x' has 0 rows and 8 columns: it needs at least one row and one column"),
    list(quote(boolsplit(y ~ ., data = data.frame(x, y = y)[0, ])), "no rows are left to search"),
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
         "a survival time is below 0: time -2 in row 6 \\(from 0\\)"),
    list(quote(boolsplit(x, time = y, event = rep(0, 40))), "no row of the search has an event"),
    list(quote(boolsplit(x, y, weights = rep(-1, 40))), "weight -1 in row 0 \\(from 0\\) is negative"),
    list(quote(boolsplit(x, y, weights = rep(1.5, 40))), "whole numbers"),
    list(quote(boolsplit(x, y, weights = rep(1, 39))), "'weights' has 39 elements"),
    list(quote(boolsplit(x, y, weights = rep(NA, 40))), "'weights' has NA"),
    list(quote(boolsplit(x, y, weights = rep(0, 40))),
         "no row has both a weight above 0 and a response"),
    list(quote(boolsplit(x, y, weights = rep(2^30, 40))), "the weights add up to more than 2147483647"),
    list(quote(boolsplit(x, y, max_terms = 11)), "max_terms must be from 1 to 10, not 11"),
    list(quote(boolsplit(x, y, max_terms = 1.5)), "'max_terms'"),
    list(quote(boolsplit(x, y, max_terms = 2, max_sizes = c(1, 2))), "must not increase"),
    list(quote(boolsplit(x, y, max_sizes = 0)), "every size must be from 1 to 10 \\(size 1 is 0\\)"),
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
    list(quote(boolsplit(x, y, penalty = c(1, 2))), "'penalty'"),
    list(quote(boolsplit(x, y, balance = -0.5)), "balance must be a finite number of 0 or more"),
    list(quote(boolsplit(x, y, threads = -1)),
         "threads must be 0 \\(one thread per core\\) or more, not -1"),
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

test_that("the options read as the library's table says", {
  table <- options_table()
  number <- function(v) {
    if (is.character(v)) c("NaN" = NaN, "Infinity" = Inf, "-Infinity" = -Inf)[[v]] else v
  }
  d <- planted_regression(n = 40, seed = 4)
  x10 <- cbind(d$x, q1 = d$x[, 1], q2 = d$x[, 2])
  for (case in table$cases) {
    # R reports the search's choice and runs no bootstrap: it has no option
    # of the reported size or of resamples
    if (!is.null(case$size) || !is.null(case$bootstrap)) next
    sizes <- if (length(case$max_sizes)) unlist(case$max_sizes)
    options <- list(max_terms = case$max_terms, max_sizes = sizes,
                    penalty = number(case$penalty), balance = number(case$balance),
                    threads = case$threads, permutations = case$permutations,
                    folds = case$folds, best_mean = FALSE)
    nv <- if (is.null(case$nv)) 10 else case$nv
    read <- function() .Call(boolsplit:::C_boolsplit_r_options, nv, options)
    if (!is.null(case$reading)) {
      expect_identical(read(), as.integer(case$reading), label = case$about)
      next
    }
    expect_error(read(), case$refusal, fixed = TRUE, label = case$about)
    if (nv == 10) {
      # the same refusal from boolsplit() itself, before any search
      expect_error(boolsplit(x10, d$y, max_terms = case$max_terms, max_sizes = sizes,
                             penalty = number(case$penalty), balance = number(case$balance),
                             threads = case$threads, permutations = case$permutations,
                             cv = case$folds),
                   case$refusal, fixed = TRUE, label = paste("boolsplit():", case$about))
    }
  }
  # a negative penalty is the library's automatic one, as NULL is R's
  expect_identical(boolsplit(d$x, d$y, penalty = -1)[c("penalty", "automatic_penalty", "lst1")],
                   boolsplit(d$x, d$y)[c("penalty", "automatic_penalty", "lst1")])
})

test_that("max_sizes has the library's one reading", {
  # a list shorter than max_terms goes on with its last value; longer is refused
  d <- planted_regression(n = 60, seed = 5)
  cases <- list(
    list(max_terms = 1, max_sizes = NULL, reading = 3L),
    list(max_terms = 4, max_sizes = NULL, reading = c(3L, 1L, 1L, 1L)),
    list(max_terms = 3, max_sizes = 2, reading = c(2L, 2L, 2L)),
    list(max_terms = 3, max_sizes = c(2, 1), reading = c(2L, 1L, 1L)),
    list(max_terms = 3, max_sizes = c(3, 2, 2), reading = c(3L, 2L, 2L)),
    list(max_terms = NULL, max_sizes = 2, reading = c(2L, 2L)),
    list(max_terms = 2, max_sizes = c(3, 2, 1), error = "max_sizes lists 3 sizes but max_terms is 2"),
    list(max_terms = 3, max_sizes = c(1, 2), error = "must not increase .*\\(1 then 2\\)"),
    list(max_terms = 2, max_sizes = c(2, 11), error = "every size must be from 1 to 10 \\(size 2 is 11\\)"))
  for (case in cases) {
    label <- paste("max_terms", format(case$max_terms), "max_sizes", format(case$max_sizes))
    run <- function() boolsplit(d$x, d$y, max_terms = case$max_terms, max_sizes = case$max_sizes)
    if (is.null(case$error)) {
      fit <- run()
      expect_identical(fit$max_sizes, case$reading, label = label)
      expect_output(print(summary(fit)), paste("term sizes at most", paste(case$reading, collapse = ", ")))
    } else {
      expect_error(run(), case$error, label = label)
    }
  }
  # the extended list is the list given in full
  expect_identical(boolsplit(d$x, d$y, max_terms = 3, max_sizes = 2)[c("lst1", "hull", "hist")],
                   boolsplit(d$x, d$y, max_terms = 3, max_sizes = c(2, 2, 2))[c("lst1", "hull", "hist")])
})

test_that("a regression response is shifted to a minimum of 0 without a word", {
  d <- planted_regression(n = 60, seed = 9)
  cases <- list(
    "below 0" = replace(d$y, 1:3, -1),
    "above 0" = d$y + 5,
    "centred" = d$y - mean(d$y),
    "standardised" = as.vector(scale(d$y)))
  for (name in names(cases)) {
    y <- cases[[name]]
    expect_silent(fit <- boolsplit(d$x, y))
    expect_identical(fit$response_shift, min(y), label = name)
    expect_identical(fit$left_out_rows, 0L, label = name)
    expect_identical(sum(fit$groups$rows), 60L, label = name)
  }
})

test_that("the model does not move with the response's offset, however large", {
  # signal 2, noise 0.25: y + c for an offset c holds the same split; past
  # 2^53 / 4 the doubles themselves round y + c to steps of 1/8 and more
  d <- planted_regression(n = 120, seed = 23)
  base <- boolsplit(d$x, d$y)
  for (offset in c(0, 1e8, -1e8, 1e9, -1e9, 1e15, -1e15)) {
    label <- paste("offset", offset)
    tolerance <- if (abs(offset) > 1e12) 1e-2 else 1e-5
    fit <- boolsplit(d$x, d$y + offset)
    expect_identical(fit$model$expression, base$model$expression, label = label)
    expect_identical(fit$fitted, base$fitted, label = label)
    expect_identical(fit$groups$rows, base$groups$rows, label = label)
    expect_identical(fit$chosen_size, base$chosen_size, label = label)
    expect_equal(fit$hull$score, base$hull$score, tolerance = tolerance, label = label)
    expect_equal(fit$groups_score, base$groups_score, tolerance = tolerance, label = label)
    # a mean near the offset is a double of the offset's spacing
    spacing <- if (offset == 0) 0 else 2^(floor(log2(abs(offset))) - 52)
    expect_lte(max(abs(fit$groups$mean - offset - base$groups$mean)), spacing + 1e-9,
               label = label)
  }
})

test_that("status 5 (too many predictors for the term sizes) is an error", {
  # 40 predictors and terms of up to 10: s x C(41, s) passes 2^31 - 1
  set.seed(1)
  x <- matrix(rbinom(20 * 40, 1, 0.5), 20)
  # 10 x C(35, 10) fits: at most 34 predictors
  expect_error(boolsplit(x, runif(20), max_terms = 2, max_sizes = c(10, 1)),
               paste("'max_sizes': too many predictors for the term sizes: at most 34 predictors",
                     "with a first term size of 10, not 40 \\(give smaller max_sizes"))
  expect_error(boolsplit(x[, 1:35], runif(20), max_sizes = c(10, 1)), "at most 34 .*, not 35")
})

test_that("status 2 (penalty too large) is a warning naming the balanced best single score", {
  d <- planted_regression(n = 60, seed = 6)
  # the best single-predictor score with the balance weight, as the search scores it
  single_score <- function(balance) {
    boolsplit(d$x, d$y, max_terms = 1, max_sizes = 1, penalty = 0, balance = balance)$hull$score[1]
  }
  expect_lt(single_score(1), single_score(0) / 4 + 1e-6)  # (p(1-p))^1 is at most 1/4
  for (balance in c(0, 1)) {
    single <- single_score(balance)
    expect_warning(fit <- boolsplit(d$x, d$y, penalty = 1000, balance = balance),
                   paste0("status 2: the penalty 1000 is too large for these data: the best ",
                          "single predictor scores ", sprintf("%.7g", single), ", and that ",
                          "score must stay at least twice the penalty, so the penalty may be ",
                          "at most ", sprintf("%.7g", single / 2)), fixed = TRUE,
                   label = paste("balance", balance))
    expect_identical(fit$status, 2L)
    expect_null(fit$model)
    expect_identical(nrow(fit$hull), 0L)
    expect_identical(fit$chosen_size, 0L)
    expect_true(all(is.na(fit$fitted)))
  }
  expect_error(predict(fit, d$x), "without a model \\(status 2\\)")
  expect_output(print(fit), "No model was chosen")
})

test_that("the native routine reads its arguments in one style", {
  fit_call <- function(x = matrix(c(0, 1), 2, 1), y = c(1, 2), event = NULL, w = c(1, 1), ...) {
    options <- utils::modifyList(list(best_mean = FALSE, progress = FALSE), list(...))
    .Call(boolsplit:::C_boolsplit_r_fit, x, y, event, w, options)
  }
  cases <- list(
    list(quote(fit_call(x = 1)), "'x' must be a matrix"),
    list(quote(fit_call(x = matrix(c(0, 2), 2, 1))), "'x' must hold only 0, 1 or NA; element 2 is 2"),
    list(quote(fit_call(x = matrix("1", 2, 1))), "'x' must be logical or numeric"),
    list(quote(fit_call(y = 1)), "'y' must have 2 elements, not 1"),
    list(quote(fit_call(y = c("1", "2"))), "'y' must be numeric"),
    list(quote(fit_call(w = c(1, 1.5))), "'weights' must hold whole numbers .*; element 2 is 1.5"),
    list(quote(fit_call(w = c(1, 3e9))), "'weights' must hold whole numbers of at most 2147483647"),
    list(quote(fit_call(max_terms = "2")), "'max_terms' must be one whole number"),
    list(quote(fit_call(max_sizes = c(1, 0.5))), "'max_sizes' must hold whole numbers .*element 2 is 0.5"),
    list(quote(fit_call(penalty = c(1, 2))), "'penalty' must be one number"),
    list(quote(fit_call(penalty = NA_real_)), "'penalty' must be one number"),
    list(quote(fit_call(balance = Inf)), "balance must be a finite number of 0 or more, not inf"),
    list(quote(fit_call(threads = 1.5)), "'threads' must be one whole number"),
    list(quote(fit_call(folds = 1)), "'cv': folds must be 0 \\(no cross-validation\\) or from 2"),
    list(quote(fit_call(seed = 2^54)), "'seed' must be one whole number from 0 to 2\\^53 .*as text"),
    list(quote(fit_call(seed = c("1", "2"))), "'seed' must be one whole number from 0 to 2\\^53, or text"),
    list(quote(fit_call(seed = "1e3")),
         "'seed': \"1e3\" is not a whole number from 0 to 18446744073709551615$"),
    list(quote(fit_call(best_mean = NULL)), "'best_mean' must be TRUE or FALSE"),
    list(quote(fit_call(progress = NA)), "'progress' must be TRUE or FALSE"))
  for (case in cases) {
    expect_error(eval(case[[1]]), paste0("^boolsplit: ", case[[2]]), label = deparse(case[[1]]))
  }
  expect_identical(fit_call()$status, 0L)
  # the library's refusals of the data come back with its message
  refused <- list(
    list(quote(fit_call(y = c(1, NA))), "only one row has both a weight above 0 and a response"),
    list(quote(fit_call(event = c(1, NA))), "the event indicator in row 1 \\(from 0\\) is missing"),
    list(quote(fit_call(event = c(1, 2))), "event value 2 in row 1 \\(from 0\\) is not 0 or 1"))
  for (case in refused) {
    raw <- eval(case[[1]])
    expect_identical(raw$status, 5L, label = deparse(case[[1]]))
    expect_match(raw$message, case[[2]], label = deparse(case[[1]]))
  }
})

test_that("data of zero rows are refused, and new data of zero rows get no groups", {
  d <- planted_regression(n = 60, seed = 8)
  frame <- data.frame(d$x, y = d$y)
  by_matrix <- boolsplit(d$x, d$y)
  by_formula <- boolsplit(y ~ ., data = frame)
  # no R error about dimnames from building an empty matrix
  expect_identical(predict(by_matrix, as.data.frame(d$x)[0, ]), logical())
  expect_identical(predict(by_matrix, d$x[0, ]), logical())
  expect_identical(predict(by_formula, frame[0, ]), logical())
  expect_identical(predict(by_formula, frame[0, ], type = "response"), numeric())
})
