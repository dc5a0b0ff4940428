/*
 * boolsplit_r_search: one search of the library (dolum_) on R's vectors.
 *
 * Inputs (R vectors, checked again here so that nothing unchecked reaches
 * the library):
 *   x         n x nv matrix, logical, integer or double: 0, 1 or NA
 *   response  n doubles (or integers): the response or the survival time
 *   event     NULL (regression) or n values 0/1 (survival mode)
 *   weights   n whole numbers, 0 or more
 *   max_sizes mxterm whole numbers (1 <= mxterm <= 10)
 *   penalty   one double; negative asks the library to choose it
 *   balance   one double, the exponent t of the weight (p(1-p))^t
 * Returns a named list: status, lst1, lst0 (the output lists as written,
 * without the unused room), hull_size, hull_score (the hull points
 * written), chosen, penalty, best, bin_width, candidates, hist (2000).
 * Work arrays: the library's 32-bit copies of x (with the event column
 * appended), the response, the weights and the shape limits, and the
 * output buffers, all from R_alloc (released by R after the call).
 *
 * R has no 32-bit float: the response, penalty and exponent are rounded
 * to float here, and every float result comes back as the double of the
 * same value.
 */
#include <float.h>
#include <math.h>
#include <stdint.h>

#include <R.h>
#include <Rinternals.h>

#include "boolsplit.h"
#include "glue.h"

/* Value of element i of a logical, integer or double vector as a double,
 * NA as NaN. */
static double element_value(SEXP v, R_xlen_t i) {
  switch (TYPEOF(v)) {
    case LGLSXP:
      return LOGICAL(v)[i] == NA_LOGICAL ? NAN : (double)LOGICAL(v)[i];
    case INTSXP:
      return INTEGER(v)[i] == NA_INTEGER ? NAN : (double)INTEGER(v)[i];
    case REALSXP:
      return REAL(v)[i];
    default:  // excluded by require_numeric
      return NAN;
  }
}

static void require_numeric(SEXP v, const char* what, R_xlen_t length) {
  if (TYPEOF(v) != LGLSXP && TYPEOF(v) != INTSXP && TYPEOF(v) != REALSXP)
    error("boolsplit: '%s' must be logical or numeric", what);
  if (XLENGTH(v) != length)
    error("boolsplit: '%s' must have %.0f elements, not %.0f", what, (double)length,
          (double)XLENGTH(v));
}

/* 0 and 1 as they are, NA as -1 (missing) when allowed. */
static void copy_binary(SEXP v, int32_t* out, R_xlen_t length, int allow_na,
                        const char* what) {
  for (R_xlen_t i = 0; i < length; ++i) {
    double value = element_value(v, i);
    if (ISNAN(value) && allow_na) {
      out[i] = -1;
    } else if (value == 0.0 || value == 1.0) {
      out[i] = (int32_t)value;
    } else {
      error("boolsplit: '%s' must hold only 0, 1%s", what, allow_na ? " or NA" : "");
    }
  }
}

static void copy_whole(SEXP v, int32_t* out, R_xlen_t length, double lowest,
                       const char* what) {
  for (R_xlen_t i = 0; i < length; ++i) {
    double value = element_value(v, i);
    if (ISNAN(value) || value != floor(value) || value < lowest || value > INT32_MAX)
      error("boolsplit: '%s' must hold whole numbers from %.0f to %d", what, lowest,
            INT32_MAX);
    out[i] = (int32_t)value;
  }
}

static void copy_float(SEXP v, float* out, R_xlen_t length, const char* what) {
  for (R_xlen_t i = 0; i < length; ++i) {
    double value = element_value(v, i);
    if (!R_FINITE(value) || fabs(value) > FLT_MAX)
      error("boolsplit: '%s' must be finite and within the range of a 32-bit float", what);
    out[i] = (float)value;
  }
}

static float scalar_float(SEXP v, const char* what) {
  float value;
  require_numeric(v, what, 1);
  copy_float(v, &value, 1, what);
  return value;
}

/* Entries of a buffer pre-filled with `unused` before the library wrote
 * its prefix; the library writes only values >= 0 (lists) or >= 1 (hull
 * sizes), so the first unused value ends what was written. */
static R_xlen_t written_prefix_int(const int32_t* v, R_xlen_t room, int32_t unused) {
  R_xlen_t k = 0;
  while (k < room && v[k] != unused) ++k;
  return k;
}

static SEXP int_vector(const int32_t* v, R_xlen_t length) {
  SEXP out = PROTECT(allocVector(INTSXP, length));
  for (R_xlen_t i = 0; i < length; ++i) INTEGER(out)[i] = v[i];
  UNPROTECT(1);
  return out;
}

static SEXP double_vector(const float* v, R_xlen_t length) {
  SEXP out = PROTECT(allocVector(REALSXP, length));
  for (R_xlen_t i = 0; i < length; ++i) REAL(out)[i] = (double)v[i];
  UNPROTECT(1);
  return out;
}

/* The fixed-size outputs of dolum_, pre-filled so that the caller can
 * tell what was written. */
typedef struct {
  int32_t lst1[BOOLSPLIT_LIST_LEN];
  int32_t lst0[BOOLSPLIT_LIST_LEN];
  float hx[BOOLSPLIT_MAX_MODEL];
  float hy[BOOLSPLIT_MAX_MODEL];
  int32_t hist[BOOLSPLIT_HIST_LEN];
} SearchOutputs;

