/*
 * boolsplit: the re-entrant search.
 *
 * The search of dolum_ (include/boolsplit.h) on the data as a host holds
 * them, on every core, with every output bit for bit that of dolum_ for
 * any number of threads, and more results besides: the best expression of
 * every model size, 64-bit counts, the candidates of each step, progress
 * and cancellation. Searches may run at the same time in one process,
 * each on its own data and result; the library keeps no state between
 * calls. Every symbol is prefixed boolsplit_; the classic routines stay as
 * they are.
 *
 * Statuses (the return value of boolsplit_search and the summary's
 * status) are dolum_'s 0 to 6 and:
 *   7  the search was cancelled (by the progress callback or the cancel
 *      flag), or the progress callback threw an exception (the message
 *      says which); no results.
 * Status 5 has a message naming the check that failed, its limit and the
 * value as given (boolsplit_result_message), in the words of the fit's
 * checks (boolsplit_fit_check_options) for the rules both make: max_terms
 * outside 1..10, a penalty that is NaN or infinite, a balance that is
 * negative, NaN or infinite, a negative weight. dolum_ keeps its own
 * contract.
 *
 * Lifetimes. The data, the options and what they point to (the cancel
 * flag, progress_user) are read during boolsplit_search only. A result
 * lives until boolsplit_result_free: the text boolsplit_result_message
 * returns belongs to the result and stays valid and unchanged until then;
 * every other getter copies into the caller's memory, which the library
 * does not keep. The getters do not change a result, so several threads
 * may read one result at the same time. Freeing NULL does nothing;
 * freeing a result twice, or using it after it was freed, is undefined.
 * A result a validation run hands out (boolsplit_validation_search)
 * belongs to the run and is never passed to boolsplit_result_free.
 */
#ifndef BOOLSPLIT_SEARCH_H
#define BOOLSPLIT_SEARCH_H

#include <stdint.h>

#include "boolsplit.h"

#define BOOLSPLIT_STATUS_CANCELLED 7

