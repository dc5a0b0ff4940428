# The floors on the groups and the options of the validation run: how
# weights count, the cross-validation's criterion and repeats, and the
# permutation test's statistic, read back against the run's own figures.

# p1 marks two extreme rows, p2 twenty rows of a smaller shift: without a
# floor the two rows win, with one the twenty do.
floor_data <- function() {
  set.seed(21)
  x <- cbind(p1 = rep(c(1, 0), c(2, 38)), p2 = rep(c(0, 1, 0), c(2, 20, 18)))
  y <- rnorm(40, sd = 0.1) + ifelse(x[, "p1"] == 1, 10, 0) + ifelse(x[, "p2"] == 1, 1, 0)
  list(x = x, y = y)
}

test_that("the floors are automatic by default, given or off, and bind the groups", {
  d <- floor_data()
  cases <- list(
    list(args = list(), min_group = 5L, automatic = TRUE, term = "p2"),
    list(args = list(min_group = -3), min_group = 5L, automatic = TRUE, term = "p2"),
    list(args = list(min_group = 3), min_group = 3L, automatic = FALSE, term = "p2"),
    list(args = list(min_group = 2), min_group = 2L, automatic = FALSE, term = "p1"),
    list(args = list(min_group = 0), min_group = 0L, automatic = FALSE, term = "p1"))
  for (case in cases) {
    fit <- do.call(boolsplit, c(list(d$x, d$y, max_terms = 1, max_sizes = 1), case$args))
    label <- deparse(case$args)
    expect_identical(fit$floors$min_group, case$min_group, label = label)
    expect_identical(fit$floors$automatic_min_group, case$automatic, label = label)
    expect_identical(fit$floors$min_events, 0L, label = label)
    expect_identical(fit$model$terms, list(case$term), label = label)
    expect_true(all(fit$groups$weight >= case$min_group), label = label)
  }
  # 5 % of the weight with a response, rounded up, once above 5
  big <- planted_regression(n = 240, seed = 3)
  expect_identical(boolsplit(big$x, big$y, weights = rep(2, 240))$floors$min_group, 24L)
  expect_output(print(boolsplit(d$x, d$y)),
                "Floors: at least 5 of weight in each group \\(automatic: 5% of 40, at least 5\\)")
  expect_output(print(boolsplit(d$x, d$y, min_group = 0)), "Floors: no floor on the groups' weight")

  s <- planted_survival(n = 240, seed = 5)
  auto <- boolsplit(s$x, time = s$time, event = s$event)
  expect_identical(auto$floors[c("min_group", "min_events", "automatic_min_events")],
                   list(min_group = 12L, min_events = 5L, automatic_min_events = TRUE))
  expect_true(all(auto$groups$scored_events >= 5))
  given <- boolsplit(s$x, time = s$time, event = s$event, min_events = 40, min_group = 0)
  expect_identical(given$floors$min_events, 40L)
  expect_true(all(given$groups$scored_events >= 40))
  expect_output(print(given), "no floor on the groups' weight; at least 40 events in each group")
})

test_that("the new options are refused with the argument and the library's text", {
  d <- planted_regression(n = 30, seed = 1)
  cases <- list(
    list(args = list(min_group = 1.5), message = "'min_group' must be one whole number"),
    list(args = list(min_events = NA), message = "'min_events' must be one whole number"),
    list(args = list(weights_as = "both"),
         message = "'weights_as' must be \"rows\" or \"copies\", not \"both\""),
    list(args = list(weights_as = 1), message = "'weights_as' must be \"rows\" or \"copies\""),
    list(args = list(cv_criterion = "mean"),
         message = "'cv_criterion' must be \"gain\" or \"score\", not \"mean\""),
    list(args = list(cv_repeats = 1001), message = "cv_repeats must be from 0 to 1000, not 1001"),
    list(args = list(cv_repeats = -1), message = "cv_repeats must be from 0 to 1000, not -1"),
    list(args = list(statistic = 21), message = "statistic_size must be from 1 to 20, not 21"),
    list(args = list(statistic = 0), message = "statistic_size must be from 1 to 20, not 0"),
    list(args = list(statistic = "max"),
         message = "'statistic' must be \"penalised\", \"chosen\" or a size, not \"max\""))
  for (case in cases) {
    expect_error(do.call(boolsplit, c(list(d$x, d$y, cv = 2, permutations = 2), case$args)),
                 case$message, fixed = TRUE, label = deparse(case$args))
  }
})

test_that("by rows the folds deal whole rows; as copies a row's copies are units", {
  d <- planted_regression(n = 90, seed = 9)
  w <- rep(1, 90)
  w[12] <- 3
  w[40] <- 0
  rows <- boolsplit(d$x, d$y, weights = w, max_sizes = c(2, 1), cv = 4, cv_repeats = 2)
  expect_identical(rows$cross_validation$weights_as, "rows")
  folds <- rows$cv_row_folds
  expect_identical(dim(folds), c(90L, 2L))
  expect_identical(folds[40, ], c(0L, 0L))
  for (r in 1:2) {
    dealt <- table(factor(folds[-40, r], levels = 1:4))
    expect_lte(max(dealt) - min(dealt), 1L)
  }
  expect_false(identical(folds[, 1], folds[, 2]))
  copies <- boolsplit(d$x, d$y, weights = w, max_sizes = c(2, 1), cv = 4, weights_as = "copies")
  expect_identical(copies$cross_validation$weights_as, "copies")
  expect_null(copies$cv_row_folds)
  expect_false(identical(copies$cv, rows$cv))
})