static SEXP results_list(const SearchOutputs* o, int32_t status, int32_t chosen, float pen,
                         float best, float binw, int32_t ncand) {
  static const char* names[] = {"status",    "lst1",   "lst0",    "hull_size",
                                "hull_score", "chosen", "penalty", "best",
                                "bin_width", "candidates", "hist", ""};
  R_xlen_t nhull = 0;
  while (nhull < BOOLSPLIT_MAX_MODEL && o->hx[nhull] >= 1.0f) ++nhull;

  SEXP out = PROTECT(mkNamed(VECSXP, names));
  SET_VECTOR_ELT(out, 0, ScalarInteger(status));
  SET_VECTOR_ELT(out, 1, int_vector(o->lst1, written_prefix_int(o->lst1, BOOLSPLIT_LIST_LEN, -1)));
  SET_VECTOR_ELT(out, 2, int_vector(o->lst0, written_prefix_int(o->lst0, BOOLSPLIT_LIST_LEN, -1)));
  SET_VECTOR_ELT(out, 3, double_vector(o->hx, nhull));
  SET_VECTOR_ELT(out, 4, double_vector(o->hy, nhull));
  SET_VECTOR_ELT(out, 5, ScalarInteger(chosen));
  SET_VECTOR_ELT(out, 6, ScalarReal((double)pen));
  SET_VECTOR_ELT(out, 7, ScalarReal((double)best));
  SET_VECTOR_ELT(out, 8, ScalarReal((double)binw));
  SET_VECTOR_ELT(out, 9, ScalarInteger(ncand));
  SET_VECTOR_ELT(out, 10, int_vector(o->hist, BOOLSPLIT_HIST_LEN));
  UNPROTECT(1);
  return out;
}

SEXP boolsplit_r_search(SEXP x, SEXP response, SEXP event, SEXP weights, SEXP max_sizes,
                        SEXP penalty, SEXP balance) {
  SEXP dim = getAttrib(x, R_DimSymbol);
  if (!isMatrix(x) || XLENGTH(dim) != 2) error("boolsplit: 'x' must be a matrix");
  const int64_t n = INTEGER(dim)[0];
  const int64_t nv = INTEGER(dim)[1];
  const int survival = !isNull(event);
  const int64_t columns = nv + (survival ? 1 : 0);
  const int64_t nwork = n >= 1 ? (n - 1) * (nv + BOOLSPLIT_ROW_PAD) + nv : 0;
  if (n < 1 || nv < 1) error("boolsplit: 'x' needs at least one row and one column");
  if (n * columns > INT32_MAX || nwork > INT32_MAX)
    error("boolsplit: the data are too large for the library's 32-bit counts");

  require_numeric(x, "x", n * nv);
  require_numeric(response, survival ? "time" : "y", n);
  require_numeric(weights, "weights", n);
  const R_xlen_t mxterm_len = XLENGTH(max_sizes);
  if (mxterm_len < 1 || mxterm_len > BOOLSPLIT_MAX_SHAPE)
    error("boolsplit: 'max_sizes' must have 1 to %d entries", BOOLSPLIT_MAX_SHAPE);
  require_numeric(max_sizes, "max_sizes", mxterm_len);

  int32_t* xi = (int32_t*)R_alloc((size_t)(n * columns), sizeof(int32_t));
  copy_binary(x, xi, n * nv, 1, "x");
  if (survival) {
    require_numeric(event, "event", n);
    copy_binary(event, xi + n * nv, n, 0, "event");
  }
  float* y = (float*)R_alloc((size_t)n, sizeof(float));
  copy_float(response, y, n, survival ? "time" : "y");
  int32_t* wt = (int32_t*)R_alloc((size_t)n, sizeof(int32_t));
  copy_whole(weights, wt, n, 0.0, "weights");
  int32_t* mxsize = (int32_t*)R_alloc((size_t)mxterm_len, sizeof(int32_t));
  copy_whole(max_sizes, mxsize, mxterm_len, 1.0, "max_sizes");
  float pen = scalar_float(penalty, "penalty");
  float texp = scalar_float(balance, "balance");

  SearchOutputs* o = (SearchOutputs*)R_alloc(1, sizeof(SearchOutputs));
  for (int i = 0; i < BOOLSPLIT_LIST_LEN; ++i) o->lst1[i] = o->lst0[i] = -1;
  for (int i = 0; i < BOOLSPLIT_MAX_MODEL; ++i) o->hx[i] = o->hy[i] = -1.0f;
  for (int i = 0; i < BOOLSPLIT_HIST_LEN; ++i) o->hist[i] = 0;

  int32_t n32 = (int32_t)n, nv32 = (int32_t)nv, nwork32 = (int32_t)nwork;
  int32_t mxterm = (int32_t)mxterm_len, isurv = survival ? 1 : 0;
  int32_t ichos = 0, ierr = 0, ncand = 0;
  float best = 0.0f, binw = 0.0f;
  dolum_(xi, y, wt, &n32, &nv32, &nwork32, o->lst1, o->lst0, o->hx, o->hy, &ichos, &pen,
         &ierr, &ncand, &mxterm, mxsize, &best, o->hist, &binw, &texp, &isurv);

  return results_list(o, ierr, ichos, pen, best, binw, ncand);
}
