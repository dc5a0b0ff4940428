// The fast engine: the search of the reference engine, candidate for
// candidate and pass for pass with the same bookkeeping (search_state.h),
// so every output is the reference's bit for bit, but with
// - the direct transposition, once per candidate, and the direct expansion
//   (the literal trans_ and expand_ wherever these cannot decide);
// - from step 2 on only the candidates that hold the derived variable,
//   in parti_'s order (DerivedTermSets);
// - passes scored kLanes at a time from slot bitsets (BatchScorer) and
//   recorded afterwards in their order.
#pragma once

#include <cstdint>

#include "driver/search_engine.h"

namespace boolsplit {

// The search; without the work area that fast_search_work_bytes asks for
// (or when that is 0) it runs the reference search.
void run_fast_search(const SearchArgs& args, PerCallArrays& arrays);

int64_t fast_search_work_bytes(const SearchArgs& args);

}  // namespace boolsplit
