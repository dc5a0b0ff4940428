// Internal interface of the classification shared by dtaloo_ and crnch_:
// one pass over the observations that splits them by an expression and
// its transposition and tallies both groups (and, on request, each term).
#pragma once

#include <cstdint>

#include "scoring/term_rule.h"

namespace boolsplit {

// Result arrays of one list: count + 1 slots each (term slots, group slot).
struct TallyArrays {
  int32_t* cnt;
  double* sum;
  double* ssq;
};

// Weighted counts of the two group slots, exact in 64 bits (the stored
// 32-bit slots hold them clamped).
struct GroupCounts {
  int64_t expr;
  int64_t trans;
};

// The classification and tallies of dtaloo_ (row-form data with the given
// row stride): zeroes slots 1..count+1 of
// each list with a count >= 0, then tallies the expression-true group (the
// observations that pass the missing-value screen and satisfy a term of
// expr with literal value lit) and the transposition-true group (the rest
// that satisfy a term of trans with literal value 1 - lit), observation by
// observation. term_slots: also tally every satisfied term in its slot.
GroupCounts tally_split(const int32_t* xr, int64_t stride, const float* y, int32_t n,
                        const ScoredList& expr,
                        const ScoredList& trans, int32_t lit, const int32_t* wt,
                        const TallyArrays& e, const TallyArrays& t, bool term_slots);

}  // namespace boolsplit
