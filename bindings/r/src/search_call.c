/*
 * boolsplit_r_search: one search of the library (its re-entrant
 * boolsplit_search, include/boolsplit_search.h) on R's vectors, read back
 * with the library's shared rules (include/boolsplit_model.h).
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
 *   threads   one whole number, 0 for one thread per core
 *   progress  TRUE for a progress bar on the console once the search has
 *             run a few seconds
 *   response NA is a missing value; the library's boolsplit_prepare_response
 *   shifts and scales it for the search, or names why the data cannot be
 *   searched (an R error).
 * Returns a named list: status, lst1, lst0 (the output lists as written,
 * without the unused room), hull_size, hull_score, hull_penalised (the
 * hull points written), chosen, penalty, best, bin_width, candidates and
 * hist (2000) (the library's 64-bit counts, not capped at 2147483647 as
 * dolum_'s are, as doubles: exact up to 2^53), split_found, best_single (status 2: the best single-predictor
 * score), shift (subtracted from a response with values below 0),
 * negative (rows below 0), group (the library's code of every row: 1, 0,
 * or -1, -2, -3 for neither group) and the group table: group_rows,
 * group_weight, group_mean, group_events, group_median (group 1, then
 * group 0), neither (missing predictor, weight 0, missing response),
 * groups_score, and message (the search's reason for a refusal, "" when it
 * ran). Scores, the penalty and the bin width are in the units of the
 * response given.
 * An interrupt (checked from the library's progress calls, on R's thread)
 * stops the search; R's interrupt is then signalled once the library has
 * returned and its result is freed.
 * Work arrays: the library's 32-bit copies of x (with the event column
 * appended) for its shared rules, x and the events as bytes for the
 * search, the response, the weights and the output buffers, all from
 * R_alloc (released by R after the call).
 *
 * R has no 32-bit float: the response, penalty and exponent are rounded
 * to float here, and every float result comes back as the double of the
 * same value.
 */
#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>
#include <time.h>

#include <R.h>
#include <Rinternals.h>

#include "boolsplit.h"
#include "boolsplit_model.h"
#include "boolsplit_search.h"
#include "glue.h"

/* R's own interrupt: jumps to the top level through the "interrupt"
 * condition's handlers, as Ctrl-C does; and the flag R's SIGINT handler
 * sets (both declared for R's front ends and devices, in headers a package
 * does not include). */
#include <R_ext/libextern.h>
extern void Rf_onintr(void);
LibExtern int R_interrupts_pending;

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

