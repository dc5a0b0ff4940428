/*
 * boolsplit_r_search: one search of the library (its re-entrant
 * boolsplit_search, include/boolsplit_search.h) on R's vectors.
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
 * Returns a named list: status, lst1, lst0 (the output lists as written,
 * without the unused room), hull_size, hull_score (the hull points
 * written), chosen, penalty, best, bin_width, candidates, hist (2000),
 * message (the library's reason for a refusal, "" otherwise).
 * An interrupt (checked from the library's progress calls, on R's thread)
 * stops the search; R's interrupt is then signalled once the library has
 * returned and its result is freed.
 * Work arrays: the library's copies of x and the events as bytes, the
 * response as floats, the weights and the output buffers, all from R_alloc
 * (released by R after the call).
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
static void copy_binary(SEXP v, int8_t* out, R_xlen_t length, int allow_na,
                        const char* what) {
  for (R_xlen_t i = 0; i < length; ++i) {
    double value = element_value(v, i);
    if (ISNAN(value) && allow_na) {
      out[i] = -1;
    } else if (value == 0.0 || value == 1.0) {
      out[i] = (int8_t)value;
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

/* The outputs of a search laid out as dolum_ returns them, pre-filled so
 * that the caller can tell what was written, read from the library's
 * result before it is freed (so that no R error can leak it). */
typedef struct {
  int32_t status;
  int32_t lst1[BOOLSPLIT_LIST_LEN];
  int32_t lst0[BOOLSPLIT_LIST_LEN];
  float hx[BOOLSPLIT_MAX_MODEL];
  float hy[BOOLSPLIT_MAX_MODEL];
  int32_t hist[BOOLSPLIT_HIST_LEN];
  int64_t hist64[BOOLSPLIT_HIST_LEN];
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
  boolsplit_result_histogram(r, o->hist64, o->hist);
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

static SEXP results_list(const SearchOutputs* o) {
  static const char* names[] = {"status",    "lst1",   "lst0",    "hull_size",
                                "hull_score", "chosen", "penalty", "best",
                                "bin_width", "candidates", "hist", "message", ""};
  R_xlen_t nhull = 0;
  while (nhull < BOOLSPLIT_MAX_MODEL && o->hx[nhull] >= 1.0f) ++nhull;
  const boolsplit_summary* s = &o->summary;

  SEXP out = PROTECT(mkNamed(VECSXP, names));
  SET_VECTOR_ELT(out, 0, ScalarInteger(o->status));
  SET_VECTOR_ELT(out, 1, int_vector(o->lst1, written_prefix_int(o->lst1, BOOLSPLIT_LIST_LEN, -1)));
  SET_VECTOR_ELT(out, 2, int_vector(o->lst0, written_prefix_int(o->lst0, BOOLSPLIT_LIST_LEN, -1)));
  SET_VECTOR_ELT(out, 3, double_vector(o->hx, nhull));
  SET_VECTOR_ELT(out, 4, double_vector(o->hy, nhull));
  SET_VECTOR_ELT(out, 5, ScalarInteger(s->chosen_size));
  SET_VECTOR_ELT(out, 6, ScalarReal((double)s->penalty));
  SET_VECTOR_ELT(out, 7, ScalarReal((double)s->best));
  SET_VECTOR_ELT(out, 8, ScalarReal((double)s->bin_width));
  SET_VECTOR_ELT(out, 9, ScalarInteger(s->candidates32));
  SET_VECTOR_ELT(out, 10, int_vector(o->hist, BOOLSPLIT_HIST_LEN));
  SET_VECTOR_ELT(out, 11, mkString(o->message));
  UNPROTECT(1);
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
  if (n < 1 || nv < 1) error("boolsplit: 'x' needs at least one row and one column");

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

  int8_t* xb = (int8_t*)R_alloc((size_t)(n * nv), sizeof(int8_t));
  copy_binary(x, xb, n * nv, 1, "x");
  int8_t* events = NULL;
  if (survival) {
    require_numeric(event, "event", n);
    events = (int8_t*)R_alloc((size_t)n, sizeof(int8_t));
    copy_binary(event, events, n, 0, "event");
  }
  float* y = (float*)R_alloc((size_t)n, sizeof(float));
  copy_float(response, y, n, survival ? "time" : "y");
  int32_t* wt = (int32_t*)R_alloc((size_t)n, sizeof(int32_t));
  copy_whole(weights, wt, n, 0.0, "weights");

  boolsplit_options options;
  boolsplit_options_default(&options);
  copy_whole(max_sizes, options.max_sizes, mxterm_len, 1.0, "max_sizes");
  copy_whole(threads, &options.threads, 1, 0.0, "threads");
  options.survival = survival ? 1 : 0;
  options.max_terms = (int32_t)mxterm_len;
  options.penalty = scalar_float(penalty, "penalty");
  options.balance = scalar_float(balance, "balance");
  SearchProgress state = {LOGICAL(progress)[0] == TRUE, 0, 0, seconds_now()};
  options.progress = on_progress;
  options.progress_user = &state;

  const boolsplit_data data = {(int32_t)n, (int32_t)nv, xb, y, events, wt};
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
  return results_list(o);
}
