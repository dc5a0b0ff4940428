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
 *   - runs the search (boolsplit_search) under the floors on the groups'
 *     weight and events and, on status 2, works out the best
 *     single-predictor score that meets them (with the balance weight)
 *     for the message;
 *   - reads back the chosen model and the best model of every size (both
 *     output forms, decoded terms, texts with the names), the hull and the
 *     histogram, every score in the caller's units;
 *   - classifies the rows under the reported model, builds the group table
 *     and the groups' Kaplan-Meier curves and works out the effect of the
 *     two groups (difference of means or hazard ratio, with its interval);
 *   - runs the permutation test and the cross-validation when asked
 *     (boolsplit_validate), after any search that gave results, and with
 *     folds the held-out effect of the reported model's size;
 *   - runs the bootstrap when asked: the search on resamples of the rows,
 *     and how often each predictor and term comes back.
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

/* What a search of nv predictors under these options walks. Its unit is
 * the candidate: a term set as the search's enumerator hands it out (the
 * terms' combinations obey the rank rule and no term lies inside another;
 * in the steps after the first only the sets that hold the derived
 * variable). These are the candidates the progress calls count (planned:
 * the step's set count here; done: those walked so far), so that a front
 * end shows one number for both. A candidate is scored as two passes (one
 * for each literal value), a single variable of step 1 as one; a pass
 * whose model would be too large is not scored, so the scorings are at
 * most. When the terms before a shape's last run of equal sizes are too
 * many to walk for the count (several large terms over many predictors)
 * the set counts are the rank rule's bound (exact 0) and the progress
 * calls pass the same bound. */
typedef struct boolsplit_plan {
  double first_step_sets;      /* candidates of step 1 (nv variables) */
  double first_step_scorings;  /* passes of step 1, at most */
  double later_step_sets;      /* candidates of each later step (nv + 1 variables, the
                                * derived one among them) */
  double later_step_scorings;  /* passes of each later step, at most: twice its sets */
  int32_t exact;               /* 1: the set counts are the search's; 0: at most */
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
#define BOOLSPLIT_FIT_SIZE_CV (-1)   /* the size the cross-validation chooses (needs folds): the
                                      * whole data's best expression of that size, reported
                                      * once the folds have run; no model when they chose
                                      * none (a note says so). A bootstrap resample then
                                      * takes its own search's choice. */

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
  int32_t size;              /* the model reported: BOOLSPLIT_FIT_SIZE_CHOSEN,
                              * BOOLSPLIT_FIT_SIZE_CV or 1..20 */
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
  /* stability (see "the bootstrap" below) */
  int32_t bootstrap;         /* resamples B, 0 (none, the default) to BOOLSPLIT_MAX_BOOTSTRAP */
  boolsplit_run_progress_fn bootstrap_progress; /* the bootstrap's progress, or NULL: called
                              * with progress_user, the resamples done, B and their share */
  /* The floors of the search (boolsplit_options' min_group and min_events,
   * boolsplit_search.h, where the groups' weight and counted events are
   * defined): each group of the reported model, and of the model of every
   * size, holds at least min_group of weight and, in survival, at least
   * min_events of the events the log-rank score counts (those at times
   * other than 0). 0 turns a floor off (both 0: the search of dolum_ bit
   * for bit); a negative value (the default, -1) is automatic:
   *   min_group:  BOOLSPLIT_FLOOR_SHARE_PERCENT % of the weight of the
   *               rows with a response (summary.total_weight), rounded up,
   *               and at least BOOLSPLIT_FLOOR_LEAST_GROUP;
   *   min_events: BOOLSPLIT_FLOOR_LEAST_EVENTS in survival (not read in
   *               regression).
   * The automatic floors keep models whose smaller group is a sizeable
   * share of the data and refuse a group of a handful of extreme rows,
   * which otherwise wins on data of a few hundred rows with many
   * predictors (and inflates the permutation test's null). The validation
   * run's searches (permutations, folds) use the same floors, fixed from
   * the whole data. */
  int32_t min_group;
  int32_t min_events;
  /* validation, continued (boolsplit_validation_options has each in full) */
  int32_t weights_as_copies; /* 0 (the default): a weight is a weight of its row, the
                              * responses are permuted across rows and the folds deal whole
                              * rows; 1: a row of weight k is k independent identical
                              * units (only right when the weights count such units) */
  int32_t cv_criterion;      /* BOOLSPLIT_CV_GAIN (default: the held-out gain, which knows
                              * the direction and has a size 0) or BOOLSPLIT_CV_SCORE */
  int32_t cv_repeats;        /* M: 0 or 1 (default 1) to BOOLSPLIT_MAX_CV_REPEATS */
  int32_t statistic;         /* BOOLSPLIT_STATISTIC_* (default: the penalised best) */
  int32_t statistic_size;    /* 1..20, read with BOOLSPLIT_STATISTIC_SIZE */
} boolsplit_fit_options;

