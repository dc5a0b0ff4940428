// The order every engine walks a search in: steps until convergence or
// the step limit, and within a step every shape, starting with (1), with
// the calibration after the single variables of step 1. An engine supplies
// walk_shape(nvars, k, shape), which scores every candidate of one shape
// over nvars variables; the bookkeeping is the shared one of
// search_state.h, so statuses, ties and the selection are the same for all.
#pragma once

#include <algorithm>
#include <cstdint>

#include "algebra/identity.h"
#include "core/capacity.h"
#include "enumerate/derived_term_sets.h"
#include "enumerate/term_set_walk.h"
#include "search/search_state.h"
#include "search/small_routines.h"

namespace boolsplit {

// The size limit of each shape position, at most the number of variables:
// a term larger than that has no combination, so the shapes this leaves
// out hand out no candidates, and a huge mxsize costs no time.
inline void reachable_sizes(const SearchArgs& a, int32_t nvars, int32_t* sizes) {
  const int32_t largest = std::max(nvars, 1);
  for (int32_t i = 0; i < a.mxterm; ++i) sizes[i] = std::min(a.mxsize[i], largest);
}

// The candidates of one shape in walk order, as the fast engine walks
// them: in step 1 every term set of the enumerator, in later steps only
// those that hold the derived variable (DerivedTermSets, in the
// enumerator's order). A copy goes on from where the original stood.
struct ShapeWalk {
  bool derived = false;
  int32_t nvars = 0;
  int32_t k = 0;
  const int32_t* shape = nullptr;
  TermSetWalk walk;
  int32_t start = 1;
  int32_t exhausted = 0;
  DerivedTermSets derived_walk;

  void begin(bool later_step, int32_t nv, int32_t terms, const int32_t* sizes) {
    derived = later_step;
    nvars = nv;
    k = terms;
    shape = sizes;
    start = 1;
    exhausted = 0;
    if (derived) derived_walk.begin(nvars, k, shape);
  }
  // The next candidate's members (plain numbering) into mem; false when
  // the shape is over.
  bool next(int32_t* mem) {
    if (derived) return derived_walk.next(mem);
    next_term_set(walk, nvars, k, shape, mem, start, exhausted, 1);
    return exhausted == 0;
  }
  // The members of the candidate last handed out.
  int32_t total() const { return derived ? derived_walk.total() : walk.ix.offset[k]; }
};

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
