# The vignette's code runs as it stands (R CMD check builds the vignette
# itself, which needs LaTeX; this runs its code without): no error, no
# warning, every plot drawn.

vignette_source <- function() {
  candidates <- c(file.path("..", "..", "vignettes", "boolsplit.Rnw"),
                  file.path("..", "vignettes", "boolsplit.Rnw"),
                  system.file("doc", "boolsplit.Rnw", package = "boolsplit"))
  found <- candidates[nzchar(candidates) & file.exists(candidates)]
  if (length(found) == 0L) testthat::skip("the vignette's source is not at hand")
  found[1L]
}

test_that("the vignette's code runs without an error or a warning", {
  source <- vignette_source()
  code <- tempfile(fileext = ".R")
  on.exit(unlink(code))
  utils::Stangle(source, output = code, quiet = TRUE)
  old <- options(warn = 2)
  on.exit(options(old), add = TRUE)
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off(), add = TRUE)
  env <- new.env(parent = globalenv())
  utils::capture.output(sys.source(code, envir = env))
  # the planted expression of the bundled data comes back
  expect_identical(env$fit$model$expression, "(smoker & diabetic) | obese")
  expect_identical(env$big$permutation_test$seed, "18446744073709551615")
})
