// The reference engine: the search carried out literally, candidate by
// candidate and pass by pass (the enumerator, trans_, expand_, crnch_ or
// logrnk_ on the search's own scratch). It defines every result of dolum_;
// a faster engine must reproduce it bit for bit. The fast engine runs it
// on data too sparse for bitsets (very few observations of very many
// predictors), so it honours the cancel flag and the progress calls
// (every 64 candidates walked) as the fast engine does.
//
// Inputs: the frame and per-call arrays (row-form data, events, map,
// order and times); the options' cancel flag and progress call. Work
// arrays: the context's state and worker.
#include <algorithm>

#include "search/candidate_pass.h"
#include "search/search_control.h"
#include "search/search_engine.h"
#include "search/search_walk.h"

namespace boolsplit {
namespace {

class ReferenceSearch {
 public:
  ReferenceSearch(SearchContext& ctx, const SearchArgs& args, PerCallArrays& arrays)
      : ctx_(ctx), a_(args), pc_(arrays), st_(ctx.state), w_(ctx.worker) {}

  void run() { walk_search(st_, ctx_.used, a_, pc_, *this); }

  // Scores every candidate of one shape over nvars variables.
  void walk_shape(int32_t nvars, int32_t k, int32_t* shape) {
    if (control_.begin_shape(a_, st_.step, nvars)) done_in_step_ = 0;
    int32_t start = 1, exhausted = 0;
    for (int64_t walked = 0;; ++walked) {
      if ((walked & 63) == 0) {
        if (control_.stop_requested()) {
          st_.stopped = true;
          return;
        }
        control_.report(st_.step, done_in_step_);
      }
      next_term_set(w_.walk, nvars, k, shape, w_.candidate, start, exhausted, 1);
      if (exhausted != 0) return;
      const int32_t total = w_.walk.ix.offset[k];
      if (st_.step >= 2 && !names_derived_variable(total)) continue;
      evaluate(k, shape, total);
      ++done_in_step_;
    }
  }

 private:
  bool names_derived_variable(int32_t total) const {
    const int32_t derived = a_.nv + 1;
    return std::find(w_.candidate, w_.candidate + total, derived) != w_.candidate + total;
  }

  void evaluate(int32_t k, int32_t* shape, int32_t total) {
    for (int32_t i = 0; i < total; ++i) w_.shifted[i] = w_.candidate[i] + 1;
    const bool single = (st_.step == 1 && k == 1);
    for (int32_t lit = single ? 1 : 0; lit <= 1; ++lit) run_pass(k, shape, total, lit, single);
  }

  void run_pass(int32_t k, int32_t* shape, int32_t total, int32_t lit, bool single) {
    if (!transpose_candidate(ctx_, w_, Algebra::kLiteral, k, shape, total)) {
      *a_.ierr = 3;
      return;
    }
    if (!build_pass_lists(ctx_, w_, Algebra::kLiteral, k, shape, lit, w_.expr, w_.trans))
      *a_.ierr = 4;
    const int32_t size = model_size(w_.expr, w_.trans);
    if (!scored_size(size)) return;
    GroupTotals totals;
    const double value = literal_score(ctx_, w_, w_.expr, w_.trans, lit, st_.nlogrank, totals);
    if (a_.survival && st_.nlogrank < kInt32Max) st_.nlogrank += 1;
    record_pass(st_, a_, pc_,
                ScoredPass{lit, size, value, &w_.expr, &w_.trans, single, st_.floors.met(totals)});
  }

  SearchContext& ctx_;
  const SearchArgs& a_;
  PerCallArrays& pc_;
  SearchState& st_;
  SearchWorker& w_;
  SearchControl control_{ctx_.options};
  int64_t done_in_step_ = 0;  // candidates of the step scored
};

}  // namespace

void run_reference_search(SearchContext& ctx, const SearchArgs& args, PerCallArrays& arrays) {
  ReferenceSearch(ctx, args, arrays).run();
}

}  // namespace boolsplit
