# The survival package's own data frames through the formula interface:
# factors of several levels, survival's 1/2 status coding, a predictor with
# missing values; the search is the matrix interface's on the indicators
# built by hand, and its groups give back survdiff's chi-square.

test_that("veteran and lung fit through formulas with factors and cut-offs", {
  skip_if_not_installed("survival")
  veteran <- survival::veteran
  lung <- survival::lung
  lung$female <- factor(lung$sex, 1:2, c("male", "female"))
  Surv <- survival::Surv
  cases <- list(
    list(data = veteran,
         formula = Surv(time, status) ~ celltype + factor(trt) + I(karno >= 60) + I(prior > 0),
         x = cbind(celltypesquamous = veteran$celltype == "squamous",
                   celltypesmallcell = veteran$celltype == "smallcell",
                   celltypeadeno = veteran$celltype == "adeno",
                   celltypelarge = veteran$celltype == "large",
                   "factor(trt)2" = veteran$trt == 2,
                   "I(karno >= 60)" = veteran$karno >= 60,
                   "I(prior > 0)" = veteran$prior > 0),
         event = veteran$status),
    list(data = lung,
         formula = Surv(time, status) ~ female + I(age > 65) + I(ph.ecog >= 2),
         x = cbind(femalefemale = lung$sex == 2, "I(age > 65)" = lung$age > 65,
                   "I(ph.ecog >= 2)" = lung$ph.ecog >= 2),
         event = lung$status - 1))
  for (case in cases) {
    fit <- boolsplit(case$formula, data = case$data, threads = 2)
    x <- case$x * 1
    direct <- boolsplit(x, time = case$data$time, event = case$event, threads = 1)
    expect_identical(fit$predictors, colnames(x))
    for (part in c("status", "chosen_size", "best", "lst1", "lst0", "hull", "fitted", "groups")) {
      expect_identical(fit[[part]], direct[[part]], label = part)
    }
    expect_true(fit$split_found)
    scored <- !is.na(fit$fitted)
    test <- survival::survdiff(Surv(case$data$time[scored], case$event[scored]) ~ fit$fitted[scored])
    expect_equal(fit$groups_score, test$chisq, tolerance = 1e-9)
    expect_identical(predict(fit, case$data), fit$fitted)
  }
})

test_that("y ~ . on a survival data frame names each numeric column to cut", {
  skip_if_not_installed("survival")
  expect_error(boolsplit(survival::Surv(time, status) ~ ., data = survival::veteran),
               "'karno' is numeric with values other than 0 and 1 .*for example I\\(karno > 60\\)")
})
