/*
 * boolsplit_fit: one whole analysis in one call.
 *
 * boolsplit_fit takes the data as a host holds them (responses, times and
 * events as doubles, predictors as bytes 0/1/-1, integer weights, the
 * predictors' names) with the search's options and an optional validation
 * request, and does everything a front end shows:
 *
 *   - checks the data and options (every range and its text here, so that
 *     the command-line tool, Python and R refuse alike);
 *   - prepares the response for the search's 32-bit floats (a regression
 *     response is shifted to a minimum of 0 and brought by a power of two
 *     to where the floats keep its differences; survival times keep their
 *     order) and takes a given penalty into the search's units;
 *   - runs the search (boolsplit_search) and, on status 2, works out the
 *     best single-predictor score (with the balance weight) for the
 *     message;
 *   - reads back the chosen model and the best model of every size (both
 *     output forms, decoded terms, texts with the names), the hull and the
 *     histogram, every score in the caller's units;
 *   - classifies the rows under the reported model, builds the group table
 *     and the groups' Kaplan-Meier curves;
 *   - runs the permutation test and the cross-validation when asked
 *     (boolsplit_validate), after any search that gave results.
 *
 * The fit keeps no pointer into the caller's data: classifying new rows
 * later (boolsplit_fit_classify) needs only the fit. Fits may be made and
 * read at the same time on several threads; a fit is read-only once made.
 * Plain C linkage; positions of rows and predictors count from 0 unless a
 * comment says otherwise; sizes and folds count from 1.
 */
#ifndef BOOLSPLIT_FIT_H
#define BOOLSPLIT_FIT_H

#include <stddef.h>
#include <stdint.h>

#include "boolsplit.h"
#include "boolsplit_model.h"
#include "boolsplit_search.h"
#include "boolsplit_validation.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- version ----------------------------------------------------------- */

/* The library's version, "MAJOR.MINOR.PATCH" (static storage). The one
 * statement of it is include/boolsplit_version.h, which the CMake build,
 * the Python package and the R package read. */
BOOLSPLIT_API const char *boolsplit_version(void);

/* sizeof of the named struct of this interface as the library was built
 * ("boolsplit_fit_data", "boolsplit_fit_options", "boolsplit_fit_summary",
 * "boolsplit_fit_model", "boolsplit_groups", "boolsplit_validation_summary",
 * ...), or 0 for a name it does not know: hosts that mirror the structs
 * (ctypes, R's C glue) check their copies against it. */
BOOLSPLIT_API size_t boolsplit_struct_size(const char *name);

/* ---- the rules every front end shares --------------------------------- */

/* The automatic penalty: BOOLSPLIT_AUTO_PENALTY_FACTOR (boolsplit.h, where
 * the search reads it) times the best single-predictor score, as the
 * search forms it. */

/* The default shape: 2 terms, the first of up to 3 predictors, the others
 * of 1. */
#define BOOLSPLIT_DEFAULT_MAX_TERMS 2
#define BOOLSPLIT_DEFAULT_FIRST_SIZE 3
#define BOOLSPLIT_DEFAULT_OTHER_SIZE 1

/* 1 for the statuses after which a search has results (0, 1, 3, 4). */
BOOLSPLIT_API int32_t boolsplit_status_has_results(int32_t status);

/* The one reading of the term-size limits. given: count values (count 0:
 * the default, 3 then 1 for every later term); a list shorter than
 * max_terms is extended with its last value, so one value stands for
 * every term; longer than max_terms is refused. The values must be whole
 * numbers of 1 to 10, not increasing. Writes max_terms entries into out
 * (BOOLSPLIT_MAX_SHAPE room) and returns 0, or returns 5 with the reason in
 * text (at most size bytes with the final 0; text may be NULL). max_terms
 * must be 1 to 10 (else 5 with its text). */
BOOLSPLIT_API int32_t boolsplit_read_max_sizes(int32_t max_terms, const int32_t *given,
                                               int32_t count, int32_t *out, char *text,
                                               int32_t size);

