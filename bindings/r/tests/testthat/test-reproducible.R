# Results a user can reproduce: the groups of the fit are the groups the
# search scored, and from them R's own tools give back the score (the
# between-group sum of squares per unit of weight; survival::survdiff's
# chi-square) and the medians (survival::survfit's); a change of unit keeps
# the model; data that cannot be searched are errors; data without a split
# give no model.

chosen_score <- function(fit) fit$hull$score[fit$hull$chosen]

test_that("regression groups give back the score, rows missing model predictors left out", {
  for (missing in c(0, 60, 200)) {
    d <- planted_regression(n = 240, seed = 41, missing = missing)
    w <- rep(c(1, 2, 3), length.out = 240)
    fit <- boolsplit(d$x, d$y, weights = w)
    scored <- !is.na(fit$fitted)
    m1 <- weighted.mean(d$y[scored & fit$fitted], w[scored & fit$fitted])
    m0 <- weighted.mean(d$y[scored & !fit$fitted], w[scored & !fit$fitted])
    w1 <- sum(w[scored & fit$fitted])
    w0 <- sum(w[scored & !fit$fitted])
    between <- w1 * w0 / (w1 + w0) * (m1 - m0)^2 / (w1 + w0)
    expect_equal(between, chosen_score(fit), tolerance = 2e-5)
    expect_equal(fit$groups_score, between, tolerance = 1e-12)
    expect_identical(fit$groups$rows, c(sum(scored & fit$fitted), sum(scored & !fit$fitted)))
    expect_identical(sum(fit$groups$rows) + sum(fit$neither), 240L)
    if (missing > 0) {
      expect_gt(fit$neither[["missing_predictor"]], 0L)
      # a row is left out when any predictor the model names is missing
      used <- sort(unique(unlist(fit$model$terms)))
      expect_identical(is.na(fit$fitted), !stats::complete.cases(d$x[, used]))
    }
  }
})

test_that("survival groups give back survdiff's chi-square and survfit's medians", {
  skip_if_not_installed("survival")
  for (missing in c(0, 80)) {
    d <- planted_survival(n = 240, seed = 42)
    if (missing > 0) d$x[sample(length(d$x), missing)] <- NA
    fit <- boolsplit(d$x, time = d$time, event = d$event)
    scored <- !is.na(fit$fitted)
    group <- fit$fitted[scored]
    test <- survival::survdiff(survival::Surv(d$time[scored], d$event[scored]) ~ group)
    expect_equal(test$chisq, chosen_score(fit), tolerance = 2e-5)
    expect_equal(fit$groups_score, test$chisq, tolerance = 1e-9)
    curves <- survival::survfit(survival::Surv(d$time[scored], d$event[scored]) ~ group)
    medians <- unname(summary(curves)$table[, "median"])  # group FALSE, then TRUE
    expect_identical(fit$groups$median_time, rev(medians))
  }
})

test_that("medians at an exact one half are survfit's midpoints", {
  skip_if_not_installed("survival")
  # p1 = 1: events at 1..4; p1 = 0: 24 events at 11..34, where the estimate
  # after 12 events is 0.5000000000000001 in double
  cases <- list(
    list(time = c(1:4, 11:34), event = rep(1, 28), group = rep(c(1, 0), c(4, 24))),
    list(time = c(1:6, 11:20), event = c(1, 1, 1, 0, 1, 0, rep(1, 10)),
         group = rep(c(1, 0), c(6, 10))))
  for (case in cases) {
    x <- matrix(case$group, dimnames = list(NULL, "p1"))
    fit <- boolsplit(x, time = case$time, event = case$event, max_terms = 1, max_sizes = 1,
                     min_group = 0, min_events = 0)
    curves <- survival::survfit(survival::Surv(case$time, case$event) ~ case$group)
    medians <- unname(summary(curves)$table[, "median"])
    expect_identical(fit$groups$median_time, rev(medians))
  }
})

test_that("a change of unit keeps the model and scales the scores", {
  d <- planted_regression(n = 240, seed = 43, missing = 30)
  base <- boolsplit(d$x, d$y)
  for (scale in c(1e18, 1e-18, 1e-12)) {
    fit <- boolsplit(d$x, d$y * scale)
    expect_identical(canonical_terms(fit$model$terms), canonical_terms(base$model$terms))
    expect_identical(fit$chosen_size, base$chosen_size)
    expect_equal(fit$hull$score, base$hull$score * scale^2, tolerance = 1e-5)
    expect_equal(fit$groups$mean, base$groups$mean * scale, tolerance = 1e-9)
  }
  expect_silent(centred <- boolsplit(d$x, d$y - mean(d$y)))
  expect_identical(canonical_terms(centred$model$terms), canonical_terms(base$model$terms))
  expect_equal(chosen_score(centred), chosen_score(base), tolerance = 1e-5)
})

test_that("degenerate data: errors naming the cause, or no split found", {
  d <- planted_regression(n = 40, seed = 44)
  expect_error(boolsplit(d$x[1, , drop = FALSE], d$y[1]), "only one row")
  expect_error(boolsplit(d$x, time = d$y, event = rep(0, 40)), "no row of the search has an event")
  expect_error(boolsplit(d$x, rep(NA_real_, 40)), "no row has both a weight above 0 and a response")
  fit <- boolsplit(d$x, rep(3, 40))
  expect_false(fit$split_found)
  expect_null(fit$model)
  expect_true(all(is.na(fit$fitted)))
  expect_output(print(fit), "No split found")
  expect_error(predict(fit, d$x), "no split found")
})
