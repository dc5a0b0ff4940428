# estimate(): the library's plan of boolsplit()'s whole-data search (exact
# counts from the shape and the number of predictors) and its time from a
# short timed start. Timing figures are only checked for what holds on any
# machine: a rate above 0 and the two times it gives.

plan_counts <- function(e) {
  c(e$first_step_candidates, e$first_step_scorings, e$later_step_candidates,
    e$later_step_scorings)
}

test_that("the counts are those of the shape and the number of predictors", {
  r <- planted_regression(n = 120, seed = 4, missing = 30)
  s <- planted_survival(n = 120, seed = 6)
  one <- r$x[, 1:7]
  cases <- list(
    # a single term of one predictor: step 1 the 7 predictors, scored once
    # each; later steps the derived variable alone, scored both ways
    list(call = function() estimate(one, r$y, max_terms = 1), counts = c(7, 7, 1, 2)),
    # (1) and (1,1): 7 + C(7,2) candidates, 7 + 2 x 21 scorings; later the
    # derived variable alone or with one of the 7
    list(call = function() estimate(one, r$y, max_terms = 2, max_sizes = 1),
         counts = c(28, 49, 8, 16)),
    # the default shape (3,1) over 8: 8 + 28 + 28 x 6 + 56 x 5 candidates
    # (the single outside the larger term); later over 9 with the
    # previous best, 801 - 484
    list(call = function() estimate(r$x, r$y), counts = c(484, 8 + 2 * 476, 317, 634)),
    # the same over 6 survival predictors: 6 + 15 + 15 x 4 + 20 x 3; later
    # 273 - 141
    list(call = function() estimate(s$x, time = s$time, event = s$event),
         counts = c(141, 276, 132, 264)),
    # options that change no count: the penalty, the balance, the floors
    list(call = function() estimate(r$x, r$y, penalty = 0.5, balance = 1, min_group = 0,
                                    weights = rep(0:2, 40)),
         counts = c(484, 960, 317, 634)))
  for (case in cases) {
    e <- case$call()
    expect_s3_class(e, "boolsplit_estimate")
    expect_identical(plan_counts(e), case$counts)
    expect_true(e$exact)
  }
})

test_that("threads are reported as asked, and the times follow from the rate", {
  d <- planted_regression(n = 150, seed = 8)
  for (threads in c(1L, 3L)) {
    e <- estimate(d$x, d$y, threads = threads)
    expect_identical(e$threads, threads)
    expect_gt(e$passes_per_second, 0)
    # step 1 and one later step, or step 1 and ten later steps, on the threads
    rate <- e$passes_per_second * threads
    expect_equal(e$fastest_seconds, (e$first_step_scorings + e$later_step_scorings) / rate)
    expect_equal(e$slowest_seconds, (e$first_step_scorings + 10 * e$later_step_scorings) / rate)
    expect_lte(e$fastest_seconds, e$slowest_seconds)
  }
  # the library's choice for 0 (one per core, fewer for a small search) is
  # the same as for no value
  chosen <- estimate(d$x, d$y, threads = 0)$threads
  expect_gte(chosen, 1L)
  expect_identical(estimate(d$x, d$y)$threads, chosen)
})

test_that("the formula interface reads the data as boolsplit()'s does", {
  d <- planted_survival(n = 100, seed = 9)
  frame <- data.frame(d$x, time = d$time, status = d$event,
                      group = factor(rep(c("a", "b", "c"), length.out = 100)))
  frame$p2[c(3, 30)] <- NA
  frame$time[7] <- NA  # its row is left out, as in boolsplit()
  e <- estimate(Surv(time, status) ~ . - p6, data = frame, max_terms = 3, max_sizes = c(2, 1),
                threads = 1)
  fit <- boolsplit(Surv(time, status) ~ . - p6, data = frame, max_terms = 3,
                   max_sizes = c(2, 1), threads = 1)
  # p1..p5 and the three levels of group
  expect_identical(e$predictors, 8L)
  expect_identical(length(fit$predictors), 8L)
  expect_identical(e$mode, "survival")
  x <- cbind(d$x[, 1:5], stats::model.matrix(~ group - 1, frame))
  expect_identical(plan_counts(e),
                   plan_counts(estimate(x, time = d$time, event = d$event, max_terms = 3,
                                        max_sizes = c(2, 1))))
  r <- planted_regression(n = 80, seed = 2)
  by_formula <- estimate(y ~ p1 + p2 + p3, data = data.frame(r$x, y = r$y), max_terms = 1,
                         subset = p4 == 1)
  expect_identical(plan_counts(by_formula), c(3, 3, 1, 2))
  expect_identical(by_formula$mode, "regression")
})

