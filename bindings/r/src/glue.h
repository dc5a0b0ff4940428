/* The package's native routines (registered in init.c) and the one set of
 * helpers they read R's arguments with and build R's values with
 * (convert.c). */
#ifndef BOOLSPLIT_R_GLUE_H
#define BOOLSPLIT_R_GLUE_H

#include <stdint.h>

#include <Rinternals.h>

/* ---- the routines (named boolsplit_r_*: the library exports boolsplit_*) ---- */

SEXP boolsplit_r_fit(SEXP x, SEXP response, SEXP event, SEXP weights, SEXP options);
SEXP boolsplit_r_estimate(SEXP x, SEXP response, SEXP event, SEXP weights, SEXP options);
SEXP boolsplit_r_options(SEXP nv, SEXP options);
SEXP boolsplit_r_classify(SEXP x, SEXP lst1, SEXP lst0);
SEXP boolsplit_r_neither_texts(void);
SEXP boolsplit_r_version(void);

/* ---- reading an argument --------------------------------------------------
 * Every refusal is an R error "boolsplit: '<name>' must ...", name being the
 * R argument's. Numbers are integer or double vectors (logical too where
 * the argument is data: binary values, weights); NA is refused unless the
 * helper says what it stands for. */

/* The number of elements, after checking that v is numeric (or logical
 * when `logical_ok`) and has `length` of them (length < 0: any). */
R_xlen_t arg_length(SEXP v, const char *name, R_xlen_t length, int logical_ok);

/* One number (NA refused; NaN and infinities are numbers, for the
 * library to judge). */
double arg_double(SEXP v, const char *name);

/* One whole number within 32 bits. */
int32_t arg_int(SEXP v, const char *name);

/* TRUE or FALSE. */
int arg_logical(SEXP v, const char *name);

/* A seed: one whole number from 0 to 2^53 (the whole numbers a double
 * holds), or one string of decimal digits from "0" to
 * "18446744073709551615" (no sign, space or other base). */
uint64_t arg_seed(SEXP v, const char *name);

/* count whole numbers within 32 bits into out. */
void arg_ints(SEXP v, const char *name, int32_t *out, R_xlen_t count);

/* count values 0, 1 or NA (-1, missing) into out. */
void arg_binary(SEXP v, const char *name, int8_t *out, R_xlen_t count);

/* count numbers into out, NA and NaN as NaN (a missing value). */
void arg_doubles(SEXP v, const char *name, double *out, R_xlen_t count);

/* The element of a named list (R_NilValue when absent). */
SEXP list_get(SEXP list, const char *name);

/* ---- building a value ----------------------------------------------------- */

SEXP new_ints(const int32_t *v, R_xlen_t length);
SEXP new_doubles(const double *v, R_xlen_t length); /* NaN becomes NA */
SEXP new_counts(const int64_t *v, R_xlen_t length); /* 64-bit counts as doubles */
/* A seed as arg_seed takes it: a number up to 2^53, else its decimal
 * digits as text (a double would round it). */
SEXP new_seed(uint64_t seed);
/* Row groups as R's logicals: TRUE group 1, FALSE group 0, NA neither. */
SEXP new_groups(const int32_t *group, R_xlen_t length);
/* A list named by names (NULL-terminated); the caller protects it. */
SEXP new_list(const char *const *names);
/* Sets element `name` of a list made by new_list. */
void list_set(SEXP list, const char *name, SEXP value);

#endif
