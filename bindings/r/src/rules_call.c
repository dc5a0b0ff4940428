/*
 * The library's shared rules that R reaches outside a fit
 * (include/boolsplit_model.h): the group of new rows under a fit's output
 * lists (predict), the texts of the reasons of neither group, and the
 * library's version.
 */
#include <stdint.h>

#include <R.h>
#include <Rinternals.h>

#include "boolsplit_fit.h"
#include "boolsplit_model.h"
#include "glue.h"

/* The group of every row of x (n x nv, 0/1/NA) under the output lists
 * lst1 and lst0, as the scoring forms it: TRUE (the expression), FALSE
 * (its complement) or NA (a predictor the model names is missing). */
SEXP boolsplit_r_classify(SEXP x, SEXP lst1, SEXP lst0) {
  SEXP dim = getAttrib(x, R_DimSymbol);
  if (!isMatrix(x) || XLENGTH(dim) != 2) error("boolsplit: 'x' must be a matrix");
  const int32_t n = INTEGER(dim)[0], nv = INTEGER(dim)[1];
  const size_t cells = (size_t)n * (size_t)nv;
  int8_t *bytes = (int8_t *)R_alloc(cells + 1, sizeof(int8_t));
  arg_binary(x, "newdata", bytes, (R_xlen_t)cells);
  int32_t *xi = (int32_t *)R_alloc(cells + 1, sizeof(int32_t));
  for (size_t i = 0; i < cells; ++i) xi[i] = bytes[i];
  /* the lists as the fit wrote them, then -1 to end them */
  const R_xlen_t len1 = arg_length(lst1, "lst1", -1, 0), len0 = arg_length(lst0, "lst0", -1, 0);
  const R_xlen_t len = (len1 > len0 ? len1 : len0) + 1;
  int32_t *a = (int32_t *)R_alloc((size_t)len, sizeof(int32_t));
  int32_t *b = (int32_t *)R_alloc((size_t)len, sizeof(int32_t));
  for (R_xlen_t i = 0; i < len; ++i) a[i] = b[i] = -1;
  arg_ints(lst1, "lst1", a, len1);
  arg_ints(lst0, "lst0", b, len0);
  int32_t *group = (int32_t *)R_alloc((size_t)(n > 0 ? n : 1), sizeof(int32_t));
  if (n > 0 && boolsplit_classify_rows(n, nv, xi, NULL, NULL, a, b, (int32_t)len, group) != 0)
    error("boolsplit: the model's output lists do not fit the data's columns");
  return new_groups(group, n);
}

/* What each reason of neither group says, named as the fit's counts of
 * them: missing_predictor, zero_weight, missing_response. */
SEXP boolsplit_r_neither_texts(void) {
  static const char *const names[] = {"missing_predictor", "zero_weight", "missing_response",
                                      NULL};
  static const int32_t codes[] = {BOOLSPLIT_NEITHER_MISSING_PREDICTOR,
                                  BOOLSPLIT_NEITHER_ZERO_WEIGHT,
                                  BOOLSPLIT_NEITHER_MISSING_RESPONSE};
  SEXP out = PROTECT(new_list(names));
  for (int i = 0; i < 3; ++i) list_set(out, names[i], mkString(boolsplit_neither_text(codes[i])));
  UNPROTECT(1);
  return out;
}

SEXP boolsplit_r_version(void) { return mkString(boolsplit_version()); }
