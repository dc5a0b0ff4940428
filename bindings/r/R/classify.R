# Which group each row falls in, by the rule the search's scoring uses for
# one term and one list:
#   - a term is satisfied when every member equals the list's literal value;
#     it is undetermined when no member contradicts it but one is missing;
#   - a list is true when some term is satisfied, undetermined when none is
#     but one is undetermined, false otherwise.
# A row is in the expression group when lst1 is true, in the complement
# group when lst1 is not true and lst0 is; otherwise in neither (NA).

# -1 false, 0 undetermined, 1 true, per row of the 0/1/NA matrix x.
list_value <- function(x, terms, literal) {
  value <- rep(-1L, nrow(x))
  for (term in terms) {
    block <- x[, term, drop = FALSE]
    contradicted <- rowSums(block == 1 - literal, na.rm = TRUE) > 0
    missing <- rowSums(is.na(block)) > 0
    satisfied <- !contradicted & !missing
    undetermined <- !contradicted & missing
    value[satisfied] <- 1L
    value[undetermined & value < 0L] <- 0L
  }
  value
}

# TRUE (expression group), FALSE (complement group) or NA per row.
classify_rows <- function(x, lst1, lst0) {
  in_expression <- list_value(x, output_list_terms(lst1), 1L) == 1L
  in_complement <- !in_expression & list_value(x, output_list_terms(lst0), 0L) == 1L
  group <- rep(NA, nrow(x))
  group[in_expression] <- TRUE
  group[in_complement] <- FALSE
  group
}
