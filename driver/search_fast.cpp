// The fast engine's loop (see search_fast.h). Its steps, shapes, passes and
// bookkeeping are those of search_reference.cpp; only how a pass gets its
// lists, statuses and score differs.
//
// Inputs:  the frame and per-call arrays; the engine work area.
// Work:    the static search state, the candidate arrays and the lists of
//          the passes waiting in the batch (static, below).
#include "driver/search_fast.h"

#include <algorithm>

#include "algebra/direct_expansion.h"
#include "algebra/direct_transposition.h"
#include "boolsplit.h"
#include "driver/search_fast_scoring.h"
#include "driver/search_state.h"
#include "driver/search_walk.h"
#include "enumerate/derived_term_sets.h"

namespace boolsplit {
namespace {

// A pass whose score is still to come.
struct WaitingPass {
  int32_t lit = 0;
  int32_t size = 0;
  bool single_variable = false;
  TermList expr;   // shifted numbering, expanded
  TermList trans;
};

struct FastArrays {
  int32_t candidate[kMaxMembers];  // plain numbering
  int32_t shifted[kMaxMembers];    // the same + 1
  TermList raw_trans;              // the transposition, shifted
  WaitingPass waiting[kLanes];
};

FastArrays& fast_arrays() {
  static FastArrays arrays;
  return arrays;
}

BatchScorer& batch_scorer() {
  static BatchScorer scorer;
  return scorer;
}

class FastSearch {
 public:
  FastSearch(const SearchArgs& args, PerCallArrays& arrays)
      : a_(args), pc_(arrays), st_(search_state()), c_(fast_arrays()), scorer_(batch_scorer()) {}

  void run() { walk_search(st_, a_, pc_, *this); }

  bool prepare() { return scorer_.prepare(a_, pc_); }

  // Scores every candidate of one shape over nvars variables, the waiting
  // passes included.
  void walk_shape(int32_t nvars, int32_t k, int32_t* shape) {
    nvars_ = nvars;
    walk_candidates(k, shape);
    flush();
  }

 private:
  void walk_candidates(int32_t k, int32_t* shape) {
    if (st_.step >= 2) {
      DerivedTermSets& walk = derived_walk_;
      walk.begin(nvars_, k, shape);
      while (walk.next(c_.candidate)) evaluate(k, shape, walk.total());
      return;
    }
    int32_t start = 1, exhausted = 0, reduced = 1;
    for (;;) {
      parti_(&nvars_, &k, shape, c_.candidate, &start, &exhausted, &reduced);
      if (exhausted != 0) return;
      evaluate(k, shape, partix_.offset[k]);
    }
  }

  void evaluate(int32_t k, int32_t* shape, int32_t total) {
    for (int32_t i = 0; i < total; ++i) c_.shifted[i] = c_.candidate[i] + 1;
    // Both passes transpose the same candidate.
    if (!transpose(k, shape, total)) {
      *a_.ierr = 3;
      return;
    }
    const bool single = (st_.step == 1 && k == 1);
    for (int32_t lit = single ? 1 : 0; lit <= 1; ++lit) run_pass(k, shape, lit, single);
  }

  bool transpose(int32_t k, int32_t* shape, int32_t total) {
    TermList& rt = c_.raw_trans;
    if (transpose_direct(k, shape, c_.shifted, total, rt.count, rt.sizes, rt.members, rt.total))
      return true;
    int32_t status = 0;
    trans_(&k, shape, c_.shifted, &total, &rt.count, rt.sizes, rt.members, &rt.total, &status);
    return status == 0;
  }

  void run_pass(int32_t k, int32_t* shape, int32_t lit, bool single) {
    WaitingPass& p = c_.waiting[waiting_];
    const TermList& rt = c_.raw_trans;
    if (st_.step == 1) {
      assign_list(p.expr, k, shape, c_.shifted);
      assign_list(p.trans, rt);
    } else {
      expand_list(k, shape, c_.shifted, lit, p.expr);
      expand_list(rt.count, rt.sizes, rt.members, 1 - lit, p.trans);
    }
    const int32_t size = p.expr.count + p.trans.count - 1;
    if (size > kMaxModel) return;
    p.lit = lit;
    p.size = size;
    p.single_variable = single;
    scorer_.classify(waiting_, p.expr, p.trans, lit);
    if (++waiting_ == kLanes) flush();
  }

  // expand_ with the definition set of the list's own literal value first.
  void expand_list(int32_t count, const int32_t* sizes, const int32_t* members, int32_t lit,
                   TermList& out) {
    DefinitionSet& own = st_.defs[lit];
    DefinitionSet& other = st_.defs[1 - lit];
    if (expand_direct(count, sizes, members, own.counts, own.sizes, own.members, pc_.map,
                      out.count, out.sizes, out.members, out.total))
      return;
    int32_t status = 0;
    expand_(&count, const_cast<int32_t*>(sizes), const_cast<int32_t*>(members), own.counts,
            own.sizes, own.members, other.counts, other.sizes, other.members, pc_.map,
            &out.count, out.sizes, out.members, &out.total, &status);
    if (status != 0) *a_.ierr = 4;
    out.count = std::min(out.count, kMaxTerms);
    out.total = members_named(out.count, out.sizes);
  }

  // Scores the waiting passes and records them in their order.
  void flush() {
    if (waiting_ == 0) return;
    double values[kLanes];
    scorer_.score(waiting_, values);
    for (int32_t j = 0; j < waiting_; ++j) {
      const WaitingPass& p = c_.waiting[j];
      if (a_.survival && st_.nlogrank < kInt32Max) st_.nlogrank += 1;
      record_pass(st_, a_, pc_,
                  ScoredPass{p.lit, p.size, values[j], &p.expr, &p.trans, p.single_variable});
    }
    waiting_ = 0;
  }

  const SearchArgs& a_;
  PerCallArrays& pc_;
  SearchState& st_;
  FastArrays& c_;
  BatchScorer& scorer_;
  DerivedTermSets derived_walk_;
  int32_t nvars_ = 0;
  int32_t waiting_ = 0;
};

}  // namespace

int64_t fast_search_work_bytes(const SearchArgs& args) { return BatchScorer::work_bytes(args); }

void run_fast_search(const SearchArgs& args, PerCallArrays& arrays) {
  FastSearch search(args, arrays);
  if (!search.prepare()) {
    run_reference_search(args, arrays);
    return;
  }
  search.run();
}

SearchEngine fast_engine() { return SearchEngine(run_fast_search, fast_search_work_bytes); }

}  // namespace boolsplit
