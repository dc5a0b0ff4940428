# print, summary and plot show the model over the column names.

test_that("print and summary show both forms, the groups and the hull", {
  d <- planted_regression()
  fit <- boolsplit(as.data.frame(d$x), d$y)
  printed <- capture.output(print(fit))
  expect_match(printed, "expression: (p1 & p2) | p5", fixed = TRUE, all = FALSE)
  expect_match(printed, "complement: .*!p5", all = FALSE)
  expect_match(printed, "^ *expression true +[0-9]+ +[0-9]+ +[0-9.]+$", all = FALSE)
  expect_match(printed, "Chosen model, size 3", all = FALSE)

  summarised <- capture.output(print(summary(fit)))
  expect_match(summarised, "Hull of best score", all = FALSE)
  expect_match(summarised, "chosen automatically", all = FALSE)
  expect_match(summarised, paste("Candidates scored:", fit$candidates), all = FALSE)
  expect_identical(sum(grepl("\\*$", summarised)), 1L)
})

test_that("the expression text evaluates to the fitted groups", {
  d <- planted_regression()
  names <- c("age > 60", "p2", "p3", "p4", "p5", "p6", "p7", "p8")
  x <- d$x
  colnames(x) <- names
  fit <- boolsplit(x, d$y)
  expect_identical(fit$model$expression, "(`age > 60` & p2) | p5")
  data <- as.data.frame(x, optional = TRUE)
  expect_identical(eval(str2lang(fit$model$expression), data), fit$fitted)
  expect_identical(!eval(str2lang(fit$model$complement), data), fit$fitted)
})

test_that("names with backticks, backslashes and words of R read back", {
  d <- planted_regression()
  x <- d$x
  colnames(x)[c(1, 2, 5)] <- c("a`b", "c\\d", "if")
  fit <- boolsplit(x, d$y)
  expect_identical(fit$model$expression, "(`a\\`b` & `c\\\\d`) | `if`")
  data <- as.data.frame(x, optional = TRUE)
  expect_identical(eval(str2lang(fit$model$expression), data), fit$fitted)
  expect_identical(!eval(str2lang(fit$model$complement), data), fit$fitted)
})

test_that("a matrix without column names gets x1, x2, ...", {
  d <- planted_regression(n = 60)
  fit <- boolsplit(unname(d$x), d$y)
  expect_identical(fit$predictors, paste0("x", 1:8))
})

test_that("plot draws the hull and the histogram, also without results", {
  d <- planted_regression(n = 80)
  fit <- boolsplit(d$x, d$y)
  file <- tempfile(fileext = ".pdf")
  on.exit(unlink(file))
  grDevices::pdf(file)
  expect_invisible(plot(fit))
  plot(fit, which = "histogram")
  suppressWarnings(none <- boolsplit(d$x, d$y, penalty = 1000))
  plot(none)
  grDevices::dev.off()
  expect_gt(file.size(file), 0)
})

# Every legend the package draws in the histogram panel, as it is called.
histogram_key <- function(fit) {
  seen <- new.env()
  seen$legends <- list()
  suppressMessages(trace("legend", print = FALSE, where = asNamespace("boolsplit"),
                         tracer = bquote(assign("legends", envir = .(seen),
                                                c(get("legends", envir = .(seen)),
                                                  list(list(title = title, legend = legend)))))))
  on.exit(suppressMessages(untrace("legend", where = asNamespace("boolsplit"))))
  plot(fit, which = "histogram")
  seen$legends
}

test_that("both panels share the score range and the histogram has a colour key", {
  d <- planted_regression(n = 200)
  fit <- boolsplit(d$x, d$y, penalty = 0)
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  plot(fit, which = "hull")
  hull_range <- par("usr")[3:4]
  legends <- histogram_key(fit)
  expect_equal(par("usr")[3:4], hull_range)
  top <- max(max(fit$hull$score), max(which(rowSums(fit$hist) > 0)) * fit$bin_width)
  expect_equal(hull_range, c(0, top) + c(-0.04, 0.04) * top)
  key <- Filter(function(l) identical(l$title, "candidates\nin a bin"), legends)
  expect_length(key, 1L)
  marks <- 10^(0:floor(log10(max(fit$hist))))
  expect_identical(trimws(key[[1]]$legend), format(marks, big.mark = ",", scientific = FALSE,
                                                   trim = TRUE))
})