/* ---- the data and the options ----------------------------------------- */

/* What a search of nv predictors under these options will enumerate, at
 * most (term sets that obey the rank rule; the search also drops sets in
 * which one term contains another), from the library's binomial counts. */
typedef struct boolsplit_plan {
  double first_step_sets;      /* term sets of step 1 (nv variables) */
  double first_step_scorings;
  double later_step_sets;      /* term sets each later step walks (nv + 1 variables) */
  double later_step_scorings;  /* at most: those containing the previous best, twice */
} boolsplit_plan;



typedef struct boolsplit_fit_data {
  int32_t n;                 /* rows */
  int32_t nv;                /* predictors */
  const int8_t *x;           /* n x nv column-major: 0, 1 or -1 (missing) */
  const double *y;           /* n responses (regression) or times (survival); NaN: missing */
  const double *event;       /* survival: n indicators, 1 event, 0 censored; NULL in regression */
  const int32_t *weights;    /* n whole weights, 0 or more (0 leaves a row out); NULL: all 1 */
  const char *const *names;  /* nv predictor names (UTF-8), or NULL for x1, x2, ... */
} boolsplit_fit_data;

/* The whole-data search a fit runs: boolsplit_search, or a launcher's
 * own with the same contract that shares the work with other processes
 * (boolsplit-mpi). */
typedef int32_t (*boolsplit_search_fn)(const boolsplit_data *data,
                                       const boolsplit_options *options,
                                       boolsplit_result **result);

/* The model a fit reports (groups, curves, row groups, size 0 of the
 * model getters). */
#define BOOLSPLIT_FIT_SIZE_CHOSEN 0  /* the search's choice under the penalty */

typedef struct boolsplit_fit_options {
  int32_t survival;          /* 0: sum of squares; 1: log-rank */
  int32_t max_terms;         /* 1..10 (default 2) */
  int32_t max_sizes_count;   /* values given in max_sizes (0: the default); read by
                              * boolsplit_read_max_sizes */
  int32_t max_sizes[BOOLSPLIT_MAX_SHAPE];
  double penalty;            /* per unit of model size, in the caller's units; negative:
                              * automatic (the default, -1) */
  double balance;            /* exponent t of the (p(1-p))^t weight, 0 or more (default 0) */
  int32_t threads;           /* 0: one per core (the default) */
  int32_t size;              /* the model reported: BOOLSPLIT_FIT_SIZE_CHOSEN or 1..20 */
  /* validation (both 0: none) */
  int32_t permutations;      /* 0 to BOOLSPLIT_MAX_PERMUTATIONS */
  int32_t folds;             /* 0, or 2 to BOOLSPLIT_MAX_FOLDS */
  uint64_t seed;             /* of the permutations and folds (default 1) */
  int32_t best_mean;         /* 1: the size of the best mean; 0: the one-standard-error rule */
  /* how it runs; none of it changes a result */
  boolsplit_progress_fn progress;         /* the search's progress, or NULL */
  boolsplit_run_progress_fn run_progress; /* the validation run's progress, or NULL */
  void *progress_user;                    /* passed to both */
  const int32_t *cancel;     /* or NULL; another thread sets it nonzero to stop */
  boolsplit_search_fn search; /* NULL: boolsplit_search */
  /* validation, continued (boolsplit_validation_options has each in full) */
  int32_t weights_as_copies; /* 1 (the fit's default, as its front ends have always
                              * validated): a row of weight k is k independent identical
                              * units; 0: a weight of its row, rows permuted and dealt
                              * whole (the validation run's own default) */
  int32_t cv_criterion;      /* BOOLSPLIT_CV_SCORE (default) or BOOLSPLIT_CV_GAIN */
  int32_t cv_repeats;        /* M: 0 or 1 (default 1) to BOOLSPLIT_MAX_CV_REPEATS */
  int32_t statistic;         /* BOOLSPLIT_STATISTIC_* (default: the penalised best) */
  int32_t statistic_size;    /* 1..20, read with BOOLSPLIT_STATISTIC_SIZE */
} boolsplit_fit_options;

