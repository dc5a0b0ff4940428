/* The package's native routines, registered in init.c. */
#ifndef BOOLSPLIT_R_GLUE_H
#define BOOLSPLIT_R_GLUE_H

#include <Rinternals.h>

/* The names are not the library's: it exports boolsplit_search itself. */
SEXP boolsplit_r_search(SEXP x, SEXP response, SEXP event, SEXP weights, SEXP max_sizes,
                        SEXP penalty, SEXP balance, SEXP threads, SEXP progress);
SEXP boolsplit_r_classify(SEXP x, SEXP lst1, SEXP lst0);
SEXP boolsplit_r_terms(SEXP lst);
SEXP boolsplit_r_km_curve(SEXP time, SEXP weight, SEXP event);
SEXP boolsplit_r_text(SEXP kind, SEXP code);
SEXP boolsplit_r_penalty_text(SEXP penalty, SEXP best_single);
SEXP boolsplit_r_validate(SEXP x, SEXP response, SEXP event, SEXP weights, SEXP max_sizes,
                          SEXP penalty, SEXP balance, SEXP threads, SEXP permutations, SEXP folds,
                          SEXP seed, SEXP best_mean, SEXP progress);

#endif
