/*
 * boolsplit_r_fit: the whole analysis of the library (boolsplit_fit_run,
 * include/boolsplit_fit.h) on R's vectors, read back into R values.
 *
 * Arguments:
 *   x         n x nv matrix (logical, integer or double): 0, 1 or NA
 *   response  n numbers: the response, or the survival times (NA missing)
 *   event     NULL (regression) or n numbers: 1 event, 0 censored
 *   weights   n whole numbers
 *   options   a named list: max_terms, max_sizes (NULL: the default),
 *             penalty (negative: automatic), balance, threads,
 *             permutations, folds, seed (a whole number to 2^53, or its
 *             decimal digits as text up to 2^64 - 1), best_mean, size (a number, or
 *             "cv" for the cross-validated size), bootstrap, min_group and
 *             min_events (negative: automatic, 0: off), weights_as ("rows" or
 *             "copies"), cv_criterion ("gain" or "score"), cv_repeats,
 *             statistic ("penalised", "chosen" or a size), progress (TRUE for a
 *             progress bar on the console once the search has run a few
 *             seconds, and the validation run's progress)
 * The options are checked by the library before the data are read
 * (boolsplit_read_max_sizes, boolsplit_fit_check_options); a refusal is
 * an R error of the library's text after the R argument's name. Any
 * other status comes back with the fit's message for R to report; an
 * interrupt (seen in the library's progress calls, on R's thread) cancels
 * the fit and is signalled as R's interrupt once the fit is freed.
 *
 * Returns a named list; every score is in the units of the response:
 *   status, status_text, message, has_results, split_found, chosen_size,
 *   penalty, automatic_penalty, best, bin_width, candidates, max_sizes
 *   (the reading of the limits), shift, usable_rows, notes (character),
 *   hist (BOOLSPLIT_HIST_LEN counts as doubles), hull (list of size,
 *   score, penalised, chosen), model (the reported model or NULL), size
 *   (its size, 0 without one), sizes (the best model of every size that
 *   has one), groups (the group table or NULL), fitted (TRUE, FALSE or NA
 *   for every row, or NULL), km (the Kaplan-Meier curves of group 1 and
 *   group 0, or NULL), effect and held_out_effect (boolsplit_fit_effect's
 *   figures, pairs group 1 first, or NULL), zero_time_events, validation
 *   (the run's results, or NULL when none completed: the test with its
 *   per-size p-values and interval, the score and gain tables with each
 *   one's one-standard-error line, every fold's values and every row's
 *   fold; a seed above 2^53 as its digits), bootstrap_status, bootstrap (its
 *   counts and term table, or NULL) and the floors in force (min_group,
 *   min_events, automatic_min_group, automatic_min_events, total_weight).
 * A model is a list: size, score, penalised, on_hull, chosen, reported, lst1 and
 * lst0 (the output lists up to their end), terms and complement_terms
 * (integer vectors of predictor numbers from 1).
 *
 * The fit is held by an external pointer while it is read, so that an R
 * error on the way (out of memory) cannot leak it.
 *
 * boolsplit_r_estimate takes the same arguments (the options that shape
 * the whole-data search) and returns the library's plan and time of that
 * search (boolsplit_fit_estimate) instead of running it.
 */
#include <math.h>
#include <stdint.h>
#include <string.h>
#include <time.h>

#include <R.h>
#include <Rinternals.h>

#include "boolsplit_fit.h"
#include "glue.h"

/* R's own interrupt: jumps to the top level through the "interrupt"
 * condition's handlers, as Ctrl-C does; and the flag R's SIGINT handler
 * sets (both declared for R's front ends, in headers a package does not
 * include). */
#include <R_ext/libextern.h>
extern void Rf_onintr(void);
LibExtern int R_interrupts_pending;

/* ---- progress and interrupts, on R's thread ---- */

/* A bar once the search has run this long. */
#define BAR_AFTER_SECONDS 2.0
#define BAR_WIDTH 30

typedef struct {
  int show;         /* draw the bar and the run's progress */
  int drawn;        /* a bar is on the console */
  int interrupted;  /* R has a pending interrupt */
  double start;
  double last_share; /* of the validation run, -1 before its first report */
  double last_boot;  /* of the bootstrap, likewise */
} Progress;

static double seconds_now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

static void check_interrupt(void *unused) {
  (void)unused;
  R_CheckUserInterrupt();
}

/* 1 once R has an interrupt pending. R_CheckUserInterrupt (which also
 * lets a GUI console notice a key press) would jump out of the library's
 * frames; under R_ToplevelExec the jump ends there instead (FALSE). */
static int interrupted(Progress *p) {
  if (!p->interrupted && !R_ToplevelExec(check_interrupt, NULL)) p->interrupted = 1;
  return p->interrupted;
}

static void clear_bar(Progress *p) {
  if (!p->drawn) return;
  REprintf("\r%*s\r", BAR_WIDTH + 30, "");
  p->drawn = 0;
}

