# The formula interface gives the matrix interface's results on the same
# data; its factors, logical columns and Surv responses become the
# predictors and times the matrix interface would be given by hand.

same_search <- function(a, b) {
  for (part in c("status", "chosen_size", "best", "penalty", "candidates", "lst1", "lst0",
                 "hull", "hist", "fitted", "groups", "predictors", "model")) {
    expect_identical(a[[part]], b[[part]], label = part)
  }
}

have_survival <- function() requireNamespace("survival", quietly = TRUE)
surv_function <- function() {
  if (have_survival()) survival::Surv else boolsplit:::surv_without_survival
}

test_that("y ~ . and y ~ a + b give the matrix interface's search", {
  d <- planted_regression(missing = 30)
  frame <- data.frame(d$x, sbp = d$y)
  same_search(boolsplit(sbp ~ ., data = frame), boolsplit(d$x, d$y))
  same_search(boolsplit(sbp ~ p1 + p2 + p5 + p7, data = frame, penalty = 0.1),
              boolsplit(d$x[, c("p1", "p2", "p5", "p7")], d$y, penalty = 0.1))
  # logical columns are the same predictors as their 0/1 form
  logical_frame <- data.frame(d$x == 1, sbp = d$y)
  same_search(boolsplit(sbp ~ ., data = logical_frame), boolsplit(d$x, d$y))
})

test_that("Surv(time, status) ~ . reads every status coding as the matrix interface's event", {
  d <- planted_survival()
  direct <- boolsplit(d$x, time = d$time, event = d$event)
  Surv <- surv_function()
  codings <- list("0/1" = d$event, "1/2" = d$event + 1, "FALSE/TRUE" = d$event == 1)
  for (coding in names(codings)) {
    frame <- data.frame(d$x, time = d$time, status = codings[[coding]])
    fit <- boolsplit(Surv(time, status) ~ ., data = frame)
    same_search(fit, direct)
    expect_identical(fit$event, as.double(d$event), label = coding)
  }
  # a Surv object as y of the matrix interface
  same_search(boolsplit(d$x, Surv(d$time, d$event + 1)), direct)
  expect_error(boolsplit(d$x, Surv(d$time, d$event), time = d$time), "holds the times")
  if (have_survival()) {
    counting <- survival::Surv(d$time / 2, d$time, d$event)
    expect_error(boolsplit(d$x, counting), "right-censored .* type 'counting'")
  }
})

test_that("Surv() without the survival package follows its status codings", {
  own <- boolsplit:::surv_without_survival
  time <- c(5, 3, 8, 1)
  for (status in list(c(0, 1, 1, 0), c(1, 2, 2, 1), c(FALSE, TRUE, TRUE, FALSE))) {
    expect_identical(unclass(own(time, status))[, "status"], c(0, 1, 1, 0))
    if (have_survival()) {
      expect_identical(unclass(own(time, status)), unclass(survival::Surv(time, status)),
                       ignore_attr = TRUE)
    }
  }
  expect_error(own(time, c(0, 1, 3, 0)), "coded 0/1, 1/2")
  expect_error(own(time, c(0, 1, 1, 0), type = "left"), "only 'time' and 'event'")
})

# Two factors and a logical column, and the 0/1 matrix the formula should
# turn them into, built by hand.
factor_data <- function(n = 300, seed = 8) {
  set.seed(seed)
  sex <- factor(sample(c("male", "female"), n, TRUE), levels = c("male", "female"))
  stage <- factor(sample(c("I", "II", "III"), n, TRUE))
  smoker <- runif(n) < 0.4
  smoker[sample(n, 10)] <- NA
  high <- (sex == "female" & stage == "III") | (!is.na(smoker) & smoker)
  frame <- data.frame(sex, stage, smoker, y = 2 + 3 * high + rnorm(n, sd = 0.3))
  x <- cbind(sexfemale = as.double(sex == "female"), stageI = as.double(stage == "I"),
             stageII = as.double(stage == "II"), stageIII = as.double(stage == "III"),
             smoker = as.double(smoker))
  list(frame = frame, x = x)
}

