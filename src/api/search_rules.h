// What the search routines, the validation run and the fit check alike:
// which statuses completed a search, what makes the data or options of a
// search unusable before any work, and the words for a callback that
// threw. Each rule on a value has one text here, which the re-entrant
// search and the fit both give, naming the value as it was given.
#pragma once

#include <cstdint>
#include <string>

#include "boolsplit_search.h"

namespace boolsplit {

// A search that wrote its results (statuses 0, 1, 3 and 4).
inline bool completed(int32_t status) {
  return status == 0 || status == 1 || status == 3 || status == 4;
}

// The message of a search or run stopped because the host's progress
// callback threw (status 7, as a cancellation: the results are gone).
constexpr const char* kProgressThrewMessage =
    "the progress callback threw an exception; callbacks must not throw";

// Why the data or options cannot be searched at all, in words; "" when
// they can.
std::string data_problem(const boolsplit_data* d, const boolsplit_options* o);

// The rules on single values, each "" when the value passes:
//   max_terms 1 to BOOLSPLIT_MAX_SHAPE;
//   the penalty a finite number that fits a 32-bit float (negative: the
//   automatic penalty);
//   the balance a finite number of 0 or more that fits a 32-bit float;
//   every weight 0 or more (rows counted from 0 in the text).
std::string max_terms_problem(int64_t max_terms);
std::string penalty_problem(double penalty);
std::string balance_problem(double balance);
std::string negative_weight_problem(const int32_t* weights, int64_t n);

// A double as the rules print it ("nan", "inf", "-0.5", "1e+39").
std::string rule_number_text(double v);

}  // namespace boolsplit
