# print, summary, predict, prune, nobs and formula methods of "boolsplit" objects.

format_number <- function(v, digits) format(signif(v, digits), digits = digits)

# A table as print.data.frame shows it without row names, every column in
# full on one line (no wrapping of wide tables): the columns named in
# `left` (text such as expressions) left-aligned under their names, the
# others right-aligned. NA prints as an empty cell.
print_columns <- function(table, left = character()) {
  columns <- lapply(names(table), function(name) {
    cells <- as.character(table[[name]])
    cells[is.na(cells)] <- ""
    format(c(name, cells), justify = if (name %in% left) "left" else "right")
  })
  lines <- do.call(paste, c(columns, sep = " "))
  cat(sub(" +$", "", paste0(" ", lines)), sep = "\n")
  invisible(table)
}

print_header <- function(x) {
  cat("boolsplit search (", x$mode, ", ", length(x$fitted), " observations, ",
      length(x$predictors), " predictors)\n", sep = "")
  cat("Status ", x$status, ": ", x$status_text, "\n", sep = "")
  print_floors(x)
}

# The floors in force: the least weight and events either group holds.
print_floors <- function(x) {
  f <- x$floors
  if (is.null(f)) return(invisible())
  group <- if (f$min_group > 0) {
    paste0("at least ", f$min_group, " of weight in each group",
           if (f$automatic_min_group) paste0(" (automatic: 5% of ",
                                             format(f$total_weight, scientific = FALSE),
                                             ", at least 5)"))
  } else "no floor on the groups' weight"
  events <- if (x$mode != "survival") NULL
            else if (f$min_events > 0) paste0("at least ", f$min_events, " events in each group",
                                              if (f$automatic_min_events) " (automatic)")
            else "no floor on the groups' events"
  cat("Floors: ", paste(c(group, events), collapse = "; "), "\n", sep = "")
}

