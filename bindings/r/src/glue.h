/* The package's native routines, registered in init.c. */
#ifndef BOOLSPLIT_R_GLUE_H
#define BOOLSPLIT_R_GLUE_H

#include <Rinternals.h>

SEXP boolsplit_r_search(SEXP x, SEXP response, SEXP event, SEXP weights, SEXP max_sizes,
                        SEXP penalty, SEXP balance, SEXP threads, SEXP progress);

#endif
