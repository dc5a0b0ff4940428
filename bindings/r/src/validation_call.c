/*
 * boolsplit_r_validate: the library's validation run (boolsplit_validate)
 * on R's vectors, already checked and converted by R/validation.R.
 *
 * Inputs:
 *   x          n x nv integer matrix of 0, 1 and -1 (missing)
 *   response   n doubles: the response or the survival time (NA missing), made
 *              the search's by the library's rule (boolsplit_prepare_response)
 *   event      NULL (regression) or n integers 0/1 (survival)
 *   weights    n integers, 0 or more
 *   max_sizes  mxterm integers
 *   penalty, balance  one double each (rounded to float here)
 *   threads    one whole number, 0 for one thread per core (checked in R)
 *   permutations, folds  one integer each
 *   seed       one double holding a whole number from 0 to 2^53
 *   best_mean  one logical
 *   progress   one logical: show the run's progress on the console
 * Returns a named list: status, message, and for a completed run the
 * summary's scalars, the quantiles, the permuted statistics, the
 * cross-validation table and the whole data's size table (with each
 * size's output lists), every score in the units of the given response
 * (the search's divided by the response's score factor).
 * Work arrays: the int8 copies of x and the events, the float responses,
 * from R_alloc. The run is interrupted by R's user interrupt: the progress
 * callback asks R, outside any long jump, whether an interrupt is pending.
 */
#include <math.h>
#include <stdint.h>

#include <R.h>
#include <Rinternals.h>

#include "boolsplit_model.h"
#include "boolsplit_validation.h"
#include "glue.h"

/* R's own interrupt (declared for R's front ends, in a header a package
 * does not include). */
extern void Rf_onintr(void);

typedef struct {
  int show;
  int interrupted;
  double last_share;
} RunProgress;

static void check_interrupt(void* unused) {
  (void)unused;
  R_CheckUserInterrupt();
}

static int32_t run_progress(void* user, int32_t search, int32_t searches, double share) {
  RunProgress* p = (RunProgress*)user;
  if (p->show && (share - p->last_share >= 0.01 || search == searches)) {
    p->last_share = share;
    REprintf("\rvalidating: search %d of %d, %3.0f%% done", search, searches, 100.0 * share);
  }
  if (!R_ToplevelExec(check_interrupt, NULL)) {
    p->interrupted = 1;
    return 1;
  }
  return 0;
}

static void require(SEXP v, SEXPTYPE type, R_xlen_t length, const char* what) {
  if (TYPEOF(v) != type || XLENGTH(v) != length)
    error("boolsplit: internal: '%s' must be of type %s and length %.0f", what,
          type2char(type), (double)length);
}

static SEXP named_list(const char** names, int count) {
  SEXP out = PROTECT(allocVector(VECSXP, count));
  SEXP n = PROTECT(allocVector(STRSXP, count));
  for (int i = 0; i < count; ++i) SET_STRING_ELT(n, i, mkChar(names[i]));
  setAttrib(out, R_NamesSymbol, n);
  UNPROTECT(2);
  return out;
}

/* An output list up to its end (the entries after it are -1). */
static SEXP list_vector(const int32_t* lst) {
  R_xlen_t k = 0;
  while (k < BOOLSPLIT_LIST_LEN && lst[k] != -1) ++k;
  SEXP out = PROTECT(allocVector(INTSXP, k));
  for (R_xlen_t i = 0; i < k; ++i) INTEGER(out)[i] = lst[i];
  UNPROTECT(1);
  return out;
}

static SEXP cv_table(const boolsplit_validation_summary* s, double f) {
  static const char* names[] = {"size", "folds", "mean", "std_error"};
  SEXP t = PROTECT(named_list(names, 4));
  const int rows = s->cv_sizes;
  SEXP size = PROTECT(allocVector(INTSXP, rows)), folds = PROTECT(allocVector(INTSXP, rows));
  SEXP mean = PROTECT(allocVector(REALSXP, rows)), se = PROTECT(allocVector(REALSXP, rows));
  for (int i = 0; i < rows; ++i) {
    INTEGER(size)[i] = s->cv[i].size;
    INTEGER(folds)[i] = s->cv[i].folds;
    REAL(mean)[i] = ISNAN(s->cv[i].mean) ? NA_REAL : s->cv[i].mean / f;
    REAL(se)[i] = ISNAN(s->cv[i].std_error) ? NA_REAL : s->cv[i].std_error / f;
  }
  SET_VECTOR_ELT(t, 0, size);
  SET_VECTOR_ELT(t, 1, folds);
  SET_VECTOR_ELT(t, 2, mean);
  SET_VECTOR_ELT(t, 3, se);
  UNPROTECT(5);
  return t;
}

