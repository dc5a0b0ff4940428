// The units of a validation run: the data with every row of weight k
// repeated k times, in row order, so that a weight behaves exactly as
// that many copies of its row in the searches, the permutations and the
// folds.
//
// Inputs:  boolsplit_data (x n x nv column-major, y, event, weights).
// Outputs: Units (all of weight 1), copies of units with other rows or
//          responses, a boolsplit_data view for a search.
// Work:    the units' own arrays (std::vector).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boolsplit_search.h"

namespace boolsplit {
namespace validation {

struct Units {
  int32_t n = 0;
  int32_t nv = 0;
  bool survival = false;
  std::vector<int8_t> x;  // n x nv column-major
  std::vector<float> y;
  std::vector<int8_t> event;  // survival only

  // The units as the data of a search (weights NULL: all 1); valid while
  // the units are neither changed nor resized.
  boolsplit_data view() const;

  // Room for count units (contents unspecified until taken).
  void resize(int32_t count);

  // This copy's unit i from unit `from` of `src`: predictors and response.
  void take_row(int32_t i, const Units& src, int32_t from);
  // The response (and event) only: unit i keeps its predictors.
  void take_response(int32_t i, const Units& src, int32_t from);
};

// Why the weights cannot be expanded, in words ("" when they can): a
// negative weight, or more units than a search takes. d is checked data
// (n >= 0).
std::string weights_problem(const boolsplit_data& d);

// The units of checked data whose weights passed weights_problem.
Units expand(const boolsplit_data& d, bool survival);

}  // namespace validation
}  // namespace boolsplit
