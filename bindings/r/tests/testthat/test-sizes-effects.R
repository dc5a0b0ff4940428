# size =, prune() and predict(size =): any size's model as the reported
# one; the effect of the two groups against survival::coxph and t.test;
# the bootstrap's stability table; events at time 0.

test_that("size = K reports the size-K model of the size table with its groups", {
  d <- planted_regression(n = 200, seed = 4)
  base <- boolsplit(d$x, d$y, max_sizes = c(2, 1), cv = 4, seed = 3)
  for (k in c(1L, 2L, 4L)) {
    fit <- boolsplit(d$x, d$y, max_sizes = c(2, 1), cv = 4, seed = 3, size = k)
    row <- base$sizes[base$sizes$size == k, ]
    expect_identical(fit$size, k)
    expect_identical(fit$chosen_size, base$chosen_size)
    expect_identical(fit$model$expression, row$expression)
    expect_identical(fit$sizes$reported, fit$sizes$size == k)
    # the group table and row groups are those of the size-K expression
    group <- predict(base, d$x, size = k)
    expect_identical(fit$fitted, group)
    expect_identical(fit$groups$rows, c(sum(group, na.rm = TRUE), sum(!group, na.rm = TRUE)))
    expect_equal(fit$groups$mean, c(mean(d$y[group %in% TRUE]), mean(d$y[group %in% FALSE])),
                 tolerance = 1e-9)
    expect_identical(predict(fit, d$x), group)
    # prune() gives the same fit as asking for the size
    pruned <- prune(base, k)
    expect_identical(pruned[c("size", "model", "groups", "fitted", "effect", "held_out_effect")],
                     fit[c("size", "model", "groups", "fitted", "effect", "held_out_effect")])
  }
  expect_identical(prune(base, base$size), base)
  expect_output(print(boolsplit(d$x, d$y, max_sizes = c(2, 1), size = 1)),
                "Model of the size asked for, 1 \\(the search chose size 3\\)")

  cv <- boolsplit(d$x, d$y, max_sizes = c(2, 1), cv = 4, seed = 3, size = "cv")
  expect_identical(cv$size, base$cross_validation$chosen_size)
  expect_identical(cv$model$expression, base$cross_validation$model$expression)
  expect_identical(predict(base, d$x, size = "cv"), cv$fitted)
  expect_identical(prune(cv, "cv"), cv)
  expect_output(print(cv), "Model of the cross-validated size, 3")
})

test_that("sizes the fit cannot report are refused or noted", {
  d <- planted_regression(n = 60, seed = 2)
  fit <- boolsplit(d$x, d$y, max_sizes = 1)
  cases <- list(
    list(call = quote(boolsplit(d$x, d$y, size = 21)), message = "size must be .* not 21"),
    list(call = quote(boolsplit(d$x, d$y, size = "cv")), message = "needs folds"),
    list(call = quote(boolsplit(d$x, d$y, size = "best")), message = "'size' must be one whole"),
    list(call = quote(boolsplit(d$x, d$y, bootstrap = -1)), message = "bootstrap must be from 0"),
    list(call = quote(predict(fit, d$x, size = 9)), message = "no model of size 9"),
    list(call = quote(predict(fit, d$x, size = "cv")), message = "needs a cross-validation"),
    list(call = quote(predict(fit, size = 1)), message = "give 'newdata'"))
  for (case in cases) expect_error(eval(case$call), case$message)
  expect_message(far <- boolsplit(d$x, d$y, max_sizes = 1, size = 15), "no expression of size 15")
  expect_null(far$model)
  expect_identical(far$size, 0L)
  expect_output(print(far), "No model of the size asked for")
})

# Binary groups of the lung data: a hazard ratio with ties in the times.
lung_data <- function() {
  skip_if_not_installed("survival")
  lung <- survival::lung
  x <- cbind(female = lung$sex == 2, ecog = lung$ph.ecog >= 1, old = lung$age > 65,
             thin = lung$wt.loss > 5)
  storage.mode(x) <- "double"
  list(x = x, time = lung$time, event = as.double(lung$status == 2),
       w = rep(c(1, 3, 2, 1, 4), length.out = nrow(lung)))
}