test_that("counts beyond 32 bits are printed and keyed in full", {
  # the counts are doubles, whole and exact beyond R's 32-bit integers
  d <- planted_regression(n = 120)
  fit <- boolsplit(d$x, d$y, penalty = 0)
  expect_type(fit$candidates, "double")
  expect_type(fit$hist, "double")
  expect_identical(fit$candidates, round(fit$candidates))
  expect_gt(fit$candidates, sum(fit$hist) - 1)
  # a search of more candidates than 2^31, as the library reports it
  fit$candidates <- 3000000001
  top <- which.max(fit$hist)
  fit$hist[top] <- 5e9 + 7
  expect_match(capture.output(print(summary(fit))), "Candidates scored: 3000000001",
               fixed = TRUE, all = FALSE)
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  key <- Filter(function(l) identical(l$title, "candidates\nin a bin"), histogram_key(fit))
  expect_length(key, 1L)
  expect_identical(trimws(tail(key[[1]]$legend, 1L)), "1,000,000,000")
  expect_length(key[[1]]$legend, 10L)
})

test_that("a search and its plot on a device write no file", {
  d <- planted_regression(n = 60)
  folder <- tempfile("boolsplit-files")
  dir.create(folder)
  old <- setwd(folder)
  on.exit({ setwd(old); unlink(folder, recursive = TRUE) })
  grDevices::pdf(NULL)
  plot(boolsplit(d$x, d$y))
  grDevices::dev.off()
  expect_identical(list.files(folder, all.files = TRUE, no.. = TRUE), character())
})

test_that("the package's version is the library's", {
  expect_identical(packageVersion("boolsplit"), package_version(boolsplit:::boolsplit_version()))
})

test_that("the fit's notes are messages beside the results", {
  # 1 and 1 + 1e-9 are two responses the search's floats cannot tell apart
  d <- planted_regression(n = 60, seed = 12)
  y <- d$y
  y[1:2] <- c(1, 1 + 1e-9)
  expect_message(fit <- boolsplit(d$x, y),
                 "60 distinct responses become 59 distinct values in the search's 32-bit floats")
  expect_s3_class(fit, "boolsplit")
})

test_that("the README's R survival sample is what print and summary show", {
  skip_if_not_installed("survival")
  readme <- readme_text()
  section <- readme[seq(which(readme == "## R"), length(readme))]
  section <- section[seq_len(which(startsWith(section, "## "))[2L] - 1L)]
  fences <- which(startsWith(section, "```"))
  block <- function(i) section[seq(fences[i] + 1L, length.out = fences[i + 1L] - fences[i] - 1L)]
  blocks <- lapply(seq(1L, length(fences) - 1L, by = 2L), block)
  code <- Filter(function(b) any(grepl("examples/pbc.csv", b, fixed = TRUE)), blocks)[[1L]]
  shown <- Filter(function(b) any(startsWith(b, "Floors: ")), blocks)
  expect_length(shown, 1L)
  in_summary <- Filter(function(b) any(startsWith(b, "Cross-validated held-out score")), blocks)
  expect_length(in_summary, 1L)
  table <- Sys.getenv("BOOLSPLIT_OPTIONS_TABLE", file.path("..", "..", "..", "..", "tests", "x"))
  env <- new.env()
  old <- setwd(dirname(dirname(normalizePath(table, mustWork = FALSE))))
  on.exit(setwd(old))
  library(survival)
  eval(parse(text = code[!grepl("^(fit$|summary\\()", code)]), env)
  printed <- capture.output(print(env$fit))
  summarised <- capture.output(print(summary(env$fit)))
  trim <- function(lines) sub(" +$", "", lines[lines != "..."])
  for (line in trim(shown[[1L]])) expect_true(line %in% trim(printed), label = line)
  for (line in trim(in_summary[[1L]])) expect_true(line %in% trim(summarised), label = line)
})
