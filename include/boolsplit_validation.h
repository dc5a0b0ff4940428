/*
 * boolsplit: is the split real, and which model size holds up on new data.
 *
 * A validation run is a series of whole searches (boolsplit_search) with
 * the settings of one search. The whole-data search runs first, on the
 * options' threads; then the permuted and training searches run side by
 * side on one pool of those threads (one thread each when there are at
 * least as many searches as threads, else the threads shared out), each
 * search's results kept by its number and summed up in that order, so
 * every result is the same for any thread count:
 *
 *   1. the search of the whole data: its best expression of every model
 *      size (boolsplit_size_row) and the observed statistic;
 *   2. a permutation test: R searches of the data with the responses
 *      permuted against the fixed predictors (regression: y; survival:
 *      time and event together). The statistic of a search is by default
 *      its penalised best (the summary's `best`); `statistic` may instead
 *      take the best score of one model size (statistic_size; a search
 *      without a model of that size gives -infinity) or the score
 *      (unpenalised) of the size the search's penalty chose (a search
 *      without a choice, status 2, gives its best single score). Besides,
 *      per size s the share of permuted searches whose best score of size
 *      s reaches the observed best score of size s gives the p-value of
 *      size s, p_s = (1 + exceed_s) / (R + 1) (a permuted search without
 *      size s does not reach it), so the chosen size has its own p-value.
 *      With the automatic penalty
 *      (a negative penalty) every permuted search chooses its own penalty
 *      from its own best single score, exactly as the observed search did,
 *      so the whole procedure is repeated on each permutation. The
 *      search-adjusted p-value is
 *          p = (1 + #{permuted statistic >= observed statistic}) / (R + 1);
 *      p_low and p_high are the exact (Clopper-Pearson) 95 % interval of
 *      the probability that a permuted statistic reaches the observed one,
 *      from exceed out of R: the Monte Carlo error of the test, which
 *      more permutations narrow;
 *   3. K-fold cross-validation of the model size, repeated M times
 *      (cv_repeats, default 1) with the folds of each repeat dealt anew:
 *      each fold is held out in turn, the search of the other folds gives
 *      the best expression of every model size, and each of these is
 *      scored on the held-out fold in two ways, with the scoring's own
 *      classification (an expression-true group 1 where lst1 holds, a
 *      complement-true group 0 where lst0 holds; rows with a missing
 *      predictor the model names are in neither group):
 *
 *      the score (column `cv`, sizes 1..20): the between-group sum of
 *      squares per unit of weight (regression) or the log-rank chi-square
 *      (survival) of the held-out rows in the two groups, without the
 *      balance weight, as the search scores. It does not know which way
 *      the training data split, and it is never below 0, so it cannot say
 *      "no split";
 *
 *      the gain (column `gain`, sizes 0..20; size 0 is "no split" and
 *      gains 0 in every fold). Regression: each held-out row with a
 *      response is predicted by the weighted mean response of its group
 *      in the training rows (rows in neither group, and groups without
 *      training weight, by the training mean, the mean of every training
 *      row with a response); the gain is the held-out weighted mean
 *      squared error of the training mean minus that of the model, i.e.
 *      the reduction of the held-out error against no split (positive:
 *      the model predicts better than no split). Survival: the held-out
 *      log-rank z of group 1 against group 0, signed by the training
 *      direction, z = s (O1 - E1) / sqrt(V), where O1 - E1 and V are the
 *      log-rank sums (events observed in group 1 minus expected, and
 *      their hypergeometric variance, tied times together, weights
 *      counting rows) on the held-out fold, and s = +1 when the training
 *      fold's group 1 had more events than expected (O1 - E1 > 0 on the
 *      training rows), else -1; z = 0 when V = 0. Under no association z
 *      is about standard normal with mean 0, whatever the training found;
 *      a replicated split gives z > 0, a reversed one z < 0.
 *
 *      Per size and column: the mean over the M x K held-out values of
 *      the folds in which the size occurred, the number of those folds,
 *      and a standard error: the mean over the repeats of each repeat's
 *      sample standard deviation of its fold values / sqrt(its folds)
 *      (with M = 1 the usual standard error of K-fold cross-validation;
 *      the repeats share the data, so the standard deviation of all M K
 *      values over sqrt(M K) would shrink with M without the uncertainty
 *      shrinking; this one stays the uncertainty of one K-fold
 *      cross-validation, which the one-standard-error rule is meant for).
 *      The candidates of a column are the sizes found in every fold of
 *      every repeat (the gain: size 0 always). The best is the candidate
 *      of the best mean (the smallest on a tie); the chosen size is the
 *      smallest candidate whose mean is at least the best mean minus its
 *      standard error (the one-standard-error rule), or with `best_mean`
 *      the best. With the gain the choice is 0 ("no split") when no size
 *      beats no split. The criterion `cv_criterion` says which column
 *      gives best_size, chosen_size and chosen_count (the score by
 *      default; the gain with
 *      BOOLSPLIT_CV_GAIN); both columns and both choices are always in
 *      the summary. chosen_count[s] counts the repeats whose own table
 *      (its K folds, the same rule and criterion) chose size s (sizes
 *      0..20; they add up to M; with the score, 0 counts the repeats in
 *      which no size occurred in every fold). The final model is the
 *      whole data's best expression of the chosen size (none for 0).
 *
 *      Folds too small to score are refused before any search (status 5,
 *      the message names the fold and what it holds): every held-out fold
 *      of every repeat must hold at least 2 rows (units, with
 *      weights_as_copies) with a response and, in survival, an event.
 *      Lower K yourself; the run does not change it behind your back.
 *
 * Weights. Rows of weight 0 take no part. By default a weight is a
 * weight of its row: the searches take the rows with their weights, the
 * permutations permute the responses (regression: y; survival: time and
 * event together) across the rows, each row keeping its predictors and
 * its weight, and the folds deal whole rows. The test is exact because
 * under the hypothesis of no association the rows' responses are
 * exchangeable against their predictor rows and weights, whatever the
 * weights are; and a held-out fold never holds a row that trained.
 * With `weights_as_copies` a row of weight k behaves exactly as k copies
 * of the row instead: the run expands every row into k units of weight
 * 1, in row order, and works on the units throughout (the searches, the
 * permutations of the units' responses, the folds dealing units, so that
 * copies of one row may fall into different folds). That is right only
 * when a weight counts k independent individuals who happen to share
 * every value; when it counts one individual, or copies made by hand, the
 * units version rejects far too often. With weights of 0 and 1 only both
 * ways give the same units (the rows of weight 1) and the same results.
 *
 * The generator. Every random choice comes from xoshiro256** (Blackman
 * and Vigna) whose four state words are consecutive outputs of SplitMix64
 * started at the user's 64-bit seed: outputs 1 to 4 seed the generator of
 * the permutations, outputs 5 to 8 the generator of the folds, so adding
 * cross-validation does not change the permutations. A bounded integer in
 * [0, b) is Lemire's multiply-and-reject method on 64-bit outputs. A
 * permutation is a Fisher-Yates shuffle of the identity: for i = N-1 down
 * to 1, j = bounded(i + 1), swap positions i and j; unit i then receives
 * the response of unit perm[i] (a unit is a row of positive weight, or
 * with `weights_as_copies` a copy). Permutation r is the r-th shuffle of
 * the generator, so the first R' permutations of a run with R > R' are
 * those of the run with R'. Folds: the units are shuffled by the same rule
 * (survival: the event units first, then the censored units, each with
 * its own shuffle from the fold generator) and dealt in that order to
 * folds 1, 2, ..., K, 1, 2, ..., the censored units continuing where the
 * event units stopped. Repeat m of the cross-validation (cv_repeats) is
 * the m-th such dealing of the one fold generator, so repeat 1 is the
 * dealing of a run without repeats and the first M' repeats of a run with
 * M > M' are those of M'. Nothing depends on the number of threads, so a
 * seed gives the same results in every front end on every machine.
 *
 * Progress and cancellation. The run calls `progress` (when given) on the
 * thread that called boolsplit_validate, about ten times a second while
 * searches run and once for each search finished: the search (1..searches,
 * nondecreasing: after searches finished, their count; between, the count
 * plus one; 1 is the whole-data search, then the permutations, then the
 * folds), the number of searches, and the run's share done (0 to 1,
 * nondecreasing, the searches under way counted by their progress). A
 * nonzero return cancels the run; so does the search options' cancel
 * flag, which stops the searches under way and the run (another thread may
 * set it at any time; the run reads it atomically). A cancelled run's
 * summary gives in `searches` the searches finished (the whole-data search
 * first; after the callback stopped the run, those finished when it did). The search options' own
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
 * that search: its best single score is below twice the penalty): its
 * statistic is then the summary's best as status 2 leaves it, the best
 * single score minus the penalty when that is above 0, else 0 (the best
 * of a search starts at 0). It is below the penalty, where the statistic
 * of every completed search with that penalty is at least the penalty; it
 * is the same function of the data as for every other search, so the
 * test stays exact. A
 * training search of status 2 gives its fold no model of any size.
 *
 * Statuses (boolsplit_validate's return value, the summary's status):
 *   0  completed (every search ended with status 0, 1, 3 or 4, or 2 as
 *      above; the highest of 0, 1, 3 and 4 met is in search_status)
 *      A whole-data search of status 2 (the penalty given is too large)
 *      does not stop the run: its statistic is that of status 2 (the
 *      best single score minus the penalty, or for `statistic` 2 the best
 *      single score), the test runs, whole_status is 2 and the message
 *      says so (it has no model of any size, so no final model and no
 *      per-size p-values)
 *   5  arguments refused before any search (message in words)
 *   6  out of memory; among it weights whose units the machine's memory
 *      cannot hold (with weights_as_copies each unit's data and search
 *      arrays, else each unit's row number), refused before any unit is
 *      made: the message names the units, the bytes they need and the
 *      most units of these data the memory holds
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
#define BOOLSPLIT_MAX_CV_REPEATS 1000

/* cv_criterion: which column of the cross-validation chooses the size */
#define BOOLSPLIT_CV_SCORE 0 /* the held-out score (sizes 1..20) */
#define BOOLSPLIT_CV_GAIN 1  /* the held-out gain against no split (sizes 0..20) */