test_that("refusals are boolsplit()'s, in the same words", {
  d <- planted_regression(n = 60, seed = 5)
  s <- planted_survival(n = 60, seed = 5)
  w <- rep(1, 60)
  w[13] <- -2
  cases <- list(
    list(quote(f(d$x, d$y, max_terms = 11)), "max_terms must be from 1 to 10, not 11"),
    list(quote(f(d$x, d$y, max_sizes = c(1, 2))), "max_sizes"),
    list(quote(f(d$x, d$y, balance = -1)), "balance"),
    list(quote(f(d$x, d$y, weights = w)), "weight -2 in row 12 \\(from 0\\) is negative"),
    list(quote(f(d$x, d$y, weights = rep(1e9, 60))), "more than 2147483647"),
    list(quote(f(s$x, time = s$time, event = rep(0, 60))), "no row of the search has an event"),
    list(quote(f(s$x, time = s$time)), "survival data need 'event'"),
    list(quote(f(d$x, time = -s$time, event = s$event)), "survival time is below 0"),
    list(quote(f(y ~ ., data = data.frame(d$x, y = d$y), weights = w)), "row 12"),
    list(quote(f(d$x * 2, d$y)), "must hold only 0, 1 or NA"),
    list(quote(f(y ~ p1, data = data.frame(p1 = 1:60, y = d$y))), "not binary"))
  for (case in cases) {
    refusal <- function(f) tryCatch({ eval(case[[1L]]); NA_character_ },
                                    error = conditionMessage)
    by_fit <- refusal(boolsplit)
    by_estimate <- refusal(estimate)
    expect_identical(by_estimate, by_fit, label = deparse(case[[1L]]))
    if (!is.na(case[[2L]])) expect_match(by_estimate, case[[2L]])
  }
})

test_that("arguments of the validation run and the bootstrap are not taken", {
  d <- planted_regression(n = 60, seed = 5)
  for (argument in c("permutations", "cv", "bootstrap", "seed", "size")) {
    args <- list(d$x, d$y, 3)
    names(args) <- c("", "", argument)
    expect_error(do.call(estimate, args),
                 paste0("unused argument\\(s\\) ", argument, "; see \\?estimate"))
  }
})

test_that("a shape of several large terms over many predictors gives bounds", {
  set.seed(14)
  x <- matrix(rbinom(40 * 30, 1, 0.5), 40)
  e <- estimate(x, rnorm(40), max_terms = 4, max_sizes = c(5, 4, 3, 1), threads = 1)
  expect_false(e$exact)
  # far beyond 32 bits, held as whole doubles
  expect_gt(e$first_step_candidates, 2^40)
  expect_identical(e$first_step_candidates, round(e$first_step_candidates))
  expect_identical(e$later_step_scorings, 2 * e$later_step_candidates)
  expect_lte(e$fastest_seconds, e$slowest_seconds)
  text <- capture.output(print(e))
  expect_match(text[2L], "^  step 1: +at most [0-9,]{19,} candidates, [0-9,]+ scorings$")
  expect_true(any(grepl("counts are upper bounds", text)))
})

test_that("print shows the plan with separators, the time range and what it leaves out", {
  d <- planted_regression(n = 100, seed = 3)
  e <- estimate(d$x, d$y, threads = 1)
  text <- capture.output(printed <- print(e))
  expect_identical(printed, e)
  expect_identical(text[1L], "Plan of the search (regression, 8 predictors):")
  expect_identical(text[2L], "  step 1:     484 candidates, 960 scorings")
  expect_identical(text[3L], "  steps 2-11: 317 candidates, 634 scorings each")
  expect_match(text[4L], paste0("^  time: +[0-9.e-]+ s \\(converging in step 2\\) to ",
                                "[0-9.e,-]+ s \\(all 11 steps\\) on 1 thread$"))
  expect_match(text[5L], "^ +\\(at [0-9]{1,3}(,[0-9]{3})* scorings a second on one thread\\)$")
  expect_match(paste(text, collapse = " "),
               "Validation and the bootstrap .* each of their searches .* costs about as much")
  expect_false(any(grepl("upper bounds", text)))
  # thousands separators on counts of more than three digits
  big <- estimate(matrix(rbinom(60 * 20, 1, 0.5), 60), rnorm(60), max_terms = 3,
                  max_sizes = c(3, 2), threads = 2)
  expect_match(capture.output(print(big))[2L],
               "^  step 1: +[0-9]{1,3}(,[0-9]{3})+ candidates, [0-9]{1,3}(,[0-9]{3})+ scorings$")
})