/* 64-bit counts as doubles (R's integers have 32 bits). */
static SEXP count_vector(const int64_t* v, R_xlen_t length) {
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

/* The outputs of a search laid out as dolum_ returns them, pre-filled so
 * that the caller can tell what was written, read from the library's
 * result before it is freed (so that no R error can leak it). */
typedef struct {
  int32_t status;
  int32_t lst1[BOOLSPLIT_LIST_LEN];
  int32_t lst0[BOOLSPLIT_LIST_LEN];
  float hx[BOOLSPLIT_MAX_MODEL];
  float hy[BOOLSPLIT_MAX_MODEL];
  int64_t hist[BOOLSPLIT_HIST_LEN];
  boolsplit_summary summary;
  char message[512];
} SearchOutputs;

/* The library returns a whole list buffer, zeros after what it wrote; a
 * written list ends in the 0 after its last term (no term is empty). */
static void mark_unwritten(int32_t* lst) {
  R_xlen_t end = BOOLSPLIT_LIST_LEN;
  while (end > 0 && lst[end - 1] == 0) --end;
  for (R_xlen_t i = end + 1; i < BOOLSPLIT_LIST_LEN; ++i) lst[i] = -1;
}

static void read_result(const boolsplit_result* r, SearchOutputs* o) {
  for (int i = 0; i < BOOLSPLIT_LIST_LEN; ++i) o->lst1[i] = o->lst0[i] = -1;
  for (int i = 0; i < BOOLSPLIT_MAX_MODEL; ++i) o->hx[i] = o->hy[i] = -1.0f;
  for (int i = 0; i < BOOLSPLIT_HIST_LEN; ++i) o->hist[i] = 0;
  memset(&o->summary, 0, sizeof o->summary);
  o->summary.status = o->status;
  const char* message = boolsplit_result_message(r);
  strncpy(o->message, r != NULL ? message : "out of memory", sizeof o->message - 1);
  o->message[sizeof o->message - 1] = '\0';
  if (r == NULL || !boolsplit_result_summary(r, &o->summary)) return;
  boolsplit_result_histogram(r, o->hist, NULL);
  if (boolsplit_result_model(r, 0, o->lst1, o->lst0, NULL)) {
    mark_unwritten(o->lst1);
    mark_unwritten(o->lst0);
    int32_t points = o->summary.hull_points;
    if (points > BOOLSPLIT_MAX_MODEL) points = BOOLSPLIT_MAX_MODEL;
    for (int32_t i = 0; i < points; ++i) {
      o->hx[i] = o->summary.hull_size[i];
      o->hy[i] = o->summary.hull_score[i];
    }
  }
}

typedef struct {
  int32_t status, chosen;
  int64_t candidates;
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
                                "groups_score", "message", ""};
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
    REAL(penalised)[i] =
        (double)boolsplit_penalised_score(o->hy[i], r->pen, (int32_t)o->hx[i]) / f;
  }
  SET_VECTOR_ELT(out, 4, score);
  SET_VECTOR_ELT(out, 5, penalised);
  SET_VECTOR_ELT(out, 6, ScalarInteger(r->chosen));
  SET_VECTOR_ELT(out, 7, ScalarReal((double)r->pen / f));
  SET_VECTOR_ELT(out, 8, ScalarReal((double)r->best / f));
  SET_VECTOR_ELT(out, 9, ScalarReal((double)r->binw / f));
  SET_VECTOR_ELT(out, 10, ScalarReal((double)r->candidates));
  SET_VECTOR_ELT(out, 11, count_vector(o->hist, BOOLSPLIT_HIST_LEN));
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
  SET_VECTOR_ELT(out, 24, mkString(o->message));
  UNPROTECT(3);
  return out;
}

/* ---- progress and interrupts, on R's thread ---- */

/* A bar once the search has run this long. */
#define BAR_AFTER_SECONDS 2.0
#define BAR_WIDTH 30

typedef struct {
  int show;          /* draw the bar */
  int drawn;         /* a bar is on the console */
  int interrupted;   /* R has a pending interrupt */
  double start;
} SearchProgress;

static double seconds_now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

static void check_interrupt(void* unused) {
  (void)unused;
  R_CheckUserInterrupt();
}

static void draw_bar(SearchProgress* p, int32_t step, int64_t done, int64_t planned) {
  const double elapsed = seconds_now() - p->start;
  if (elapsed < BAR_AFTER_SECONDS || planned <= 0) return;
  double share = (double)done / (double)planned;
  if (share > 1.0) share = 1.0;
  char bar[BAR_WIDTH + 1];
  const int filled = (int)(share * BAR_WIDTH);
  for (int i = 0; i < BAR_WIDTH; ++i) bar[i] = i < filled ? '=' : ' ';
  bar[BAR_WIDTH] = '\0';
  REprintf("\rstep %2d [%s] %3d%%  %.0f s", (int)step, bar, (int)(100.0 * share), elapsed);
  p->drawn = 1;
}

static void clear_bar(SearchProgress* p) {
  if (!p->drawn) return;
  REprintf("\r%*s\r", BAR_WIDTH + 30, "");
  p->drawn = 0;
}

/* The library's progress callback: 1 (cancel) once R has an interrupt
 * pending. R_CheckUserInterrupt (which also lets a GUI console notice a
 * key press) would jump out of the library's frames; under R_ToplevelExec
 * the jump ends there instead (FALSE). */