/* Every default above. */
BOOLSPLIT_API void boolsplit_fit_options_default(boolsplit_fit_options *options);

/* The checks of boolsplit_fit_run on the options alone and nv (shape
 * limits, too many predictors for the term sizes, penalty, balance,
 * threads, validation counts), without data: 0, or 5 with the reason in
 * text (at most size bytes with the final 0; text may be NULL). Front ends
 * call it before reading large input. */
BOOLSPLIT_API int32_t boolsplit_fit_check_options(int32_t nv, const boolsplit_fit_options *options,
                                                  char *text, int32_t size);

/* The plan of a search of nv predictors under options (valid options:
 * boolsplit_fit_check_options gave 0). 0 when an argument is NULL, else 1. */
BOOLSPLIT_API int32_t boolsplit_fit_plan(int32_t nv, const boolsplit_fit_options *options,
                                         boolsplit_plan *plan);

/* ---- the fit ----------------------------------------------------------- */

/* Statuses of a fit (boolsplit_fit's return and the summary's status):
 * the search's (0 to 7, boolsplit_search.h; 2: the penalty given is too
 * large, with the message and the best single score), and
 *   5  also for data or options refused before any search (the message
 *      names the check and the limit, as every front end prints it; a
 *      row or predictor it names is counted from 0, "row 3 (from 0)"). */

typedef struct boolsplit_fit boolsplit_fit;

/* The whole analysis. *fit receives a fit (free it with boolsplit_fit_free)
 * unless fit is NULL or memory runs out (status 6, *fit NULL). Returns the
 * status. A refused fit (status 5) still has its message. */
BOOLSPLIT_API int32_t boolsplit_fit_run(const boolsplit_fit_data *data,
                                        const boolsplit_fit_options *options,
                                        boolsplit_fit **fit);

BOOLSPLIT_API void boolsplit_fit_free(boolsplit_fit *fit);

typedef struct boolsplit_fit_summary {
  int32_t status;            /* the fit's status */
  int32_t has_results;       /* boolsplit_status_has_results(status) */
  int32_t split_found;       /* some hull point scores above 0 */
  int32_t chosen_size;       /* the search's choice (0 when no hull point has a penalised
                              * score above 0) */
  int32_t size;              /* the size of the reported model (0: none) */
  int32_t input_status;      /* boolsplit_prepare_response's status (BOOLSPLIT_INPUT_*) */
  int32_t survival;
  int32_t n, nv;
  double penalty;            /* the penalty used, caller's units */
  int32_t automatic_penalty; /* 1 when the library chose it */
  double best;               /* the best penalised score, caller's units */
  double bin_width;          /* the histogram's bin width, caller's units */
  double best_single;        /* status 2: the best single-predictor score with the balance
                              * weight, caller's units; else NaN */
  double balance;
  int64_t candidates;        /* passes scored */
  int32_t steps;
  int64_t step_candidates[BOOLSPLIT_MAX_STEPS];
  int32_t hull_points;
  int32_t hull_size[BOOLSPLIT_MAX_MODEL];
  double hull_score[BOOLSPLIT_MAX_MODEL];      /* caller's units */
  double hull_penalised[BOOLSPLIT_MAX_MODEL];  /* boolsplit_penalised_score, caller's units */
  int32_t sizes;             /* largest size with a best expression (0: none) */
  /* the response as the search received it (boolsplit_prepare_response) */
  double shift;
  double factor;
  double score_factor;       /* a search score is the caller's score times this */
  int64_t usable_rows;
  int64_t missing_response;
  int64_t total_weight;      /* of the usable rows */
  int32_t notes;             /* texts of boolsplit_fit_note */
  int32_t validated;         /* 1 when a validation run completed */
  int32_t validation_status; /* boolsplit_validate's status (-1: not run) */
  double seconds;            /* of the search; of the validation run in validation_seconds */
  double validation_seconds;
} boolsplit_fit_summary;

