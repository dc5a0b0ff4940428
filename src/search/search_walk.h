// The order every engine walks a search in: steps until convergence or
// the step limit, and within a step every shape, starting with (1), with
// the calibration after the single variables of step 1. An engine supplies
// walk_shape(nvars, k, shape), which scores every candidate of one shape
// over nvars variables; the bookkeeping is the shared one of
// search_state.h, so statuses, ties and the selection are the same for all.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/capacity.h"
#include "search/search_state.h"
#include "search/small_routines.h"
#include "algebra/identity.h"

namespace boolsplit {

// The size limit of each shape position, at most the number of variables:
// a term larger than that has no combination, so the shapes this leaves
// out hand out no candidates, and a huge mxsize costs no time.
inline void reachable_sizes(const SearchArgs& a, int32_t nvars, int32_t* sizes) {
  const int32_t largest = std::max(nvars, 1);
  for (int32_t i = 0; i < a.mxterm; ++i) sizes[i] = std::min(a.mxsize[i], largest);
}

// Every shape of one step; false when the calibration ended the search or
// it was cancelled (st.stopped).
template <class Engine>
bool walk_step(SearchState& st, const SearchArgs& a, int32_t nvars, Engine& engine) {
  int32_t k = 1;
  int32_t shape[kMaxTerms] = {1};  // room of a term list: it is copied as one
  int32_t limits[kMaxTerms] = {1};
  int32_t sizes[kMaxShape] = {1};
  if (a.mxterm >= 2) reachable_sizes(a, nvars, sizes);
  for (;;) {
    engine.walk_shape(nvars, k, shape);
    if (st.stopped) return false;
    if (st.step == 1 && k == 1 && !calibrate(st, a)) return false;
    if (!advance_shape(k, a.mxterm, shape, sizes, limits)) return true;
  }
}

// The whole search, then the selection (none after status 2 or a
// cancellation).
template <class Engine>
void walk_search(SearchState& st, UsedFlags& used, const SearchArgs& a, PerCallArrays& pc,
                 Engine& engine) {
  begin_search(st, a);
  int32_t nvars = a.nv;  // the derived variable joins from step 2 on
  for (;;) {
    if (!walk_step(st, a, nvars, engine)) return;
    if (!finish_step(st, used, a, pc)) break;
    nvars = a.nv + 1;
  }
  select_model(st, a, pc);
}

}  // namespace boolsplit
