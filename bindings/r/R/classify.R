# Which group each row falls in, by the library's rule (the one its
# scoring forms the groups with): TRUE (the expression holds), FALSE (its
# complement holds) or NA (a predictor the model names is missing), for
# every row of the 0/1/NA matrix x under a fit's output lists.
classify_rows <- function(x, lst1, lst0) {
  .Call(C_boolsplit_r_classify, x, lst1, lst0)
}
