/*
 * Reading R's arguments and building R's values, in one style for every
 * routine of the package (glue.h). The library states every range and its
 * text; what is refused here is what cannot be handed to it at all: a
 * value of the wrong type or length, NA where it means nothing, a number
 * that is not whole or does not fit the library's 32-bit integers.
 */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <R.h>
#include <Rinternals.h>

#include "boolsplit_model.h"
#include "glue.h"

/* The largest seed a double holds exactly with every whole number below it. */
#define SEED_LIMIT 9007199254740992.0

/* Goes by storage type alone; the R_NilValue that list_get gives for an absent element fails here,
   so the readers below refuse it. */
static int is_number_type(SEXP v, int logical_ok) {
  return TYPEOF(v) == INTSXP || TYPEOF(v) == REALSXP || (logical_ok && TYPEOF(v) == LGLSXP);
}

/* Element i of a logical, integer or double vector, NA as NaN. */
static double element(SEXP v, R_xlen_t i) {
  /* R keeps a missing integer or logical as the smallest 32-bit integer, so a plain cast would
     give -2147483648; the NA tests turn it into NaN first. Doubles pass unchanged, since NA_real_
     is already a NaN. */
  switch (TYPEOF(v)) {
    case LGLSXP:
      return LOGICAL(v)[i] == NA_LOGICAL ? NAN : (double)LOGICAL(v)[i];
    case INTSXP:
      return INTEGER(v)[i] == NA_INTEGER ? NAN : (double)INTEGER(v)[i];
    case REALSXP:
      return REAL(v)[i];
    default:
      return NAN;
  }
}

/* Infinity equals its own floor, so the range test is what refuses it. 2147483647 passes, while
   2.5 and 2147483648 fail; so does -2147483648, which R reserves for NA. */
static int is_int32(double value) {
  return !ISNAN(value) && value == floor(value) && fabs(value) <= (double)INT32_MAX;
}

/* A negative length accepts any length, as read_options asks for max_sizes. Lengths are printed
   through double because R_xlen_t can exceed an int. */
R_xlen_t arg_length(SEXP v, const char *name, R_xlen_t length, int logical_ok) {
  if (!is_number_type(v, logical_ok))
    error("boolsplit: '%s' must be %s", name, logical_ok ? "logical or numeric" : "numeric");
  if (length >= 0 && XLENGTH(v) != length)
    error("boolsplit: '%s' must have %.0f elements, not %.0f", name, (double)length,
          (double)XLENGTH(v));
  return XLENGTH(v);
}

double arg_double(SEXP v, const char *name) {
  /* The order matters: type and length are settled before element 0 is read with the accessor of
     its type. R_IsNA is true for NA but not for an ordinary NaN, so NaN and the infinities pass on
     to the caller. */
  if (!is_number_type(v, 0) || XLENGTH(v) != 1 ||
      (TYPEOF(v) == INTSXP ? INTEGER(v)[0] == NA_INTEGER : R_IsNA(REAL(v)[0])))
    error("boolsplit: '%s' must be one number", name);
  return element(v, 0);
}

int32_t arg_int(SEXP v, const char *name) {
  /* NA needs no test of its own: element makes it NaN, which is_int32 refuses. A double such as
     3.0 is accepted. */
  if (!is_number_type(v, 0) || XLENGTH(v) != 1 || !is_int32(element(v, 0)))
    error("boolsplit: '%s' must be one whole number of at most %d in absolute value", name,
          INT32_MAX);
  return (int32_t)element(v, 0);
}

int arg_logical(SEXP v, const char *name) {
  if (TYPEOF(v) != LGLSXP || XLENGTH(v) != 1 || LOGICAL(v)[0] == NA_LOGICAL)
    error("boolsplit: '%s' must be TRUE or FALSE", name);
  return LOGICAL(v)[0];
}

/* The text of a refused seed as the command-line tool shows it: quoted,
 * at most 40 bytes (then the length of the whole), bytes outside
 * printable ASCII as \\xNN. */