/* The most bootstrap resamples a fit runs. */
#define BOOLSPLIT_MAX_BOOTSTRAP 100000

/* The automatic floors (boolsplit_fit_options.min_group, min_events). */
#define BOOLSPLIT_FLOOR_SHARE_PERCENT 5
#define BOOLSPLIT_FLOOR_LEAST_GROUP 5
#define BOOLSPLIT_FLOOR_LEAST_EVENTS 5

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

/* The time of a search, estimated from the plan and a measured rate: the
 * seconds of scorings / (passes_per_second x threads), converging in step
 * 2 (step 1 and one later step: the fastest) or running every step
 * (step 1 and BOOLSPLIT_MAX_STEPS - 1 later steps: the slowest). threads
 * is options.threads as the search reads it (boolsplit_search_threads: 0
 * for one per core). A rate of 0 or less (or not finite) gives 0 and 0. */
BOOLSPLIT_API void boolsplit_plan_seconds(const boolsplit_plan *plan, double passes_per_second,
                                          int32_t threads, double *fastest, double *slowest);

typedef struct boolsplit_estimate {
  boolsplit_plan plan;       /* boolsplit_fit_plan's */
  int32_t threads;           /* the threads the search runs on */
  int64_t timed_passes;      /* passes the timed start scored */
  double timed_seconds;      /* in this many seconds */
  double passes_per_second;  /* timed_passes / timed_seconds: one thread's rate */
  double fastest_seconds;    /* boolsplit_plan_seconds of the plan and the rate */
  double slowest_seconds;
} boolsplit_estimate;

/* The plan of the search boolsplit_fit_run would make of these data and
 * options, and its time: the checks and the preparation of the response
 * as there, then the whole-data search itself on one thread, stopped after
 * a few milliseconds (longer, up to about 1.5 s, while it has scored only
 * a few hundred passes), which gives the rate at which the search scores
 * passes on these data. Nothing else runs (no validation, no bootstrap;
 * each of their searches costs about as much as the whole-data search).
 * Returns 0 with *estimate written, 5 for data or options the fit refuses
 * (the reason in text, at most size bytes with the final 0; text may be
 * NULL), 6 when memory runs out, 7 when options.cancel was set; on a
 * nonzero status *estimate is all zeros. The figures depend on the
 * machine and its load; no result of a fit does. */
BOOLSPLIT_API int32_t boolsplit_fit_estimate(const boolsplit_fit_data *data,
                                             const boolsplit_fit_options *options,
                                             boolsplit_estimate *estimate, char *text,
                                             int32_t size);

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
                              * weight, of the predictors that meet the floors, caller's
                              * units; else NaN */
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
  int32_t validation_status; /* boolsplit_validate's status (-1: not run). 7 (cancelled):
                              * the fit keeps every result of its whole-data search (the
                              * models, the reported model with its groups, the histogram;
                              * a size the folds were to choose is not reported, a note
                              * says so), the bootstrap does not run, and the message is
                              * "validation interrupted after r of R searches" (r the
                              * run's finished searches, its whole-data search among them;
                              * R the run's planned_searches) */
  double seconds;            /* of the search; of the validation run in validation_seconds */
  double validation_seconds; /* with the training searches of the held-out effect */
  /* survival: the weighted events of usable rows (weight above 0, a time) whose time is 0 as
   * the search's floats hold it: no log-rank score counts them (the group table's
   * scored_events leave them out); 0 in regression */
  int64_t zero_time_events;
  /* the bootstrap (options.bootstrap above 0) */
  int32_t bootstrapped;      /* 1 when the bootstrap completed */
  int32_t bootstrap_status;  /* -1 not run; 0 completed; 6 out of memory; 7 cancelled; else
                              * the failing status of a resample's search (5) */
  double bootstrap_seconds;
  /* the floors in force, as the search received them (0: off; min_events
   * is 0 in regression) */
  int32_t min_group;
  int32_t min_events;
  int32_t automatic_min_group;   /* 1 when the library chose min_group */
  int32_t automatic_min_events;  /* 1 when the library chose min_events */
  int64_t floor_candidates;  /* passes scored that met the floors (all of them with the
                              * floors off); -1 without results */
} boolsplit_fit_summary;

