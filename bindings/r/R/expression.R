# The library's output lists and their readable forms.
#
# An output list is 0, then for each term its members (predictor numbers
# 1..nv) followed by 0: c(0, 3, 5, 0, 2, 0) is the two terms {3, 5} and {2}.
# lst1 is the form whose literals test 1 (a term is true when all its
# predictors are 1), lst0 the form whose literals test 0; they are
# complements of each other.

# List of integer vectors, one per term (the library's reading).
output_list_terms <- function(lst) .Call(C_boolsplit_r_terms, as.integer(lst))

# Names usable in an R expression: non-syntactic names (and ..., ..1 and
# the like, which are syntactic but mean something else) in backticks, a
# backslash or backtick inside escaped, so that str2lang() gives the name back.
quoted_names <- function(names) {
  plain <- make.names(names) == names & !grepl("^\\.\\.(\\.|[0-9]+)$", names)
  escaped <- gsub("`", "\\\\`", gsub("\\", "\\\\", names, fixed = TRUE))
  ifelse(plain, names, paste0("`", escaped, "`"))
}

# R syntax, so that the text can be evaluated on the data:
# "(a & b) | c" for literals testing 1, "(!a & !b) | !c" for 0.
expression_text <- function(terms, predictors, literal) {
  if (length(terms) == 0L) return("FALSE")
  prefix <- if (literal == 1L) "" else "!"
  names <- quoted_names(predictors)
  parts <- vapply(terms, function(term) {
    text <- paste0(prefix, names[term], collapse = " & ")
    if (length(term) > 1L && length(terms) > 1L) paste0("(", text, ")") else text
  }, character(1))
  paste(parts, collapse = " | ")
}

# The chosen model over the column names: both forms as text and as
# lists of column names per term, and its size as the library counts it
# (terms of both forms, minus 1).
model_description <- function(lst1, lst0, predictors) {
  terms1 <- output_list_terms(lst1)
  terms0 <- output_list_terms(lst0)
  name_terms <- function(terms) lapply(terms, function(term) predictors[term])
  list(expression = expression_text(terms1, predictors, 1L),
       complement = expression_text(terms0, predictors, 0L),
       size = length(terms1) + length(terms0) - 1L,
       terms = name_terms(terms1),
       complement_terms = name_terms(terms0))
}