static void seed_excerpt(const char *text, char *out, size_t room) {
  const size_t length = strlen(text);
  size_t at = 0;
  out[at++] = '"';
  /* A byte takes at most 4 characters, so 40 bytes and the two quotes need at most 162 of the
     caller's 256, which leaves space for the length note. */
  for (size_t i = 0; i < length && i < 40 && at + 5 < room; ++i) {
    /* Unsigned, so that a byte from 0x80 up is not sign-extended and prints as two hex digits. */
    const unsigned char c = (unsigned char)text[i];
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out[at++] = (char)c;
    } else {
      snprintf(out + at, room - at, "\\x%02x", c);
      at += 4;
    }
  }
  out[at++] = '"';
  out[at] = '\0';
  if (length > 40) snprintf(out + at, room - at, "... (%.0f bytes)", (double)length);
}

/* Decimal digits only (no sign, space or other base), 0 to 2^64 - 1. */
static int seed_digits(const char *text, uint64_t *value) {
  uint64_t v = 0;
  /* Without this test an empty text would skip the loop and read as seed 0. */
  if (*text == '\0') return 0;
  for (const char *c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 0;
    const uint64_t digit = (uint64_t)(*c - '0');
    /* Tests 10 * v + digit against the limit without computing it, as unsigned arithmetic would
       wrap silently. With v = 1844674407370955161, digit 5 gives a bound equal to v and passes;
       digit 6 lowers the bound by one and is refused. */
    if (v > (UINT64_MAX - digit) / 10) return 0;
    v = 10 * v + digit;
  }
  *value = v;
  return 1;
}

/* Text covers the full 64-bit range and numbers go up to 2^53; error() does not return, so a
   caller only ever gets a valid seed. */
uint64_t arg_seed(SEXP v, const char *name) {
  if (isString(v) && XLENGTH(v) == 1 && STRING_ELT(v, 0) != NA_STRING) {
    const char *text = CHAR(STRING_ELT(v, 0));
    uint64_t value = 0;
    if (!seed_digits(text, &value)) {
      char shown[256];
      seed_excerpt(text, shown, sizeof shown);
      error("boolsplit: '%s': %s is not a whole number from 0 to 18446744073709551615", name,
            shown);
    }
    return value;
  }
  /* NaN stands for a wrong type, a wrong length or NA; it fails the first comparison below and is
     refused by the second check. */
  const double value = is_number_type(v, 0) && XLENGTH(v) == 1 ? element(v, 0) : NAN;
  if (value > SEED_LIMIT && value == floor(value) && isfinite(value))
    error("boolsplit: '%s' must be one whole number from 0 to 2^53 (beyond it a number "
          "does not hold every whole number exactly): give a larger seed as text of its "
          "decimal digits, such as \"18446744073709551615\"", name);
  /* Written as a negated range so that NaN, for which every comparison is false, is refused too. */
  if (!(value >= 0 && value <= SEED_LIMIT) || value != floor(value))
    error("boolsplit: '%s' must be one whole number from 0 to 2^53, or text of decimal digits "
          "from \"0\" to \"18446744073709551615\"", name);
  return (uint64_t)value;
}

SEXP new_seed(uint64_t seed) {
  /* The same boundary as arg_seed's, so a returned seed can be passed in again: 2^53 comes back as
     a number, 2^53 + 1 as the text "9007199254740993". */
  if (seed <= ((uint64_t)1 << 53)) return ScalarReal((double)seed);
  char text[24];
  snprintf(text, sizeof text, "%llu", (unsigned long long)seed);
  return mkString(text);
}

void arg_ints(SEXP v, const char *name, int32_t *out, R_xlen_t count) {
  /* Fixes the length before the loop, so neither v nor out, which must have room for count
     entries, is overrun. Logicals are allowed and become 0 and 1. */
  arg_length(v, name, count, 1);
  for (R_xlen_t i = 0; i < count; ++i) {
    const double value = element(v, i);
    if (!is_int32(value))
      error("boolsplit: '%s' must hold whole numbers of at most %d in absolute value; "
            "element %.0f is %g", name, INT32_MAX, (double)i + 1, value);
    out[i] = (int32_t)value;
  }
}

