// The rules on single values that the re-entrant search, the validation
// run and the fit share (search_rules.h): one text for each, so that every
// entry point and every front end refuses a value in the same words.
//
// Inputs: the values. Outputs: the texts ("" when a value passes).
// Work: none beyond the texts.
#include "api/search_rules.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace boolsplit {

std::string rule_number_text(double v) {
  if (std::isnan(v)) return "nan";  // whatever its sign bit
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.7g", v);
  return buffer;
}

std::string max_terms_problem(int64_t max_terms) {
  if (max_terms >= 1 && max_terms <= BOOLSPLIT_MAX_SHAPE) return "";
  return "max_terms must be from 1 to " + std::to_string(BOOLSPLIT_MAX_SHAPE) + ", not " +
         std::to_string(max_terms);
}

std::string penalty_problem(double penalty) {
  if (!std::isfinite(penalty)) {
    return "penalty must be a finite number (a negative penalty: automatic), not " +
           rule_number_text(penalty);
  }
  if (std::fabs(penalty) > FLT_MAX) {
    return "penalty must fit a 32-bit float (at most " + rule_number_text(FLT_MAX) + "), not " +
           rule_number_text(penalty);
  }
  return "";
}

std::string balance_problem(double balance) {
  if (!std::isfinite(balance) || balance < 0.0 || balance > FLT_MAX) {
    return "balance must be a finite number of 0 or more, not " + rule_number_text(balance);
  }
  return "";
}

std::string negative_weight_problem(const int32_t* weights, int64_t n) {
  if (weights == nullptr) return "";
  for (int64_t i = 0; i < n; ++i) {
    if (weights[i] < 0) {
      return "weight " + std::to_string(weights[i]) + " in row " + std::to_string(i) +
             " (from 0) is negative";
    }
  }
  return "";
}

}  // namespace boolsplit
