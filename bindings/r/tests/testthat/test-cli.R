# The package and the command-line tool run the same library on the same
# data: every result of the tool's --json must equal the package's, floats
# bit for bit.

# The data as CSV text that reads back to the same doubles: 17
# significant digits, missing values as empty fields.
write_search_csv <- function(columns, file) {
  text <- lapply(columns, function(v) {
    if (is.double(v) && any(v != round(v), na.rm = TRUE)) v <- ifelse(is.na(v), "", sprintf("%.17g", v))
    else v <- ifelse(is.na(v), "", sprintf("%d", as.integer(v)))
    v
  })
  writeLines(c(paste(names(columns), collapse = ","),
               do.call(paste, c(text, sep = ","))), file)
}

run_tool <- function(columns, arguments) {
  tool <- cli_tool()
  file <- tempfile(fileext = ".csv")
  on.exit(unlink(file))
  write_search_csv(columns, file)
  errors <- tempfile()
  on.exit(unlink(errors), add = TRUE)
  output <- suppressWarnings(system2(tool, c("search", shQuote(file), arguments, "--json", "-q"),
                                     stdout = TRUE, stderr = errors))
  status <- attr(output, "status")
  if (!is.null(status) && status != 0) {
    stop("the command-line tool failed (exit ", status, "): ",
         paste(readLines(errors), collapse = "\n"))
  }
  parse_json(paste(output, collapse = "\n"))
}

expect_same_as_tool <- function(fit, json) {
  expect_identical(json$status, as.numeric(fit$status))
  expect_identical(json$status_text, fit$status_text)
  expect_identical(json$mode, fit$mode)
  expect_identical(as.integer(json$chosen_size), fit$chosen_size)
  expect_identical(json$candidates, fit$candidates)
  for (field in c("best", "penalty", "bin_width")) {
    expect_identical(as_float(json[[field]]), fit[[field]], label = field)
  }
  hull <- json$hull
  expect_identical(vapply(hull, function(p) as.integer(p$size), 1L), fit$hull$size)
  expect_identical(as_float(vapply(hull, function(p) p$score, 1)), fit$hull$score)
  expect_identical(as_float(vapply(hull, function(p) p$penalised, 1)), fit$hull$penalised)
  expect_identical(vapply(hull, function(p) p$chosen, TRUE), fit$hull$chosen)
  expect_identical(as.integer(json$lst1), fit$lst1)
  expect_identical(as.integer(json$lst0), fit$lst0)
  expect_identical(as.integer(json$model$size), fit$model$size)
  expect_identical(json$model$terms, fit$model$terms)
  expect_identical(json$model$complement_terms, fit$model$complement_terms)
  expect_identical(matrix(unlist(json$hist), 100L, 20L), unname(fit$hist))
  expect_identical(json$predictors, fit$predictors)

  groups <- json$groups
  expect_identical(vapply(groups, `[[`, "", "group"), fit$groups$group)
  expect_identical(vapply(groups, `[[`, 1, "rows"), as.numeric(fit$groups$rows))
  expect_identical(vapply(groups, `[[`, 1, "weight"), as.numeric(fit$groups$weight))
  # The same group table, number for number.
  if (fit$mode == "regression") {
    expect_identical(vapply(groups, `[[`, 1, "mean"), fit$groups$mean)
  } else {
    expect_identical(vapply(groups, `[[`, 1, "events"), as.numeric(fit$groups$events))
    median <- vapply(groups, function(g) as.numeric(g$median_time), 1)
    expect_identical(median, fit$groups$median_time)
  }
  expect_identical(vapply(json$neither, as.integer, 1L), fit$neither)
  expect_identical(json$groups_score, fit$groups_score)
  expect_identical(json$response_shift, fit$response_shift)
}

test_that("regression results equal the command-line tool's --json", {
  cli_tool()
  d <- planted_regression(n = 200, seed = 31, missing = 50)
  w <- rep(c(1, 3, 0, 2), length.out = 200)
  d$y <- d$y - 2  # negative responses are values
  d$y[c(5, 50)] <- NA  # missing responses leave their rows out
  columns <- c(as.data.frame(d$x), list(y = d$y, w = w))
  cases <- list(
    list(fit = function() boolsplit(d$x, d$y, weights = w),
         args = c("--response", "y", "--weight", "w", "--predictors", paste(colnames(d$x), collapse = ","))),
    list(fit = function() boolsplit(d$x, d$y, max_terms = 3, max_sizes = c(2, 2, 1),
                                    penalty = 0.125, balance = 0.5),
         args = c("--response", "y", "--predictors", paste(colnames(d$x), collapse = ","),
                  "--max-terms", "3", "--max-sizes", "2,2,1", "--penalty", "0.125",
                  "--balance", "0.5")))
  for (case in cases) {
    expect_same_as_tool(case$fit(), run_tool(columns, case$args))
  }
})