/* 0 when an argument is NULL, else 1. */
BOOLSPLIT_API int32_t boolsplit_fit_summary_get(const boolsplit_fit *fit,
                                                boolsplit_fit_summary *summary);

/* The status in words (never NULL, owned by the fit). */
BOOLSPLIT_API const char *boolsplit_fit_status_text(const boolsplit_fit *fit);

/* Why the fit was refused or stopped, or the penalty message of status 2
 * (naming the balanced best single score, the largest penalty allowed and
 * the automatic penalty), or why no split was found when no candidate met
 * the floors ("no split leaves at least 12 of weight and 5 events in each
 * group"), or the validation run's failure; "" otherwise. Never NULL;
 * owned by the fit. */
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

/* ---- effect sizes of the two groups ------------------------------------ */

/* How far group 1 (the expression holds) is from group 0 (its complement
 * holds), with a 95 % interval. Rows in neither group, of weight 0 or
 * without a response take no part; a weight is a frequency: a row of
 * weight w counts as w rows.
 *
 * Regression (BOOLSPLIT_EFFECT_MEAN_DIFFERENCE): the difference of the
 * weighted means m1 - m0 with Welch's interval. With W_g the weight of
 * group g, m_g = sum w y / W_g, s_g^2 = sum w (y - m_g)^2 / (W_g - 1) and
 * v_g = s_g^2 / W_g:
 *   std_error  sqrt(v_1 + v_0)
 *   df         (v_1 + v_0)^2 / (v_1^2 / (W_1 - 1) + v_0^2 / (W_0 - 1))
 *   interval   m1 - m0 -+ t(0.975; df) x std_error (Student's t quantile)
 *   statistic  (m1 - m0) / std_error; p_value 2 P(T_df > |statistic|)
 * which is R's t.test of the rows repeated by their weights.
 *
 * Survival (BOOLSPLIT_EFFECT_HAZARD_RATIO): the hazard ratio exp(beta) of
 * group 1 against group 0 from the Cox model with the group (x = 1 or 0)
 * as its only covariate, with case weights and Efron's handling of ties
 * as R's survival::coxph fits it: at a time t of m event rows of total
 * weight D, the partial log-likelihood gains
 *   (sum over the event rows of w beta x) - (D/m) sum_{k=0}^{m-1} log(S - (k/m) E)
 * with S the sum of w exp(beta x) over the rows at risk (time t or later)
 * and E that sum over the event rows at t. Newton's method from beta = 0,
 * halving a step that lowers the likelihood, until a step is below
 * 1e-10 (1 + |beta|); std_error is beta's (the information at the
 * estimate to the power -1/2); the interval is
 * exp(beta -+ 1.959963984540054 x std_error) (Wald); statistic
 * beta / std_error; p_value 2 P(Z > |statistic|); df infinite. Rows of
 * time 0 take part, as in coxph (the log-rank score leaves them out).
 *
 * Neither the estimate nor its interval is adjusted for the search that
 * chose the groups (adjusted 0): the groups were chosen because they
 * differ, so on new data the difference is smaller, the interval too
 * narrow and the p-value too small. The permutation test's p-value and the
 * held-out effect below (adjusted 1) are the figures that allow for the
 * search. */

#define BOOLSPLIT_EFFECT_MEAN_DIFFERENCE 1
#define BOOLSPLIT_EFFECT_HAZARD_RATIO 2

/* Statuses of an effect. */
#define BOOLSPLIT_EFFECT_OK 0            /* estimated, with its interval */
#define BOOLSPLIT_EFFECT_TOO_FEW 1       /* regression: a group weighs less than 2 (the estimate
                                          * is NaN when a group is empty); survival: a group is
                                          * empty or no event happens while both groups are at
                                          * risk (estimate NaN) */
#define BOOLSPLIT_EFFECT_NO_SPREAD 2     /* regression: both groups constant: the difference
                                          * without std_error, interval or test */
