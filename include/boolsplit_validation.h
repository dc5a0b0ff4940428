/*
 * boolsplit: is the split real, and which model size holds up on new data.
 *
 * A validation run is a series of whole searches (boolsplit_search, on
 * every core) with the settings of one search:
 *
 *   1. the search of the whole data: its best expression of every model
 *      size (boolsplit_size_row) and the observed statistic;
 *   2. a permutation test: R searches of the data with the responses
 *      permuted against the fixed predictors (regression: y; survival:
 *      time and event together). The statistic of a search is its
 *      penalised best (the summary's `best`). With the automatic penalty
 *      (a negative penalty) every permuted search chooses its own penalty
 *      from its own best single score, exactly as the observed search did,
 *      so the whole procedure is repeated on each permutation. The
 *      search-adjusted p-value is
 *          p = (1 + #{permuted statistic >= observed statistic}) / (R + 1);
 *   3. K-fold cross-validation of the model size: each fold is held out in
 *      turn, the search of the other folds gives the best expression of
 *      every model size, and each of these is scored on the held-out fold
 *      by the scoring's own classification (an expression-true group from
 *      lst1, a complement-true group from lst0, rows in neither left out):
 *      the between-group sum of squares per unit of weight (regression) or
 *      the log-rank chi-square (survival), without the balance weight.
 *      Per size: the mean over the folds in which the size occurred, its
 *      standard error (sample standard deviation / sqrt(folds)), and the
 *      number of those folds. The sizes that occurred in every fold are
 *      the candidates; the chosen size is the smallest candidate whose
 *      mean is at least the best candidate mean minus that mean's standard
 *      error (the one-standard-error rule), or with `best_mean` the
 *      candidate of the best mean (the smallest on a tie). The final model
 *      is the whole data's best expression of the chosen size.
 *
 * Weights. A row of weight k behaves exactly as k copies of the row: the
 * run expands every row into k units of weight 1, in row order (rows of
 * weight 0 take no part), and works on the units throughout: the
 * searches, the permutations (the responses of the units are permuted)
 * and the folds (units are dealt into folds). The test stays exact because
 * under the hypothesis of no association the N units' responses are
 * exchangeable against their predictor rows; a permutation of the units is
 * then as likely as any other, and the observed statistic is one draw
 * among the permuted ones computed by the very same procedure (the
 * observed search runs on the expanded data too). Permuting whole rows
 * with their weights would instead move the weight with the response and
 * test another hypothesis. With weights of 0 and 1 only, the units are the
 * rows of weight 1, and the whole-data search is the plain search.
 *
 * The generator. Every random choice comes from xoshiro256** (Blackman
 * and Vigna) whose four state words are consecutive outputs of SplitMix64
 * started at the user's 64-bit seed: outputs 1 to 4 seed the generator of
 * the permutations, outputs 5 to 8 the generator of the folds, so adding
 * cross-validation does not change the permutations. A bounded integer in
 * [0, b) is Lemire's multiply-and-reject method on 64-bit outputs. A
 * permutation is a Fisher-Yates shuffle of the identity: for i = N-1 down
 * to 1, j = bounded(i + 1), swap positions i and j; unit i then receives
 * the response of unit perm[i]. Permutation r is the r-th shuffle of the
 * generator, so the first R' permutations of a run with R > R' are those
 * of the run with R'. Folds: the units are shuffled by the same rule
 * (survival: the event units first, then the censored units, each with
 * its own shuffle from the fold generator) and dealt in that order to
 * folds 1, 2, ..., K, 1, 2, ..., the censored units continuing where the
 * event units stopped. Nothing depends on the number of threads, so a seed
 * gives the same results in every front end on every machine.
 *
 * Progress and cancellation. The run calls `progress` (when given) on the
 * thread that called boolsplit_validate, at most about ten times a second
 * during each search and once after each search: the search (1..searches,
 * 1 the whole-data search, then the permutations, then the folds), the
 * number of searches, and the run's share done (0 to 1, nondecreasing). A
 * nonzero return cancels the run; so does the search options' cancel
 * flag, which stops the current search and the run (another thread may set
 * it at any time; the run reads it atomically). The search options' own
 * progress callback is not called. The callback must not throw (C++
 * hosts): an exception is caught at the call and dropped, the callback is
 * not called again, and the run ends with status 7 and the message "the
 * progress callback threw an exception; callbacks must not throw".
 *
 * Lifetimes. The data, the options and what they point to are read during
 * boolsplit_validate only. A run lives until boolsplit_validation_free,
 * and so do the whole-data search boolsplit_validation_search returns and
 * the text of boolsplit_validation_message: both belong to the run, are
 * valid and unchanged until it is freed, and are freed with it (never
 * pass the search to boolsplit_result_free). Every other getter copies
 * into the caller's memory. The getters do not change a run, so several
 * threads may read one run at the same time. Freeing NULL does nothing;
 * freeing a run twice, or using it or its search after it was freed, is
 * undefined.
 *
 * A given penalty may be too large for some permuted data (status 2 of
 * that search): its statistic is then the summary's best as status 2
 * leaves it (the best single score minus the penalty), the same function
 * of the data as for every other search, so the test stays exact. A
 * training search of status 2 gives its fold no model of any size.
 *
 * Statuses (boolsplit_validate's return value, the summary's status):
 *   0  completed (every search ended with status 0, 1, 3 or 4, or 2 as
 *      above; the highest of 0, 1, 3 and 4 met is in search_status)
 *   2  the whole-data search had status 2 (the penalty given is too large):
 *      nothing was validated
 *   5  arguments refused before any search (message in words)
 *   6  out of memory
 *   7  cancelled (the progress callback's nonzero return or the cancel
 *      flag), or the progress callback threw an exception (the message
 *      says which); no results
 */