/* statistic: the statistic of the permutation test */
#define BOOLSPLIT_STATISTIC_PENALISED 0 /* the penalised best */
#define BOOLSPLIT_STATISTIC_SIZE 1      /* the best score of statistic_size */
#define BOOLSPLIT_STATISTIC_CHOSEN 2    /* the score of the size the penalty chose */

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
  int32_t weights_as_copies; /* 1: a row of weight k is k independent identical units
                              * (see Weights above); 0: a weight of its row */
  int32_t cv_criterion;      /* BOOLSPLIT_CV_SCORE or BOOLSPLIT_CV_GAIN */
  int32_t cv_repeats;        /* M: 0 or 1 (one dealing of the folds) to
                              * BOOLSPLIT_MAX_CV_REPEATS */
  int32_t statistic;         /* BOOLSPLIT_STATISTIC_* */
  int32_t statistic_size;    /* 1..20, read with BOOLSPLIT_STATISTIC_SIZE */
} boolsplit_validation_options;

/* No permutations, no folds, seed 1, the one-standard-error rule, rows
 * with their weights, the score criterion, one repeat, the penalised
 * best. */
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
  int32_t size;     /* model size 1..20 (the gain: 0..20) */
  int32_t folds;    /* folds (of every repeat) in which the search of the other folds had
                     * this size */
  double mean;      /* mean held-out value over those folds (NaN when none) */
  double std_error; /* its standard error (see 3. above; NaN when no repeat has 2 folds) */
} boolsplit_cv_row;