test_that("factors become indicators named as model.matrix names them", {
  d <- factor_data()
  fit <- boolsplit(y ~ ., data = d$frame)
  same_search(fit, boolsplit(d$x, d$frame$y))
  expect_identical(fit$predictors, c("sexfemale", "stageI", "stageII", "stageIII", "smoker"))
  expect_identical(colnames(model.matrix(~ sex, d$frame))[2L], "sexfemale")
  # text columns are factors too, their levels in sorted order
  text_frame <- d$frame
  text_frame$sex <- ifelse(d$frame$sex == "female", "yes", "no")
  x <- d$x
  colnames(x)[1L] <- "sexyes"
  same_search(boolsplit(y ~ ., data = text_frame), boolsplit(x, d$frame$y))
})

test_that("predict takes new data frames under the fit's factor levels", {
  d <- factor_data()
  fit <- boolsplit(y ~ ., data = d$frame)
  rows <- c(40:1, 200:180)
  new <- d$frame[rows, c("smoker", "stage", "sex")]
  expect_identical(predict(fit, new), fit$fitted[rows])
  # a single-level subset and text instead of factors keep their meaning
  females <- data.frame(sex = "female", stage = c("III", "I"), smoker = c(FALSE, NA))
  expect_identical(predict(fit, females),
                   predict(fit, d$frame[c(which(d$frame$sex == "female" &
                     d$frame$stage == "III" & d$frame$smoker %in% FALSE)[1L],
                     which(d$frame$sex == "female" & d$frame$stage == "I" &
                     is.na(d$frame$smoker))[1L]), ]))
  expect_error(predict(fit, data.frame(sex = "other", stage = "I", smoker = TRUE)),
               "new level")
  expect_error(predict(fit, d$frame[c("sex", "smoker")]), "stage")
})

test_that("predictors the search cannot take are refused with a way out", {
  d <- factor_data()
  frame <- d$frame
  frame$age <- seq(20, 80, length.out = nrow(frame))
  frame$sex12 <- as.integer(frame$sex)
  expect_error(boolsplit(y ~ age + sex, data = frame), "'age' is numeric .*I\\(age > 50\\)")
  expect_error(boolsplit(y ~ sex12, data = frame), "I\\(sex12 == 2\\) or factor\\(sex12\\)")
  expect_error(boolsplit(y ~ sex * stage, data = frame), "interactions")
  expect_error(boolsplit(y ~ 1, data = frame), "no predictors")
  expect_error(boolsplit(~ sex, data = frame), "needs a response")
  expect_error(boolsplit(sex ~ stage, data = frame), "response must be numeric or Surv")
  frame$one <- factor("a")
  expect_error(boolsplit(y ~ one + stage, data = frame), "'one' has a single level")
  # a cut-off in the formula makes it a predictor
  fit <- boolsplit(y ~ I(age > 50) + sex, data = frame)
  expect_identical(fit$predictors, c("I(age > 50)", "sexfemale"))
})

test_that("weights, subset and missing values follow the model-frame rules", {
  d <- factor_data()
  frame <- d$frame
  frame$w <- rep(c(1, 2, 0), length.out = nrow(frame))
  keep <- frame$stage != "II"
  same_search(boolsplit(y ~ sex + smoker, data = frame, weights = w, subset = stage != "II"),
              boolsplit(d$x[keep, c("sexfemale", "smoker")], frame$y[keep], weights = frame$w[keep]))
  # a missing response drops its row; missing predictors stay for the search
  frame$y[c(3, 7)] <- NA
  fit <- boolsplit(y ~ sex + stage + smoker, data = frame)
  same_search(fit, boolsplit(d$x[-c(3, 7), ], frame$y[-c(3, 7)]))
  expect_identical(as.integer(fit$na.action), c(3L, 7L))
  expect_identical(nobs(fit), nrow(frame) - 2L)
  omitted <- boolsplit(y ~ sex + stage + smoker, data = frame, na.action = na.omit)
  complete <- !is.na(frame$y) & !is.na(frame$smoker)
  same_search(omitted, boolsplit(d$x[complete, ], frame$y[complete]))
  expect_error(boolsplit(y ~ sex + smoker, data = frame, na.action = na.fail), "missing values")
})

