// The candidates of one step of a search, counted without walking them
// all: the term sets the walk of search_walk.h hands out over the step's
// shapes (those that obey the rank rule and in which no term lies inside
// another; after step 1 only those that hold the derived variable), and
// the passes they give (the single variables of step 1 once, every other
// candidate twice, at most: a pass whose model is too large is not
// scored). The plan of a search (boolsplit_fit_plan) and the progress
// calls of both engines report these counts, so that the two agree.
//
// Inputs:  the shape limits (mxterm, mxsize), the step's variable count.
// Work:    closed forms where the containment rule has one (every shape of
//          at most two terms above its last run of equal sizes); otherwise
//          a walk of the terms before the last run, up to a fixed budget,
//          beyond which the count is the rank rule's bound (exact false).
#pragma once

#include <cstdint>

namespace boolsplit {

struct StepCount {
  long double candidates = 0;  // term sets walked
  long double passes = 0;      // at most, scored
  bool exact = true;           // false: both are upper bounds
};

// Step 1 (later false) over nv variables, or a later step over nv + 1
// variables of which the last is the derived variable.
StepCount count_step(int32_t mxterm, const int32_t* mxsize, int32_t nv, bool later);

// A count as the progress calls pass it (saturated at the int64 range).
int64_t count_as_int64(long double count);

}  // namespace boolsplit