typedef struct boolsplit_validation_summary {
  int32_t status;
  int32_t search_status;   /* the worst completed status of the run's searches */
  int64_t units;           /* rows after expansion by the weights */
  int32_t searches;        /* searches finished */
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
  int32_t best_size;       /* the candidate of the best mean by cv_criterion (0: none,
                            * or with the gain no split) */
  int32_t chosen_size;     /* by the rule and cv_criterion (score: 0 when no size
                            * occurred in every fold; gain: 0 is no split) */
  /* rows and weights */
  int32_t weights_as_copies; /* as given (0 or 1) */
  int32_t rows;            /* the units searched: the rows of positive weight, or with
                            * weights_as_copies the copies (then equal to units) */
  /* the cross-validation's criteria and repeats */
  int32_t cv_criterion;    /* as given */
  int32_t cv_repeats;      /* M (1 when given 0) */
  boolsplit_cv_row gain[BOOLSPLIT_MAX_MODEL + 1]; /* gain[s]: size s = 0..20 */
  int32_t score_best_size;   /* the choices of each column, whatever cv_criterion */
  int32_t score_chosen_size;
  int32_t gain_best_size;
  int32_t gain_chosen_size;
  int32_t chosen_count[BOOLSPLIT_MAX_MODEL + 1]; /* [s]: repeats choosing size s */
  /* the statistic and its intervals */
  int32_t statistic_kind;  /* the options' statistic */
  int32_t statistic_size;  /* the options' statistic_size (0 unless read) */
  int32_t whole_status;    /* the whole-data search's status (2: see Statuses) */
  double p_low;            /* Clopper-Pearson 95 % interval of exceed / permutations */
  double p_high;
  float size_statistic[BOOLSPLIT_MAX_MODEL]; /* [s-1]: the whole data's best score of
                                              * size s (NaN: no such size) */
  int32_t size_exceed[BOOLSPLIT_MAX_MODEL];  /* permuted bests of size s >= it */
  double size_p_value[BOOLSPLIT_MAX_MODEL];  /* (1 + size_exceed) / (R + 1); NaN when the
                                              * whole data had no such size */
  /* the line of the one-standard-error rule in each column: the best
   * candidate's mean minus its standard error (NaN when the column has no
   * candidate or the standard error is NaN); the rule chooses the smallest
   * candidate whose mean reaches it */
  double score_one_se_line;
  double gain_one_se_line;
  int32_t planned_searches; /* the searches the run was to make: 1 (the whole data) +
                             * permutations + folds x repeats; kept, with searches,
                             * when the run was cancelled (0 when it was refused) */
} boolsplit_validation_summary;