test_that("survival results equal the command-line tool's --json", {
  cli_tool()
  d <- planted_survival(n = 200, seed = 12)
  d$x[sample(length(d$x), 60)] <- NA
  w <- rep(c(2, 1), length.out = 200)
  columns <- c(as.data.frame(d$x), list(time = d$time, event = d$event, w = w))
  fit <- boolsplit(d$x, time = d$time, event = d$event, weights = w)
  json <- run_tool(columns, c("--time", "time", "--event", "event", "--weight", "w"))
  expect_same_as_tool(fit, json)
})

test_that("the Kaplan-Meier curves of plot(type = \"km\") are those of the tool's SVG", {
  tool <- cli_tool()
  d <- planted_survival(n = 200, seed = 12)
  d$x[c(4, 40, 90), "p3"] <- NA
  w <- rep(c(2, 1, 0), length.out = 200)
  fit <- boolsplit(d$x, time = d$time, event = d$event, weights = w)
  csv <- tempfile(fileext = ".csv")
  svg <- tempfile(fileext = ".svg")
  pdf <- tempfile(fileext = ".pdf")
  on.exit(unlink(c(csv, svg, pdf)))
  write_search_csv(c(as.data.frame(d$x), list(time = d$time, event = d$event, w = w)), csv)
  status <- system2(tool, c("search", shQuote(csv), "--time", "time", "--event", "event",
                            "--weight", "w", "--plot", shQuote(svg), "-q"), stdout = FALSE)
  expect_identical(status, 0L)
  text <- paste(readLines(svg), collapse = "\n")
  grDevices::pdf(pdf)
  drawn <- plot(fit, type = "km")
  grDevices::dev.off()
  attribute <- function(group, name) {
    pattern <- paste0('<g class="km" data-group="', group, '"[^>]*>\\s*<path class="km-curve"',
                      '[^>]* data-', name, '="([^"]*)"')
    found <- regmatches(text, regexec(pattern, text))[[1L]]
    expect_length(found, 2L)
    as.numeric(strsplit(found[2L], " ")[[1L]])
  }
  for (k in 1:2) {
    curve <- drawn$curves[[k]]
    group <- if (k == 1L) 1L else 0L
    expect_equal(attribute(group, "time"), curve$time, tolerance = 1e-8)  # times as printed
    expect_equal(attribute(group, "survival"), curve$surv, tolerance = 1e-15)
    expect_identical(attribute(group, "at-risk"), curve$n.risk)
    expect_identical(attribute(group, "events"), curve$n.event)
  }
})

test_that("the validation run equals the command-line tool's", {
  cli_tool()
  d <- planted_survival(n = 160, seed = 21)
  w <- rep(c(1, 2, 0), length.out = 160)
  columns <- c(as.data.frame(d$x), list(time = d$time, event = d$event, w = w))
  fit <- boolsplit(d$x, time = d$time, event = d$event, weights = w, max_sizes = c(2, 1),
                   permutations = 9, cv = 4, seed = 31)
  json <- run_tool(columns, c("--time", "time", "--event", "event", "--weight", "w",
                              "--max-sizes", "2,1", "--permutations", "9", "--cv", "4",
                              "--seed", "31"))
  t <- json$permutation_test
  expect_identical(as_float(t$statistic), fit$permutation_test$statistic)
  expect_identical(t$p_value, fit$permutation_test$p_value)
  expect_identical(as_float(t$permuted), fit$permutation_test$permuted)
  cv <- json$cross_validation
  expect_identical(as.integer(cv$chosen_size), fit$cross_validation$chosen_size)
  expect_identical(vapply(cv$table, function(r) as.integer(r$folds), 1L), fit$cv$folds)
  expect_equal(vapply(cv$table, function(r) r$mean, 1), fit$cv$mean, tolerance = 1e-15)
  expect_equal(vapply(cv$table, function(r) if (is.na(r$std_error)) NA_real_ else r$std_error, 1),
               fit$cv$std_error, tolerance = 1e-15)
  expect_identical(vapply(json$sizes, function(r) as.integer(r$size), 1L), fit$sizes$size)
  expect_identical(as_float(vapply(json$sizes, function(r) r$score, 1)), fit$sizes$score)
})

