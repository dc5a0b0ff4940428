// The candidates of a step after the first: the term sets that parti_'s
// reduced walk hands out for a shape and that hold the derived variable,
// the largest variable number N, in the walk's order, without visiting the
// others.
//
// The walk's order is the lexicographic order of the terms' combinations
// (a combination's rank is its lexicographic place). When no term before
// the last holds N, only the combinations of the last term that end in N
// can complete a candidate, and those come in the same relative order.
#pragma once

#include <cstdint>

#include "core/capacity.h"

namespace boolsplit {

class DerivedTermSets {
 public:
  // A walk of `shape` (terms sizes) over the variables 1..nvar. A shape or
  // variable count for which parti_ hands out nothing gives nothing.
  void begin(int32_t nvar, int32_t terms, const int32_t* shape);

  // Writes the next term set into mem (terms one after another, as parti_
  // writes them) and returns true; false when the walk is over.
  bool next(int32_t* mem);

  int32_t total() const { return offset_[terms_]; }

 private:
  bool first_choice(int32_t* mem, int32_t j);
  bool next_choice(int32_t* mem, int32_t j);
  bool advance_combination(int32_t* c, int32_t size, int32_t top) const;
  bool admissible(const int32_t* mem, int32_t j) const;
  bool must_end_in_derived(const int32_t* mem, int32_t j) const;

  int32_t nvar_ = 0;
  int32_t terms_ = 0;
  int32_t size_[kMaxShape] = {};
  int32_t offset_[kMaxShape + 1] = {};
  int32_t run_start_[kMaxShape] = {};
  bool over_ = true;      // the walk has nothing (more) to hand out
  bool started_ = false;  // the first term set has been handed out
};

}  // namespace boolsplit