void arg_binary(SEXP v, const char *name, int8_t *out, R_xlen_t count) {
  arg_length(v, name, count, 1);
  for (R_xlen_t i = 0; i < count; ++i) {
    const double value = element(v, i);
    if (ISNAN(value)) {
      /* -1 is the missing mark in the int8_t matrix, which has no NaN. */
      out[i] = -1;
    } else if (value == 0.0 || value == 1.0) {
      out[i] = (int8_t)value;
    } else {
      error("boolsplit: '%s' must hold only 0, 1 or NA; element %.0f is %g", name,
            (double)i + 1, value);
    }
  }
}

void arg_doubles(SEXP v, const char *name, double *out, R_xlen_t count) {
  arg_length(v, name, count, 0);
  for (R_xlen_t i = 0; i < count; ++i) {
    const double value = element(v, i);
    /* NA and NaN both become the plain NAN; infinities are kept. */
    out[i] = ISNAN(value) ? NAN : value;
  }
}

SEXP list_get(SEXP list, const char *name) {
  SEXP names = getAttrib(list, R_NamesSymbol);
  /* An unnamed list, or something that is not a list, gives the same R_NilValue as an absent name,
     so callers cannot tell these from an element set to NULL. With duplicate names the first one
     wins. */
  if (TYPEOF(list) != VECSXP || TYPEOF(names) != STRSXP) return R_NilValue;
  for (R_xlen_t i = 0; i < XLENGTH(list); ++i) {
    if (strcmp(CHAR(STRING_ELT(names, i)), name) == 0) return VECTOR_ELT(list, i);
  }
  return R_NilValue;
}

SEXP new_ints(const int32_t *v, R_xlen_t length) {
  SEXP out = PROTECT(allocVector(INTSXP, length));
  for (R_xlen_t i = 0; i < length; ++i) INTEGER(out)[i] = v[i];
  UNPROTECT(1);
  /* Returned unprotected, as from the other new_ functions: the caller must protect it or store it
     in a protected object before R allocates again. */
  return out;
}

SEXP new_doubles(const double *v, R_xlen_t length) {
  SEXP out = PROTECT(allocVector(REALSXP, length));
  /* The reverse of arg_doubles: NaN goes back to R as NA, and infinities stay. */
  for (R_xlen_t i = 0; i < length; ++i) REAL(out)[i] = ISNAN(v[i]) ? NA_REAL : v[i];
  UNPROTECT(1);
  return out;
}

SEXP new_counts(const int64_t *v, R_xlen_t length) {
  /* Doubles, because R's integers have 32 bits; counts are exact up to 2^53. */
  SEXP out = PROTECT(allocVector(REALSXP, length));
  for (R_xlen_t i = 0; i < length; ++i) REAL(out)[i] = (double)v[i];
  UNPROTECT(1);
  return out;
}

SEXP new_groups(const int32_t *group, R_xlen_t length) {
  SEXP out = PROTECT(allocVector(LGLSXP, length));
  for (R_xlen_t i = 0; i < length; ++i)
    LOGICAL(out)[i] = group[i] == BOOLSPLIT_GROUP_1   ? TRUE
                      : group[i] == BOOLSPLIT_GROUP_0 ? FALSE
                                                      : NA_LOGICAL;
  UNPROTECT(1);
  return out;
}

SEXP new_list(const char *const *names) {
  int count = 0;
  while (names[count] != NULL) ++count;
  /* Both vectors need protection, as mkChar can allocate and so trigger a collection. Elements
     start as R_NilValue, so one that is never set reads as NULL in R. */
  SEXP out = PROTECT(allocVector(VECSXP, count));
  SEXP labels = PROTECT(allocVector(STRSXP, count));
  for (int i = 0; i < count; ++i) SET_STRING_ELT(labels, i, mkChar(names[i]));
  setAttrib(out, R_NamesSymbol, labels);
  UNPROTECT(2);
  return out;
}

void list_set(SEXP list, const char *name, SEXP value) {
  SEXP names = getAttrib(list, R_NamesSymbol);
  for (R_xlen_t i = 0; i < XLENGTH(list); ++i) {
    if (strcmp(CHAR(STRING_ELT(names, i)), name) == 0) {
      /* From here on the list keeps value alive, so callers can store a new vector in a protected
         list first and fill it afterwards. */
      SET_VECTOR_ELT(list, i, value);
      return;
    }
  }
  error("boolsplit: internal: no element '%s'", name);
}