#define BOOLSPLIT_EFFECT_UNBOUNDED 3     /* survival: the partial likelihood rises without end:
                                          * no event of group 0 while group 1 is at risk (ratio
                                          * +inf, beta +inf) or none of group 1 while group 0 is
                                          * (ratio 0, beta -inf); no interval */
#define BOOLSPLIT_EFFECT_NOT_CONVERGED 4 /* survival: no convergence in 100 Newton steps: the
                                          * last value, no interval */

typedef struct boolsplit_effect {
  int32_t kind;          /* BOOLSPLIT_EFFECT_MEAN_DIFFERENCE or BOOLSPLIT_EFFECT_HAZARD_RATIO */
  int32_t status;        /* BOOLSPLIT_EFFECT_OK, ... */
  int32_t adjusted;      /* 0: not adjusted for the search that chose the groups (see
                          * above); 1: the held-out effect, whose groups come from
                          * models that did not see the rows */
  int32_t iterations;    /* survival: Newton steps taken; regression: 0 */
  double estimate;       /* m1 - m0, or the hazard ratio exp(beta) */
  double lower, upper;   /* the 95 % interval of estimate; NaN unless status is OK */
  double coefficient;    /* regression: m1 - m0; survival: beta, the log hazard ratio */
  double std_error;      /* of coefficient (NaN when not estimated) */
  double statistic;      /* Welch's t or Wald's z (NaN when not estimated) */
  double df;             /* Welch's degrees of freedom; survival: infinity */
  double p_value;        /* two-sided, not adjusted for the search */
  int64_t rows[2];       /* [g]: the rows of group g that take part */
  int64_t weight[2];     /* their weight */
  int64_t events[2];     /* survival: their weighted events (times of 0 too); regression 0 */
  double mean[2];        /* regression: m_g (NaN without weight); survival NaN */
  double sd[2];          /* regression: s_g (NaN below a weight of 2); survival NaN */
  double log_likelihood[2]; /* survival: the partial log-likelihood at beta = 0 and at the
                             * estimate; regression NaN */
} boolsplit_effect;

/* The effect of the groups of n rows: group (n codes; rows of 1 and 0 take
 * part, any other code none), y (n doubles, NaN missing), wt (n weights of
 * 0 or more, or NULL for all 1), event (n, 1 an event and any other value
 * censored; NULL: regression). Writes *effect and returns 0, or returns
 * BOOLSPLIT_INPUT_BAD_ARGUMENT (n below 0, a null array, a negative
 * weight, or no memory for the copy of the rows; nothing written). */
BOOLSPLIT_API int32_t boolsplit_group_effect(int32_t n, const int32_t *group, const double *y,
                                             const int32_t *wt, const int32_t *event,
                                             boolsplit_effect *effect);

/* Which effect of a fit boolsplit_fit_effect reads. */
#define BOOLSPLIT_EFFECT_WHOLE_DATA 0 /* the reported model's groups of the rows */
#define BOOLSPLIT_EFFECT_HELD_OUT 1   /* the same size's models on held-out data */

/* The held-out effect, after a completed validation run with folds, of the
 * reported model's size s: every unit of the run (a row of weight w is w
 * units) is held out in its fold; the search of the other folds' units
 * (the run's training search, repeated on the same units with the same
 * options, the K searches side by side on options.threads threads, each on
 * one thread) gives its best expression of size s, which puts each held-out
 * unit into group 1, group 0 or neither (a missing predictor it names; no
 * expression of size s on that training data: neither). The held-out units
 * of one row and one group then form one row whose weight is their number,
 * and the effect of these rows is worked out as above, so that with all
 * weights 1 the rows are the data's rows, each grouped by a model that did
 * not see it. These searches make no progress calls; the cancel flag stops
 * them (the fit then has no held-out effect, and the reason is its message
 * when it has no other). */

/* The effect `which` of the fit: 1 and *effect written when there is one
 * (a reported model; HELD_OUT also needs the validation's folds), else 0. */
BOOLSPLIT_API int32_t boolsplit_fit_effect(const boolsplit_fit *fit, int32_t which,
                                           boolsplit_effect *effect);

/* ---- the bootstrap ------------------------------------------------------ */

