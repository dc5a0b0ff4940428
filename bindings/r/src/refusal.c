/*
 * boolsplit_r_refusal: why the library refuses a search (status 5), in its
 * own words with the limit it applies ("at most 34 predictors with a first
 * term size of 10, not 40"); "" when it does not refuse it.
 *
 * Inputs: nv (one whole number) and max_sizes (mxterm whole numbers, as
 * boolsplit() hands them to the search). Returns character(1).
 *
 * The library's re-entrant search checks the arguments dolum_ checks
 * before it looks at any data, so it is asked with no rows; its cancel
 * flag, set beforehand, stops at once a search its checks let through.
 */
#include <R.h>
#include <Rinternals.h>

#include "boolsplit_search.h"
#include "glue.h"

SEXP boolsplit_r_refusal(SEXP nv, SEXP max_sizes) {
  if (!isInteger(nv) || XLENGTH(nv) != 1 || INTEGER(nv)[0] == NA_INTEGER)
    error("boolsplit: 'nv' must be one integer");
  if (!isInteger(max_sizes) || XLENGTH(max_sizes) < 1 || XLENGTH(max_sizes) > BOOLSPLIT_MAX_SHAPE)
    error("boolsplit: 'max_sizes' must be 1 to %d integers", BOOLSPLIT_MAX_SHAPE);
  boolsplit_data data = {0, INTEGER(nv)[0], NULL, NULL, NULL, NULL};
  boolsplit_options options;
  boolsplit_options_default(&options);
  options.max_terms = (int32_t)XLENGTH(max_sizes);
  for (R_xlen_t i = 0; i < XLENGTH(max_sizes); ++i) options.max_sizes[i] = INTEGER(max_sizes)[i];
  options.threads = 1;
  const int32_t stop = 1;
  options.cancel = &stop;
  boolsplit_result* result = NULL;
  const int32_t status = boolsplit_search(&data, &options, &result);
  SEXP text = PROTECT(mkString(status == 5 && result != NULL ? boolsplit_result_message(result)
                                                             : ""));
  boolsplit_result_free(result);
  UNPROTECT(1);
  return text;
}