/* 0 when an argument is NULL, else 1. */
BOOLSPLIT_API int32_t boolsplit_fit_summary_get(const boolsplit_fit *fit,
                                                boolsplit_fit_summary *summary);

/* The status in words (never NULL, owned by the fit). */
BOOLSPLIT_API const char *boolsplit_fit_status_text(const boolsplit_fit *fit);

/* Why the fit was refused or stopped, or the penalty message of status 2
 * (naming the balanced best single score, the largest penalty allowed and
 * the automatic penalty), or the validation run's failure; "" otherwise.
 * Never NULL; owned by the fit. */
BOOLSPLIT_API const char *boolsplit_fit_message(const boolsplit_fit *fit);

/* Notes a front end shows beside the results (one line each, owned by the
 * fit; NULL past the last): a column holding -1 and 1 but no 0 (-1 means
 * missing), responses that the search's floats cannot tell apart (how
 * many distinct values became how many), a size asked for in
 * options.size that the search did not reach (no model is reported). An
 * ordinary shift or scaling of the response gives no note. */
BOOLSPLIT_API const char *boolsplit_fit_note(const boolsplit_fit *fit, int32_t i);

/* The predictors' names as the fit uses them (given or x1, x2, ...). */
BOOLSPLIT_API const char *boolsplit_fit_name(const boolsplit_fit *fit, int32_t predictor);

/* ---- models ------------------------------------------------------------ */

typedef struct boolsplit_fit_model {
  int32_t size;         /* model size (terms of both forms minus 1, as the search counts) */
  int32_t terms;        /* terms of the expression form (lst1) */
  int32_t complement_terms; /* terms of the complement form (lst0) */
  double score;         /* caller's units */
  double penalised;     /* boolsplit_penalised_score, caller's units */
  float search_score;   /* the search's float, as dolum_ returns it */
  int32_t on_hull;
  int32_t chosen;       /* the search's choice */
  int32_t reported;     /* the fit's reported model */
} boolsplit_fit_model;

/* The model of `size`: 0 the reported model, 1..20 the best expression of
 * that size. Returns 1 and writes *model when there is one, else 0. */
BOOLSPLIT_API int32_t boolsplit_fit_model_get(const boolsplit_fit *fit, int32_t size,
                                              boolsplit_fit_model *model);

/* The two output lists of the model (len entries each; written entries
 * as dolum_ writes them, every later entry -1); 1 when written, else 0. */
BOOLSPLIT_API int32_t boolsplit_fit_model_lists(const boolsplit_fit *fit, int32_t size,
                                                int32_t *lst1, int32_t *lst0, int32_t len);

/* Term `term` (from 0) of a form (1: the expression, whose literals test
 * 1; 0: the complement, whose literals test 0) of the model: writes at
 * most room predictor positions (from 0) and returns the term's number of
 * members, or -1 when there is no such term. */
BOOLSPLIT_API int32_t boolsplit_fit_term(const boolsplit_fit *fit, int32_t size, int32_t form,
                                         int32_t term, int32_t *members, int32_t room);

/* The form as text over the names: "(a AND b) OR c", the complement
 * "(NOT a AND NOT b) OR ..."; a name that is not a plain word is written as
 * a JSON string; a form of no terms is "FALSE". NULL when there is no such
 * model. Owned by the fit. */
BOOLSPLIT_API const char *boolsplit_fit_expression(const boolsplit_fit *fit, int32_t size,
                                                   int32_t form);

/* ---- the groups of the reported model ---------------------------------- */

/* The group table (boolsplit_model.h) in the caller's units; 1 when there
 * is a reported model, else 0. */
BOOLSPLIT_API int32_t boolsplit_fit_groups(const boolsplit_fit *fit, boolsplit_groups *groups);