test_that("every fold's values make the score and gain tables, over all repeats", {
  d <- planted_regression(n = 120, seed = 14)
  three <- boolsplit(d$x, d$y, max_sizes = c(2, 1), cv = 3, cv_repeats = 3, seed = 8)
  one <- boolsplit(d$x, d$y, max_sizes = c(2, 1), cv = 3, seed = 8)
  f <- three$cv_folds
  expect_identical(sort(unique(f[["repeat"]])), 1:3)
  expect_identical(f$gain[f$size == 0], rep(0, 9))
  expect_true(all(is.na(f$score[f$size == 0])))
  for (column in c("gain", "score")) {
    table <- if (column == "gain") three$cv_gain else three$cv
    for (i in seq_len(nrow(table))) {
      values <- f[[column]][f$size == table$size[i]]
      values <- values[!is.na(values)]
      expect_identical(table$folds[i], length(values), label = paste(column, table$size[i]))
      expect_equal(table$mean[i], mean(values), tolerance = 1e-12,
                   label = paste(column, table$size[i]))
    }
  }
  expect_identical(sum(three$cross_validation$chosen_count), 3L)
  expect_identical(three$cross_validation$repeats, 3L)
  # repeat 1 of three is the single dealing of the same seed
  first <- f[f[["repeat"]] == 1L, ]
  rownames(first) <- NULL
  expect_identical(first, one$cv_folds)
  expect_identical(three$cv_row_folds[, 1], one$cv_row_folds[, 1])
  expect_output(print(summary(three)), "held-out scores carry no balance weight; 3 repeats")
})

test_that("the criterion chooses from its own column; the other is still reported", {
  d <- planted_regression(n = 120, seed = 14)
  gain <- boolsplit(d$x, d$y, max_sizes = c(2, 1), cv = 3, seed = 2)
  score <- boolsplit(d$x, d$y, max_sizes = c(2, 1), cv = 3, seed = 2, cv_criterion = "score")
  expect_identical(gain$cross_validation$criterion, "gain")
  expect_identical(score$cross_validation$criterion, "score")
  expect_identical(gain$cross_validation$chosen_size, gain$cross_validation$gain_chosen_size)
  expect_identical(score$cross_validation$chosen_size, score$cross_validation$score_chosen_size)
  for (column in c("cv", "cv_gain", "cv_folds")) {
    expect_identical(gain[[column]], score[[column]], label = column)
  }
  fields <- c("score_chosen_size", "gain_chosen_size", "score_best_size", "gain_best_size")
  expect_identical(gain$cross_validation[fields], score$cross_validation[fields])
  # no split: the gain chooses size 0
  none <- no_split_data()
  flat <- boolsplit(none$x, none$y, cv = 3)
  expect_identical(flat$cross_validation$chosen_size, 0L)
  expect_identical(flat$cv_gain$size, 0L)
  expect_output(print(flat), "held-out gain, weights as rows\\): size 0 \\(no split\\)")
})

test_that("the test's statistic, its interval and the per-size p-values", {
  d <- planted_regression(n = 100, seed = 30)
  d$y <- d$y + rnorm(100, sd = 3)  # a weak signal, so that some permutations exceed
  R <- 39L
  size_score <- function(fit, size) fit$sizes$score[fit$sizes$size == size]
  cases <- list(
    list(statistic = NULL, kind = "penalised best", value = function(fit) fit$best),
    list(statistic = "penalised", kind = "penalised best", value = function(fit) fit$best),
    list(statistic = 2, kind = "best score of one size",
         value = function(fit) size_score(fit, 2)),
    list(statistic = "chosen", kind = "score of the chosen size",
         value = function(fit) size_score(fit, fit$chosen_size)))
  for (case in cases) {
    fit <- boolsplit(d$x, d$y, max_sizes = c(2, 1), permutations = R, seed = 4,
                     statistic = case$statistic)
    t <- fit$permutation_test
    label <- paste("statistic", deparse(case$statistic))
    expect_identical(t$statistic_kind, case$kind, label = label)
    expect_equal(t$statistic, case$value(fit), tolerance = 1e-6, label = label)
    expect_identical(t$exceed, sum(t$permuted >= t$statistic), label = label)
    expect_identical(t$p_value, (1 + t$exceed) / (R + 1), label = label)
    expect_equal(unname(t$p_interval), stats::binom.test(t$exceed, R)$conf.int[1:2],
                 tolerance = 1e-8, label = label)
    expect_identical(t$sizes$size, fit$sizes$size, label = label)
    expect_equal(t$sizes$statistic, fit$sizes$score, tolerance = 1e-6, label = label)
    expect_identical(t$sizes$p_value, (1 + t$sizes$exceed) / (R + 1), label = label)
  }
  expect_output(print(fit), "\\(95% CI [0-9.e-]+ to [0-9.e-]+\\), .*\\(score of the chosen size\\)")
  expect_output(print(summary(fit)), "Permutation p-value of the best score of every size")
})