/* With options.bootstrap = B above 0, a fit whose search gave results runs
 * the search again on B bootstrap resamples of the rows and counts what
 * their models hold: how often each predictor and each term appears and
 * how often the reported expression comes back.
 *
 * Resamples. The units are the usable rows (weight above 0, a response)
 * counted by their weights, a row of weight w being w units, in row order;
 * N is their number (the summary's total_weight). A resample draws N units
 * with replacement, each uniformly among the N, and is the data with every
 * row's weight replaced by the number of its units drawn (0 for a row not
 * drawn). Its search has the fit's options (a given penalty as given; the
 * automatic penalty from the resample's own best single score, as the
 * whole data's) and its model follows the rule of the fit's reported
 * model: with options.size 0 the search's choice when some hull point
 * scores above 0, else the best expression of options.size; a resample
 * whose search has status 2 or no such expression has no model.
 *
 * The generator: xoshiro256** (as in the validation run) seeded with
 * outputs 9 to 12 of SplitMix64 started at options.seed, so that the
 * bootstrap changes no permutation or fold (outputs 1 to 8). Resample b
 * (from 1) takes the b-th run of N draws; a draw is a bounded integer u in
 * [0, N) (Lemire's multiply and reject on 64-bit outputs) that picks unit
 * u (from 0, the units numbered in row order). The first B' resamples of a
 * run of B > B' are the run of B'.
 *
 * Threads. Each resample's search runs on one thread, the resamples side
 * by side on options.threads threads (0: one per core); the counts are
 * added in resample order and nothing depends on the number of threads.
 *
 * Progress and cancellation: bootstrap_progress (when given) is called on
 * the thread that called boolsplit_fit_run as the bootstrap starts, about
 * ten times a second and after the last resample: (progress_user,
 * resamples done, B, done / B), done never falling;
 * a nonzero return cancels the bootstrap (status 7), as does the cancel
 * flag. A failed bootstrap leaves the rest of the fit as it is; its reason
 * is the fit's message when the fit has no other. */

typedef struct boolsplit_bootstrap_summary {
  int32_t resamples;         /* B */
  uint64_t seed;
  int64_t units;             /* N, drawn in every resample */
  int32_t with_model;        /* resamples with a model */
  int32_t same_expression;   /* resamples whose model is the reported model's expression (the
                              * same terms of the expression form, in any order); 0 without a
                              * reported model */
  int32_t terms;             /* rows of the term table (boolsplit_fit_bootstrap_term) */
  int32_t size_count[BOOLSPLIT_MAX_MODEL + 1]; /* [0]: resamples without a model; [s]: with a
                              * model of size s */
  int32_t penalty_too_large; /* resamples whose search had status 2 */
  int32_t search_status;     /* the highest of the statuses 0, 1, 3 and 4 the others had */
} boolsplit_bootstrap_summary;

/* The bootstrap's figures; 1 when it completed, else 0. */
BOOLSPLIT_API int32_t boolsplit_fit_bootstrap_summary(const boolsplit_fit *fit,
                                                      boolsplit_bootstrap_summary *summary);

/* For every predictor, the resamples whose model names it (in the
 * expression form): writes at most room counts and returns nv, or 0
 * without a completed bootstrap. */
BOOLSPLIT_API int32_t boolsplit_fit_bootstrap_predictors(const boolsplit_fit *fit,
                                                         int32_t *counts, int32_t room);

/* Row i (from 0) of the term table: every term of the expression form of a
 * resample's model or of the reported model, the most frequent first, then
 * the one of fewer members, then by the members in ascending order. Writes
 * at most room members (predictor positions from 0, ascending), *count (the
 * resamples whose model has the term; a term counts once per resample) and
 * *reported (1 when the reported model has it); any pointer may be NULL.
 * Returns the number of members, or -1 when there is no such row. */
BOOLSPLIT_API int32_t boolsplit_fit_bootstrap_term(const boolsplit_fit *fit, int32_t i,
                                                   int32_t *members, int32_t room,
                                                   int32_t *count, int32_t *reported);

/* Row i of the term table as text over the names ("a AND b", names shown
 * as in boolsplit_fit_expression); NULL when there is no such row. Owned
 * by the fit. */
BOOLSPLIT_API const char *boolsplit_fit_bootstrap_term_text(const boolsplit_fit *fit, int32_t i);

#ifdef __cplusplus
}
#endif

#endif /* BOOLSPLIT_FIT_H */
