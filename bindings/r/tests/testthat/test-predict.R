# predict(): the group of each row under the chosen model.

planted_fit <- local({
  fit <- NULL
  function() {
    if (is.null(fit)) {
      d <- planted_regression()
      fit <<- boolsplit(d$x, d$y)
    }
    fit
  }
})

test_that("predict on the data agrees with the fitted groups and their summaries", {
  d <- planted_regression(missing = 40, seed = 17)
  w <- rep(c(1, 2, 0), length.out = nrow(d$x))
  fit <- boolsplit(d$x, d$y, weights = w)
  group <- predict(fit, d$x)
  counted <- w > 0
  # fitted: the groups the search scored; rows of weight 0 are in neither
  expect_identical(group[counted], fit$fitted[counted])
  expect_true(all(is.na(fit$fitted[!counted])))
  expect_identical(predict(fit), fit$fitted)
  expect_identical(predict(fit, as.data.frame(d$x)), group)

  for (member in c(TRUE, FALSE)) {
    rows <- counted & !is.na(group) & group == member
    label <- if (member) "expression true" else "complement true"
    summary <- fit$groups[fit$groups$group == label, ]
    expect_identical(summary$rows, sum(rows))
    expect_identical(summary$weight, sum(w[rows]))
    expect_equal(summary$mean, weighted.mean(d$y[rows], w[rows]), tolerance = 1e-6)
  }
  expect_identical(fit$left_out_rows, sum(!counted))
  expect_identical(fit$unclassified_rows, sum(counted & is.na(group)))
})

test_that("predict follows the scoring's rule with missing values", {
  # the model is (p1 & p2) | p5, its complement (!p1 & !p5) | (!p2 & !p5);
  # a row missing any of p1, p2, p5 is in neither group, as the search
  # leaves it out of both
  fit <- planted_fit()
  cases <- read.table(header = TRUE, text = "
     p1 p2 p5 group
      1  1  0  TRUE
      0  1  1  TRUE
      1  0  0  FALSE
      1 NA  1  NA
     NA NA  1  NA
      1 NA  0  NA
      0 NA  0  NA
     NA  0  0  NA
     NA  1  0  NA
      0  0 NA  NA
  ")
  newdata <- cases[c("p1", "p2", "p5")]
  expect_identical(predict(fit, newdata), cases$group)
  # columns the model does not use may be absent, or hold anything
  newdata$outcome <- "not a predictor"
  expect_identical(predict(fit, newdata), cases$group)
  expect_identical(predict(fit, as.matrix(cases[c("p5", "p2", "p1")])), cases$group)
})

test_that("predict rejects data it cannot classify", {
  fit <- planted_fit()
  expect_error(predict(fit, data.frame(p1 = 1, p2 = 1)), "lacks the columns .*p5")
  expect_error(predict(fit, data.frame(p1 = 2, p2 = 1, p5 = 0)), "only 0, 1 or NA")
  expect_error(predict(fit, matrix(0, 2, 3)), "no column names")
  expect_error(predict(fit, 1:3), "matrix or a data frame")
  unnamed <- matrix(c(1, 1, 0, 0, 0, 0, 0, 0), 1)
  expect_identical(predict(fit, unnamed), TRUE)
})

test_that("fitted, residuals and predict(type = \"response\") read the fit's group table", {
  d <- planted_regression(n = 120, missing = 30, seed = 19)
  w <- rep(c(1, 2, 0), length.out = 120)
  d$y[7] <- NA
  fit <- boolsplit(d$x, d$y, weights = w)
  means <- fit$groups$mean
  group <- fit$fitted
  # every row of a group has that group's mean; a missing predictor, a
  # weight of 0 and a missing response leave a row in neither group
  expected <- ifelse(group, means[1L], means[2L])
  expect_true(anyNA(group[w > 0 & !is.na(d$y)]))
  expect_true(is.na(group[7]))
  expect_identical(fitted(fit), expected)
  expect_identical(residuals(fit), d$y - expected)
  expect_identical(predict(fit, type = "response"), expected)
  # on new rows: the group's mean where the rule gives a group
  classified <- predict(fit, d$x)
  expect_identical(predict(fit, d$x, type = "response"), ifelse(classified, means[1L], means[2L]))
  expect_identical(predict(fit, d$x, type = "group"), classified)
  expect_error(predict(fit, d$x, type = "mean"), "should be one of")
  # the means are the reported model's: no other size, but the reported
  # one by its number is fine
  other <- setdiff(fit$sizes$size, fit$size)[1L]
  expect_error(predict(fit, d$x, type = "response", size = other),
               paste0("the group means are those of the reported model \\(size ", fit$size))
  expect_identical(predict(fit, d$x, type = "response", size = fit$size),
                   predict(fit, d$x, type = "response"))

  # a formula fit: the rows of its model frame
  frame <- data.frame(d$x, y = d$y)
  by_formula <- boolsplit(y ~ ., data = frame, weights = w)
  kept <- !is.na(d$y)
  expect_identical(unname(fitted(by_formula)), expected[kept])
  expect_identical(unname(residuals(by_formula)), (d$y - expected)[kept])
})

test_that("a survival fit's fitted values are its groups, and it has no residuals", {
  s <- planted_survival(n = 150, seed = 6)
  s$x[c(3, 9), "p3"] <- NA
  fit <- boolsplit(s$x, time = s$time, event = s$event)
  expect_identical(fitted(fit), as.integer(fit$fitted))
  expect_true(anyNA(fitted(fit)))
  expect_setequal(unique(fitted(fit)), c(1L, 0L, NA))
  expect_error(residuals(fit), "residuals are defined for regression fits")
  expect_error(predict(fit, s$x, type = "response"), "a survival fit has type = \"group\" only",
               fixed = TRUE)
  expect_identical(predict(fit, s$x, type = "group"), predict(fit, s$x))
})

test_that("a fit without a model has no fitted means", {
  d <- no_split_data()
  fit <- boolsplit(d$x, d$y)
  expect_false(fit$split_found)
  expect_identical(fitted(fit), rep(NA_real_, nrow(d$x)))
  expect_identical(residuals(fit), rep(NA_real_, nrow(d$x)))
})
