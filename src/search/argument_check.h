#pragma once

#include <cstdint>
#include <string>

namespace boolsplit {

// True when dolum_'s arguments are safe to run: nv is not negative, the
// shape limits fit the enumerator, the row-form work array is large
// enough, the row stride fits in 32 bits and every binomial count the
// walk can form fits in 32 bits.
bool search_arguments_ok(int32_t n, int32_t nv, int32_t nwork, int32_t mxterm,
                         const int32_t* mxsize);

// What is wrong with a search's arguments, in words with the limit
// ("at most 1625 predictors with a first term size of 3"), or "" when
// nothing is. nwork: dolum_'s work-array size, or nullptr when the caller
// sizes the row form itself. Negative n or nv are refused here (dolum_
// refuses a negative nv and runs a negative n as no observations).
std::string argument_problem(int32_t n, int32_t nv, const int32_t* nwork, int32_t mxterm,
                             const int32_t* mxsize);

// s x C(N, s) for 0 <= s, computed in 64-bit and saturating at 2^62;
// the enumerator's counts are exact when it is at most 2147483647.
int64_t size_times_binomial(int64_t N, int64_t s);

}  // namespace boolsplit
