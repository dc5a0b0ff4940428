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