test_that("the effect is survival::coxph's hazard ratio and t.test's difference", {
  d <- lung_data()
  for (weighted in c(FALSE, TRUE)) {
    w <- if (weighted) d$w else NULL
    fit <- boolsplit(d$x, time = d$time, event = d$event, weights = w, max_sizes = c(2, 1))
    e <- fit$effect
    g <- fit$fitted
    rows <- !is.na(g) & (if (weighted) d$w > 0 else TRUE)
    cox <- survival::coxph(survival::Surv(d$time, d$event) ~ g, ties = "efron",
                           weights = if (weighted) d$w else NULL, subset = rows)
    expect_identical(e$status, 0L)
    expect_false(e$adjusted)
    expect_equal(e$estimate, unname(exp(coef(cox))), tolerance = 1e-6)
    expect_equal(e$std_error, unname(sqrt(vcov(cox)[1, 1])), tolerance = 1e-6)
    expect_equal(c(e$lower, e$upper), unname(exp(confint(cox)[1, ])), tolerance = 1e-6)
    expect_equal(e$log_likelihood, cox$loglik, tolerance = 1e-6)
  }
  p <- planted_regression(n = 150, seed = 7)
  fit <- boolsplit(p$x, p$y, max_sizes = c(2, 1))
  welch <- t.test(p$y[fit$fitted %in% TRUE], p$y[fit$fitted %in% FALSE])
  e <- fit$effect
  expect_identical(e$kind, "mean difference")
  expect_equal(e$estimate, unname(welch$estimate[1] - welch$estimate[2]), tolerance = 1e-6)
  expect_equal(c(e$lower, e$upper), as.numeric(welch$conf.int), tolerance = 1e-6)
  expect_equal(c(e$statistic, e$df, e$p_value),
               unname(c(welch$statistic, welch$parameter, welch$p.value)), tolerance = 1e-6)
  printed <- capture.output(print(fit))
  expect_match(printed, paste0("mean difference ", format(signif(e$estimate, 4)),
                               ", 95% CI .*not adjusted for the search"), all = FALSE)
  expect_match(capture.output(print(summary(fit))), "^whole data", all = FALSE)
})

test_that("the held-out effect comes with folds, and an effect without an estimate says why", {
  d <- planted_survival(n = 200, seed = 3)
  fit <- boolsplit(d$x, time = d$time, event = d$event, max_sizes = c(2, 1), cv = 4)
  expect_true(fit$held_out_effect$adjusted)
  expect_identical(fit$held_out_effect$kind, "hazard ratio")
  # the planted group's hazard is five times the other's
  expect_gt(fit$held_out_effect$estimate, 2)
  expect_lte(sum(fit$held_out_effect$weight), 200)
  expect_output(print(fit), "Held-out effect \\(4 folds\\): hazard ratio")
  expect_null(boolsplit(d$x, time = d$time, event = d$event)$held_out_effect)
  # every event of the expression group comes after the last row of its
  # complement: the partial likelihood has no maximum
  x <- matrix(rep(c(1, 0), each = 20), dimnames = list(NULL, "a"))
  time <- c(seq(50, 69), seq(1, 20))
  unbounded <- boolsplit(x, time = time, event = rep(1, 40))
  expect_identical(unbounded$effect$status, 3L)
  expect_output(print(unbounded), "hazard ratio 0 \\(unbounded")
  constant <- boolsplit(x, y = rep(c(2, 1), each = 20))
  expect_identical(constant$effect$status, 2L)
  expect_output(print(constant), "mean difference 1 \\(no spread")
})

test_that("the bootstrap names the planted predictors, for any number of threads", {
  d <- planted_regression(n = 200, seed = 5)
  runs <- lapply(c(1, 4), function(threads) {
    boolsplit(d$x, d$y, max_sizes = c(2, 1), bootstrap = 40, seed = 9, threads = threads)
  })
  b <- runs[[1]]$bootstrap
  expect_identical(b, runs[[2]]$bootstrap)
  expect_identical(b$resamples, 40L)
  top <- b$predictors$predictor[order(-b$predictors$count)][1:3]
  expect_setequal(top, c("p1", "p2", "p5"))
  expect_true(all(b$terms$reported[1:2]))
  expect_setequal(b$terms$term[1:2], c("p1 & p2", "p5"))
  expect_identical(sum(b$sizes), 40L)
  expect_lte(b$same_expression, b$with_model)
  expect_output(print(runs[[1]]), "Bootstrap \\(40 resamples, seed 9\\)")
  expect_output(print(summary(runs[[1]])), "p1 & p2 +[0-9]+ +[0-9.]+ +\\*")
  # the first resamples of a longer run are the shorter run
  longer <- boolsplit(d$x, d$y, max_sizes = c(2, 1), bootstrap = 80, seed = 9)$bootstrap
  expect_gte(min(longer$predictors$count - b$predictors$count), 0)
  grDevices::pdf(NULL)
  expect_invisible(plot(runs[[1]], type = "bootstrap"))
  expect_error(plot(runs[[1]], which = c("hull", "bootstrap")), "alone")
  plot(boolsplit(d$x, d$y), type = "bootstrap")
  grDevices::dev.off()
})

test_that("events at time 0 are counted and left out of the scored events", {
  d <- planted_survival(n = 120, seed = 6)
  d$time[c(3, 8, 15)] <- 0
  d$event[c(3, 8, 15)] <- 1
  w <- rep(1, 120)
  w[8] <- 2
  fit <- boolsplit(d$x, time = d$time, event = d$event, weights = w, max_sizes = c(2, 1))
  expect_identical(fit$zero_time_events, 4)
  zero <- vapply(c(TRUE, FALSE), function(g) sum((w * (d$time == 0))[fit$fitted %in% g]), 1)
  expect_identical(fit$groups$events - fit$groups$scored_events, zero)
  expect_output(print(fit), "4 events at time 0 take no part in the log-rank score")
  plain <- boolsplit(d$x, time = pmax(d$time, 0.01), event = d$event, max_sizes = c(2, 1))
  expect_identical(plain$zero_time_events, 0)
  expect_false(any(grepl("time 0", capture.output(print(plain)))))
})