/* What a permuted search of status 2 (a penalty given that is too large
 * for its data) counts as its statistic, in words that follow "a permuted
 * search for which it is too large (status 2) ": by statistic_kind
 * (BOOLSPLIT_STATISTIC_*, with statistic_size for the size statistic).
 * Writes at most size bytes with the final 0 and returns the length of the
 * whole text (0 for an unknown kind). */
BOOLSPLIT_API int32_t boolsplit_validation_status_two_text(int32_t statistic_kind,
                                                           int32_t statistic_size, char *text,
                                                           int32_t size);

/* The scalars and the cross-validation table; 0 when an argument is NULL,
 * else 1. */
BOOLSPLIT_API int32_t boolsplit_validation_summary_get(const boolsplit_validation *validation,
                                                       boolsplit_validation_summary *summary);

/* The permuted statistics in the order of the permutations: writes at most
 * room of them and returns their number (0 without a completed test). */
BOOLSPLIT_API int32_t boolsplit_validation_permuted(const boolsplit_validation *validation,
                                                    float *statistics, int32_t room);

/* The held-out score of model size `size` (1..20) in fold `fold` (1..K) of
 * the first repeat; returns 1 and writes *score when the size occurred in
 * that fold, else 0. */
BOOLSPLIT_API int32_t boolsplit_validation_fold_score(const boolsplit_validation *validation,
                                                      int32_t fold, int32_t size,
                                                      double *score);

/* The fold (1..K) of every unit in the first repeat, `units` entries (a
 * row of weight k gives k entries in row order, the same k in the default
 * way, possibly different with weights_as_copies); 0 without folds, else 1. */
BOOLSPLIT_API int32_t boolsplit_validation_folds(const boolsplit_validation *validation,
                                                 int32_t *fold);

/* The held-out value of column `criterion` (BOOLSPLIT_CV_SCORE: sizes
 * 1..20; BOOLSPLIT_CV_GAIN: sizes 0..20) of model size `size` in fold
 * `fold` (1..K) of repeat `repeat` (1..M); returns 1 and writes *value
 * when the size occurred in that fold (size 0 always), else 0. */
BOOLSPLIT_API int32_t boolsplit_validation_fold_value(const boolsplit_validation *validation,
                                                      int32_t criterion, int32_t repeat,
                                                      int32_t fold, int32_t size,
                                                      double *value);

/* The held-out fold (1..K) of every row of the data in repeat `repeat`
 * (1..M), by row number: writes rows entries (rows must be the data's n),
 * 0 for a row of weight 0, and returns 1. Returns 0 (nothing written)
 * without folds, for another row count, or with weights_as_copies, whose
 * copies of one row may fall into different folds (see
 * boolsplit_validation_folds and boolsplit_validation_unit_rows). */
BOOLSPLIT_API int32_t boolsplit_validation_row_folds(const boolsplit_validation *validation,
                                                     int32_t repeat, int32_t *fold,
                                                     int32_t rows);

/* The data's row number (from 0) of every unit, `units` entries; 0 when
 * the run did not complete, else 1. */
BOOLSPLIT_API int32_t boolsplit_validation_unit_rows(const boolsplit_validation *validation,
                                                     int32_t *row);

/* The whole-data search of the run (owned by the run and valid until it
 * is freed; NULL unless the run completed): every accessor of
 * boolsplit_search.h applies (the size table of boolsplit_size_row_get
 * among them), and the final model of the cross-validation is its model
 * of the chosen size. */
BOOLSPLIT_API const boolsplit_result *boolsplit_validation_search(
    const boolsplit_validation *validation);

/* Why the run was refused or stopped, in words ("" when it completed,
 * but for a whole-data search of status 2 what the penalty did);
 * never NULL; owned by the run and valid until it is freed. */
BOOLSPLIT_API const char *boolsplit_validation_message(const boolsplit_validation *validation);

#ifdef __cplusplus
}
#endif

#endif /* BOOLSPLIT_VALIDATION_H */
