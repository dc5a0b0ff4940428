# Which group each row falls in: the library's rule (the one its scoring
# forms the groups with). A row missing a predictor the model names is in
# neither group (NA); otherwise it is in the expression group (TRUE) when
# lst1 holds, else in the complement group (FALSE).

# TRUE, FALSE or NA from the library's codes (1, 0, below 0 for neither).
group_of_code <- function(code) {
  group <- rep(NA, length(code))
  group[code == 1L] <- TRUE
  group[code == 0L] <- FALSE
  group
}

# TRUE (expression group), FALSE (complement group) or NA per row of the
# 0/1/NA matrix x.
classify_rows <- function(x, lst1, lst0) {
  storage.mode(x) <- "double"
  group_of_code(.Call(C_boolsplit_r_classify, x, lst1, lst0))
}