static void draw_bar(Progress *p, int32_t step, int64_t done, int64_t planned) {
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

static int32_t on_search_progress(void *user, int32_t step, int64_t done, int64_t planned) {
  Progress *p = (Progress *)user;
  if (R_interrupts_pending) clear_bar(p);  // before R ends the line
  if (interrupted(p)) return 1;
  if (p->show) draw_bar(p, step, done, planned);
  return 0;
}

static int32_t on_run_progress(void *user, int32_t search, int32_t searches, double share) {
  Progress *p = (Progress *)user;
  if (interrupted(p)) return 1;
  if (p->show && (share - p->last_share >= 0.01 || search == searches)) {
    p->last_share = share;
    REprintf("\rvalidating: search %d of %d, %3.0f%% done", search, searches, 100.0 * share);
  }
  return 0;
}

static int32_t on_bootstrap_progress(void *user, int32_t done, int32_t resamples,
                                     double share) {
  Progress *p = (Progress *)user;
  if (interrupted(p)) return 1;
  if (p->show && (share - p->last_boot >= 0.01 || done == resamples)) {
    p->last_boot = share;
    REprintf("\rbootstrap: resample %d of %d, %3.0f%% done", done, resamples, 100.0 * share);
  }
  return 0;
}

/* ---- the options and the data ---- */

/* A refusal of the library about the R argument `name` (NULL: about the
 * data): its text, after the argument's name unless the text begins with
 * it. */
static void refuse_option(const char *name, const char *text) {
  if (name == NULL) error("boolsplit: %s", text);
  const size_t length = strlen(name);
  if (strncmp(text, name, length) == 0 && (text[length] == ' ' || text[length] == ':'))
    error("boolsplit: %s", text);
  error("boolsplit: '%s': %s", name, text);
}

/* The library's checks of the options so far, for nv predictors: the
 * defaults pass, so the first refusal comes with the argument just set. */
static void check_so_far(int32_t nv, const boolsplit_fit_options *o, const char *name) {
  char text[512];
  if (boolsplit_fit_check_options(nv, o, text, (int32_t)sizeof text) != 0)
    refuse_option(name, text);
}

/* One string (not NA) of a word option; `what` names the words allowed. */
static const char *one_word(SEXP v, const char *name, const char *what) {
  if (!isString(v) || XLENGTH(v) != 1 || STRING_ELT(v, 0) == NA_STRING)
    error("boolsplit: '%s' must be %s", name, what);
  return CHAR(STRING_ELT(v, 0));
}

/* The options of the list (an option that is NULL keeps the library's
 * default), checked by the library for nv predictors; the reading of the
 * term-size limits into sizes (max_terms entries). */
static void read_options(SEXP list, int32_t nv, int survival, boolsplit_fit_options *o,
                         int32_t *sizes) {
  boolsplit_fit_options_default(o);
  o->survival = survival;
  check_so_far(nv, o, NULL);  // the number of predictors under the defaults
  SEXP v;
#define GIVEN(name) (!isNull(v = list_get(list, name)))
  if (GIVEN("max_terms")) {
    o->max_terms = arg_int(v, "max_terms");
    check_so_far(nv, o, "max_terms");
  }
  int32_t count = 0;
  int32_t *values = NULL;
  if (GIVEN("max_sizes")) {
    count = (int32_t)arg_length(v, "max_sizes", -1, 0);
    values = (int32_t *)R_alloc((size_t)count + 1, sizeof(int32_t));
    arg_ints(v, "max_sizes", values, count);
  }
  char text[512];
  if (boolsplit_read_max_sizes(o->max_terms, values, count, sizes, text,
                               (int32_t)sizeof text) != 0)
    refuse_option("max_sizes", text);
  o->max_sizes_count = count;
  for (int32_t i = 0; i < count; ++i) o->max_sizes[i] = values[i];
  check_so_far(nv, o, "max_sizes");
  if (GIVEN("penalty")) {
    o->penalty = arg_double(v, "penalty");
    check_so_far(nv, o, "penalty");
  }
  if (GIVEN("balance")) {
    o->balance = arg_double(v, "balance");
    check_so_far(nv, o, "balance");
  }
  if (GIVEN("threads")) {
    o->threads = arg_int(v, "threads");
    check_so_far(nv, o, "threads");
  }
  if (GIVEN("permutations")) {
    o->permutations = arg_int(v, "permutations");
    check_so_far(nv, o, "permutations");
  }
  if (GIVEN("folds")) {
    o->folds = arg_int(v, "cv");
    check_so_far(nv, o, "cv");
  }
  if (GIVEN("size")) {
    /* "cv": the size the cross-validation chooses */
    if (isString(v) && XLENGTH(v) == 1 && STRING_ELT(v, 0) != NA_STRING &&
        strcmp(CHAR(STRING_ELT(v, 0)), "cv") == 0)
      o->size = BOOLSPLIT_FIT_SIZE_CV;
    else if (isString(v))
      error("boolsplit: 'size' must be one whole number or \"cv\"");
    else
      o->size = arg_int(v, "size");
    check_so_far(nv, o, "size");
  }
  if (GIVEN("bootstrap")) {
    o->bootstrap = arg_int(v, "bootstrap");
    check_so_far(nv, o, "bootstrap");
  }
  if (GIVEN("min_group")) {
    o->min_group = arg_int(v, "min_group");
    check_so_far(nv, o, "min_group");
  }
  if (GIVEN("min_events")) {
    o->min_events = arg_int(v, "min_events");
    check_so_far(nv, o, "min_events");
  }
  if (GIVEN("weights_as")) {
    /* "rows": a weight of its row; "copies": k identical independent units */
    const char *w = one_word(v, "weights_as", "\"rows\" or \"copies\"");
    if (strcmp(w, "rows") == 0) o->weights_as_copies = 0;
    else if (strcmp(w, "copies") == 0) o->weights_as_copies = 1;
    else error("boolsplit: 'weights_as' must be \"rows\" or \"copies\", not \"%s\"", w);
    check_so_far(nv, o, "weights_as");
  }
  if (GIVEN("cv_criterion")) {
    const char *c = one_word(v, "cv_criterion", "\"gain\" or \"score\"");
    if (strcmp(c, "gain") == 0) o->cv_criterion = BOOLSPLIT_CV_GAIN;
    else if (strcmp(c, "score") == 0) o->cv_criterion = BOOLSPLIT_CV_SCORE;
    else error("boolsplit: 'cv_criterion' must be \"gain\" or \"score\", not \"%s\"", c);
    check_so_far(nv, o, "cv_criterion");
  }
  if (GIVEN("cv_repeats")) {
    o->cv_repeats = arg_int(v, "cv_repeats");
    check_so_far(nv, o, "cv_repeats");
  }
  if (GIVEN("statistic")) {
    /* "penalised", "chosen", or a number K: the best score of size K */
    if (isString(v)) {
      const char *t = one_word(v, "statistic", "\"penalised\", \"chosen\" or a size");
      if (strcmp(t, "penalised") == 0) o->statistic = BOOLSPLIT_STATISTIC_PENALISED;
      else if (strcmp(t, "chosen") == 0) o->statistic = BOOLSPLIT_STATISTIC_CHOSEN;
      else
        error("boolsplit: 'statistic' must be \"penalised\", \"chosen\" or a size, not \"%s\"",
              t);
    } else {
      o->statistic = BOOLSPLIT_STATISTIC_SIZE;
      o->statistic_size = arg_int(v, "statistic");
    }
    check_so_far(nv, o, "statistic");
  }
  if (GIVEN("seed")) o->seed = arg_seed(v, "seed");
  o->best_mean = arg_logical(list_get(list, "best_mean"), "best_mean");
#undef GIVEN
}

/* The column names of x in UTF-8, or NULL without them. */
static const char *const *column_names(SEXP x, int32_t nv) {
  SEXP dimnames = getAttrib(x, R_DimNamesSymbol);
  if (isNull(dimnames) || isNull(VECTOR_ELT(dimnames, 1))) return NULL;
  SEXP names = VECTOR_ELT(dimnames, 1);
  const char **out = (const char **)R_alloc((size_t)nv, sizeof(const char *));
  for (int32_t j = 0; j < nv; ++j) out[j] = translateCharUTF8(STRING_ELT(names, j));
  return out;
}

/* ---- the fit as R values ---- */

static void free_fit(SEXP holder) {
  boolsplit_fit *fit = (boolsplit_fit *)R_ExternalPtrAddr(holder);
  if (fit != NULL) boolsplit_fit_free(fit);
  R_ClearExternalPtr(holder);
}

/* The terms of one form of a model, predictor numbers from 1. */
static SEXP model_terms(const boolsplit_fit *fit, int32_t size, int32_t form, int32_t count,
                        int32_t *members, int32_t room) {
  SEXP out = PROTECT(allocVector(VECSXP, count));
  for (int32_t t = 0; t < count; ++t) {
    const int32_t k = boolsplit_fit_term(fit, size, form, t, members, room);
    if (k < 0 || k > room) error("boolsplit: internal: term %d of the model cannot be read", t);
    SEXP term = allocVector(INTSXP, k);
    SET_VECTOR_ELT(out, t, term);
    for (int32_t m = 0; m < k; ++m) INTEGER(term)[m] = members[m] + 1;
  }
  UNPROTECT(1);
  return out;
}

/* An output list up to its end (the getter sets every later entry -1). */
static SEXP output_list(const int32_t *lst) {
  R_xlen_t end = 0;
  while (end < BOOLSPLIT_LIST_LEN && lst[end] != -1) ++end;
  return new_ints(lst, end);
}

/* The model of `size` (0: the reported one), or R_NilValue. */
static SEXP model_value(const boolsplit_fit *fit, int32_t size, int32_t nv) {
  boolsplit_fit_model m;
  if (!boolsplit_fit_model_get(fit, size, &m)) return R_NilValue;
  static const char *const names[] = {"size", "score", "penalised", "on_hull", "chosen",
                                      "reported", "lst1", "lst0", "terms", "complement_terms", NULL};
  SEXP out = PROTECT(new_list(names));
  list_set(out, "size", ScalarInteger(m.size));
  list_set(out, "score", ScalarReal(m.score));
  list_set(out, "penalised", ScalarReal(m.penalised));
  list_set(out, "on_hull", ScalarLogical(m.on_hull != 0));
  list_set(out, "chosen", ScalarLogical(m.chosen != 0));
  list_set(out, "reported", ScalarLogical(m.reported != 0));
  int32_t *lst1 = (int32_t *)R_alloc(BOOLSPLIT_LIST_LEN, sizeof(int32_t));
  int32_t *lst0 = (int32_t *)R_alloc(BOOLSPLIT_LIST_LEN, sizeof(int32_t));
  if (!boolsplit_fit_model_lists(fit, size, lst1, lst0, BOOLSPLIT_LIST_LEN))
    error("boolsplit: internal: the output lists of size %d cannot be read", size);
  list_set(out, "lst1", output_list(lst1));
  list_set(out, "lst0", output_list(lst0));
  const int32_t room = nv > 0 ? nv : 1;
  int32_t *members = (int32_t *)R_alloc((size_t)room, sizeof(int32_t));
  list_set(out, "terms", model_terms(fit, size, 1, m.terms, members, room));
  list_set(out, "complement_terms",
           model_terms(fit, size, 0, m.complement_terms, members, room));
  UNPROTECT(1);
  return out;
}

/* The best model of every size that has one. */
static SEXP size_models(const boolsplit_fit *fit, int32_t nv) {
  boolsplit_fit_model m;
  int32_t count = 0;
  for (int32_t s = 1; s <= BOOLSPLIT_MAX_MODEL; ++s) count += boolsplit_fit_model_get(fit, s, &m);
  SEXP out = PROTECT(allocVector(VECSXP, count));
  int32_t i = 0;
  for (int32_t s = 1; s <= BOOLSPLIT_MAX_MODEL && i < count; ++s) {
    SEXP model = model_value(fit, s, nv);
    if (!isNull(model)) SET_VECTOR_ELT(out, i++, model);
  }
  UNPROTECT(1);
  return out;
}

static SEXP hull_value(const boolsplit_fit_summary *s, const boolsplit_fit *fit) {
  static const char *const names[] = {"size", "score", "penalised", "chosen", NULL};
  const int32_t points = s->hull_points;
  SEXP out = PROTECT(new_list(names));
  list_set(out, "size", new_ints(s->hull_size, points));
  list_set(out, "score", new_doubles(s->hull_score, points));
  list_set(out, "penalised", new_doubles(s->hull_penalised, points));
  SEXP chosen = allocVector(LGLSXP, points);
  list_set(out, "chosen", chosen);
  for (int32_t i = 0; i < points; ++i) {
    boolsplit_fit_model m;
    LOGICAL(chosen)[i] = boolsplit_fit_model_get(fit, s->hull_size[i], &m) && m.chosen;
  }
  UNPROTECT(1);
  return out;
}

/* The group table, group 1 (the expression) first. */
static SEXP groups_value(const boolsplit_fit *fit) {
  boolsplit_groups g;
  if (!boolsplit_fit_groups(fit, &g)) return R_NilValue;
  static const char *const names[] = {"rows", "weight", "mean", "events", "scored_events",
                                      "median", "neither", "score", NULL};
  const boolsplit_group *one = &g.group[1], *zero = &g.group[0];
  const int64_t rows[] = {one->rows, zero->rows}, weight[] = {one->weight, zero->weight};
  const int64_t events[] = {one->events, zero->events};
  const int64_t scored[] = {g.scored_events[1], g.scored_events[0]};
  const double mean[] = {one->mean, zero->mean}, median[] = {one->median, zero->median};
  const int32_t neither[] = {(int32_t)g.missing_predictor, (int32_t)g.zero_weight,
                             (int32_t)g.missing_response};
  SEXP out = PROTECT(new_list(names));
  list_set(out, "rows", new_counts(rows, 2));
  list_set(out, "weight", new_counts(weight, 2));
  list_set(out, "mean", new_doubles(mean, 2));
  list_set(out, "events", new_counts(events, 2));
  list_set(out, "scored_events", new_counts(scored, 2));
  list_set(out, "median", new_doubles(median, 2));
  list_set(out, "neither", new_ints(neither, 3));
  list_set(out, "score", ScalarReal(g.score));
  UNPROTECT(1);
  return out;
}

/* TRUE (group 1), FALSE (group 0) or NA (neither) for every row. */
static SEXP fitted_value(const boolsplit_fit *fit, int32_t n) {
  int32_t *group = (int32_t *)R_alloc((size_t)(n > 0 ? n : 1), sizeof(int32_t));
  if (!boolsplit_fit_row_groups(fit, group)) return R_NilValue;
  return new_groups(group, n);
}

static const char *const curve_names[] = {"time", "n.risk", "n.event", "n.censor", "surv", NULL};

/* A Kaplan-Meier curve of `steps` steps as a list of doubles. */
static SEXP curve_value(const double *time, const int64_t *at_risk, const int64_t *events,
                        const int64_t *censored, const double *survival, int32_t steps) {
  SEXP out = PROTECT(new_list(curve_names));
  list_set(out, "time", new_doubles(time, steps));
  list_set(out, "n.risk", new_counts(at_risk, steps));
  list_set(out, "n.event", new_counts(events, steps));
  list_set(out, "n.censor", new_counts(censored, steps));
  list_set(out, "surv", new_doubles(survival, steps));
  UNPROTECT(1);
  return out;
}

/* The curves of group 1 and group 0, or R_NilValue without them. */
static SEXP km_value(const boolsplit_fit *fit) {
  SEXP out = PROTECT(allocVector(VECSXP, 2));
  for (int k = 0; k < 2; ++k) {
    const int32_t g = k == 0 ? 1 : 0;
    const int32_t steps = boolsplit_fit_km(fit, g, NULL, NULL, NULL, NULL, NULL, 0);
    if (steps < 0) {
      UNPROTECT(1);
      return R_NilValue;
    }
    const size_t room = (size_t)(steps > 0 ? steps : 1);
    double *time = (double *)R_alloc(room, sizeof(double));
    double *survival = (double *)R_alloc(room, sizeof(double));
    int64_t *counts = (int64_t *)R_alloc(3 * room, sizeof(int64_t));
    boolsplit_fit_km(fit, g, time, counts, counts + room, counts + 2 * room, survival, steps);
    SET_VECTOR_ELT(out, k, curve_value(time, counts, counts + room, counts + 2 * room,
                                       survival, steps));
  }
  UNPROTECT(1);
  return out;
}

/* The held-out values of every repeat, fold and size (sizes 0..cv_sizes;
 * the score has no size 0) as the columns of a table: repeat, fold, size,
 * score and gain (NA where the size did not occur in that fold). */
static SEXP fold_values(const boolsplit_fit *fit, const boolsplit_validation_summary *s) {
  static const char *const names[] = {"repeat", "fold", "size", "score", "gain", NULL};
  const int32_t repeats = s->cv_repeats > 0 ? s->cv_repeats : 1;
  const R_xlen_t sizes = s->folds > 0 ? (R_xlen_t)s->cv_sizes + 1 : 0;
  const R_xlen_t count = (R_xlen_t)repeats * s->folds * sizes;
  SEXP out = PROTECT(new_list(names));
  SEXP rep = allocVector(INTSXP, count);
  list_set(out, "repeat", rep);
  SEXP fold = allocVector(INTSXP, count);
  list_set(out, "fold", fold);
  SEXP size = allocVector(INTSXP, count);
  list_set(out, "size", size);
  SEXP score = allocVector(REALSXP, count);
  list_set(out, "score", score);
  SEXP gain = allocVector(REALSXP, count);
  list_set(out, "gain", gain);
  R_xlen_t i = 0;
  for (int32_t r = 1; r <= repeats && sizes > 0; ++r) {
    for (int32_t f = 1; f <= s->folds; ++f) {
      for (int32_t z = 0; z < (int32_t)sizes; ++z, ++i) {
        double value = 0.0;
        INTEGER(rep)[i] = r;
        INTEGER(fold)[i] = f;
        INTEGER(size)[i] = z;
        REAL(score)[i] = z > 0 && boolsplit_fit_fold_value(fit, BOOLSPLIT_CV_SCORE, r, f, z, &value)
                             && !ISNAN(value) ? value : NA_REAL;
        REAL(gain)[i] = boolsplit_fit_fold_value(fit, BOOLSPLIT_CV_GAIN, r, f, z, &value)
                            && !ISNAN(value) ? value : NA_REAL;
      }
    }
  }
  UNPROTECT(1);
  return out;
}

/* The held-out fold of every row in every repeat (an n x repeats integer
 * matrix, 0 for a row of weight 0), or R_NilValue without folds or with
 * weights as copies (the copies of one row may fall into several folds). */
static SEXP row_folds(const boolsplit_fit *fit, const boolsplit_validation_summary *s,
                      int32_t n) {
  if (s->folds <= 0 || s->weights_as_copies) return R_NilValue;
  const int32_t repeats = s->cv_repeats > 0 ? s->cv_repeats : 1;
  SEXP out = PROTECT(allocMatrix(INTSXP, n, repeats));
  for (int32_t r = 1; r <= repeats; ++r) {
    if (!boolsplit_fit_row_folds(fit, r, INTEGER(out) + (R_xlen_t)(r - 1) * n, n))
      error("boolsplit: internal: the folds of repeat %d cannot be read", r);
  }
  UNPROTECT(1);
  return out;
}

/* The validation run's results, or R_NilValue when none completed. */
static SEXP validation_value(const boolsplit_fit *fit, int32_t n) {
  boolsplit_validation_summary s;
  if (!boolsplit_fit_validation_summary(fit, &s)) return R_NilValue;
  static const char *const names[] = {
      "permutations", "seed", "statistic", "exceed", "p_value", "quantile_prob", "quantile",
      "permuted", "folds", "best_mean", "best_size", "chosen_size", "cv",
      "weights_as_copies", "rows", "cv_criterion", "cv_repeats", "gain", "score_best_size",
      "score_chosen_size", "gain_best_size", "gain_chosen_size", "chosen_count",
      "statistic_kind", "statistic_size", "whole_status", "p_low", "p_high", "size_statistic",
      "size_exceed", "size_p_value", "fold_values", "row_folds", "score_one_se_line",
      "gain_one_se_line", NULL};
  SEXP out = PROTECT(new_list(names));
  list_set(out, "permutations", ScalarInteger(s.permutations));
  list_set(out, "seed", new_seed(s.seed));
  list_set(out, "statistic", ScalarReal(s.statistic));
  list_set(out, "exceed", ScalarInteger(s.exceed));
  list_set(out, "p_value", ScalarReal(s.p_value));
  list_set(out, "quantile_prob", new_doubles(s.quantile_prob, BOOLSPLIT_QUANTILES));
  list_set(out, "quantile", new_doubles(s.quantile, BOOLSPLIT_QUANTILES));
  const int32_t count = boolsplit_fit_permuted(fit, NULL, 0);
  double *permuted = (double *)R_alloc((size_t)(count > 0 ? count : 1), sizeof(double));
  boolsplit_fit_permuted(fit, permuted, count);
  list_set(out, "permuted", new_doubles(permuted, count));
  list_set(out, "folds", ScalarInteger(s.folds));
  list_set(out, "best_mean", ScalarLogical(s.best_mean != 0));
  list_set(out, "best_size", ScalarInteger(s.best_size));
  list_set(out, "chosen_size", ScalarInteger(s.chosen_size));
  static const char *const cv_names[] = {"size", "folds", "mean", "std_error", NULL};
  SEXP cv = PROTECT(new_list(cv_names));
  SEXP size = allocVector(INTSXP, s.cv_sizes);
  list_set(cv, "size", size);
  SEXP folds = allocVector(INTSXP, s.cv_sizes);
  list_set(cv, "folds", folds);
  SEXP mean = allocVector(REALSXP, s.cv_sizes);
  list_set(cv, "mean", mean);
  SEXP se = allocVector(REALSXP, s.cv_sizes);
  list_set(cv, "std_error", se);
  for (int32_t i = 0; i < s.cv_sizes; ++i) {
    INTEGER(size)[i] = s.cv[i].size;
    INTEGER(folds)[i] = s.cv[i].folds;
    REAL(mean)[i] = ISNAN(s.cv[i].mean) ? NA_REAL : s.cv[i].mean;
    REAL(se)[i] = ISNAN(s.cv[i].std_error) ? NA_REAL : s.cv[i].std_error;
  }
  list_set(out, "cv", cv);
  list_set(out, "weights_as_copies", ScalarLogical(s.weights_as_copies != 0));
  list_set(out, "rows", ScalarInteger(s.rows));
  list_set(out, "cv_criterion", mkString(s.cv_criterion == BOOLSPLIT_CV_GAIN ? "gain" : "score"));
  list_set(out, "cv_repeats", ScalarInteger(s.cv_repeats));
  /* the gain of sizes 0..cv_sizes */
  const int32_t gains = s.folds > 0 ? s.cv_sizes + 1 : 0;
  SEXP gain = PROTECT(new_list(cv_names));
  SEXP gsize = allocVector(INTSXP, gains);
  list_set(gain, "size", gsize);
  SEXP gfolds = allocVector(INTSXP, gains);
  list_set(gain, "folds", gfolds);
  SEXP gmean = allocVector(REALSXP, gains);
  list_set(gain, "mean", gmean);
  SEXP gse = allocVector(REALSXP, gains);
  list_set(gain, "std_error", gse);
  for (int32_t i = 0; i < gains; ++i) {
    INTEGER(gsize)[i] = s.gain[i].size;
    INTEGER(gfolds)[i] = s.gain[i].folds;
    REAL(gmean)[i] = ISNAN(s.gain[i].mean) ? NA_REAL : s.gain[i].mean;
    REAL(gse)[i] = ISNAN(s.gain[i].std_error) ? NA_REAL : s.gain[i].std_error;
  }
  list_set(out, "gain", gain);
  list_set(out, "score_best_size", ScalarInteger(s.score_best_size));
  list_set(out, "score_chosen_size", ScalarInteger(s.score_chosen_size));
  list_set(out, "gain_best_size", ScalarInteger(s.gain_best_size));
  list_set(out, "gain_chosen_size", ScalarInteger(s.gain_chosen_size));
  list_set(out, "chosen_count", new_ints(s.chosen_count, BOOLSPLIT_MAX_MODEL + 1));
  list_set(out, "statistic_kind", ScalarInteger(s.statistic_kind));
  list_set(out, "statistic_size", ScalarInteger(s.statistic_size));
  list_set(out, "whole_status", ScalarInteger(s.whole_status));
  list_set(out, "p_low", ScalarReal(s.p_low));
  list_set(out, "p_high", ScalarReal(s.p_high));
  double size_statistic[BOOLSPLIT_MAX_MODEL];
  for (int32_t i = 0; i < BOOLSPLIT_MAX_MODEL; ++i) size_statistic[i] = s.size_statistic[i];
  list_set(out, "size_statistic", new_doubles(size_statistic, BOOLSPLIT_MAX_MODEL));
  list_set(out, "size_exceed", new_ints(s.size_exceed, BOOLSPLIT_MAX_MODEL));
  list_set(out, "size_p_value", new_doubles(s.size_p_value, BOOLSPLIT_MAX_MODEL));
  list_set(out, "fold_values", fold_values(fit, &s));
  list_set(out, "row_folds", row_folds(fit, &s, n));
  /* the one-standard-error line of each column (NA: none) */
  list_set(out, "score_one_se_line", new_doubles(&s.score_one_se_line, 1));
  list_set(out, "gain_one_se_line", new_doubles(&s.gain_one_se_line, 1));
  UNPROTECT(3);
  return out;
}

/* The effect `which` (BOOLSPLIT_EFFECT_WHOLE_DATA or _HELD_OUT), or
 * R_NilValue without one; [2] entries are group 1 first. */
static SEXP effect_value(const boolsplit_fit *fit, int32_t which) {
  boolsplit_effect e;
  if (!boolsplit_fit_effect(fit, which, &e)) return R_NilValue;
  static const char *const names[] = {
      "kind", "status", "adjusted", "iterations", "estimate", "lower", "upper", "coefficient",
      "std_error", "statistic", "df", "p_value", "rows", "weight", "events", "mean", "sd",
      "log_likelihood", NULL};
  SEXP out = PROTECT(new_list(names));
  list_set(out, "kind", mkString(e.kind == BOOLSPLIT_EFFECT_HAZARD_RATIO ? "hazard ratio"
                                                                        : "mean difference"));
  list_set(out, "status", ScalarInteger(e.status));
  list_set(out, "adjusted", ScalarLogical(e.adjusted != 0));
  list_set(out, "iterations", ScalarInteger(e.iterations));
  list_set(out, "estimate", new_doubles(&e.estimate, 1));
  list_set(out, "lower", new_doubles(&e.lower, 1));
  list_set(out, "upper", new_doubles(&e.upper, 1));
  list_set(out, "coefficient", new_doubles(&e.coefficient, 1));
  list_set(out, "std_error", new_doubles(&e.std_error, 1));
  list_set(out, "statistic", new_doubles(&e.statistic, 1));
  list_set(out, "df", ScalarReal(e.df));  // Inf stays Inf
  list_set(out, "p_value", new_doubles(&e.p_value, 1));
  const int64_t rows[] = {e.rows[1], e.rows[0]}, weight[] = {e.weight[1], e.weight[0]};
  const int64_t events[] = {e.events[1], e.events[0]};
  const double mean[] = {e.mean[1], e.mean[0]}, sd[] = {e.sd[1], e.sd[0]};
  list_set(out, "rows", new_counts(rows, 2));
  list_set(out, "weight", new_counts(weight, 2));
  list_set(out, "events", new_counts(events, 2));
  list_set(out, "mean", new_doubles(mean, 2));
  list_set(out, "sd", new_doubles(sd, 2));
  list_set(out, "log_likelihood", new_doubles(e.log_likelihood, 2));
  UNPROTECT(1);
  return out;
}

/* The bootstrap's figures, or R_NilValue when it did not complete. */
static SEXP bootstrap_value(const boolsplit_fit *fit, int32_t nv) {
  boolsplit_bootstrap_summary b;
  if (!boolsplit_fit_bootstrap_summary(fit, &b)) return R_NilValue;
  static const char *const names[] = {
      "resamples", "seed", "units", "with_model", "same_expression", "size_count",
      "penalty_too_large", "search_status", "predictors", "terms", NULL};
  SEXP out = PROTECT(new_list(names));
  list_set(out, "resamples", ScalarInteger(b.resamples));
  list_set(out, "seed", new_seed(b.seed));
  list_set(out, "units", ScalarReal((double)b.units));
  list_set(out, "with_model", ScalarInteger(b.with_model));
  list_set(out, "same_expression", ScalarInteger(b.same_expression));
  list_set(out, "size_count", new_ints(b.size_count, BOOLSPLIT_MAX_MODEL + 1));
  list_set(out, "penalty_too_large", ScalarInteger(b.penalty_too_large));
  list_set(out, "search_status", ScalarInteger(b.search_status));
  const int32_t room = nv > 0 ? nv : 1;
  int32_t *counts = (int32_t *)R_alloc((size_t)room, sizeof(int32_t));
  const int32_t got = boolsplit_fit_bootstrap_predictors(fit, counts, room);
  list_set(out, "predictors", new_ints(counts, got < room ? got : room));
  static const char *const term_names[] = {"text", "members", "count", "reported", NULL};
  SEXP terms = PROTECT(new_list(term_names));
  SEXP text = allocVector(STRSXP, b.terms);
  list_set(terms, "text", text);
  SEXP members = allocVector(VECSXP, b.terms);
  list_set(terms, "members", members);
  SEXP count = allocVector(INTSXP, b.terms);
  list_set(terms, "count", count);
  SEXP reported = allocVector(LGLSXP, b.terms);
  list_set(terms, "reported", reported);
  int32_t *m = (int32_t *)R_alloc((size_t)room, sizeof(int32_t));
  for (int32_t i = 0; i < b.terms; ++i) {
    int32_t c = 0, r = 0;
    const int32_t k = boolsplit_fit_bootstrap_term(fit, i, m, room, &c, &r);
    if (k < 0 || k > room) error("boolsplit: internal: bootstrap term %d cannot be read", i);
    const char *t = boolsplit_fit_bootstrap_term_text(fit, i);
    SET_STRING_ELT(text, i, mkCharCE(t != NULL ? t : "", CE_UTF8));
    SEXP v = allocVector(INTSXP, k);
    SET_VECTOR_ELT(members, i, v);
    for (int32_t j = 0; j < k; ++j) INTEGER(v)[j] = m[j] + 1;
    INTEGER(count)[i] = c;
    LOGICAL(reported)[i] = r != 0;
  }
  list_set(out, "terms", terms);
  UNPROTECT(2);
  return out;
}

static SEXP notes_value(const boolsplit_fit *fit, int32_t count) {
  SEXP out = PROTECT(allocVector(STRSXP, count));
  for (int32_t i = 0; i < count; ++i) {
    const char *note = boolsplit_fit_note(fit, i);
    SET_STRING_ELT(out, i, mkCharCE(note != NULL ? note : "", CE_UTF8));
  }
  UNPROTECT(1);
  return out;
}

static SEXP fit_value(const boolsplit_fit *fit, const int32_t *sizes, int32_t max_terms) {
  boolsplit_fit_summary s;
  boolsplit_fit_summary_get(fit, &s);
  static const char *const names[] = {
      "status", "status_text", "message", "has_results", "split_found", "chosen_size",
      "penalty", "automatic_penalty", "best", "bin_width", "candidates", "max_sizes", "balance", "shift",
      "usable_rows", "notes", "hist", "hull", "model", "size", "sizes", "groups", "fitted",
      "km", "effect", "held_out_effect", "zero_time_events", "validation_status", "validation",
      "bootstrap_status", "bootstrap", "min_group", "min_events", "automatic_min_group",
      "automatic_min_events", "total_weight", NULL};
  SEXP out = PROTECT(new_list(names));
  list_set(out, "status", ScalarInteger(s.status));
  list_set(out, "status_text", ScalarString(mkCharCE(boolsplit_fit_status_text(fit), CE_UTF8)));
  list_set(out, "message", ScalarString(mkCharCE(boolsplit_fit_message(fit), CE_UTF8)));
  list_set(out, "has_results", ScalarLogical(s.has_results != 0));
  list_set(out, "split_found", ScalarLogical(s.split_found != 0));
  list_set(out, "chosen_size", ScalarInteger(s.chosen_size));
  list_set(out, "penalty", ScalarReal(s.penalty));
  list_set(out, "automatic_penalty", ScalarLogical(s.automatic_penalty != 0));
  list_set(out, "best", ScalarReal(s.best));
  list_set(out, "bin_width", ScalarReal(s.bin_width));
  list_set(out, "candidates", ScalarReal((double)s.candidates));
  list_set(out, "max_sizes", new_ints(sizes, max_terms));
  list_set(out, "balance", ScalarReal(s.balance));
  list_set(out, "shift", ScalarReal(s.shift));
  list_set(out, "usable_rows", ScalarReal((double)s.usable_rows));
  list_set(out, "notes", notes_value(fit, s.notes));
  int64_t *hist = (int64_t *)R_alloc(BOOLSPLIT_HIST_LEN, sizeof(int64_t));
  if (!boolsplit_fit_histogram(fit, hist))
    for (int i = 0; i < BOOLSPLIT_HIST_LEN; ++i) hist[i] = 0;
  list_set(out, "hist", new_counts(hist, BOOLSPLIT_HIST_LEN));
  list_set(out, "hull", hull_value(&s, fit));
  list_set(out, "model", model_value(fit, BOOLSPLIT_FIT_SIZE_CHOSEN, s.nv));
  list_set(out, "size", ScalarInteger(s.size));
  list_set(out, "sizes", size_models(fit, s.nv));
  list_set(out, "groups", groups_value(fit));
  list_set(out, "fitted", fitted_value(fit, s.n));
  list_set(out, "km", km_value(fit));
  list_set(out, "effect", effect_value(fit, BOOLSPLIT_EFFECT_WHOLE_DATA));
  list_set(out, "held_out_effect", effect_value(fit, BOOLSPLIT_EFFECT_HELD_OUT));
  list_set(out, "zero_time_events", ScalarReal((double)s.zero_time_events));
  list_set(out, "validation_status", ScalarInteger(s.validation_status));
  list_set(out, "validation", validation_value(fit, s.n));
  list_set(out, "bootstrap_status", ScalarInteger(s.bootstrap_status));
  list_set(out, "bootstrap", bootstrap_value(fit, s.nv));
  list_set(out, "min_group", ScalarInteger(s.min_group));
  list_set(out, "min_events", ScalarInteger(s.min_events));
  list_set(out, "automatic_min_group", ScalarLogical(s.automatic_min_group != 0));
  list_set(out, "automatic_min_events", ScalarLogical(s.automatic_min_events != 0));
  list_set(out, "total_weight", ScalarReal((double)s.total_weight));
  UNPROTECT(1);
  return out;
}

/* The options alone for nv predictors, as boolsplit_r_fit reads them:
 * the reading of the term-size limits, or the refusal as an R error. */
SEXP boolsplit_r_options(SEXP nv, SEXP options) {
  boolsplit_fit_options o;
  int32_t sizes[BOOLSPLIT_MAX_SHAPE];
  read_options(options, arg_int(nv, "nv"), 0, &o, sizes);
  return new_ints(sizes, o.max_terms);
}

/* The data and options of one search of the library as R passes them,
 * read and checked alike for every routine that runs it: the options
 * first (refused before the data are read), then the data; the arrays
 * live until the .Call returns. */
typedef struct {
  boolsplit_fit_data data;
  boolsplit_fit_options options;
  int32_t sizes[BOOLSPLIT_MAX_SHAPE]; /* the reading of the term-size limits */
} SearchCall;

static void read_call(SEXP x, SEXP response, SEXP event, SEXP weights, SEXP options,
                      SearchCall *call) {
  SEXP dim = getAttrib(x, R_DimSymbol);
  if (!isMatrix(x) || XLENGTH(dim) != 2) error("boolsplit: 'x' must be a matrix");
  const int32_t n = INTEGER(dim)[0], nv = INTEGER(dim)[1];
  const int survival = !isNull(event);

  read_options(options, nv, survival, &call->options, call->sizes);

  const size_t rows = (size_t)(n > 0 ? n : 1);
  int8_t *xb = (int8_t *)R_alloc((size_t)n * (size_t)nv + 1, sizeof(int8_t));
  arg_binary(x, "x", xb, (R_xlen_t)n * nv);
  double *y = (double *)R_alloc(rows, sizeof(double));
  arg_doubles(response, survival ? "time" : "y", y, n);
  double *ev = NULL;
  if (survival) {
    ev = (double *)R_alloc(rows, sizeof(double));
    arg_doubles(event, "event", ev, n);
  }
  int32_t *wt = (int32_t *)R_alloc(rows, sizeof(int32_t));
  arg_ints(weights, "weights", wt, n);
  const boolsplit_fit_data data = {n, nv, xb, y, ev, wt, column_names(x, nv)};
  call->data = data;
}

SEXP boolsplit_r_fit(SEXP x, SEXP response, SEXP event, SEXP weights, SEXP options) {
  SearchCall call;
  read_call(x, response, event, weights, options, &call);
  boolsplit_fit_options o = call.options;
  const int show = arg_logical(list_get(options, "progress"), "progress");

  Progress state = {show, 0, 0, seconds_now(), -1.0, -1.0};
  o.progress = on_search_progress;
  o.run_progress = on_run_progress;
  o.bootstrap_progress = on_bootstrap_progress;
  o.progress_user = &state;

  boolsplit_fit *fit = NULL;
  const int32_t status = boolsplit_fit_run(&call.data, &o, &fit);
  clear_bar(&state);
  if (state.show && (state.last_share >= 0 || state.last_boot >= 0)) REprintf("\n");
  SEXP holder = PROTECT(R_MakeExternalPtr(fit, R_NilValue, R_NilValue));
  R_RegisterCFinalizerEx(holder, free_fit, TRUE);
  if (state.interrupted || status == BOOLSPLIT_STATUS_CANCELLED) {
    free_fit(holder);
    Rf_onintr();
    error("boolsplit: the search was interrupted");
  }
  if (fit == NULL) error("boolsplit: the library could not allocate its work arrays (status 6)");
  SEXP out = PROTECT(fit_value(fit, call.sizes, o.max_terms));
  free_fit(holder);
  UNPROTECT(2);
  return out;
}

/* The plan and the time of the search boolsplit_r_fit would run on the
 * same arguments (boolsplit_fit_estimate): the data and options read by
 * the same code, and refused by the library with the fit's own checks and
 * texts; a refusal (5) or a lack of memory (6) is an R error of its text. The library times the search's start for at most about 1.5 s
 * without progress calls, so the call runs to its end and R sees a Ctrl-C
 * pressed meanwhile once it returns; a cancelled estimate (7) is R's
 * interrupt.
 *
 * Returns a named list: first_step_candidates, first_step_scorings,
 * later_step_candidates, later_step_scorings (doubles: the counts may pass
 * 2^31), exact, predictors, threads, passes_per_second, fastest_seconds,
 * slowest_seconds. */
SEXP boolsplit_r_estimate(SEXP x, SEXP response, SEXP event, SEXP weights, SEXP options) {
  SearchCall call;
  read_call(x, response, event, weights, options, &call);
  boolsplit_estimate e;
  char text[1024];
  const int32_t status =
      boolsplit_fit_estimate(&call.data, &call.options, &e, text, (int32_t)sizeof text);
  if (status == BOOLSPLIT_STATUS_CANCELLED) {
    Rf_onintr();
    error("boolsplit: the estimate was interrupted");
  }
  if (status != 0) error("boolsplit: %s", text);
  static const char *const names[] = {
      "first_step_candidates", "first_step_scorings", "later_step_candidates",
      "later_step_scorings", "exact", "predictors", "threads", "passes_per_second",
      "fastest_seconds", "slowest_seconds", NULL};
  SEXP out = PROTECT(new_list(names));
  list_set(out, "first_step_candidates", ScalarReal(e.plan.first_step_sets));
  list_set(out, "first_step_scorings", ScalarReal(e.plan.first_step_scorings));
  list_set(out, "later_step_candidates", ScalarReal(e.plan.later_step_sets));
  list_set(out, "later_step_scorings", ScalarReal(e.plan.later_step_scorings));
  list_set(out, "exact", ScalarLogical(e.plan.exact != 0));
  list_set(out, "predictors", ScalarInteger(call.data.nv));
  list_set(out, "threads", ScalarInteger(e.threads));
  list_set(out, "passes_per_second", ScalarReal(e.passes_per_second));
  list_set(out, "fastest_seconds", ScalarReal(e.fastest_seconds));
  list_set(out, "slowest_seconds", ScalarReal(e.slowest_seconds));
  UNPROTECT(1);
  return out;
}
