# print, summary, predict, nobs and formula methods of "boolsplit" objects.

format_number <- function(v, digits) format(signif(v, digits), digits = digits)

print_header <- function(x) {
  cat("boolsplit search (", x$mode, ", ", length(x$fitted), " observations, ",
      length(x$predictors), " predictors)\n", sep = "")
  cat("Status ", x$status, ": ", x$status_text, "\n", sep = "")
}

print_model <- function(x) {
  if (x$chosen_size >= 1L) {
    cat("Chosen model, size ", x$chosen_size, ":\n", sep = "")
  } else {
    cat("No hull point has a positive penalised score; the search's best expression:\n")
  }
  cat("  expression: ", x$model$expression, "\n", sep = "")
  cat("  complement: ", x$model$complement, "\n", sep = "")
}

print_groups <- function(x, digits) {
  shown <- x$groups
  for (column in intersect(c("mean", "median_time"), names(shown))) {
    shown[[column]] <- format_number(shown[[column]], digits)
  }
  cat("Groups:\n")
  print(shown, row.names = FALSE)
  texts <- .Call(C_boolsplit_r_neither_texts)
  for (reason in names(x$neither)) {
    if (x$neither[[reason]] > 0) {
      cat(x$neither[[reason]], " rows in neither group (", texts[[reason]], ")\n", sep = "")
    }
  }
  cat("Score of these groups: ", format_number(x$groups_score, digits), "\n", sep = "")
}

no_model <- function(x) {
  cat(if (x$status == 2L) "No model was chosen.\n"
      else "No split found: no split of these data scores above 0.\n")
}

print.boolsplit <- function(x, digits = max(3L, getOption("digits") - 3L), ...) {
  print_header(x)
  if (is.null(x$model)) {
    no_model(x)
    print_validation(x, digits)
    return(invisible(x))
  }
  print_model(x)
  print_groups(x, digits)
  cat("Penalty ", format_number(x$penalty, digits), " per unit of size; penalised score ",
      format_number(x$best, digits), "\n", sep = "")
  print_validation(x, digits)
  invisible(x)
}

summary.boolsplit <- function(object, ...) {
  structure(object, class = c("summary.boolsplit", class(object)))
}

print.summary.boolsplit <- function(x, digits = max(3L, getOption("digits") - 3L), ...) {
  print_header(x)
  cat("Terms per candidate at most ", length(x$max_sizes), ", term sizes at most ",
      paste(x$max_sizes, collapse = ", "),
      if (x$balance > 0) paste0("; balance exponent ", format(x$balance)), "\n", sep = "")
  # a double (64-bit counts): cat() alone would write 3e+09
  cat("Candidates scored: ", format(x$candidates, scientific = FALSE), "\n", sep = "")
  if (is.null(x$model)) {
    no_model(x)
    print_validation_tables(x, digits)
    return(invisible(x))
  }
  print_model(x)
  print_groups(x, digits)
  cat("Hull of best score against model size:\n")
  hull <- x$hull
  hull$score <- format_number(hull$score, digits)
  hull$penalised <- format_number(hull$penalised, digits)
  hull$chosen <- ifelse(hull$chosen, "*", "")
  print(hull, row.names = FALSE)
  cat("Penalty ", format_number(x$penalty, digits), " per unit of size",
      if (x$automatic_penalty) " (chosen automatically)", "\n", sep = "")
  cat("Penalised score of the chosen model: ", format_number(x$best, digits), "\n", sep = "")
  cat("Histogram bin width: ", format_number(x$bin_width, digits), "\n", sep = "")
  print_validation_tables(x, digits)
  invisible(x)
}

# Column positions (in the fit's predictor order) that the model names.
model_columns <- function(object) {
  which(object$predictors %in% unlist(c(object$model$terms, object$model$complement_terms)))
}

predict.boolsplit <- function(object, newdata, ...) {
  if (missing(newdata) || is.null(newdata)) return(object$fitted)
  if (is.null(object$model)) {
    stop("the search ended without a model (status ", object$status,
         if (object$status != 2L) ", no split found", ")", call. = FALSE)
  }
  if (!is.null(object$terms)) {
    return(classify_rows(formula_newdata(object, newdata)[, object$predictors, drop = FALSE],
                         object$lst1, object$lst0))
  }
  if (!is.data.frame(newdata) && !is.matrix(newdata)) {
    stop_input("'newdata' must be a matrix or a data frame")
  }
  used <- model_columns(object)
  needed <- object$predictors[used]
  if (is.null(colnames(newdata))) {
    if (ncol(newdata) != length(object$predictors)) {
      stop_input("'newdata' has no column names and not the ", length(object$predictors),
                 " columns of the data the model was found on")
    }
    colnames(newdata) <- object$predictors
  }
  absent <- setdiff(needed, colnames(newdata))
  if (length(absent)) {
    stop_input("'newdata' lacks the columns the model uses: ", paste(absent, collapse = ", "))
  }
  x <- matrix(NA_real_, nrow = nrow(newdata), ncol = length(object$predictors))
  if (length(used) && nrow(newdata)) {
    x[, used] <- predictor_matrix(newdata[, needed, drop = FALSE], "newdata")
  }
  classify_rows(x, object$lst1, object$lst0)
}

# The observations the search used: weight above 0 and a response (or
# time) that is not NA, as the library counts them. Rows that the chosen
# model puts in neither group for a missing predictor count too:
# candidates without that predictor scored them.
nobs.boolsplit <- function(object, ...) {
  as.integer(object$usable_rows)
}

formula.boolsplit <- function(x, ...) {
  if (is.null(x$terms)) {
    stop_input("this fit came from the matrix interface and has no formula")
  }
  stats::formula(x$terms)
}