test_that("a validation without a split equals the command-line tool's", {
  cli_tool()
  d <- no_split_data()
  common <- c("--max-sizes", "2,1", "--permutations", "7", "--cv", "3", "--seed", "12")
  cases <- list(
    regression = list(fit = boolsplit(d$x, d$y, max_sizes = c(2, 1), permutations = 7, cv = 3,
                                      seed = 12),
                      columns = c(as.data.frame(d$x), list(y = d$y)),
                      args = c("--response", "y", common)),
    survival = list(fit = boolsplit(d$x, time = d$time, event = d$event, max_sizes = c(2, 1),
                                    permutations = 7, cv = 3, seed = 12),
                    columns = c(as.data.frame(d$x), list(time = d$time, event = d$event)),
                    args = c("--time", "time", "--event", "event", common)))
  for (mode in names(cases)) {
    fit <- cases[[mode]]$fit
    json <- run_tool(cases[[mode]]$columns, cases[[mode]]$args)
    expect_false(json$split_found, label = mode)
    t <- json$permutation_test
    expect_identical(as_float(t$statistic), fit$permutation_test$statistic)
    expect_identical(c(t$exceed, t$p_value),
                     c(as.numeric(fit$permutation_test$exceed), fit$permutation_test$p_value))
    expect_identical(as_float(t$permuted), fit$permutation_test$permuted)
    cv <- json$cross_validation
    expect_identical(as.integer(cv$chosen_size), fit$cross_validation$chosen_size)
    expect_identical(length(cv$table), nrow(fit$cv))
    expect_identical(length(json$sizes), nrow(fit$sizes))
  }
})

test_that("the largest seed, given as text, is the tool's --seed of the same digits", {
  cli_tool()
  d <- planted_regression(n = 150, seed = 23)
  seed <- "18446744073709551615"
  columns <- c(as.data.frame(d$x), list(y = d$y))
  fit <- boolsplit(d$x, d$y, max_sizes = c(2, 1), permutations = 9, cv = 3, seed = seed)
  json <- run_tool(columns, c("--response", "y", "--max-sizes", "2,1", "--permutations", "9",
                              "--cv", "3", "--seed", seed))
  t <- json$permutation_test
  expect_identical(c(t$exceed, t$p_value),
                   c(as.numeric(fit$permutation_test$exceed), fit$permutation_test$p_value))
  expect_identical(as_float(t$permuted), fit$permutation_test$permuted)
  # the same folds, row by row
  folds <- json$cross_validation$row_folds
  expect_identical(as.integer(unlist(folds)), as.vector(fit$cv_row_folds))
  expect_identical(as.integer(json$cross_validation$chosen_size), fit$cross_validation$chosen_size)
  expect_identical(fit$permutation_test$seed, seed)
})

