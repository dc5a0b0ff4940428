// The reduced form of a term list computed at once instead of pass by pass.
//
// reduce_'s result does not depend on the order of its removals: every term
// loses its repeated members (the first occurrence stays), and a term k is
// removed exactly when another term j has a member set strictly inside k's,
// or the same set with j before k; survivors keep their order. Each pass of
// reduce_ removes one member or one term, so when repeated members plus
// removed terms come to at most 99 it ends with status 0 and that list.
#pragma once

#include <cstdint>

namespace boolsplit {

// Rewrites the list (count, sizes, mem) into the form reduce_list leaves
// with status 0, sets total and returns true. Returns false, the list
// untouched, when that outcome is not certain: more than kMaxTerms terms, a
// size below 1, more than kMaxMembers members, a member MemberSet cannot
// hold, or 100 possible removals or more. Does not touch wk1_..wk4_.
bool reduce_direct(int32_t& count, int32_t* sizes, int32_t* mem, int32_t& total);

}  // namespace boolsplit