/* The group of every row (n codes: BOOLSPLIT_GROUP_1, BOOLSPLIT_GROUP_0 or
 * a BOOLSPLIT_NEITHER_ reason); 1 when there is a reported model, else 0. */
BOOLSPLIT_API int32_t boolsplit_fit_row_groups(const boolsplit_fit *fit, int32_t *group);

/* The Kaplan-Meier curve of group g (1 or 0) of the reported model
 * (boolsplit_km_curve's steps): returns the number of steps, writing at
 * most capacity of them (any array may be NULL to ask for the count), or
 * -1 without a curve (regression, no model). */
BOOLSPLIT_API int32_t boolsplit_fit_km(const boolsplit_fit *fit, int32_t g, double *time,
                                       int64_t *at_risk, int64_t *events, int64_t *censored,
                                       double *survival, int32_t capacity);

/* The group of n new rows (x: n x nv column-major bytes, nv the fit's)
 * under the model of `size` (0: the reported model), as the scoring forms
 * it, every weight 1 and no response: BOOLSPLIT_GROUP_1, BOOLSPLIT_GROUP_0
 * or BOOLSPLIT_NEITHER_MISSING_PREDICTOR. Returns 0, or -1 when there is no
 * such model or an argument is bad (nothing written). */
BOOLSPLIT_API int32_t boolsplit_fit_classify(const boolsplit_fit *fit, int32_t size, int32_t n,
                                             const int8_t *x, int32_t *group);

/* ---- histogram --------------------------------------------------------- */

/* BOOLSPLIT_HIST_LEN 64-bit counts laid out as dolum_'s hist (bin b of
 * size s at (b-1) + 100 (s-1)); 0 without results, else 1. */
BOOLSPLIT_API int32_t boolsplit_fit_histogram(const boolsplit_fit *fit, int64_t *counts);

/* ---- validation, in the caller's units --------------------------------- */

/* The run's summary (boolsplit_validation.h) with every score (statistic,
 * quantiles, the cross-validation tables of the score and of the gain,
 * the per-size statistics) in the caller's units; 1 when a run completed,
 * else 0. */
BOOLSPLIT_API int32_t boolsplit_fit_validation_summary(const boolsplit_fit *fit,
                                                       boolsplit_validation_summary *summary);

/* The permuted statistics in order, caller's units: writes at most room
 * and returns their number. */
BOOLSPLIT_API int32_t boolsplit_fit_permuted(const boolsplit_fit *fit, double *statistics,
                                             int32_t room);

/* Held-out score of `size` in `fold` (caller's units); 1 when the size
 * occurred in that fold, else 0. */
BOOLSPLIT_API int32_t boolsplit_fit_fold_score(const boolsplit_fit *fit, int32_t fold,
                                               int32_t size, double *score);

/* boolsplit_validation_fold_value in the caller's units (the regression
 * gain divided by score_factor as every score; the survival z as it is):
 * column `criterion`, repeat 1..M, fold 1..K, size (score 1..20, gain
 * 0..20); 1 when the size occurred in that fold, else 0. */
BOOLSPLIT_API int32_t boolsplit_fit_fold_value(const boolsplit_fit *fit, int32_t criterion,
                                               int32_t repeat, int32_t fold, int32_t size,
                                               double *value);

/* boolsplit_validation_row_folds on the fit's rows (the caller's rows in
 * their order, rows = n): the fold of every row in repeat 1..M, 0 for a
 * row of weight 0; 1 when written, 0 without folds or with
 * weights_as_copies. */
BOOLSPLIT_API int32_t boolsplit_fit_row_folds(const boolsplit_fit *fit, int32_t repeat,
                                              int32_t *fold, int32_t rows);

/* The validation run itself (owned by the fit; NULL without one). */
BOOLSPLIT_API const boolsplit_validation *boolsplit_fit_validation(const boolsplit_fit *fit);

#ifdef __cplusplus
}
#endif

#endif /* BOOLSPLIT_FIT_H */
