// The passes of one thread's candidates, scored kLanes at a time: for each
// candidate the direct transposition, the lists of its one or two passes
// and their lanes of the worker's batch; when every lane is taken (and at
// the end of a run of candidates) the batch is scored and its passes go to
// a sink in the order the candidates came. The sink decides what a scored
// pass does to the search: recorded at once (RecordingSink, a search on
// the calling thread) or kept in a chunk's result (the scheduler of
// search_parallel.cpp).
//
// Inputs:  the worker's candidate (plain numbering), the step, shape and
//          members; the search's definitions and map (expansion).
// Outputs: per scored pass a ScoredPass to the sink; a failed
//          transposition (3) or expansion (4) as sink.failed(status).
// Work:    the worker's candidate arrays, waiting passes and batch.
//
// A sink has
//   void failed(int32_t status);
//   void take(const ScoredPass& pass);
#pragma once

#include <cstdint>

#include "search/candidate_pass.h"
#include "search/search_context.h"
#include "search/search_state.h"

namespace boolsplit {

// Scores the waiting passes and hands them to the sink in their order,
// each marked with whether its groups meet the floors.
template <class Sink>
void flush_batch(SearchWorker& w, const Floors& floors, Sink& sink) {
  if (w.waiting_count == 0) return;
  double values[kLanes];
  GroupTotals totals[kLanes];
  w.batch.score(w.waiting_count, values, totals);
  for (int32_t j = 0; j < w.waiting_count; ++j) {
    const WaitingPass& p = w.waiting[j];
    sink.take(ScoredPass{p.lit, p.size, values[j], &p.expr, &p.trans, p.single_variable,
                         floors.met(totals[j])});
  }
  w.waiting_count = 0;
}

// One candidate of shape (k, shape) with `total` members in w.candidate:
// both passes (the one of literal value 1 alone for a single variable of
// step 1) join the batch; a full batch is scored on the way.
template <class Sink>
void batch_candidate(SearchContext& ctx, SearchWorker& w, int32_t step, const Floors& floors,
                     int32_t k, int32_t* shape, int32_t total, Sink& sink) {
  for (int32_t i = 0; i < total; ++i) w.shifted[i] = w.candidate[i] + 1;
  // Both passes transpose the same candidate.
  if (!transpose_candidate(ctx, w, Algebra::kDirectFirst, k, shape, total)) {
    sink.failed(3);
    return;
  }
  const bool single = (step == 1 && k == 1);
  for (int32_t lit = single ? 1 : 0; lit <= 1; ++lit) {
    WaitingPass& p = w.waiting[w.waiting_count];
    if (!build_pass_lists(ctx, w, Algebra::kDirectFirst, k, shape, lit, p.expr, p.trans))
      sink.failed(4);
    const int32_t size = model_size(p.expr, p.trans);
    if (!scored_size(size)) continue;
    p.lit = lit;
    p.size = size;
    p.single_variable = single;
    w.batch.classify(w.waiting_count, p.expr, p.trans, lit);
    if (++w.waiting_count == kLanes) flush_batch(w, floors, sink);
  }
}

// Every scored pass recorded into the search at once, as the walk meets
// it: the search on one thread, the reference engine's order exactly.
struct RecordingSink {
  SearchState& st;
  const SearchArgs& args;
  PerCallArrays& arrays;

  void failed(int32_t status) { *args.ierr = status; }
  void take(const ScoredPass& pass) {
    if (args.survival && st.nlogrank < kInt32Max) st.nlogrank += 1;
    record_pass(st, args, arrays, pass);
  }
};

}  // namespace boolsplit
