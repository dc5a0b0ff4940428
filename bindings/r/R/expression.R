# The readable forms of a model in R's syntax. The library's output lists
# (lst1: 0, then each term's predictor numbers followed by 0, the form
# whose literals test 1; lst0 the complement, whose literals test 0) come
# with their terms already read by the library.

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

# A model of the fit over the column names: both forms as text and as
# lists of column names per term, and its size as the library counts it.
model_description <- function(model, predictors) {
  name_terms <- function(terms) lapply(terms, function(term) predictors[term])
  list(expression = expression_text(model$terms, predictors, 1L),
       complement = expression_text(model$complement_terms, predictors, 0L),
       size = model$size,
       terms = name_terms(model$terms),
       complement_terms = name_terms(model$complement_terms))
}