#ifdef __cplusplus
extern "C" {
#endif

/* The data. x: n x nv column-major, each value 0, 1 or -1 (missing).
 * y: n responses (regression) or survival times. event: n event
 * indicators, 1 for an event (survival only; NULL in regression).
 * weights: n integer weights, 0 or more (0 leaves a row out), or NULL for
 * all 1; a negative weight is refused with status 5 ("weight -3 in row 7
 * (from 0) is negative").
 * The library only reads them, and only during boolsplit_search. */
typedef struct boolsplit_data {
  int32_t n;
  int32_t nv;
  const int8_t *x;
  const float *y;
  const int8_t *event;
  const int32_t *weights;
} boolsplit_data;

/* Progress, called on the thread that called boolsplit_search, at most
 * about ten times a second: the step (1..11), the candidates of the step
 * scored so far and in all (planned: the count of boolsplit_fit_plan,
 * boolsplit_fit.h, its first_step_sets in step 1 and later_step_sets after,
 * where the candidate is defined). A nonzero return cancels the search.
 * The callback must not throw (C++ hosts): an exception is caught at the
 * call and dropped, the callback is not called again, and the search
 * ends with status 7 and the message "the progress callback threw an
 * exception; callbacks must not throw". */
typedef int32_t (*boolsplit_progress_fn)(void *user, int32_t step, int64_t done,
                                         int64_t planned);

typedef struct boolsplit_options {
  int32_t survival;       /* 0: sum of squares; 1: log-rank (isurv) */
  int32_t max_terms;      /* mxterm, 1..10 (BOOLSPLIT_MAX_SHAPE) */
  int32_t max_sizes[BOOLSPLIT_MAX_SHAPE]; /* mxsize, max_terms entries used */
  float penalty;          /* pen; negative: 0.03 x the best single score; finite */
  float balance;          /* texp, exponent of the (p(1-p))^t weight; finite, 0 or more */
  int32_t threads;        /* threads; 0: one per core; at most BOOLSPLIT_MAX_THREADS are used */
  boolsplit_progress_fn progress; /* or NULL */
  void *progress_user;
  const int32_t *cancel;  /* or NULL; another thread sets it nonzero to stop
                           * (the library reads it atomically: write it so
                           * too, e.g. __atomic_store_n) */
  /* The floors (0: off; both 0 give dolum_'s outputs bit for bit; a
   * negative value is refused with status 5). A pass (a candidate with one
   * literal value, as the search scores it) meets them when each of its
   * two groups holds
   *   - at least min_group of weight: the summed weights of the rows the
   *     score places in that group (rows the score leaves out, for a
   *     missing predictor the expression needs, a weight of 0 or a
   *     negative response or time, are in neither), and
   *   - in survival mode, at least min_events of counted events: the
   *     summed weights of the group's events that enter the log-rank sums
   *     (an event at time 0 enters none, so it does not count); min_events
   *     is not read in regression.
   * Only a pass that meets them can become the best of its model size or
   * the running best, and so the derived variable of the next step or the
   * chosen model; the automatic penalty is 0.03 x the best single
   * predictor that meets them. Every pass scored is still counted
   * (candidates, step_candidates) and binned in the histogram, which
   * describes the whole search. When no pass meets the floors the search
   * completes with no split found (chosen_size 0, no model of any size);
   * boolsplit_result_floor_passes tells that case apart. In a process
   * group the root's floors are the search's. */
  int32_t min_group;
  int32_t min_events;
} boolsplit_options;

/* Regression, 2 terms of sizes (3, 1), automatic penalty, no balance
 * weight, every core, no progress, no cancel flag, no floors. */
BOOLSPLIT_API void boolsplit_options_default(boolsplit_options *options);

typedef struct boolsplit_result boolsplit_result;

/* One whole search. *result receives a result (free it with
 * boolsplit_result_free) unless result is NULL or memory runs out (status
 * 6, *result NULL). Returns the status. */
BOOLSPLIT_API int32_t boolsplit_search(const boolsplit_data *data,
                                       const boolsplit_options *options,
                                       boolsplit_result **result);

/* Frees a result of boolsplit_search and its message (see Lifetimes
 * above): once only; NULL does nothing. */
BOOLSPLIT_API void boolsplit_result_free(boolsplit_result *result);

typedef struct boolsplit_summary {
  int32_t status;
  int32_t chosen_size;   /* ichos; 0 when no hull point has a penalised score above 0 */
  float penalty;         /* pen as dolum_ returns it */
  float best;            /* best penalised score */
  float bin_width;       /* binw */
  int64_t candidates;    /* passes scored (ncand, not capped) */
  int32_t candidates32;  /* ncand as dolum_ returns it (capped at 2147483647) */
  int32_t steps;         /* steps run */
  int64_t step_candidates[BOOLSPLIT_MAX_STEPS];
  int32_t hull_points;
  float hull_size[BOOLSPLIT_MAX_MODEL];  /* hx */
  float hull_score[BOOLSPLIT_MAX_MODEL]; /* hy */
} boolsplit_summary;

/* The scalars of a result; 0 when result or summary is NULL, else 1. */
BOOLSPLIT_API int32_t boolsplit_result_summary(const boolsplit_result *result,
                                               boolsplit_summary *summary);

/* The histogram, BOOLSPLIT_HIST_LEN counts laid out as dolum_'s hist but
 * not capped; dolum_'s 32-bit form into hist32 when it is not NULL. 0 when
 * result or counts is NULL, else 1. */
BOOLSPLIT_API int32_t boolsplit_result_histogram(const boolsplit_result *result,
                                                 int64_t *counts, int32_t *hist32);

/* A model as two output lists (BOOLSPLIT_LIST_LEN each; lst1 the form
 * whose literals test 1, as dolum_'s lst1 and lst0) and its score. size 0:
 * the chosen model, exactly dolum_'s lst1 and lst0 (score: the best
 * penalised score); size 1..20: the best expression of that model size
 * and its score. Returns 1 when written, 0 when there is no such model
 * (nothing written). */
BOOLSPLIT_API int32_t boolsplit_result_model(const boolsplit_result *result, int32_t size,
                                             int32_t *lst1, int32_t *lst0, float *score);

/* The best expression of every model size, as a table: one row a size. */
typedef struct boolsplit_size_row {
  int32_t size;      /* 1..20 */
  float score;       /* the best score of this size */
  float penalised;   /* score - penalty x size, as boolsplit_penalised_score
                      * (boolsplit_model.h) forms it with the search's penalty */
  int32_t on_hull;   /* 1 when the size is a point of the hull */
  int32_t chosen;    /* 1 when it is the search's chosen size */
} boolsplit_size_row;

/* Row `size` of a completed search's table, and its expression as two
 * output lists (lst1, lst0: BOOLSPLIT_LIST_LEN each, or NULL; the entries
 * after the list set to -1). Returns 1 when the search found an expression of
 * that size, else 0 (nothing written). */
BOOLSPLIT_API int32_t boolsplit_size_row_get(const boolsplit_result *result, int32_t size,
                                             boolsplit_size_row *row, int32_t *lst1,
                                             int32_t *lst0);

/* The passes scored whose groups met the floors (every pass scored when
 * the floors are off), or -1 when result is NULL or the search has no
 * results (statuses 2, 5, 6, 7). */
BOOLSPLIT_API int64_t boolsplit_result_floor_passes(const boolsplit_result *result);

/* Why a search was refused or stopped, in words ("" when it completed);
 * never NULL; owned by the result and valid until it is freed. */
BOOLSPLIT_API const char *boolsplit_result_message(const boolsplit_result *result);

/* The most threads a search runs (a larger count runs this many). */
#define BOOLSPLIT_MAX_THREADS 256

/* The number of threads `threads = 0` stands for. */
BOOLSPLIT_API int32_t boolsplit_hardware_threads(void);

/* The most threads a search of options.threads = threads runs on: 0 (or
 * less) one per core as above, else threads up to BOOLSPLIT_MAX_THREADS.
 * With 0 a small search runs on fewer, by its rows and first-step
 * candidates (the fit's boolsplit_estimate gives the count for its data). */
BOOLSPLIT_API int32_t boolsplit_search_threads(int32_t threads);

#ifdef __cplusplus
}
#endif

#endif /* BOOLSPLIT_SEARCH_H */
