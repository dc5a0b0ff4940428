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
 *   response NA is a missing value; the library's boolsplit_prepare_response
 *   shifts and scales it for the search, or names why the data cannot be
 *   searched (an R error).
 * Returns a named list: status, lst1, lst0 (the output lists as written,
 * without the unused room), hull_size, hull_score, hull_penalised (the
 * hull points written), chosen, penalty, best, bin_width, candidates, hist
 * (2000), split_found, best_single (status 2: the best single-predictor
 * score), shift (subtracted from a response with values below 0),
 * negative (rows below 0), group (the library's code of every row: 1, 0,
 * or -1, -2, -3 for neither group) and the group table: group_rows,
 * group_weight, group_mean, group_events, group_median (group 1, then
 * group 0), neither (missing predictor, weight 0, missing response) and
 * groups_score. Scores, the penalty and the bin width are in the units of
 * the response given.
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
#include "boolsplit_model.h"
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

/* The response as doubles, NA as NaN (a missing value). */
static void copy_response(SEXP v, double* out, R_xlen_t length) {
  for (R_xlen_t i = 0; i < length; ++i) {
    const double value = element_value(v, i);
    out[i] = ISNAN(value) ? NAN : value;
  }
}

static void prepare_or_stop(int32_t n, const double* response, const int32_t* wt,
                            const int32_t* event, int survival, float* y,
                            boolsplit_response* info, const char* what) {
  const int32_t status = boolsplit_prepare_response(n, response, wt, event, survival, y, info);
  if (status == BOOLSPLIT_INPUT_OK) return;
  if (info->first_bad >= 0)
    error("boolsplit: %s: '%s'[%.0f] is %g", boolsplit_input_text(status), what,
          (double)info->first_bad + 1, response[info->first_bad]);
  error("boolsplit: cannot search these data: %s", boolsplit_input_text(status));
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

typedef struct {
  int32_t status, chosen, ncand;
  float pen, best, binw, single;
  double score_factor, shift;
  int64_t negative;
  int found;
} SearchScalars;

static SEXP table_vector(const boolsplit_groups* t, int field) {
  SEXP out = PROTECT(allocVector(REALSXP, 2));
  for (int k = 0; k < 2; ++k) {
    const boolsplit_group* g = &t->group[1 - k];
    double v = 0;
    switch (field) {
      case 0: v = (double)g->rows; break;
      case 1: v = (double)g->weight; break;
      case 2: v = g->weight > 0 ? g->mean : NA_REAL; break;
      case 3: v = (double)g->events; break;
      default: v = ISNAN(g->median) ? NA_REAL : g->median; break;
    }
    REAL(out)[k] = v;
  }
  UNPROTECT(1);
  return out;
}

static SEXP results_list(const SearchOutputs* o, const SearchScalars* r, const int32_t* group,
                         int32_t n, const boolsplit_groups* table) {
  static const char* names[] = {"status", "lst1", "lst0", "hull_size", "hull_score",
                                "hull_penalised", "chosen", "penalty", "best", "bin_width",
                                "candidates", "hist", "split_found", "best_single", "shift",
                                "negative", "group", "group_rows", "group_weight",
                                "group_mean", "group_events", "group_median", "neither",
                                "groups_score", ""};
  const R_xlen_t nhull = boolsplit_hull_points(o->hx, BOOLSPLIT_MAX_MODEL);
  const double f = r->score_factor;

  SEXP out = PROTECT(mkNamed(VECSXP, names));
  SET_VECTOR_ELT(out, 0, ScalarInteger(r->status));
  SET_VECTOR_ELT(out, 1, int_vector(o->lst1, written_prefix_int(o->lst1, BOOLSPLIT_LIST_LEN, -1)));
  SET_VECTOR_ELT(out, 2, int_vector(o->lst0, written_prefix_int(o->lst0, BOOLSPLIT_LIST_LEN, -1)));
  SET_VECTOR_ELT(out, 3, double_vector(o->hx, nhull));
  SEXP score = PROTECT(allocVector(REALSXP, nhull));
  SEXP penalised = PROTECT(allocVector(REALSXP, nhull));
  for (R_xlen_t i = 0; i < nhull; ++i) {
    REAL(score)[i] = (double)o->hy[i] / f;
    /* rounded as the search rounds a penalised score */
    REAL(penalised)[i] = (double)(float)((double)o->hy[i] - (double)r->pen * o->hx[i]) / f;
  }
  SET_VECTOR_ELT(out, 4, score);
  SET_VECTOR_ELT(out, 5, penalised);
  SET_VECTOR_ELT(out, 6, ScalarInteger(r->chosen));
  SET_VECTOR_ELT(out, 7, ScalarReal((double)r->pen / f));
  SET_VECTOR_ELT(out, 8, ScalarReal((double)r->best / f));
  SET_VECTOR_ELT(out, 9, ScalarReal((double)r->binw / f));
  SET_VECTOR_ELT(out, 10, ScalarInteger(r->ncand));
  SET_VECTOR_ELT(out, 11, int_vector(o->hist, BOOLSPLIT_HIST_LEN));
  SET_VECTOR_ELT(out, 12, ScalarLogical(r->found));
  SET_VECTOR_ELT(out, 13, ScalarReal((double)r->single / f));
  SET_VECTOR_ELT(out, 14, ScalarReal(r->shift));
  SET_VECTOR_ELT(out, 15, ScalarReal((double)r->negative));
  if (group != NULL) {
    SET_VECTOR_ELT(out, 16, int_vector(group, n));
    for (int field = 0; field < 5; ++field) {
      SET_VECTOR_ELT(out, 17 + field, table_vector(table, field));
    }
    SEXP neither = PROTECT(allocVector(REALSXP, 3));
    REAL(neither)[0] = (double)table->missing_predictor;
    REAL(neither)[1] = (double)table->zero_weight;
    REAL(neither)[2] = (double)table->missing_response;
    SET_VECTOR_ELT(out, 22, neither);
    SET_VECTOR_ELT(out, 23, ScalarReal(table->score));
    UNPROTECT(1);
  }
  UNPROTECT(3);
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
  double* given = (double*)R_alloc((size_t)n, sizeof(double));
  copy_response(response, given, n);
  int32_t* wt = (int32_t*)R_alloc((size_t)n, sizeof(int32_t));
  copy_whole(weights, wt, n, 0.0, "weights");
  int32_t* mxsize = (int32_t*)R_alloc((size_t)mxterm_len, sizeof(int32_t));
  copy_whole(max_sizes, mxsize, mxterm_len, 1.0, "max_sizes");
  float pen = scalar_float(penalty, "penalty");
  float texp = scalar_float(balance, "balance");
  float* y = (float*)R_alloc((size_t)n, sizeof(float));
  boolsplit_response info;
  prepare_or_stop((int32_t)n, given, wt, survival ? xi + n * nv : NULL, survival, y, &info,
                  survival ? "time" : "y");
  if (pen >= 0.0f) pen = (float)((double)pen * info.score_factor);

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

  SearchScalars r = {ierr, ichos, ncand, pen, best, binw, 0.0f, info.score_factor,
                     info.shift, info.negative, 0};
  const int results = ierr == 0 || ierr == 1 || ierr == 3 || ierr == 4;
  r.found = results && boolsplit_split_found(o->hx, o->hy, BOOLSPLIT_MAX_MODEL);
  if (ierr == 2) boolsplit_best_single_score(xi, y, wt, n32, nv32, isurv, &r.single);
  int32_t* group = NULL;
  boolsplit_groups table;
  if (r.found) {
    group = (int32_t*)R_alloc((size_t)n, sizeof(int32_t));
    if (boolsplit_classify_rows(n32, nv32, xi, y, wt, o->lst1, o->lst0, BOOLSPLIT_LIST_LEN,
                                group) != 0 ||
        boolsplit_group_table(n32, group, given, wt, survival ? xi + n * nv : NULL, texp,
                              &table) != 0)
      error("boolsplit: the library refused the model's output lists");
  }
  return results_list(o, &r, group, n32, &table);
}

/* The library's group of every row of x (n x nv, 0/1/NA) under the output
 * lists lst1 and lst0: 1, 0 or -1 (a predictor the model names is
 * missing). */
SEXP boolsplit_r_classify(SEXP x, SEXP lst1, SEXP lst0) {
  SEXP dim = getAttrib(x, R_DimSymbol);
  if (!isMatrix(x) || XLENGTH(dim) != 2) error("boolsplit: 'x' must be a matrix");
  const int64_t n = INTEGER(dim)[0];
  const int64_t nv = INTEGER(dim)[1];
  if (n * nv > INT32_MAX) error("boolsplit: the data are too large for the library");
  require_numeric(x, "x", n * nv);
  int32_t* xi = (int32_t*)R_alloc((size_t)(n * nv > 0 ? n * nv : 1), sizeof(int32_t));
  copy_binary(x, xi, n * nv, 1, "x");
  const R_xlen_t len = XLENGTH(lst1) > XLENGTH(lst0) ? XLENGTH(lst1) : XLENGTH(lst0);
  int32_t* a = (int32_t*)R_alloc((size_t)len + 1, sizeof(int32_t));
  int32_t* b = (int32_t*)R_alloc((size_t)len + 1, sizeof(int32_t));
  for (R_xlen_t i = 0; i <= len; ++i) {
    a[i] = i < XLENGTH(lst1) ? (int32_t)element_value(lst1, i) : -1;
    b[i] = i < XLENGTH(lst0) ? (int32_t)element_value(lst0, i) : -1;
  }
  SEXP out = PROTECT(allocVector(INTSXP, n));
  if (n > 0 && boolsplit_classify_rows((int32_t)n, (int32_t)nv, xi, NULL, NULL, a, b,
                                       (int32_t)len + 1, INTEGER(out)) != 0)
    error("boolsplit: the model's output lists do not fit the data's columns");
  UNPROTECT(1);
  return out;
}

/* The terms of an output list, as a list of integer vectors of predictor
 * numbers. */
SEXP boolsplit_r_terms(SEXP lst) {
  const R_xlen_t len = XLENGTH(lst);
  int32_t* v = (int32_t*)R_alloc((size_t)len + 1, sizeof(int32_t));
  for (R_xlen_t i = 0; i < len; ++i) v[i] = (int32_t)element_value(lst, i);
  v[len] = -1;
  int32_t* sizes = (int32_t*)R_alloc(BOOLSPLIT_MAX_TERMS, sizeof(int32_t));
  int32_t* members = (int32_t*)R_alloc(BOOLSPLIT_MAX_MEMBERS, sizeof(int32_t));
  const int32_t count = len == 0 ? 0
                                 : boolsplit_list_terms(v, (int32_t)len + 1, INT32_MAX, sizes,
                                                        BOOLSPLIT_MAX_TERMS, members,
                                                        BOOLSPLIT_MAX_MEMBERS);
  if (count < 0) error("boolsplit: a malformed output list");
  SEXP out = PROTECT(allocVector(VECSXP, count));
  int32_t m = 0;
  for (int32_t t = 0; t < count; ++t) {
    SET_VECTOR_ELT(out, t, int_vector(members + m, sizes[t]));
    m += sizes[t];
  }
  UNPROTECT(1);
  return out;
}

/* The library's texts: of a status of the search (kind 0) or of a reason
 * of neither group (kind 1, codes -1 to -3). */
SEXP boolsplit_r_text(SEXP kind, SEXP code) {
  const int k = asInteger(kind), c = asInteger(code);
  const char* text = k == 0 ? (c >= 0 && c <= 6 ? boolsplit_status_text(c) : NULL)
                            : boolsplit_neither_text(c);
  return text == NULL ? ScalarString(NA_STRING) : mkString(text);
}

/* The message for a penalty that is too large, in the caller's units. */
SEXP boolsplit_r_penalty_text(SEXP penalty, SEXP best_single) {
  char text[512];
  boolsplit_penalty_message(asReal(penalty), asReal(best_single), text, (int32_t)sizeof text);
  return mkString(text);
}
