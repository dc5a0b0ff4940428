# The search through the package: planted expressions are found, and the
# conversions of the glue (doubles and logicals to bytes, weights to
# 32-bit counts) and the library's preparation of the response for its
# 32-bit floats keep the results.

result_fields <- c("status", "chosen_size", "best", "penalty", "bin_width", "candidates",
                   "hull", "lst1", "lst0", "hist")

test_that("a planted regression expression is recovered with its groups", {
  d <- planted_regression()
  fit <- boolsplit(d$x, d$y)
  expect_s3_class(fit, "boolsplit")
  expect_identical(fit$mode, "regression")
  expect_true(fit$status %in% c(0L, 1L))
  expect_identical(canonical_terms(fit$model$terms), list(c("p1", "p2"), "p5"))
  expect_identical(fit$fitted, d$truth)
  # lst1 and lst0 are complements; lst0 of (p1 & p2) | p5 has two terms
  expect_length(fit$model$complement_terms, 2L)
  expect_identical(fit$chosen_size, 3L)
  expect_true(fit$hull$chosen[fit$hull$size == 3L])
  expect_identical(fit$model$expression, "(p1 & p2) | p5")
})

test_that("a planted survival expression is recovered", {
  d <- planted_survival()
  fit <- boolsplit(d$x, time = d$time, event = d$event)
  expect_identical(fit$mode, "survival")
  expect_identical(canonical_terms(fit$model$terms), list("p3", "p6"))
  expect_identical(fit$fitted, d$truth)
  expect_equal(fit$groups$events, c(sum(d$event[d$truth]), sum(d$event[!d$truth])))
})

test_that("the hull score of the chosen size is the score of the groups", {
  # between-group sum of squares per unit of weight: a b (m1 - m2)^2 / (a + b)^2
  d <- planted_regression(seed = 3)
  w <- rep(1:3, length.out = nrow(d$x))
  fit <- boolsplit(d$x, d$y, weights = w)
  g <- fit$groups
  a <- g$weight[1]
  b <- g$weight[2]
  recomputed <- a * b * (g$mean[1] - g$mean[2])^2 / (a + b)^2
  expect_equal(fit$hull$score[fit$hull$chosen], recomputed, tolerance = 1e-5)
  expect_equal(fit$best, fit$hull$score[fit$hull$chosen] - fit$penalty * fit$chosen_size,
               tolerance = 1e-6)
})

test_that("inputs that hold the same values give identical results", {
  d <- planted_regression(n = 120, seed = 8)
  reference <- boolsplit(d$x, d$y)[result_fields]
  as_logical <- d$x == 1
  as_integer <- d$x
  storage.mode(as_integer) <- "integer"
  variants <- list(
    "logical matrix" = boolsplit(as_logical, d$y),
    "integer matrix" = boolsplit(as_integer, d$y),
    "data frame" = boolsplit(as.data.frame(d$x), d$y),
    # the library sees the response above its minimum as 32-bit floats
    "response already a float above its minimum" =
      boolsplit(d$x, as_float(d$y - min(d$y)) + min(d$y)),
    "integer weights of 1" = boolsplit(d$x, d$y, weights = rep(1L, nrow(d$x))))
  for (name in names(variants)) {
    expect_identical(variants[[name]][result_fields], reference, label = name)
  }
  # The library shifts the response to a minimum of 0 before it rounds it
  # to 32-bit floats, so a response rounded beforehand gives the same model
  # with scores equal to float rounding.
  rounded <- boolsplit(d$x, as_float(d$y))
  expect_identical(rounded$lst1, reference$lst1)
  expect_identical(rounded$lst0, reference$lst0)
  expect_equal(rounded$best, reference$best, tolerance = 1e-6)
})

test_that("weight 0 leaves a row out and weight k counts it k times", {
  d <- planted_regression(n = 150, seed = 21)
  dropped <- seq(1, 150, by = 7)
  w <- rep(1, 150)
  w[dropped] <- 0
  without <- boolsplit(d$x[-dropped, ], d$y[-dropped])
  expect_identical(boolsplit(d$x, d$y, weights = w)[result_fields], without[result_fields])

  twice <- c(2, rep(1, 149))
  doubled <- boolsplit(d$x[c(1, 1:150), ], d$y[c(1, 1:150)])
  weighted <- boolsplit(d$x, d$y, weights = twice)
  expect_identical(weighted$lst1, doubled$lst1)
  expect_equal(weighted$hull, doubled$hull, tolerance = 1e-6)
  expect_identical(weighted$groups$weight, doubled$groups$weight)
})

test_that("missing predictor values keep rows out of the groups, not out of the search", {
  d <- planted_regression(missing = 60)
  fit <- boolsplit(d$x, d$y)
  expect_identical(canonical_terms(fit$model$terms), list(c("p1", "p2"), "p5"))
  classified <- !is.na(fit$fitted)
  expect_true(all(fit$fitted[classified] == d$truth[classified]))
  expect_identical(fit$unclassified_rows, sum(!classified))
  expect_identical(sum(fit$groups$rows), sum(classified))
})