# The search plan the tool shows when its standard error is a terminal
# (script(1) gives it one): the counts of step 1 and of each later step,
# whether they are exact, the predictors and the threads. With `stop` the
# tool is ended by SIGTERM once the plan is out, for a search too long to
# wait for (a command started in the background ignores SIGINT, and the
# tool keeps it ignored).
tool_plan <- function(columns, arguments, stop = FALSE) {
  tool <- cli_tool()
  script <- Sys.which("script")
  if (!nzchar(script)) testthat::skip("script(1) is not installed: no terminal for the tool")
  csv <- tempfile(fileext = ".csv")
  shown <- tempfile()
  pid <- tempfile()
  on.exit(unlink(c(csv, shown, pid)))
  write_search_csv(columns, csv)
  command <- paste("echo $$ >", shQuote(pid), "; exec", shQuote(tool), "search", shQuote(csv),
                   paste(shQuote(arguments), collapse = " "), "> /dev/null")
  run <- c("-qec", shQuote(command), shQuote(shown))
  read_shown <- function() {
    if (file.exists(shown)) paste(readLines(shown, warn = FALSE), collapse = "\n") else ""
  }
  if (!stop) {
    system2(script, run, stdout = FALSE, stderr = FALSE)
  } else {
    system2(script, run, stdout = FALSE, stderr = FALSE, wait = FALSE)
    # the plan is shown within about 1.5 s of the start; the bound only
    # keeps a broken tool from hanging the tests
    for (i in 1:600) {
      if (grepl("estimated time:", read_shown(), fixed = TRUE) && file.exists(pid)) break
      Sys.sleep(0.1)
    }
    if (file.exists(pid)) tools::pskill(as.integer(readLines(pid)), tools::SIGTERM)
    for (i in 1:100) {
      if (!file.exists(pid) || !tools::pskill(as.integer(readLines(pid)), 0L)) break
      Sys.sleep(0.1)
    }
  }
  text <- read_shown()
  number <- function(s) as.numeric(gsub(",", "", s))
  field <- function(pattern) {
    found <- regmatches(text, regexec(pattern, text))[[1L]]
    if (length(found) == 0L) stop("the tool showed no such plan line: ", pattern, "\n", text)
    found[-1L]
  }
  first <- field("step 1: +(at most )?([0-9,]+) candidates over ([0-9]+) predictors, ([0-9,]+) scorings")
  later <- field("steps 2-11: +(at most )?([0-9,]+) candidates each [^,]*, ([0-9,]+) scorings")
  threads <- field("on ([0-9]+) threads? \\(at")
  list(counts = c(number(first[2L]), number(first[4L]), number(later[2L]), number(later[3L])),
       exact = first[1L] == "", predictors = as.integer(first[3L]),
       threads = as.integer(threads[1L]))
}

test_that("estimate() gives the counts and threads of the tool's plan", {
  cli_tool()
  r <- planted_regression(n = 200, seed = 31, missing = 40)
  r$y[c(3, 9)] <- NA
  w <- rep(c(1, 0, 2), length.out = 200)
  regression <- c(as.data.frame(r$x), list(y = r$y, w = w))
  s <- planted_survival(n = 150, seed = 7)
  survival <- c(as.data.frame(s$x), list(time = s$time, event = s$event))
  set.seed(8)
  wide <- matrix(rbinom(40 * 30, 1, 0.5), 40, dimnames = list(NULL, paste0("w", 1:30)))
  cases <- list(
    list(estimate = function() estimate(r$x, r$y, weights = w, threads = 0),
         columns = regression, args = c("--response", "y", "--weight", "w", "--threads", "0")),
    list(estimate = function() estimate(r$x, r$y, max_terms = 3, max_sizes = c(2, 2, 1),
                                        penalty = 0.125, balance = 0.5, threads = 2),
         columns = regression,
         args = c("--response", "y", "--predictors", paste(colnames(r$x), collapse = ","),
                  "--max-terms", "3", "--max-sizes", "2,2,1", "--penalty", "0.125",
                  "--balance", "0.5", "--threads", "2")),
    list(estimate = function() estimate(r$x[, 1:5], r$y, max_terms = 1, min_group = 0),
         columns = regression,
         args = c("--response", "y", "--predictors", "p1,p2,p3,p4,p5", "--max-terms", "1",
                  "--min-group", "0")),
    list(estimate = function() estimate(s$x, time = s$time, event = s$event,
                                        max_terms = 4, max_sizes = c(3, 2), min_events = 8),
         columns = survival,
         args = c("--time", "time", "--event", "event", "--max-terms", "4",
                  "--max-sizes", "3,2", "--min-events", "8")),
    # counts that are bounds, far beyond 32 bits, of a search the tool is
    # stopped in; one thread per core (the library's choice for a large
    # search)
    list(estimate = function() estimate(wide, rnorm(40), max_terms = 4,
                                        max_sizes = c(5, 4, 3, 1)),
         columns = c(as.data.frame(wide), list(y = seq_len(40) %% 7)),
         args = c("--response", "y", "--max-terms", "4", "--max-sizes", "5,4,3,1"),
         stop = TRUE))
  for (case in cases) {
    e <- case$estimate()
    plan <- tool_plan(case$columns, case$args, isTRUE(case$stop))
    label <- paste(case$args, collapse = " ")
    expect_identical(c(e$first_step_candidates, e$first_step_scorings,
                       e$later_step_candidates, e$later_step_scorings),
                     plan$counts, label = label)
    expect_identical(e$exact, plan$exact, label = label)
    expect_identical(e$predictors, plan$predictors, label = label)
    expect_identical(e$threads, plan$threads, label = label)
  }
})