#ifndef BOOLSPLIT_VALIDATION_H
#define BOOLSPLIT_VALIDATION_H

#include <stdint.h>

#include "boolsplit.h"
#include "boolsplit_search.h"

#define BOOLSPLIT_QUANTILES 5        /* permutation quantiles reported */
#define BOOLSPLIT_MAX_PERMUTATIONS 1000000
#define BOOLSPLIT_MAX_FOLDS 1000

#ifdef __cplusplus
extern "C" {
#endif

/* The run's progress: a nonzero return cancels the run. It must not
 * throw (see Progress and cancellation above). */
typedef int32_t (*boolsplit_run_progress_fn)(void *user, int32_t search, int32_t searches,
                                             double share);

typedef struct boolsplit_validation_options {
  int32_t permutations;  /* R, 0 (no test) to BOOLSPLIT_MAX_PERMUTATIONS */
  int32_t folds;         /* K, 0 (no cross-validation) or 2 to the number of units */
  uint64_t seed;
  int32_t best_mean;     /* 1: the size of the best mean; 0: the one-standard-error rule */
  boolsplit_run_progress_fn progress; /* or NULL */
  void *progress_user;
} boolsplit_validation_options;

/* No permutations, no folds, seed 1, the one-standard-error rule. */
BOOLSPLIT_API void boolsplit_validation_options_default(boolsplit_validation_options *options);

typedef struct boolsplit_validation boolsplit_validation;

/* The whole run on the data with the search options (threads, cancel;
 * see the header's opening comment). *validation receives the run's
 * results (free them with boolsplit_validation_free) unless validation is
 * NULL or memory runs out (status 6, *validation NULL). Returns the
 * status. */
BOOLSPLIT_API int32_t boolsplit_validate(const boolsplit_data *data,
                                         const boolsplit_options *options,
                                         const boolsplit_validation_options *validation_options,
                                         boolsplit_validation **validation);

/* Frees a run with its whole-data search and its message (see Lifetimes
 * above): once only; NULL does nothing. */
BOOLSPLIT_API void boolsplit_validation_free(boolsplit_validation *validation);

/* One row of the cross-validation table. */
typedef struct boolsplit_cv_row {
  int32_t size;     /* model size 1..20 */
  int32_t folds;    /* folds in which the search of the other folds had this size */
  double mean;      /* mean held-out score over those folds (NaN when none) */
  double std_error; /* its standard error (NaN with fewer than 2 folds) */
} boolsplit_cv_row;

typedef struct boolsplit_validation_summary {
  int32_t status;
  int32_t search_status;   /* the worst completed status of the run's searches */
  int64_t units;           /* rows after expansion by the weights */
  int32_t searches;        /* searches run */
  /* permutation test (permutations 0: not run) */
  int32_t permutations;
  uint64_t seed;
  float statistic;         /* the whole-data search's penalised best */
  int32_t exceed;          /* permuted statistics >= the observed one */
  double p_value;          /* (1 + exceed) / (permutations + 1) */
  double quantile_prob[BOOLSPLIT_QUANTILES]; /* 0.5, 0.75, 0.9, 0.95, 0.99 */
  double quantile[BOOLSPLIT_QUANTILES];      /* of the permuted statistics, by linear
                                              * interpolation: h = (R-1)p, the values
                                              * of order floor(h) and floor(h)+1 (from
                                              * 0) weighted by the fraction of h */
  /* cross-validation (folds 0: not run) */
  int32_t folds;
  int32_t best_mean;       /* the rule used: 1 best mean, 0 one standard error */
  int32_t cv_sizes;        /* rows of cv: sizes 1..cv_sizes */
  boolsplit_cv_row cv[BOOLSPLIT_MAX_MODEL];
  int32_t best_size;       /* the candidate of the best mean (0: none) */
  int32_t chosen_size;     /* by the rule (0: no size occurred in every fold) */
} boolsplit_validation_summary;

/* The scalars and the cross-validation table; 0 when an argument is NULL,
 * else 1. */
BOOLSPLIT_API int32_t boolsplit_validation_summary_get(const boolsplit_validation *validation,
                                                       boolsplit_validation_summary *summary);

/* The permuted statistics in the order of the permutations: writes at most
 * room of them and returns their number (0 without a completed test). */
BOOLSPLIT_API int32_t boolsplit_validation_permuted(const boolsplit_validation *validation,
                                                    float *statistics, int32_t room);

/* The held-out score of model size `size` (1..20) in fold `fold` (1..K);
 * returns 1 and writes *score when the size occurred in that fold, else 0. */
BOOLSPLIT_API int32_t boolsplit_validation_fold_score(const boolsplit_validation *validation,
                                                      int32_t fold, int32_t size,
                                                      double *score);

/* The fold (1..K) of every unit, `units` entries; 0 without folds, else 1. */
BOOLSPLIT_API int32_t boolsplit_validation_folds(const boolsplit_validation *validation,
                                                 int32_t *fold);

/* The whole-data search of the run (owned by the run and valid until it
 * is freed; NULL unless the run completed): every accessor of
 * boolsplit_search.h applies (the size table of boolsplit_size_row_get
 * among them), and the final model of the cross-validation is its model
 * of the chosen size. */
BOOLSPLIT_API const boolsplit_result *boolsplit_validation_search(
    const boolsplit_validation *validation);

/* Why the run was refused or stopped, in words ("" when it completed);
 * never NULL; owned by the run and valid until it is freed. */
BOOLSPLIT_API const char *boolsplit_validation_message(const boolsplit_validation *validation);

#ifdef __cplusplus
}
#endif

#endif /* BOOLSPLIT_VALIDATION_H */
