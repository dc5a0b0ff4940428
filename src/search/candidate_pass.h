// One candidate pass, as both engines carry it out: the transposition of
// the candidate, the two lists the pass scores (the candidate and its
// transposition as they are in step 1, expanded from step 2 on), the
// model-size check and the literal score. The engines differ only in
// whether the direct forms of the term algebra go first (fast) or the
// literal routines alone run (reference); a stand-in of the options
// replaces both.
#pragma once

#include <cstdint>

#include "search/search_context.h"

namespace boolsplit {

enum class Algebra { kLiteral, kDirectFirst };

// The transposition of the worker's shifted candidate (k terms, shape,
// total members) into worker.raw_trans. False when it failed (status 3).
bool transpose_candidate(const SearchContext& ctx, SearchWorker& w, Algebra how, int32_t k,
                         int32_t* shape, int32_t total);

// The lists of pass `lit` of the candidate into expr and trans; returns
// false when an expansion failed (status 4; the lists are then what the
// expansion left, as the search scores them).
bool build_pass_lists(SearchContext& ctx, SearchWorker& w, Algebra how, int32_t k,
                      int32_t* shape, int32_t lit, TermList& expr, TermList& trans);

// Forgets what the fast engine kept of the last candidate's expansions: a
// run of candidates (a shape on one thread, a chunk of the parallel
// engine) starts from nothing, so its lists never depend on another run.
inline void clear_expansions(SearchWorker& w) {
  if (w.expansions == nullptr) return;
  for (ExpansionMemo& memo : w.expansions->expr) memo.clear();
  for (ExpansionMemo& memo : w.expansions->trans) memo.clear();
}

// Model size of a pass: terms of both lists minus 1; passes above
// kMaxModel are not scored.
inline int32_t model_size(const TermList& expr, const TermList& trans) {
  return expr.count + trans.count - 1;
}
inline bool scored_size(int32_t size) { return size <= kMaxModel; }

// The literal score of a pass (crnch_ or logrnk_ with the balance weight)
// and what it counted in each group; logrnk_ sorts the times when `sorted`
// is 0.
double literal_score(SearchContext& ctx, SearchWorker& w, const TermList& expr,
                     const TermList& trans, int32_t lit, int32_t sorted, GroupTotals& totals);

}  // namespace boolsplit
