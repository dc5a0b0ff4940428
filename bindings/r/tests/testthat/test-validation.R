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

test_that("a seed runs from 0 to 2^64 - 1: a number up to 2^53, text beyond", {
  d <- planted_regression(n = 60, seed = 12)
  run <- function(seed) {
    boolsplit(d$x, d$y, max_sizes = c(2, 1), permutations = 5, cv = 2, seed = seed)
  }
  limit <- run(2^53)
  # the text of a number is that number; 2^53 + 1 is a seed of its own, kept
  # as text (a double would round it to 2^53)
  same <- run("9007199254740992")
  above <- run("9007199254740993")
  expect_identical(same$permutation_test$permuted, limit$permutation_test$permuted)
  expect_identical(same$cv_row_folds, limit$cv_row_folds)
  expect_identical(limit$permutation_test$seed, 2^53)
  expect_identical(above$permutation_test$seed, "9007199254740993")
  expect_identical(above$cross_validation$seed, "9007199254740993")
  expect_false(identical(above$permutation_test$permuted, limit$permutation_test$permuted))
  expect_identical(run("12")$permutation_test$permuted, run(12L)$permutation_test$permuted)
  # printed in all their digits
  expect_output(print(limit), "Permutation test \\(5 permutations, seed 9007199254740992\\)")
  expect_output(print(above), "Cross-validation \\(2 folds, seed 9007199254740993,")
  # the largest seed, and a fit repeated from its call
  top <- boolsplit(d$x, d$y, max_sizes = c(2, 1), permutations = 5, cv = 2,
                   seed = "18446744073709551615")
  expect_identical(top$permutation_test$seed, "18446744073709551615")
  expect_identical(eval(top$call)$permutation_test$permuted, top$permutation_test$permuted)

  refused <- list(
    list("18446744073709551616", "\"18446744073709551616\" is not a whole number from 0 to 18446744073709551615"),
    list("-1", "\"-1\" is not a whole number from 0"),
    list(" 7", "\" 7\" is not a whole number from 0"),
    list("", "\"\" is not a whole number from 0"),
    list("0x10", "\"0x10\" is not a whole number from 0"),
    list(strrep("9", 60), paste0("\"", strrep("9", 40), "\"\\.\\.\\. \\(60 bytes\\) is not")),
    list(2^53 + 2, "from 0 to 2\\^53 \\(beyond it a number does not hold every whole number"),
    list(NA_character_, "'seed' must be one whole number from 0 to 2\\^53, or text"),
    list(1.5, "'seed' must be one whole number from 0 to 2\\^53, or text"),
    list(-1, "'seed' must be one whole number from 0 to 2\\^53, or text"),
    list(TRUE, "'seed' must be one whole number from 0 to 2\\^53, or text"))
  for (case in refused) {
    expect_error(run(case[[1]]), case[[2]], label = format(case[[1]]))
  }
})

test_that("the one-standard-error lines are the ones the rule chose by", {
  d <- planted_regression(n = 240, seed = 11)
  d$y <- d$y + rnorm(240, sd = 1.5)
  for (criterion in c("gain", "score")) {
    fit <- boolsplit(d$x, d$y, cv = 5, seed = 3, cv_criterion = criterion)
    v <- fit$cross_validation
    for (column in c("gain", "score")) {
      table <- if (column == "gain") fit$cv_gain else fit$cv
      line <- v[[paste0(column, "_one_se_line")]]
      candidate <- table$folds == v$folds * v$repeats
      expect_true(is.finite(line), label = column)
      # the smallest candidate reaching the line, and the best candidate's
      # mean one standard error above it
      expect_identical(min(table$size[candidate & table$mean >= line]),
                       v[[paste0(column, "_chosen_size")]], label = column)
      best <- which(candidate)[which.max(table$mean[candidate])]
      expect_equal(table$mean[best] - table$std_error[best], line, label = column)
    }
  }
})