test_that("a given penalty is used and the balance exponent changes the scores", {
  d <- planted_regression(n = 120, seed = 2)
  fixed <- boolsplit(d$x, d$y, penalty = 0.05)
  expect_identical(fixed$penalty, as_float(0.05))
  expect_false(fixed$automatic_penalty)
  balanced <- boolsplit(d$x, d$y, penalty = 0.05, balance = 1)
  # (p(1-p))^1 is at most 1/4
  expect_lt(max(balanced$hull$score), max(fixed$hull$score) / 4 + 1e-6)
})

test_that("the number of threads does not change the results", {
  d <- planted_regression(n = 300, seed = 14, missing = 40)
  w <- rep(c(1, 0, 2, 3), length.out = 300)
  s <- planted_survival(n = 300, seed = 15)
  searches <- list(
    regression = function(threads) boolsplit(d$x, d$y, weights = w, max_terms = 3,
                                             max_sizes = c(2, 2, 1), threads = threads),
    survival = function(threads) boolsplit(s$x, time = s$time, event = s$event,
                                           penalty = 0.5, threads = threads))
  for (name in names(searches)) {
    one <- searches[[name]](1)[result_fields]
    expect_identical(searches[[name]](2)[result_fields], one, label = paste(name, "2 threads"))
    expect_identical(searches[[name]](0)[result_fields], one, label = paste(name, "all cores"))
  }
})

# Rscript running one long search (step 1 alone some seconds on one thread,
# with room for faster engines) in the background,
# its pid written just before the search starts; an interrupt prints
# "interrupted" and the seconds the search ran.
start_long_search <- function(progress,
                              call = "boolsplit(x, y, max_sizes = c(2, 2), threads = 1)") {
  files <- tempfile(c("pid", "out", "err", "script"))
  writeLines(c(
    sprintf("library(boolsplit, lib.loc = '%s')", dirname(find.package("boolsplit"))),
    sprintf("options(boolsplit.progress = %s)", progress),
    "set.seed(7)",
    "x <- matrix(rbinom(3000 * 90, 1, 0.5), 3000)",
    "y <- runif(3000)",
    sprintf("writeLines(as.character(Sys.getpid()), '%s')", files[1]),
    paste0("r <- tryCatch(", call, ","),
    "              interrupt = function(e) 'interrupted')",
    "cat(if (is.character(r)) r else 'finished', '\\n')"), files[4])
  system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", files[4]),
          stdout = files[2], stderr = files[3], wait = FALSE)
  files
}

# Sends SIGINT `after` seconds into the search; returns its standard output
# and error once it has ended (an error after `patience` seconds).
interrupt_long_search <- function(files, after, patience = 20) {
  waited <- 0
  while (!file.exists(files[1]) || length(readLines(files[1], warn = FALSE)) == 0L) {
    Sys.sleep(0.05)
    waited <- waited + 0.05
    if (waited > patience) stop("the search did not start")
  }
  Sys.sleep(after)
  tools::pskill(as.integer(readLines(files[1])), tools::SIGINT)
  waited <- 0
  while (!file.exists(files[2]) || !any(grepl("interrupted|finished", readLines(files[2], warn = FALSE)))) {
    Sys.sleep(0.05)
    waited <- waited + 0.05
    if (waited > patience) stop("the search did not end")
  }
  Sys.sleep(0.2)
  list(out = readLines(files[2]), err = rawToChar(readBin(files[3], "raw", file.size(files[3]))),
       seconds = waited)
}

test_that("an interrupt stops a long search; the bar shows only when asked for", {
  skip_on_os("windows")
  quiet <- start_long_search(progress = "NULL")
  shown <- start_long_search(progress = "TRUE")
  # not interactive: no bar; interrupted well before the search would end
  r <- interrupt_long_search(quiet, after = 0.5)
  expect_identical(trimws(r$out), "interrupted")
  expect_identical(trimws(r$err), "")  # R ends the line of an interrupt
  expect_lt(r$seconds, 3)
  # the bar comes after two seconds and is cleared at the end
  r <- interrupt_long_search(shown, after = 2.5)
  expect_identical(trimws(r$out), "interrupted")
  expect_match(r$err, "\rstep +[0-9]+ \\[=* *\\] +[0-9]+%  [0-9]+ s")
  expect_match(r$err, "\r +\r\n?$")  # cleared before R ends the line
})

test_that("an interrupt stops a validation run as it stops a search", {
  skip_on_os("windows")
  run <- start_long_search(progress = "NULL",
                           call = "boolsplit(x[1:300, 1:8], y[1:300], permutations = 100000, threads = 1)")
  r <- interrupt_long_search(run, after = 0.5)
  expect_identical(trimws(r$out), "interrupted")
  expect_lt(r$seconds, 3)
})