static SEXP size_table(const boolsplit_result* whole, double f) {
  static const char* names[] = {"size", "score", "penalised", "on_hull", "chosen", "lst1", "lst0"};
  int32_t* l1 = (int32_t*)R_alloc(BOOLSPLIT_LIST_LEN, sizeof(int32_t));
  int32_t* l0 = (int32_t*)R_alloc(BOOLSPLIT_LIST_LEN, sizeof(int32_t));
  boolsplit_size_row row;
  int rows = 0;
  for (int s = 1; s <= BOOLSPLIT_MAX_MODEL; ++s) rows += boolsplit_size_row_get(whole, s, NULL, NULL, NULL);
  SEXP t = PROTECT(named_list(names, 7));
  SEXP size = PROTECT(allocVector(INTSXP, rows)), score = PROTECT(allocVector(REALSXP, rows));
  SEXP pen = PROTECT(allocVector(REALSXP, rows)), hull = PROTECT(allocVector(LGLSXP, rows));
  SEXP chosen = PROTECT(allocVector(LGLSXP, rows));
  SEXP lists1 = PROTECT(allocVector(VECSXP, rows)), lists0 = PROTECT(allocVector(VECSXP, rows));
  int i = 0;
  for (int s = 1; s <= BOOLSPLIT_MAX_MODEL && i < rows; ++s) {
    if (!boolsplit_size_row_get(whole, s, &row, l1, l0)) continue;
    INTEGER(size)[i] = row.size;
    REAL(score)[i] = (double)row.score / f;
    REAL(pen)[i] = (double)row.penalised / f;
    LOGICAL(hull)[i] = row.on_hull;
    LOGICAL(chosen)[i] = row.chosen;
    SET_VECTOR_ELT(lists1, i, list_vector(l1));
    SET_VECTOR_ELT(lists0, i, list_vector(l0));
    ++i;
  }
  SEXP columns[] = {size, score, pen, hull, chosen, lists1, lists0};
  for (int c = 0; c < 7; ++c) SET_VECTOR_ELT(t, c, columns[c]);
  UNPROTECT(8);
  return t;
}

static SEXP run_results(const boolsplit_validation* v, double f) {
  static const char* names[] = {"status",   "message",     "units",       "searches",
                                "permutations", "statistic", "exceed",    "p_value",
                                "quantile_prob", "quantile", "permuted",  "folds",
                                "best_mean", "best_size",    "chosen_size", "cv",
                                "sizes",    "penalty"};
  boolsplit_validation_summary s;
  boolsplit_validation_summary_get(v, &s);
  boolsplit_summary whole;
  boolsplit_result_summary(boolsplit_validation_search(v), &whole);
  SEXP out = PROTECT(named_list(names, 18));
  SET_VECTOR_ELT(out, 0, ScalarInteger(s.status));
  SET_VECTOR_ELT(out, 1, mkString(""));
  SET_VECTOR_ELT(out, 2, ScalarReal((double)s.units));
  SET_VECTOR_ELT(out, 3, ScalarInteger(s.searches));
  SET_VECTOR_ELT(out, 4, ScalarInteger(s.permutations));
  SET_VECTOR_ELT(out, 5, ScalarReal((double)s.statistic / f));
  SET_VECTOR_ELT(out, 6, ScalarInteger(s.exceed));
  SET_VECTOR_ELT(out, 7, ScalarReal(s.p_value));
  SEXP prob = PROTECT(allocVector(REALSXP, BOOLSPLIT_QUANTILES));
  SEXP q = PROTECT(allocVector(REALSXP, BOOLSPLIT_QUANTILES));
  for (int i = 0; i < BOOLSPLIT_QUANTILES; ++i) {
    REAL(prob)[i] = s.quantile_prob[i];
    REAL(q)[i] = s.quantile[i] / f;
  }
  SET_VECTOR_ELT(out, 8, prob);
  SET_VECTOR_ELT(out, 9, q);
  SEXP permuted = PROTECT(allocVector(REALSXP, s.permutations));
  float* stats = (float*)R_alloc((size_t)(s.permutations > 0 ? s.permutations : 1), sizeof(float));
  boolsplit_validation_permuted(v, stats, s.permutations);
  for (int i = 0; i < s.permutations; ++i) REAL(permuted)[i] = (double)stats[i] / f;
  SET_VECTOR_ELT(out, 10, permuted);
  SET_VECTOR_ELT(out, 11, ScalarInteger(s.folds));
  SET_VECTOR_ELT(out, 12, ScalarLogical(s.best_mean));
  SET_VECTOR_ELT(out, 13, ScalarInteger(s.best_size));
  SET_VECTOR_ELT(out, 14, ScalarInteger(s.chosen_size));
  SET_VECTOR_ELT(out, 15, cv_table(&s, f));
  SET_VECTOR_ELT(out, 16, size_table(boolsplit_validation_search(v), f));
  SET_VECTOR_ELT(out, 17, ScalarReal((double)whole.penalty / f));
  UNPROTECT(4);
  return out;
}

