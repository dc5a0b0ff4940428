/*
 * boolsplit: search Boolean expressions in disjunctive form over binary
 * predictors for the split of the observations whose two groups differ most
 * in response (between-group sum of squares, or log-rank).
 *
 * The whole exported interface. Every routine has C linkage and takes every
 * argument by reference (a pointer to the caller's storage); positions in
 * arrays are counted from 1 in the descriptions below. Integers are 32-bit
 * signed, responses, times and scores 32-bit floats, tallies 64-bit floats.
 *
 * Numbering of variables. Predictors are numbered 1 to nv (plain
 * numbering); from the second step of a search one more variable exists,
 * the derived variable nv + 1, which stands for the best expression of the
 * step before. The enumerator (parti_), the scoring routines (dtaloo_,
 * crnch_, logrnk_) and the output lists (lst1, lst0) use plain numbers.
 * The term algebra (trans_, expand_) and the search's own tables use
 * shifted numbers, one higher: predictors 2 to nv + 1, the derived
 * variable nv + 2; expand_'s map is indexed by shifted number, and
 * outtoa_ turns a shifted list into the plain output form.
 *
 * The shared blocks below are single instances, so no two calls of the
 * routines that use them (dolum_ writes dims_; parti_, reduce_, trans_,
 * expand_, idpart_ and same2_ work in them) may overlap. dolum_ keeps the
 * rest of a search's tables in a context of its own. The library starts
 * no threads in dolum_, reads and writes no files and prints nothing.
 *
 * Status codes of dolum_ (argument ierr):
 *   0  converged: two successive steps gave the same best expression
 *   1  the eleventh step ended without convergence (replaces 3 or 4)
 *   2  the penalty given is too large: the best penalised single-variable
 *      score minus the penalty is below 0; no results are written
 *   3  a transposition failed for some candidate (that pass is skipped)
 *   4  an expansion failed for some candidate (the search goes on)
 *   5  arguments rejected before any work: mxterm above 10, mxsize not
 *      non-increasing or below 1, nwork too small for n and nv, nv too
 *      large, or more variables than the 32-bit candidate counts allow
 *      for the term sizes requested; no other output is written
 *   6  a work array could not be allocated; no other output is written
 */
#ifndef BOOLSPLIT_H
#define BOOLSPLIT_H

#include <stdint.h>

#if defined(_WIN32)
#define BOOLSPLIT_API __declspec(dllexport)
#else
#define BOOLSPLIT_API __attribute__((visibility("default")))
#endif

/* Capacities (fixed; every array below is sized from these). */
#define BOOLSPLIT_MAX_TERMS 100     /* terms in a term list */
#define BOOLSPLIT_MAX_MEMBERS 10000 /* members in a term list */
#define BOOLSPLIT_MAX_SHAPE 10      /* terms in a candidate shape (mxterm) */
#define BOOLSPLIT_MAX_STEPS 11      /* steps of one search */
#define BOOLSPLIT_MAX_DEFS 10       /* definitions of the derived variable */
#define BOOLSPLIT_MAX_MODEL 20      /* largest model size scored */
#define BOOLSPLIT_SIZE_SLOTS 100    /* entries of the per-size tables */
#define BOOLSPLIT_HIST_BINS 100     /* histogram bins per model size */
#define BOOLSPLIT_HIST_LEN (BOOLSPLIT_HIST_BINS * BOOLSPLIT_MAX_MODEL)
#define BOOLSPLIT_MAX_CHOICES 50000 /* transposition choice limit */
/* room an output list (lst1, lst0) needs: 0, members, a 0 per term */
#define BOOLSPLIT_LIST_LEN (1 + BOOLSPLIT_MAX_TERMS + BOOLSPLIT_MAX_MEMBERS)
#define BOOLSPLIT_ROW_PAD 10        /* row stride of row-form data: nv + 10 */

/* The automatic penalty (a negative pen): this factor times the best
 * single-variable score, as a product of doubles rounded to float. */
#define BOOLSPLIT_AUTO_PENALTY_FACTOR 0.03f

