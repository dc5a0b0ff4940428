// The units of a validation run: the rows of positive weight, in row
// order, each keeping its weight (the default), or with weights as copies
// every row of weight k repeated k times, so that a weight behaves exactly
// as that many copies of its row in the searches, the permutations and
// the folds. Either way rows of weight 0 take no part, and with weights of
// 0 and 1 only both give the same units.
//
// Inputs:  boolsplit_data (x n x nv column-major, y, event, weights).
// Outputs: Units (with their weights and their rows in the data), copies
//          of units with other rows or responses, a boolsplit_data view
//          for a search.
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
  std::vector<int32_t> wt;    // per unit; empty: every weight 1
  std::vector<int32_t> row;   // the data's row (from 0) of every unit

  int32_t weight(int32_t i) const { return wt.empty() ? 1 : wt[static_cast<size_t>(i)]; }
  // The total weight (the units counted by their weights).
  int64_t total_weight() const;

  // The units as the data of a search (weights NULL when all 1); valid while
  // the units are neither changed nor resized.
  boolsplit_data view() const;

  // Room for count units (contents unspecified until taken).
  void resize(int32_t count);

  // This copy's unit i from unit `from` of `src`: predictors, response,
  // weight and row.
  void take_row(int32_t i, const Units& src, int32_t from);
  // The response (and event) only: unit i keeps its predictors, its
  // weight and its row.
  void take_response(int32_t i, const Units& src, int32_t from);
};

// Why the weights cannot be expanded, in words ("" when they can): a
// negative weight, or more units than a search takes. d is checked data
// (n >= 0).
std::string weights_problem(const boolsplit_data& d);

// The bytes a run on the units of checked data holds at the least, per
// unit: the units' own arrays, their rows in the data, and the whole-data
// search's arrays (the row form of nv + 10 int32 and the per-row arrays).
int64_t bytes_per_unit(int32_t nv, bool survival);

// The machine's physical memory in bytes, or 0 when the system does not
// say.
int64_t physical_memory();

// Why the units of checked data cannot be held in `memory` bytes (0: no
// limit known), in words naming the units and the most units of these
// data that memory holds; "" when they fit. With copies a unit holds its
// data and the search's arrays (bytes_per_unit); without, the run keeps
// the row of each unit of weight (4 bytes) only.
std::string memory_problem(const boolsplit_data& d, bool survival, bool copies, int64_t memory);

// The units of checked data whose weights passed weights_problem: one
// unit of weight w per row of weight w > 0, or with copies w units of
// weight 1.
Units expand(const boolsplit_data& d, bool survival, bool copies);

}  // namespace validation
}  // namespace boolsplit