SEXP boolsplit_r_validate(SEXP x, SEXP response, SEXP event, SEXP weights, SEXP max_sizes,
                          SEXP penalty, SEXP balance, SEXP threads, SEXP permutations, SEXP folds,
                          SEXP seed, SEXP best_mean, SEXP progress) {
  SEXP dim = getAttrib(x, R_DimSymbol);
  if (!isMatrix(x) || XLENGTH(dim) != 2) error("boolsplit: internal: 'x' must be a matrix");
  const R_xlen_t n = INTEGER(dim)[0], nv = INTEGER(dim)[1];
  const int survival = !isNull(event);
  require(x, INTSXP, n * nv, "x");
  require(response, REALSXP, n, "response");
  if (survival) require(event, INTSXP, n, "event");
  require(weights, INTSXP, n, "weights");
  const R_xlen_t mxterm = XLENGTH(max_sizes);
  if (TYPEOF(max_sizes) != INTSXP || mxterm < 1 || mxterm > BOOLSPLIT_MAX_SHAPE)
    error("boolsplit: internal: 'max_sizes' must hold 1 to %d integers", BOOLSPLIT_MAX_SHAPE);
  require(penalty, REALSXP, 1, "penalty");
  require(balance, REALSXP, 1, "balance");
  if ((TYPEOF(threads) != INTSXP && TYPEOF(threads) != REALSXP) || XLENGTH(threads) != 1)
    error("boolsplit: internal: 'threads' must be one number");
  require(permutations, INTSXP, 1, "permutations");
  require(folds, INTSXP, 1, "folds");
  require(seed, REALSXP, 1, "seed");
  require(best_mean, LGLSXP, 1, "best_mean");
  require(progress, LGLSXP, 1, "progress");
  const double seed_value = REAL(seed)[0];
  if (!(seed_value >= 0 && seed_value <= 9007199254740992.0) || seed_value != floor(seed_value))
    error("boolsplit: internal: 'seed' must be a whole number from 0 to 2^53");

  int8_t* xi = (int8_t*)R_alloc((size_t)(n * nv > 0 ? n * nv : 1), 1);
  for (R_xlen_t i = 0; i < n * nv; ++i) xi[i] = (int8_t)INTEGER(x)[i];
  int8_t* ev = NULL;
  if (survival) {
    ev = (int8_t*)R_alloc((size_t)(n > 0 ? n : 1), 1);
    for (R_xlen_t i = 0; i < n; ++i) ev[i] = (int8_t)INTEGER(event)[i];
  }
  double* given = (double*)R_alloc((size_t)(n > 0 ? n : 1), sizeof(double));
  for (R_xlen_t i = 0; i < n; ++i) given[i] = ISNAN(REAL(response)[i]) ? NAN : REAL(response)[i];
  float* y = (float*)R_alloc((size_t)(n > 0 ? n : 1), sizeof(float));
  boolsplit_response info;
  const int32_t prepared = boolsplit_prepare_response((int32_t)n, given, INTEGER(weights),
                                                      survival ? INTEGER(event) : NULL, survival,
                                                      y, &info);
  if (prepared != BOOLSPLIT_INPUT_OK)
    error("boolsplit: cannot validate these data: %s", boolsplit_input_text(prepared));
  boolsplit_data data = {(int32_t)n, (int32_t)nv, xi, y, ev, INTEGER(weights)};

  boolsplit_options o;
  boolsplit_options_default(&o);
  o.survival = survival;
  o.max_terms = (int32_t)mxterm;
  for (R_xlen_t i = 0; i < mxterm; ++i) o.max_sizes[i] = INTEGER(max_sizes)[i];
  o.penalty = (float)REAL(penalty)[0];
  if (o.penalty >= 0.0f) o.penalty = (float)((double)o.penalty * info.score_factor);
  o.balance = (float)REAL(balance)[0];
  o.threads = (int32_t)asInteger(threads);

  RunProgress p = {LOGICAL(progress)[0] == TRUE, 0, -1.0};
  boolsplit_validation_options vo;
  boolsplit_validation_options_default(&vo);
  vo.permutations = INTEGER(permutations)[0];
  vo.folds = INTEGER(folds)[0];
  vo.seed = (uint64_t)seed_value;
  vo.best_mean = LOGICAL(best_mean)[0] == TRUE;
  vo.progress = run_progress;
  vo.progress_user = &p;

  boolsplit_validation* v = NULL;
  const int32_t status = boolsplit_validate(&data, &o, &vo, &v);
  if (p.show && p.last_share >= 0) REprintf("\n");
  if (p.interrupted) {
    boolsplit_validation_free(v);
    Rf_onintr();  /* R's interrupt condition, as for a search */
    error("boolsplit: the validation was interrupted");
  }
  SEXP out;
  if (status == 0) {
    out = PROTECT(run_results(v, info.score_factor));
  } else {
    static const char* names[] = {"status", "message"};
    out = PROTECT(named_list(names, 2));
    SET_VECTOR_ELT(out, 0, ScalarInteger(status));
    SET_VECTOR_ELT(out, 1, mkString(boolsplit_validation_message(v)));
  }
  boolsplit_validation_free(v);
  UNPROTECT(1);
  return out;
}