test_that("formula, nobs and update behave as for other model fits", {
  d <- factor_data()
  fit <- boolsplit(y ~ ., data = d$frame, penalty = 0.2)
  expect_identical(formula(fit), y ~ sex + stage + smoker, ignore_attr = TRUE)
  expect_identical(nobs(fit), nrow(d$frame))
  smaller <- update(fit, . ~ . - stage)
  same_search(smaller, boolsplit(y ~ sex + smoker, data = d$frame, penalty = 0.2))
  same_search(update(fit, penalty = 0.5), boolsplit(y ~ ., data = d$frame, penalty = 0.5))
  weighted <- boolsplit(d$x, d$frame$y, weights = rep(c(0, 1), length.out = nrow(d$x)))
  expect_identical(nobs(weighted), nrow(d$x) %/% 2L)
  expect_error(formula(weighted), "matrix interface")
  expect_error(boolsplit(d$x, d$frame$y, maxterms = 3), "unused argument.*maxterms")
})

test_that("the Kaplan-Meier plot draws the groups of the printed table", {
  d <- planted_survival(n = 300)
  w <- rep(c(1, 2, 0, 1), length.out = nrow(d$x))
  x <- d$x
  x[c(5, 9, 20), "p3"] <- NA
  fit <- boolsplit(x, time = d$time, event = d$event, weights = w)
  file <- tempfile(fileext = ".pdf")
  on.exit(unlink(file))
  grDevices::pdf(file)
  drawn <- plot(fit, type = "km")
  grDevices::dev.off()
  table <- fit$groups
  for (k in 1:2) {
    curve <- drawn$curves[[k]]
    expect_identical(curve$n.risk[1L], as.double(table$weight[k]))
    expect_identical(sum(curve$n.event), as.double(table$events[k]))
    reached <- which(curve$n.event > 0 & curve$surv <= 0.5)
    expect_identical(curve$time[reached[1L]], table$median_time[k])
    expect_identical(drawn$at_risk[[k + 1L]][drawn$at_risk$time == 0], as.double(table$weight[k]))
  }
  # the curves are survival::survfit's on the rows of each group
  if (have_survival()) {
    for (k in 1:2) {
      rows <- !is.na(fit$fitted) & fit$fitted == (k == 1L)
      s <- survival::survfit(survival::Surv(d$time[rows], d$event[rows]) ~ 1, weights = w[rows])
      curve <- drawn$curves[[k]]
      expect_equal(curve$time, s$time, tolerance = 1e-12)
      expect_equal(curve$n.risk, s$n.risk, tolerance = 1e-12)
      expect_equal(curve$n.event, s$n.event, tolerance = 1e-12)
      expect_equal(curve$n.censor, s$n.censor, tolerance = 1e-12)
      expect_equal(curve$surv, s$surv, tolerance = 1e-12)
    }
  }
  expect_error(plot(boolsplit(x, d$time), type = "km"), "need a survival fit")
})

test_that("the Kaplan-Meier curve is the library's: ties, weights 0 and 2, an NA time", {
  # group 1 (p1 = 1): the rows of the curve; group 0: four late events
  time <- c(3, 1, 3, 3, 2, 5, NA, 4, 3, 10:13)
  weight <- c(2, 2, 2, 0, 1, 2, 2, 0, 1, rep(1, 4))
  event <- c(1, 0, 0, 1, 1, 1, 1, 0, 1, rep(1, 4))
  x <- matrix(rep(1:0, c(9, 4)), dimnames = list(NULL, "p1"))
  fit <- boolsplit(x, time = time, event = event, weights = weight, max_terms = 1, max_sizes = 1,
                   min_group = 0, min_events = 0)
  grDevices::pdf(NULL)
  drawn <- plot(fit, type = "km")
  grDevices::dev.off()
  expect_identical(drawn$curves$expression,
                   data.frame(time = c(1, 2, 3, 5), n.risk = c(10, 8, 7, 2),
                              n.event = c(0, 1, 3, 2), n.censor = c(2, 0, 2, 0),
                              surv = c(1, 0.875, 0.875 * (1 - 3 / 7), 0)))
  expect_identical(drawn$curves$complement,
                   data.frame(time = 10:13 + 0, n.risk = c(4, 3, 2, 1), n.event = rep(1, 4),
                              n.censor = rep(0, 4), surv = c(0.75, 0.5, 0.25, 0)))
  expect_identical(drawn$at_risk$expression[drawn$at_risk$time == 0], 10)
  none <- no_split_data()
  expect_null(boolsplit(none$x, time = none$time, event = none$event)$km)
})