static int32_t on_progress(void* user, int32_t step, int64_t done, int64_t planned) {
  SearchProgress* p = (SearchProgress*)user;
  if (p->interrupted) return 1;
  if (R_interrupts_pending) clear_bar(p);  // before R ends the line
  if (!R_ToplevelExec(check_interrupt, NULL)) {
    p->interrupted = 1;
    return 1;
  }
  if (p->show) draw_bar(p, step, done, planned);
  return 0;
}

SEXP boolsplit_r_search(SEXP x, SEXP response, SEXP event, SEXP weights, SEXP max_sizes,
                        SEXP penalty, SEXP balance, SEXP threads, SEXP progress) {
  SEXP dim = getAttrib(x, R_DimSymbol);
  if (!isMatrix(x) || XLENGTH(dim) != 2) error("boolsplit: 'x' must be a matrix");
  const int64_t n = INTEGER(dim)[0];
  const int64_t nv = INTEGER(dim)[1];
  const int survival = !isNull(event);
  const int64_t columns = nv + (survival ? 1 : 0);
  if (n < 1 || nv < 1) error("boolsplit: 'x' needs at least one row and one column");
  if (n * columns > INT32_MAX)
    error("boolsplit: the data are too large for the library's 32-bit counts");

  require_numeric(x, "x", n * nv);
  require_numeric(response, survival ? "time" : "y", n);
  require_numeric(weights, "weights", n);
  const R_xlen_t mxterm_len = XLENGTH(max_sizes);
  if (mxterm_len < 1 || mxterm_len > BOOLSPLIT_MAX_SHAPE)
    error("boolsplit: 'max_sizes' must have 1 to %d entries", BOOLSPLIT_MAX_SHAPE);
  require_numeric(max_sizes, "max_sizes", mxterm_len);
  require_numeric(threads, "threads", 1);
  if (TYPEOF(progress) != LGLSXP || XLENGTH(progress) != 1)
    error("boolsplit: 'progress' must be TRUE or FALSE");

  int32_t* xi = (int32_t*)R_alloc((size_t)(n * columns), sizeof(int32_t));
  copy_binary(x, xi, n * nv, 1, "x");
  if (survival) {
    require_numeric(event, "event", n);
    copy_binary(event, xi + n * nv, n, 0, "event");
  }
  /* the search reads the predictors and events as bytes */
  int8_t* xb = (int8_t*)R_alloc((size_t)(n * columns), sizeof(int8_t));
  for (int64_t i = 0; i < n * columns; ++i) xb[i] = (int8_t)xi[i];
  double* given = (double*)R_alloc((size_t)n, sizeof(double));
  copy_response(response, given, n);
  int32_t* wt = (int32_t*)R_alloc((size_t)n, sizeof(int32_t));
  copy_whole(weights, wt, n, 0.0, "weights");

  boolsplit_options options;
  boolsplit_options_default(&options);
  copy_whole(max_sizes, options.max_sizes, mxterm_len, 1.0, "max_sizes");
  copy_whole(threads, &options.threads, 1, 0.0, "threads");
  options.survival = survival ? 1 : 0;
  options.max_terms = (int32_t)mxterm_len;
  float pen = scalar_float(penalty, "penalty");
  const float texp = scalar_float(balance, "balance");
  float* y = (float*)R_alloc((size_t)n, sizeof(float));
  boolsplit_response info;
  prepare_or_stop((int32_t)n, given, wt, survival ? xi + n * nv : NULL, survival, y, &info,
                  survival ? "time" : "y");
  if (pen >= 0.0f) pen = (float)((double)pen * info.score_factor);
  options.penalty = pen;
  options.balance = texp;
  SearchProgress state = {LOGICAL(progress)[0] == TRUE, 0, 0, seconds_now()};
  options.progress = on_progress;
  options.progress_user = &state;

  const int32_t n32 = (int32_t)n, nv32 = (int32_t)nv, isurv = survival ? 1 : 0;
  const boolsplit_data data = {n32, nv32, xb, y, survival ? xb + n * nv : NULL, wt};
  SearchOutputs* o = (SearchOutputs*)R_alloc(1, sizeof(SearchOutputs));
  boolsplit_result* result = NULL;
  o->status = boolsplit_search(&data, &options, &result);
  clear_bar(&state);
  read_result(result, o);
  boolsplit_result_free(result);

  if (o->status == BOOLSPLIT_STATUS_CANCELLED || state.interrupted) {
    Rf_onintr();
    error("boolsplit: the search was interrupted");
  }

  const int32_t ierr = o->status;
  const boolsplit_summary* sum = &o->summary;
  SearchScalars r = {ierr, sum->chosen_size, sum->candidates, sum->penalty, sum->best,
                     sum->bin_width, 0.0f, info.score_factor, info.shift, info.negative, 0};
  const int results = ierr == 0 || ierr == 1 || ierr == 3 || ierr == 4;
  r.found = results && boolsplit_split_found(o->hx, o->hy, BOOLSPLIT_MAX_MODEL);
  /* The search cannot tell the best single score after status 2. */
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

/* The library's weighted Kaplan-Meier curve of the rows (time, weight,
 * event; NA times take no part, an event is 1): a list of doubles, time,
 * n.risk, n.event, n.censor and surv, one element per distinct time. */
SEXP boolsplit_r_km_curve(SEXP time, SEXP weight, SEXP event) {
  const R_xlen_t n = XLENGTH(time);
  if (n > INT32_MAX) error("boolsplit: the data are too large for the library");
  require_numeric(time, "time", n);
  require_numeric(weight, "weights", n);
  require_numeric(event, "event", n);
  const size_t room = (size_t)(n > 0 ? n : 1);
  double* t = (double*)R_alloc(room, sizeof(double));
  int32_t* wt = (int32_t*)R_alloc(room, sizeof(int32_t));
  int32_t* ev = (int32_t*)R_alloc(room, sizeof(int32_t));
  for (R_xlen_t i = 0; i < n; ++i) {
    t[i] = element_value(time, i);
    ev[i] = element_value(event, i) == 1.0;
  }
  copy_whole(weight, wt, n, 0.0, "weights");
  double* step_time = (double*)R_alloc(room, sizeof(double));
  double* survival = (double*)R_alloc(room, sizeof(double));
  int64_t* counts = (int64_t*)R_alloc(3 * room, sizeof(int64_t));
  const int32_t steps = boolsplit_km_curve((int32_t)n, t, wt, ev, step_time, counts, counts + room,
                                           counts + 2 * room, survival, (int32_t)n);
  if (steps < 0) error("boolsplit: the library could not form the Kaplan-Meier curve (%d)", steps);
  const char* names[] = {"time", "n.risk", "n.event", "n.censor", "surv", ""};
  SEXP out = PROTECT(mkNamed(VECSXP, names));
  for (int k = 0; k < 5; ++k) {
    SEXP column = allocVector(REALSXP, steps);
    SET_VECTOR_ELT(out, k, column);
    for (int32_t i = 0; i < steps; ++i) {
      REAL(column)[i] = k == 0   ? step_time[i]
                        : k == 4 ? survival[i]
                                 : (double)counts[(size_t)(k - 1) * room + (size_t)i];
    }
  }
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
  const char* text = k == 0 ? (c >= 0 && c <= 7 ? boolsplit_status_text(c) : NULL)
                            : boolsplit_neither_text(c);
  return text == NULL ? ScalarString(NA_STRING) : mkString(text);
}

/* The message for a penalty that is too large, in the caller's units. */
SEXP boolsplit_r_penalty_text(SEXP penalty, SEXP best_single) {
  char text[512];
  boolsplit_penalty_message(asReal(penalty), asReal(best_single), text, (int32_t)sizeof text);
  return mkString(text);
}
