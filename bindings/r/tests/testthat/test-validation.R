# boolsplit(..., permutations =, cv =, seed =): the library's validation
# run. Planted data give the smallest p-value and keep their size; a seed
# fixes every number; a weight of 2 is two copies of the row; refused
# arguments name the problem.

test_that("planted data are significant and keep the planted size", {
  d <- planted_regression(n = 200, seed = 4)
  fit <- boolsplit(d$x, d$y, max_sizes = c(2, 1), permutations = 19, cv = 4, seed = 3)
  t <- fit$permutation_test
  expect_identical(c(t$permutations, t$exceed), c(19L, 0L))
  expect_identical(t$p_value, 1 / 20)
  expect_identical(t$statistic, fit$best)
  expect_true(all(t$permuted < t$statistic))
  # the library's quantiles are R's default (type 7)
  expect_equal(t$quantiles$value, unname(quantile(t$permuted, t$quantiles$probability)),
               tolerance = 1e-12)
  expect_s3_class(fit$cv, "data.frame")
  expect_identical(names(fit$cv), c("size", "folds", "mean", "std_error"))
  expect_identical(fit$cross_validation$chosen_size, 3L)
  expect_identical(canonical_terms(fit$cross_validation$model$terms), list(c("p1", "p2"), "p5"))
  expect_identical(fit$sizes$on_hull, fit$sizes$size %in% fit$hull$size)
  expect_identical(fit$sizes$score[fit$sizes$on_hull], fit$hull$score)

  s <- planted_survival(n = 240, seed = 8)
  sfit <- boolsplit(s$x, time = s$time, event = s$event, max_sizes = c(2, 1),
                    permutations = 9, cv = 3)
  expect_identical(sfit$permutation_test$p_value, 1 / 10)
  expect_identical(canonical_terms(sfit$cross_validation$model$terms), list("p3", "p6"))
})

test_that("a seed fixes the results, and with weights as copies a weight of 2 is two rows", {
  d <- planted_regression(n = 90, seed = 9)
  w <- rep(1, 90)
  w[12] <- 2
  run <- function(x, y, weights = NULL, seed = 5) {
    fit <- boolsplit(x, y, weights = weights, max_sizes = c(2, 1), permutations = 9, cv = 3,
                     seed = seed, weights_as = "copies")
    fit[c("permutation_test", "cv", "cross_validation", "sizes")]
  }
  first <- run(d$x, d$y, w)
  expect_identical(first, run(d$x, d$y, w))
  expect_false(identical(first$permutation_test$permuted,
                         run(d$x, d$y, w, seed = 6)$permutation_test$permuted))
  rows <- c(1:12, 12, 13:90)
  expect_identical(first, run(d$x[rows, ], d$y[rows]))
})

test_that("the run sees the response the search sees", {
  # negative responses: the library's rule shifts the response of every search
  d <- planted_regression(n = 120, seed = 6)
  fit <- boolsplit(d$x, d$y - 2, max_sizes = c(2, 1), permutations = 4)
  expect_true(fit$response_shift != 0)
  expect_identical(fit$permutation_test$statistic, fit$best)
  expect_identical(fit$sizes$score[fit$sizes$on_hull], fit$hull$score)
})

test_that("the cross-validation is printed and plotted", {
  d <- planted_regression(n = 120, seed = 2)
  fit <- boolsplit(d$x, d$y, max_sizes = c(2, 1), cv = 3, cv_rule = "best")
  expect_identical(fit$cross_validation$rule, "best mean")
  expect_identical(fit$cross_validation$chosen_size, fit$cross_validation$best_size)
  expect_output(print(fit), paste0("Cross-validation \\(3 folds, seed 1, best mean, held-out gain, ",
                                   "weights as rows\\): size 3"))
  expect_output(print(summary(fit)), "Cross-validated held-out score by model size")
  file <- tempfile(fileext = ".pdf")
  on.exit(unlink(file))
  pdf(file)
  expect_silent(plot(fit))
  expect_silent(plot(fit, which = "cv"))
  dev.off()
  expect_null(boolsplit(d$x, d$y)$cv)
  # the formula interface passes the options on
  frame <- data.frame(d$x, y = d$y)
  by_formula <- boolsplit(y ~ ., data = frame, max_sizes = c(2, 1), cv = 3, cv_rule = "best")
  expect_identical(by_formula$cv, fit$cv)
})

test_that("a search without a split is validated all the same, but not after status 2", {
  d <- no_split_data()
  fits <- list(regression = boolsplit(d$x, d$y, max_sizes = c(2, 1), permutations = 5, cv = 3,
                                      seed = 4),
               survival = boolsplit(d$x, time = d$time, event = d$event, max_sizes = c(2, 1),
                                    permutations = 5, cv = 3, seed = 4))
  for (mode in names(fits)) {
    fit <- fits[[mode]]
    expect_false(fit$split_found, label = mode)
    expect_null(fit$model)
    t <- fit$permutation_test
    expect_identical(c(t$permutations, t$exceed), c(5L, 5L))
    expect_identical(c(t$statistic, t$p_value), c(0, 1))
    expect_identical(nrow(fit$cv), 0L)
    expect_identical(nrow(fit$sizes), 0L)
    expect_identical(fit$cross_validation$chosen_size, 0L)
    expect_null(fit$cross_validation$model)
    expect_output(print(fit), "Permutation test \\(5 permutations, seed 4\\): p = 1")
    expect_output(print(summary(fit)), "no size in any fold")
    grDevices::pdf(NULL)
    expect_silent(plot(fit))
    grDevices::dev.off()
  }
  only_test <- boolsplit(d$x, d$y, permutations = 2)
  expect_identical(only_test$permutation_test$p_value, 1)
  expect_null(only_test$cv)
  p <- planted_regression(n = 60, seed = 2)
  status2 <- suppressWarnings(boolsplit(p$x, p$y, penalty = 1e6, permutations = 3, cv = 2))
  expect_identical(status2$status, 2L)
  # no model, but the test runs on the statistic status 2 defines (the best
  # single score minus the penalty, at least 0: here 0 for every search)
  expect_null(status2$model)
  expect_identical(status2$permutation_test$statistic, 0)
  expect_identical(status2$permutation_test$p_value, 1)
})

test_that("bad validation arguments are refused with the problem named", {
  d <- planted_regression(n = 30, seed = 1)
  cases <- list(
    list(args = list(cv = 1), message = "'cv': folds must be 0 \\(no cross-validation\\) or from 2"),
    list(args = list(cv = 31), message = "more folds \\(31\\) than units of data \\(30: "),
    list(args = list(permutations = 2e6), message = "permutations must be from 0 to 1000000"),
    list(args = list(permutations = -1), message = "permutations must be from 0 to 1000000, not -1"),
    list(args = list(permutations = 1.5), message = "'permutations' must be one whole number"),
    list(args = list(seed = -2), message = "'seed' must be one whole number"),
    list(args = list(cv = 2, cv_rule = "min"), message = "should be one of"))
  for (case in cases) {
    expect_error(do.call(boolsplit, c(list(d$x, d$y), case$args)), case$message)
  }
})