print_model <- function(x) {
  if (!identical(x$size_asked, "chosen")) {
    cat(if (identical(x$size_asked, "cv")) "Model of the cross-validated size, "
        else "Model of the size asked for, ",
        x$size, if (x$size == x$chosen_size) " (also the search's choice)"
        else paste0(" (the search chose size ", x$chosen_size, ")"), ":\n", sep = "")
  } else if (x$chosen_size >= 1L) {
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
  if (x$mode == "survival" && x$zero_time_events > 0) {
    cat(format(x$zero_time_events, scientific = FALSE),
        " events at time 0 take no part in the log-rank score (scored_events leaves them out)\n",
        sep = "")
  }
}

# One effect as a line: the estimate, its 95 % interval and p-value, or the
# reason there is none.
effect_line <- function(e, digits) {
  what <- if (e$kind == "hazard ratio") "hazard ratio" else "mean difference"
  line <- paste0(what, " ", format_number(e$estimate, digits))
  if (e$status == 0L) {
    line <- paste0(line, ", 95% CI ", format_number(e$lower, digits), " to ",
                   format_number(e$upper, digits), ", p = ", format_number(e$p_value, digits))
  } else {
    line <- paste0(line, " (", e$status_text, ")")
  }
  line
}

print_effect <- function(x, digits) {
  if (is.null(x$effect)) return(invisible())
  versus <- if (x$mode == "survival") "expression group against complement"
            else "expression group minus complement"
  cat("Effect (", versus, "): ", effect_line(x$effect, digits),
      "; not adjusted for the search\n", sep = "")
  if (!is.null(x$held_out_effect)) {
    cat("Held-out effect (", x$cross_validation$folds, " folds): ",
        effect_line(x$held_out_effect, digits), "\n", sep = "")
  }
}

print_bootstrap <- function(x, digits, rows = 10L) {
  b <- x$bootstrap
  if (is.null(b)) return(invisible())
  cat("Bootstrap (", b$resamples, " resamples, seed ", seed_text(b$seed), "): ",
      b$with_model, " with a model; the reported expression came back in ",
      b$same_expression, " (", format_number(100 * b$same_share, digits), "%)\n", sep = "")
  p <- b$predictors[order(-b$predictors$count, seq_len(nrow(b$predictors))), , drop = FALSE]
  p <- p[p$count > 0, , drop = FALSE]
  p <- p[seq_len(min(rows, nrow(p))), , drop = FALSE]
  if (nrow(p)) {
    cat("Predictors in a resample's model:\n")
    p$share <- format_number(p$share, digits)
    print(p, row.names = FALSE)
  }
  terms <- b$terms[seq_len(min(rows, nrow(b$terms))), , drop = FALSE]
  if (nrow(terms)) {
    cat("Terms in a resample's model (* in the reported model):\n")
    terms$share <- format_number(terms$share, digits)
    terms$reported <- ifelse(terms$reported, "*", "")
    print(terms[c("term", "count", "share", "reported")], row.names = FALSE)
  }
}

no_model <- function(x) {
  cat(if (x$status == 2L) "No model was chosen.\n"
      else if (x$split_found) "No model of the size asked for.\n"
      else "No split found: no split of these data scores above 0.\n")
  for (note in x$notes) cat(note, "\n", sep = "")
}

print.boolsplit <- function(x, digits = max(3L, getOption("digits") - 3L), ...) {
  print_header(x)
  if (is.null(x$model)) {
    no_model(x)
    print_validation(x, digits)
    print_bootstrap(x, digits, rows = 5L)
    return(invisible(x))
  }
  print_model(x)
  print_groups(x, digits)
  cat("Penalty ", format_number(x$penalty, digits), " per unit of size; penalised score ",
      if (x$size != x$chosen_size) "of the search's choice ",
      format_number(x$best, digits), "\n", sep = "")
  print_effect(x, digits)
  print_validation(x, digits)
  print_bootstrap(x, digits, rows = 5L)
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
    print_bootstrap(x, digits)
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
  print_effect_table(x, digits)
  print_validation_tables(x, digits)
  print_bootstrap(x, digits, rows = 20L)
  invisible(x)
}

# The effects in full: estimate, interval, standard error, test.
print_effect_table <- function(x, digits) {
  effects <- list(`whole data` = x$effect, `held out` = x$held_out_effect)
  effects <- effects[!vapply(effects, is.null, TRUE)]
  if (!length(effects)) return(invisible())
  kind <- effects[[1L]]$kind
  cat("Effect of the groups (", kind, ", expression group against complement; ",
      if (kind == "hazard ratio") "Cox model, Efron ties, Wald interval"
      else "Welch interval", "):\n", sep = "")
  field <- function(name) vapply(effects, function(e) format_number(e[[name]], digits), "")
  table <- data.frame(estimate = field("estimate"), lower = field("lower"),
                      upper = field("upper"), std_error = field("std_error"),
                      statistic = field("statistic"), p_value = field("p_value"),
                      status = vapply(effects, `[[`, "", "status_text"),
                      row.names = names(effects))
  print(table)
  cat("The whole-data figures are not adjusted for the search that chose the groups;",
      if (!is.null(x$held_out_effect)) "the held-out ones come from models that did not see the rows."
      else "cross-validation (cv =) adds a held-out estimate.", "\n")
}

# The model of `size` of a fit (NULL: the reported one; "cv": the size the
# cross-validation chose) with its output lists, or an error naming why
# there is none.
size_model <- function(object, size) {
  if (is.null(size)) {
    if (is.null(object$model)) {
      stop("the search ended without a model (status ", object$status,
           if (object$status != 2L) ", no split found", ")", call. = FALSE)
    }
    return(c(object$model, list(lst1 = object$lst1, lst0 = object$lst0)))
  }
  if (identical(size, "cv")) {
    if (is.null(object$cross_validation)) {
      stop_input("size = \"cv\" needs a cross-validation: fit with cv = K")
    }
    size <- object$cross_validation$chosen_size
    if (size == 0L) stop_input("the cross-validation chose no size")
  }
  if (!is.numeric(size) || length(size) != 1L || is.na(size) || size != round(size)) {
    stop_input("'size' must be one whole number or \"cv\"")
  }
  model <- object$sizes_models[[as.character(size)]]
  if (is.null(model)) {
    stop_input("the fit has no model of size ", size, " (sizes: ",
               if (length(object$sizes_models)) paste(names(object$sizes_models), collapse = ", ")
               else "none", ")")
  }
  model
}

# The mean response of the reported model's groups from the fit's group
# table, for rows of the groups `group` (TRUE, FALSE or NA): NA for
# neither group, and everywhere without a group table.
group_means <- function(object, group) {
  if (object$mode != "regression") {
    stop_input("the response of a survival fit has no group mean: use type = \"group\"")
  }
  means <- if (is.null(object$groups)) c(NA_real_, NA_real_) else object$groups$mean
  out <- ifelse(group, means[1L], means[2L])
  as.double(out)
}

# The fitted value of every row the fit saw (as a formula's na.action left
# them): its group's mean (regression) or its group, 1, 0 or NA (survival).
fitted.boolsplit <- function(object, ...) {
  group <- object$fitted
  out <- if (object$mode == "regression") group_means(object, group) else as.integer(group)
  stats::napredict(object$na.action, out)
}

# Regression only: the response minus the group's mean.
residuals.boolsplit <- function(object, ...) {
  if (object$mode != "regression") {
    stop_input("residuals are defined for regression fits (a continuous response), ",
               "not for survival fits")
  }
  out <- object$response - group_means(object, object$fitted)
  stats::naresid(object$na.action, out)
}

predict.boolsplit <- function(object, newdata, type = c("group", "response"), size = NULL,
                              ...) {
  type <- match.arg(type)
  if (type == "response") {
    if (object$mode != "regression") {
      stop_input("type = \"response\" gives the group's mean response of a regression fit; ",
                 "a survival fit has type = \"group\" only")
    }
    if (!is.null(size) && size_model(object, size)$size != object$size) {
      stop_input("the group means are those of the reported model (size ", object$size,
                 "): prune(fit, ", deparse(size), ") reports the model of that size")
    }
  }
  group <- predict_group(object, newdata, size)
  if (type == "response") group_means(object, group) else group
}

# The group of every row of newdata (missing or NULL: of the fit's rows)
# under the model of `size`, as size_model reads it.
predict_group <- function(object, newdata, size) {
  model <- size_model(object, size)
  if (missing(newdata) || is.null(newdata)) {
    if (model$size == object$size && !is.null(object$model)) return(object$fitted)
    stop_input("the groups of the rows are those of the reported model (size ", object$size,
               "): give 'newdata' to classify under size ", model$size,
               ", or prune(fit, ", model$size, ")")
  }
  if (!is.null(object$terms)) {
    return(classify_rows(formula_newdata(object, newdata)[, object$predictors, drop = FALSE],
                         model$lst1, model$lst0))
  }
  if (!is.data.frame(newdata) && !is.matrix(newdata)) {
    stop_input("'newdata' must be a matrix or a data frame")
  }
  used <- which(object$predictors %in% unlist(c(model$terms, model$complement_terms)))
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
  classify_rows(x, model$lst1, model$lst0)
}

# The fit with the model of another size as its reported model (its
# groups, curves, effect and row groups): the fit itself when it reports
# that size already, else the fit's call run again with size = (in envir,
# as update() does), which repeats its validation and bootstrap.
prune <- function(tree, ...) UseMethod("prune")

prune.boolsplit <- function(tree, size, envir = parent.frame(), ...) {
  if (missing(size)) stop_input("prune() needs the size: a number or \"cv\"")
  if (identical(size, "cv")) {
    if (identical(tree$size_asked, "cv")) return(tree)
  } else {
    model <- size_model(tree, size)
    if (!is.null(tree$model) && model$size == tree$size && !identical(tree$size_asked, "cv")) {
      return(tree)
    }
  }
  call <- tree$call
  call$size <- size
  eval(call, envir)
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
