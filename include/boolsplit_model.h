/*
 * boolsplit_model: the rules every front end applies around a search, in
 * one place, so that the command-line tool, the Python and the R packages
 * report the same groups, the same texts and the same numbers.
 *
 *   - the response as the search receives it: a regression response is
 *     shifted so that its minimum is 0 (so that the search's 32-bit floats
 *     keep its differences whatever its offset; a negative response is a
 *     value like any other), a power of two brings it into the range where
 *     the search's float arithmetic is safe, and the scores go back to the
 *     caller's units; input that cannot be searched is named;
 *   - the output lists lst1 and lst0 of dolum_ decoded into terms;
 *   - the group of each row under a model, exactly as the scoring forms
 *     it, and why a row is in neither group;
 *   - the group table: rows, weight, mean response or events and the
 *     Kaplan-Meier median of each group, and the score recomputed from
 *     the groups alone; the Kaplan-Meier curve of a group;
 *   - the status texts and the message for a penalty that is too large.
 *
 * Plain C linkage; scalars by value, arrays by pointer (positions counted
 * from 0 here). Nothing here keeps state between calls, so these routines
 * may run at any time, also during a search in another thread.
 */
#ifndef BOOLSPLIT_MODEL_H
#define BOOLSPLIT_MODEL_H

#include <stdint.h>

#include "boolsplit.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- the response ------------------------------------------------------ */

/* Statuses of boolsplit_prepare_response (0: the data can be searched). */
#define BOOLSPLIT_INPUT_OK 0
#define BOOLSPLIT_INPUT_NO_ROWS 1         /* no row has a weight and a response */
#define BOOLSPLIT_INPUT_ONE_ROW 2         /* a single row has both */
#define BOOLSPLIT_INPUT_NO_EVENTS 3       /* survival: no usable row has an event */
#define BOOLSPLIT_INPUT_NEGATIVE_TIME 4   /* survival: a time below 0 */
#define BOOLSPLIT_INPUT_NOT_FINITE 5      /* a response of +-infinity */
#define BOOLSPLIT_INPUT_BAD_ARGUMENT 6    /* n below 0, a null array, a negative weight */

/* How the caller's response became the search's. */
typedef struct boolsplit_response {
  double shift;        /* subtracted first (regression: the lowest value of a usable row) */
  double factor;       /* then multiplied by this power of two (1 for ordinary data) */
  double score_factor; /* a score of the search is the caller's score times this */
  int64_t usable;      /* rows with a weight above 0 and a response */
  int64_t missing;     /* rows with a missing (NaN) response */
  int64_t negative;    /* regression: rows with a response below 0 */
  int64_t first_bad;   /* the first row (from 0) of a NEGATIVE_TIME or NOT_FINITE status, else -1 */
} boolsplit_response;

/* y (n doubles in the caller's units, NaN for missing), wt (n, 0 or
 * more), event (n, 0/1; survival only, may be null in regression).
 * Writes out (n floats, what dolum_ takes as y: (y - shift) x factor
 * rounded to float, -1 for a missing response and for a row of weight 0
 * whose value is beyond the floats) and info, and returns one
 * of the statuses above. out is written for statuses 0 to 3 only; info
 * always. A regression response is shifted by its lowest usable value, so
 * that the search's floats keep the differences of y + 1e9 as well as
 * those of y (the scores do not change); when the spread is ordinary the
 * factor is 1 and out[i] is (float)(y[i] - shift). Survival times are
 * never shifted: with an ordinary largest time out[i] is (float)y[i]. */
BOOLSPLIT_API int32_t boolsplit_prepare_response(int32_t n, const double *y, const int32_t *wt,
                                                 const int32_t *event, int32_t survival,
                                                 float *out, boolsplit_response *info);

/* The text of a status of boolsplit_prepare_response (static storage). */
BOOLSPLIT_API const char *boolsplit_input_text(int32_t status);

/* ---- output lists ------------------------------------------------------ */

#define BOOLSPLIT_LIST_UNWRITTEN (-1) /* the list's first entry is not 0 (not written) */
#define BOOLSPLIT_LIST_MALFORMED (-2) /* a member outside 1..nv, or a term not closed */
#define BOOLSPLIT_LIST_NO_ROOM (-3)   /* more terms or members than the room given */