test_that("the tables print expressions left-aligned and mark sizes seen in fewer folds", {
  d <- planted_regression(n = 240, seed = 11)
  d$y <- d$y + rnorm(240, sd = 1.5)
  fit <- boolsplit(d$x, d$y, cv = 5, seed = 3)
  # this fixture has a size found in only some of the folds
  partial <- fit$cv_gain$size[fit$cv_gain$folds < 5L]
  expect_true(length(partial) > 0L)
  printed <- capture.output(print(summary(fit)))
  first <- grep("^Best expression of every model size", printed)
  header <- printed[first + 1L]
  rows <- printed[first + 1L + seq_len(nrow(fit$sizes))]
  at <- regexpr("expression", header, fixed = TRUE)
  expect_identical(substring(rows, at), fit$sizes$expression)
  expect_identical(substring(header, at), "expression")

  cv_first <- grep("^Cross-validated held-out score by model size", printed)
  table <- printed[cv_first + 1L + seq_len(nrow(fit$cv_gain))]
  for (size in fit$cv_gain$size) {
    marked <- grepl(paste0("^ +", size, " +\\(", fit$cv_gain$folds[size + 1L], "\\) "),
                    table[size + 1L])
    expect_identical(marked, size %in% partial, label = paste("size", size))
  }
  expect_match(printed, "^\\(k\\): the size was found in only k of the 5 folds; only sizes found in every fold are candidates of the rule$",
               all = FALSE)
  # without such sizes, no note
  full <- boolsplit(d$x, d$y, max_sizes = c(2, 1), cv = 3, seed = 3)
  expect_true(all(full$cv_gain$folds == 3L))
  expect_false(any(grepl("^\\(k\\)", capture.output(print(summary(full))))))
})

test_that("the plots draw without a warning, the cross-validation panel its criterion's column", {
  d <- planted_regression(n = 160, seed = 7)
  s <- planted_survival(n = 160, seed = 7)
  fits <- list(
    gain = boolsplit(d$x, d$y, max_sizes = c(2, 1), cv = 4, seed = 2),
    score = boolsplit(d$x, d$y, max_sizes = c(2, 1), cv = 4, seed = 2, cv_criterion = "score"),
    repeats = boolsplit(d$x, d$y, max_sizes = c(2, 1), cv = 3, cv_repeats = 2, seed = 2),
    survival = boolsplit(s$x, time = s$time, event = s$event, cv = 4, seed = 2),
    survival_score = boolsplit(s$x, time = s$time, event = s$event, cv = 4, seed = 2,
                               cv_criterion = "score"))
  old <- options(warn = 2)
  on.exit(options(old))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off(), add = TRUE)
  for (name in names(fits)) {
    fit <- fits[[name]]
    plot(fit)
    drawn <- boolsplit:::plot_cv(fit)
    column <- if (fit$cross_validation$criterion == "gain") fit$cv_gain else fit$cv
    expect_identical(drawn$size, column$size[column$folds > 0L], label = name)
    expect_identical(drawn$mean, column$mean[column$folds > 0L], label = name)
    if (fit$mode == "survival") plot(fit, type = "km")
  }
  expect_identical(fits$gain$cross_validation$criterion, "gain")
  expect_true(0L %in% boolsplit:::plot_cv(fits$gain)$size)  # size 0 is no split
  expect_false(0L %in% boolsplit:::plot_cv(fits$score)$size)
  # expressions longer than the panel is wide
  long <- s$x
  colnames(long) <- paste0(colnames(long), strrep("_long_predictor_name", 3))
  wide <- boolsplit(long, time = s$time, event = s$event, max_terms = 3)
  key <- plot(wide, type = "km")$key
  usr <- par("usr")
  expect_gte(key$rect$left, usr[1L])
  expect_lte(key$rect$left + key$rect$w, usr[2L])
  expect_match(key$labels[[1L]], "^expression: .*\\.\\.\\.$")
})
