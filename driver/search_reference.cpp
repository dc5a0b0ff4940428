// The reference engine: the search carried out literally, candidate by
// candidate, through the exported building blocks (parti_, trans_,
// expand_, crnch_ or logrnk_). It defines every result of dolum_; a faster
// engine must reproduce it bit for bit.
//
// Inputs: the frame and per-call arrays (row-form data, events, map,
// order and times). Work arrays: the static search state and the
// candidate arrays below (kMaxMembers each).
#include <algorithm>

#include "boolsplit.h"
#include "driver/search_engine.h"
#include "driver/search_state.h"
#include "driver/search_walk.h"

namespace boolsplit {
namespace {

struct CandidateArrays {
  int32_t candidate[kMaxMembers];   // plain numbering, as parti_ writes it
  int32_t shifted[kMaxMembers];     // the same + 1
  TermList raw_trans;               // trans_'s result, shifted
  TermList expr;                    // expression to score, shifted
  TermList trans;                   // transposition to score, shifted
  int32_t scored_expr[kMaxMembers]; // plain numbering
  int32_t scored_trans[kMaxMembers];
  // sum-of-squares scratch the driver never reads
  double esum[kMaxTerms], tsum[kMaxTerms], essq[kMaxTerms], tssq[kMaxTerms];
};

CandidateArrays& candidate_arrays() {
  static CandidateArrays arrays;
  return arrays;
}

class ReferenceSearch {
 public:
  ReferenceSearch(const SearchArgs& args, PerCallArrays& arrays)
      : a_(args), pc_(arrays), st_(search_state()), c_(candidate_arrays()) {}

  void run() { walk_search(st_, a_, pc_, *this); }

  // Scores every candidate of one shape over nvars variables.
  void walk_shape(int32_t nvars, int32_t k, int32_t* shape) {
    nvars_ = nvars;
    int32_t start = 1, exhausted = 0, reduced = 1;
    for (;;) {
      parti_(&nvars_, &k, shape, c_.candidate, &start, &exhausted, &reduced);
      if (exhausted != 0) return;
      const int32_t total = partix_.offset[k];
      if (st_.step >= 2 && !names_derived_variable(total)) continue;
      evaluate(k, shape, total);
    }
  }

 private:
  bool names_derived_variable(int32_t total) const {
    const int32_t derived = a_.nv + 1;
    return std::find(c_.candidate, c_.candidate + total, derived) != c_.candidate + total;
  }

  void evaluate(int32_t k, int32_t* shape, int32_t total) {
    for (int32_t i = 0; i < total; ++i) c_.shifted[i] = c_.candidate[i] + 1;
    const bool single = (st_.step == 1 && k == 1);
    for (int32_t lit = single ? 1 : 0; lit <= 1; ++lit) run_pass(k, shape, total, lit, single);
  }

  void run_pass(int32_t k, int32_t* shape, int32_t total, int32_t lit, bool single) {
    int32_t status = 0;
    TermList& rt = c_.raw_trans;
    blocks_.trans(&k, shape, c_.shifted, &total, &rt.count, rt.sizes, rt.members, &rt.total,
                  &status);
    if (status != 0) {
      *a_.ierr = 3;
      return;
    }
    if (st_.step == 1) {
      assign_list(c_.expr, k, shape, c_.shifted);
      assign_list(c_.trans, rt);
    } else {
      expand_list(k, shape, c_.shifted, lit, c_.expr);
      expand_list(rt.count, rt.sizes, rt.members, 1 - lit, c_.trans);
    }
    const int32_t size = c_.expr.count + c_.trans.count - 1;
    if (size > kMaxModel) return;
    const double value = score(lit);
    record_pass(st_, a_, pc_, ScoredPass{lit, size, value, &c_.expr, &c_.trans, single});
  }

  // expand_ with the definition set of the list's own literal value first.
  void expand_list(int32_t count, int32_t* sizes, int32_t* members, int32_t lit, TermList& out) {
    DefinitionSet& own = st_.defs[lit];
    DefinitionSet& other = st_.defs[1 - lit];
    int32_t status = 0;
    blocks_.expand(&count, sizes, members, own.counts, own.sizes, own.members, other.counts,
                   other.sizes, other.members, pc_.map, &out.count, out.sizes, out.members,
                   &out.total, &status);
    if (status != 0) *a_.ierr = 4;
    out.count = std::min(out.count, kMaxTerms);
    out.total = members_named(out.count, out.sizes);
  }

  double score(int32_t lit) {
    TermList& e = c_.expr;
    TermList& t = c_.trans;
    for (int32_t i = 0; i < e.total; ++i) c_.scored_expr[i] = e.members[i] - 1;
    for (int32_t i = 0; i < t.total; ++i) c_.scored_trans[i] = t.members[i] - 1;
    int32_t one = 1;
    float value = 0.0f;
    int32_t count0 = 0, count1 = 0;
    if (a_.survival) {
      logrnk_(pc_.rowform, a_.y, pc_.events, &n_, c_.scored_expr, &e.count, e.sizes, &lit,
              a_.wt, &one, &count0, &count1, &value, &st_.nlogrank, pc_.order, pc_.times);
      if (st_.nlogrank < kInt32Max) st_.nlogrank += 1;
    } else {
      int32_t zero = 0, necnt = 0, ntcnt = 0;
      double ewss = 0, ewg = 0, twss = 0, twg = 0, tss = 0;
      crnch_(pc_.rowform, a_.y, &n_, c_.scored_expr, &e.count, e.sizes, c_.scored_trans,
             &t.count, t.sizes, &lit, a_.wt, &one, &ewss, &ewg, &twss, &twg, &zero, c_.esum,
             c_.tsum, c_.essq, c_.tssq, &count0, &count1, &tss, &necnt, &ntcnt, &value);
    }
    return balance_weighted(value, count0, count1, a_.texp);
  }

  const SearchArgs& a_;
  PerCallArrays& pc_;
  SearchState& st_;
  CandidateArrays& c_;
  const ReferenceBlocks& blocks_ = reference_blocks();
  int32_t nvars_ = 0;
  int32_t n_ = a_.n;
};

}  // namespace

ReferenceBlocks& reference_blocks() {
  static ReferenceBlocks blocks{trans_, expand_};
  return blocks;
}

void run_reference_search(const SearchArgs& args, PerCallArrays& arrays) {
  ReferenceSearch(args, arrays).run();
}

}  // namespace boolsplit