/* Terms of an output list: 0, then each term's members (1..nv) followed
 * by 0; the list ends at the first negative entry or after len entries
 * (callers fill the buffer with -1 before the search). A 0 right after
 * another closes a term of no members (always true). Writes sizes (one
 * per term, at most max_terms) and members (all terms one after another,
 * at most max_members) and returns the number of terms, or one of the
 * negative codes above. */
BOOLSPLIT_API int32_t boolsplit_list_terms(const int32_t *lst, int32_t len, int32_t nv,
                                           int32_t *sizes, int32_t max_terms,
                                           int32_t *members, int32_t max_members);

/* ---- groups of rows ---------------------------------------------------- */

#define BOOLSPLIT_GROUP_1 1                  /* the expression (lst1) holds */
#define BOOLSPLIT_GROUP_0 0                  /* its complement (lst0) holds */
#define BOOLSPLIT_NEITHER_MISSING_PREDICTOR (-1) /* a predictor the model names is missing */
#define BOOLSPLIT_NEITHER_ZERO_WEIGHT (-2)   /* weight 0 */
#define BOOLSPLIT_NEITHER_MISSING_RESPONSE (-3) /* response or time missing */

/* The group of each row, as the scoring forms it: a row of weight 0, or
 * with a missing response (y below 0 or NaN, as dolum_ receives y), or
 * with a missing value (-1) in any predictor that lst1 or lst0 names
 * takes no part; any other row is in group 1 when lst1 holds, else in
 * group 0. x: n x nv column-major as dolum_ takes it (a survival event
 * column after it is not read). y and wt may be null (new data: no
 * response, every weight 1). lst1, lst0: len entries each. Writes group
 * (n codes above) and returns 0, or a negative code of
 * boolsplit_list_terms (nothing written). */
BOOLSPLIT_API int32_t boolsplit_classify_rows(int32_t n, int32_t nv, const int32_t *x,
                                              const float *y, const int32_t *wt,
                                              const int32_t *lst1, const int32_t *lst0,
                                              int32_t len, int32_t *group);

/* What a reason of neither group says, or null for a group code. */
BOOLSPLIT_API const char *boolsplit_neither_text(int32_t code);

/* One group of the table. */
typedef struct boolsplit_group {
  int64_t rows;    /* rows in the group */
  int64_t weight;  /* their total weight */
  double mean;     /* regression: weighted mean response; NaN without weight */
  int64_t events;  /* survival: weighted events */
  double median;   /* survival: Kaplan-Meier median time; NaN when not reached */
} boolsplit_group;

typedef struct boolsplit_groups {
  boolsplit_group group[2]; /* [0] group 0, [1] group 1 */
  int64_t missing_predictor; /* rows in neither group, by reason */
  int64_t zero_weight;
  int64_t missing_response;
  double score; /* from the groups alone: the between-group sum of squares
                 * per unit of weight (regression) or the log-rank
                 * chi-square (survival), times (p(1-p))^balance with p the
                 * share of group 1 in the weight (balance 0: no factor);
                 * 0 when a group is empty */
  int64_t scored_events[2]; /* survival: [g] the weighted events of group g that
                             * the log-rank score counts: those with a time
                             * other than 0 (group[g].events counts every event);
                             * regression 0 */
} boolsplit_groups;

/* The table of the groups written by boolsplit_classify_rows. y: n
 * doubles in the caller's units (NaN missing), wt (n), event (n, 0/1; null
 * in regression), balance (the search's texp). Times of 0 add nothing to
 * the log-rank sums, as in the search. Returns 0, or
 * BOOLSPLIT_INPUT_BAD_ARGUMENT. */
BOOLSPLIT_API int32_t boolsplit_group_table(int32_t n, const int32_t *group, const double *y,
                                            const int32_t *wt, const int32_t *event,
                                            double balance, boolsplit_groups *out);

/* Weighted Kaplan-Meier median of n (time, weight, event) rows, as
 * R's survival::survfit prints it: the first time at which the estimate
 * is below one half, or, where the estimate is one half (within 1.5e-8),
 * the midpoint of that time and the next time the estimate drops. Rows of
 * weight 0 or a NaN time are skipped. Returns 1 and writes median, or 0
 * when the estimate never reaches one half. */
