// The identity test of two term lists (idpart_) and the multiset
// containment it applies to every pair of terms (same2_), with the used
// flags as an argument: the exported routines share one set of flags, a
// search has its own.
#pragma once

#include <cstdint>

#include "core/capacity.h"

namespace boolsplit {

// The marks of the matching: one per member position 1..kMaxMembers of
// the list searched (index 0 is position 1). Each test clears the part it
// uses before using it.
struct UsedFlags {
  int32_t mark[kMaxMembers];
};

// True when the values a(a_first..a_last), repeats counted, are all found
// in b(b_first..b_last); positions are 1-based, a range with first > last
// is empty (an empty A is always found). The used flags at B's positions
// are cleared first and mark the matched values. A non-empty B range
// outside positions 1..10000, or a non-empty A range starting below 1,
// gives false and nothing is written.
bool multiset_found(UsedFlags& used, const int32_t* a, int64_t a_first, int64_t a_last,
                    const int32_t* b, int64_t b_first, int64_t b_last);

// idpart_'s rule: the literal values and term counts agree and every term
// of A pairs with its own term of B of equal size and equal members (true
// at once for counts of 0 or less; false for a count above 100 or a
// negative size).
bool same_expression(UsedFlags& used, int32_t lita, int32_t na, const int32_t* sizea,
                     const int32_t* mema, int32_t litb, int32_t nb, const int32_t* sizeb,
                     const int32_t* memb);

}  // namespace boolsplit
