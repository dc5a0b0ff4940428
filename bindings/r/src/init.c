/*
 * Registration of the package's native routines with R. Only the
 * registered entry points can be called (no lookup of symbols by name);
 * R code reaches them as C_<name> (useDynLib(.fixes = "C_")).
 */
#include <R.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>
#include <Rinternals.h>

#include "glue.h"

static const R_CallMethodDef call_methods[] = {
    {"boolsplit_r_fit", (DL_FUNC)&boolsplit_r_fit, 5},
    {"boolsplit_r_estimate", (DL_FUNC)&boolsplit_r_estimate, 5},
    {"boolsplit_r_options", (DL_FUNC)&boolsplit_r_options, 2},
    {"boolsplit_r_classify", (DL_FUNC)&boolsplit_r_classify, 3},
    {"boolsplit_r_neither_texts", (DL_FUNC)&boolsplit_r_neither_texts, 0},
    {"boolsplit_r_version", (DL_FUNC)&boolsplit_r_version, 0},
    {NULL, NULL, 0}};

void attribute_visible R_init_boolsplit(DllInfo* dll) {
  R_registerRoutines(dll, NULL, call_methods, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, TRUE);
}