BOOLSPLIT_API int32_t boolsplit_km_median(int32_t n, const double *time, const int32_t *wt,
                                          const int32_t *event, double *median);

/* Negative returns of boolsplit_km_curve. */
#define BOOLSPLIT_KM_BAD_ARGUMENT (-1) /* n or capacity below 0, a null array, a negative weight */
#define BOOLSPLIT_KM_NO_ROOM (-2)      /* more distinct times than capacity */
#define BOOLSPLIT_KM_NO_MEMORY (-3)    /* the work array could not be allocated */

/* The weighted Kaplan-Meier curve of n (time, weight, event) rows, the
 * steps boolsplit_km_median walks: rows of weight 0 or a NaN time are
 * skipped; the others, in ascending time, form one step per distinct time
 * t (rows of equal times are tied, whatever their order), with
 *   step_time  t;
 *   at_risk    the weight of the rows with time t or later;
 *   events     the weight of the rows at t with event 1;
 *   censored   the weight of the other rows at t (any event but 1);
 *   survival   the estimate just after t: the product over the steps so
 *              far of 1 - events / at_risk (in double, in time order).
 * Writes at most capacity steps into the five arrays (n steps always
 * fit) and returns the number of steps, or a negative code above (the
 * steps written before NO_ROOM are those of the first times). */
BOOLSPLIT_API int32_t boolsplit_km_curve(int32_t n, const double *time, const int32_t *wt,
                                         const int32_t *event, double *step_time,
                                         int64_t *at_risk, int64_t *events, int64_t *censored,
                                         double *survival, int32_t capacity);

/* ---- outcomes ---------------------------------------------------------- */

/* The text of a status of dolum_, or of boolsplit_search (7, cancelled),
 * in static storage. */
BOOLSPLIT_API const char *boolsplit_status_text(int32_t status);

/* Hull points dolum_ wrote into hx (len entries, pre-filled with -1): the
 * sizes rise from 1, and the first entry that does not ends the hull. */
BOOLSPLIT_API int32_t boolsplit_hull_points(const float *hx, int32_t len);

/* The penalised score of an expression of `size` members scoring `score`
 * under `penalty` (both in the search's units), as the search forms it:
 * score - penalty x size in double, rounded to float. */
BOOLSPLIT_API float boolsplit_penalised_score(float score, float penalty, int32_t size);

/* 1 when some hull point scores above 0 (a split was found), else 0:
 * with every score 0 the lists name an arbitrary expression. */
BOOLSPLIT_API int32_t boolsplit_split_found(const float *hx, const float *hy, int32_t len);

/* The best single-predictor score of the data, unpenalised, without the
 * balance weight, in the search's units: a search of single predictors
 * with no penalty (the same x, y, wt, n, nv, isurv as dolum_ takes; x may
 * hold the event column after the predictors). Runs the re-entrant search
 * on one thread and touches no shared block, so it may run beside any
 * other routine. Returns the search's status (5 for n or nv below 1 or
 * data too large for the work arrays, 6 out of memory). */
BOOLSPLIT_API int32_t boolsplit_best_single_score(int32_t *x, float *y, int32_t *wt, int32_t n,
                                                  int32_t nv, int32_t isurv, float *score);

/* The same with the balance weight (p(1-p))^balance on every score: the
 * score that status 2 compares with twice the penalty. */
BOOLSPLIT_API int32_t boolsplit_best_single_score_balanced(const int32_t *x, const float *y,
                                                           const int32_t *wt, int32_t n,
                                                           int32_t nv, int32_t isurv,
                                                           float balance, float *score);

/* The message for a penalty that is too large (status 2), in the caller's
 * units: names the best single-predictor score, the rule (that score
 * must stay at least twice the penalty) and the largest penalty allowed.
 * Writes at most size bytes with the final 0; returns the length of the
 * whole message. */
BOOLSPLIT_API int32_t boolsplit_penalty_message(double penalty, double best_single, char *text,
                                                int32_t size);

#ifdef __cplusplus
}
#endif

#endif /* BOOLSPLIT_MODEL_H */