#ifdef __cplusplus
extern "C" {
#endif

/* ---- shared blocks ---------------------------------------------------- */

/* Row stride nv + 10 of the row-form data, set by dolum_. */
extern BOOLSPLIT_API int32_t dims_[1];

/* Walk state of the term-set enumerator parti_ (41 integers). */
typedef struct boolsplit_partix {
  int32_t equal_size[10]; /* 1 when term j continues a run of equal size */
  int32_t last_rank[10];  /* highest rank term j may take */
  int32_t offset[11];     /* members before term j; offset[T] is the total */
  int32_t rank[10];       /* current rank of term j */
} boolsplit_partix;
extern BOOLSPLIT_API boolsplit_partix partix_;

/* Scratch of the term algebra (reduce_, expand_). */
extern BOOLSPLIT_API int32_t wk1_[100];
extern BOOLSPLIT_API int32_t wk2_[10000];
extern BOOLSPLIT_API int32_t wk3_[100];
extern BOOLSPLIT_API int32_t wk4_[10000];

/* 64 bytes that no routine reads or writes. */
extern BOOLSPLIT_API unsigned char debug_[64];

/* ---- the search ------------------------------------------------------- */

/* One whole search. x: n x nv column-major (n x (nv+1) in survival mode,
 * the last column the event indicator), values 0, 1, -1 = missing.
 * lst1, lst0: BOOLSPLIT_LIST_LEN each. hx, hy: 20. hist: 2000.
 * mxsize: mxterm entries. See the status codes above. */
BOOLSPLIT_API void dolum_(int32_t *x, float *y, int32_t *wt, int32_t *n,
                          int32_t *nv, int32_t *nwork, int32_t *lst1,
                          int32_t *lst0, float *hx, float *hy, int32_t *ichos,
                          float *pen, int32_t *ierr, int32_t *ncand,
                          int32_t *mxterm, int32_t *mxsize, float *best,
                          int32_t *hist, float *binw, float *texp,
                          int32_t *isurv);

/* ---- small building blocks of the search ------------------------------ */

/* 1 when lists A and B are the same expression (literal values, term
 * counts, and terms paired one to one as multisets), else 0. */
BOOLSPLIT_API int32_t idpart_(int32_t *lita, int32_t *na, int32_t *sizea,
                              int32_t *mema, int32_t *litb, int32_t *nb,
                              int32_t *sizeb, int32_t *memb);

/* 1 when the values a(a1..a2) are all found, with repeats, in b(b1..b2). */
BOOLSPLIT_API int32_t same2_(int32_t *a, int32_t *a1, int32_t *a2, int32_t *b,
                             int32_t *b1, int32_t *b2);

/* Upper convex hull of the points (sizes(i), scores(i)), i = 1..npts. */
BOOLSPLIT_API void hull_(int32_t *sizes, float *scores, int32_t *npts,
                         float *hullx, float *hully, int32_t *nhull,
                         int32_t *hullidx);

/* Next shape: more = 1 and the shape advanced, or more = 0. */
BOOLSPLIT_API void windup_(int32_t *more, int32_t *k, int32_t *kmax,
                           int32_t *shape, int32_t *maxsize, int32_t *limits);

/* Copy of a term list, with its total members. */
BOOLSPLIT_API void exchng_(int32_t *n, int32_t *sizes, int32_t *mem,
                           int32_t *nout, int32_t *totout, int32_t *sizesout,
                           int32_t *memout);

/* Output-list form (0, then each term's members - 1 followed by 0). */
BOOLSPLIT_API void outtoa_(int32_t *lst, int32_t *n, int32_t *sizes,
                           int32_t *mem, int32_t *lenfig, int32_t *last);

/* Does nothing. */
BOOLSPLIT_API void outit_(void);

/* ---- combination arithmetic and the enumerator ------------------------ */

/* C(n, m); 1 for m <= 0; saturates at 2147483647. */
BOOLSPLIT_API int32_t ncm_(int32_t *n, int32_t *m);

/* Combination of rank r of size k from 1..N into mem(pos..pos+k-1). */
BOOLSPLIT_API void undo_(int32_t *nvar, int32_t *k, int32_t *r, int32_t *mem,
                         int32_t *pos);

/* 1 when an earlier term contains term T, else 0. */
BOOLSPLIT_API int32_t embed_(int32_t *t, int32_t *sizes, int32_t *unused,
                             int32_t *mem, int32_t *offsets);

/* Next term set of a shape; walk = 1 reduced, 0 full. */
BOOLSPLIT_API void parti_(int32_t *nvar, int32_t *t, int32_t *shape,
                          int32_t *mem, int32_t *start, int32_t *exhausted,
                          int32_t *walk);

/* ---- term algebra ----------------------------------------------------- */

/* Reduced form in place; status 0, 1 (too many terms or bad list), 10
 * (pass limit). */
BOOLSPLIT_API void reduce_(int32_t *count, int32_t *sizes, int32_t *mem,
                           int32_t *total, int32_t *status);

/* Transposition; status 0, 1 (refused or capacity), 3 (no terms), 10. */
BOOLSPLIT_API void trans_(int32_t *n, int32_t *sizes, int32_t *mem,
                          int32_t *total, int32_t *nout, int32_t *sizesout,
                          int32_t *memout, int32_t *totout, int32_t *status);

/* Expansion of derived variables; status 0, 1, 10. */
BOOLSPLIT_API void expand_(int32_t *n, int32_t *sizes, int32_t *mem,
                           int32_t *defcnt, int32_t *defsize, int32_t *defmem,
                           int32_t *othcnt, int32_t *othsize, int32_t *othmem,
                           int32_t *map, int32_t *nout, int32_t *sizesout,
                           int32_t *memout, int32_t *totout, int32_t *status);

/* ---- split scoring ---------------------------------------------------- */

/* Classification and tallies of the expression-true and
 * transposition-true groups. */
BOOLSPLIT_API void dtaloo_(int32_t *xr, float *y, int32_t *n, int32_t *emem,
                           int32_t *ecount, int32_t *esizes, int32_t *tmem,
                           int32_t *tcount, int32_t *tsizes, int32_t *lit,
                           int32_t *wt, int32_t *spare, int32_t *ecnt,
                           double *esum, double *essq, int32_t *tcnt,
                           double *tsum, double *tssq, int32_t *iterm);

/* Within-group sums of squares of tally slots. */
BOOLSPLIT_API void divi_(int32_t *k, double *sum, double *ssq, int32_t *cnt,
                         int32_t *iterm, double *wsum, double *wlast,
                         int32_t *nlast, int32_t *nsum);

/* Sum-of-squares score of a split. Note arguments 18 to 21: both sums,
 * then both sums of squares. */
BOOLSPLIT_API void crnch_(int32_t *xr, float *y, int32_t *n, int32_t *emem,
                          int32_t *ecount, int32_t *esizes, int32_t *tmem,
                          int32_t *tcount, int32_t *tsizes, int32_t *lit,
                          int32_t *wt, int32_t *spare, double *ewss,
                          double *ewg, double *twss, double *twg,
                          int32_t *iterm, double *esum, double *tsum,
                          double *essq, double *tssq, int32_t *nexp,
                          int32_t *ntrn, double *tss, int32_t *necnt,
                          int32_t *ntcnt, float *score);

/* Weighted two-sample log-rank statistic of a split of survival data. */
BOOLSPLIT_API void logrnk_(int32_t *xr, float *y, int32_t *event, int32_t *n,
                           int32_t *emem, int32_t *ecount, int32_t *esizes,
                           int32_t *lit, int32_t *wt, int32_t *imiss,
                           int32_t *ng0, int32_t *ng1, float *score,
                           int32_t *isort, int32_t *order, float *times);

/* Ascending sort of n float keys, tags moved with them. */
BOOLSPLIT_API void sort2_(int32_t *n, float *keys, int32_t *tags);

#ifdef __cplusplus
}
#endif

#endif /* BOOLSPLIT_H */
