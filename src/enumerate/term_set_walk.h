// The term-set enumerator of parti_ with its walk state as arguments:
// parti_ walks in the shared block partix_ and a plan beside it, a search
// in a TermSetWalk of its own.
#pragma once

#include <cstdint>

#include "boolsplit.h"
#include "core/capacity.h"

namespace boolsplit {

// What the first call fixed beside partix_: the walk's arguments, the
// offsets that address the members array, the first term of each term's
// run (only terms before it can contain the term: distinct combinations of
// one size never contain each other) and the first count of the unranking
// rule for each term.
struct WalkPlan {
  bool active = false;
  int32_t nvar = 0;
  int32_t terms = 0;
  int32_t walk = 0;
  int32_t sizes[kMaxShape] = {};
  int32_t offsets[kMaxShape + 1] = {};
  int32_t run_start[kMaxShape] = {};
  int64_t first_count[kMaxShape] = {};
};

struct TermSetWalk {
  boolsplit_partix ix{};
  WalkPlan plan;
};

// One call of parti_ (same arguments, same contract) on the given state.
void next_term_set(boolsplit_partix& ix, WalkPlan& plan, int32_t nvar, int32_t t,
                   const int32_t* shape, int32_t* mem, int32_t& start, int32_t& exhausted,
                   int32_t walk);

inline void next_term_set(TermSetWalk& w, int32_t nvar, int32_t t, const int32_t* shape,
                          int32_t* mem, int32_t& start, int32_t& exhausted, int32_t walk) {
  next_term_set(w.ix, w.plan, nvar, t, shape, mem, start, exhausted, walk);
}

}  // namespace boolsplit
