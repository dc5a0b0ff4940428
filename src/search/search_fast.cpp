// The fast engine: the search of the reference engine, candidate for
// candidate and pass for pass with the same bookkeeping (search_state.h),
// so every output is the reference's bit for bit, but with
// - the direct transposition, once per candidate, and the direct expansion
//   (the literal trans_ and expand_ wherever these cannot decide);
// - from step 2 on only the candidates that hold the derived variable,
//   in the enumerator's order (DerivedTermSets);
// - passes scored kLanes at a time from slot bitsets (PassBatch) and
//   recorded afterwards in their order.
//
// Inputs:  the frame and per-call arrays; the engine work area.
// Work:    the context's state and worker (candidate arrays, the passes
//          waiting in the batch).
#include <algorithm>

#include "search/candidate_pass.h"
#include "search/search_engine.h"
#include "search/search_walk.h"

namespace boolsplit {
namespace {

class FastSearch {
 public:
  FastSearch(SearchContext& ctx, const SearchArgs& args, PerCallArrays& arrays)
      : ctx_(ctx), a_(args), pc_(arrays), st_(ctx.state), w_(ctx.worker) {}

  void run() { walk_search(st_, ctx_.used, a_, pc_, *this); }

  // The bitsets in the work area and the worker's batch after them.
  bool prepare() {
    const int64_t data_bytes = ScoringData::work_bytes(ctx_.input);
    if (data_bytes == 0 || pc_.engine_work_len < data_bytes) return false;
    if (!ctx_.scoring.prepare(ctx_.input, pc_.engine_work, data_bytes)) return false;
    const int64_t at = (data_bytes + 63) / 64 * 64;
    if (pc_.engine_work_len < at + PassBatch::group_bytes(ctx_.scoring)) return false;
    const ScoringChoice choice{ctx_.options.kernels(),
                               ctx_.options.literal_scoring_every};
    w_.batch.begin(ctx_.scoring, choice, reinterpret_cast<uint64_t*>(pc_.engine_work + at));
    return true;
  }

  // Scores every candidate of one shape over nvars variables, the waiting
  // passes included.
  void walk_shape(int32_t nvars, int32_t k, int32_t* shape) {
    walk_candidates(nvars, k, shape);
    flush();
  }

 private:
  void walk_candidates(int32_t nvars, int32_t k, int32_t* shape) {
    if (st_.step >= 2) {
      DerivedTermSets& walk = w_.derived;
      walk.begin(nvars, k, shape);
      while (walk.next(w_.candidate)) evaluate(k, shape, walk.total());
      return;
    }
    int32_t start = 1, exhausted = 0;
    for (;;) {
      next_term_set(w_.walk, nvars, k, shape, w_.candidate, start, exhausted, 1);
      if (exhausted != 0) return;
      evaluate(k, shape, w_.walk.ix.offset[k]);
    }
  }

  void evaluate(int32_t k, int32_t* shape, int32_t total) {
    for (int32_t i = 0; i < total; ++i) w_.shifted[i] = w_.candidate[i] + 1;
    // Both passes transpose the same candidate.
    if (!transpose_candidate(ctx_, w_, Algebra::kDirectFirst, k, shape, total)) {
      *a_.ierr = 3;
      return;
    }
    const bool single = (st_.step == 1 && k == 1);
    for (int32_t lit = single ? 1 : 0; lit <= 1; ++lit) run_pass(k, shape, lit, single);
  }

  void run_pass(int32_t k, int32_t* shape, int32_t lit, bool single) {
    WaitingPass& p = w_.waiting[waiting_];
    if (!build_pass_lists(ctx_, w_, Algebra::kDirectFirst, k, shape, lit, p.expr, p.trans))
      *a_.ierr = 4;
    const int32_t size = model_size(p.expr, p.trans);
    if (!scored_size(size)) return;
    p.lit = lit;
    p.size = size;
    p.single_variable = single;
    w_.batch.classify(waiting_, p.expr, p.trans, lit);
    if (++waiting_ == kLanes) flush();
  }

  // Scores the waiting passes and records them in their order.
  void flush() {
    if (waiting_ == 0) return;
    double values[kLanes];
    w_.batch.score(waiting_, values);
    for (int32_t j = 0; j < waiting_; ++j) {
      const WaitingPass& p = w_.waiting[j];
      if (a_.survival && st_.nlogrank < kInt32Max) st_.nlogrank += 1;
      record_pass(st_, a_, pc_,
                  ScoredPass{p.lit, p.size, values[j], &p.expr, &p.trans, p.single_variable});
    }
    waiting_ = 0;
  }

  SearchContext& ctx_;
  const SearchArgs& a_;
  PerCallArrays& pc_;
  SearchState& st_;
  SearchWorker& w_;
  int32_t waiting_ = 0;
};

ScoringInput sizing_input(const SearchArgs& args) {
  ScoringInput in;
  in.n = args.n;
  in.nv = args.nv;
  in.survival = args.survival;
  const int64_t stride = std::max<int64_t>(int64_t{args.nv} + kRowPad, 0);
  in.rowform_len = std::max<int64_t>(args.nwork, int64_t{std::max(args.n, 0)} * stride);
  return in;
}

}  // namespace

int64_t fast_search_work_bytes(const SearchArgs& args) {
  const int64_t data_bytes = ScoringData::work_bytes(sizing_input(args));
  if (data_bytes == 0) return 0;
  // the batch's group bitsets: two per lane of (slots + 63) / 64 words
  const int64_t words = (int64_t{std::max(args.n, 0)} + 63) / 64;
  return (data_bytes + 63) / 64 * 64 + int64_t{2} * kLanes * words * 8;
}

void run_fast_search(SearchContext& ctx, const SearchArgs& args, PerCallArrays& arrays) {
  FastSearch search(ctx, args, arrays);
  if (!search.prepare()) {
    run_reference_search(ctx, args, arrays);
    return;
  }
  search.run();
}

SearchEngine fast_engine() { return SearchEngine(run_fast_search, fast_search_work_bytes); }

}  // namespace boolsplit
