// One candidate pass of either engine (see candidate_pass.h).
//
// Inputs:  the worker's shifted candidate, the search's definitions and
//          derived-variable map; the data (literal score).
// Outputs: the raw transposition, the two lists of a pass, its score.
// Work:    the worker's term-algebra scratch and literal-score scratch.
#include "search/candidate_pass.h"

#include <algorithm>
#include <new>

#include "algebra/direct_expansion.h"
#include "algebra/direct_transposition.h"
#include "algebra/term_algebra.h"

namespace boolsplit {
namespace {

// memo: where the candidate's own list keeps its blocks for the next
// candidate (nullptr: nothing kept).
bool expand_one(SearchContext& ctx, SearchWorker& w, Algebra how, int32_t count,
                const int32_t* sizes, const int32_t* members, int32_t lit, TermList& out,
                ExpansionMemo* memo) {
  DefinitionSet& own = ctx.state.defs[lit];
  DefinitionSet& other = ctx.state.defs[1 - lit];
  int32_t* dmap = ctx.map;
  if (how == Algebra::kDirectFirst && ctx.options.expand_stand_in == nullptr) {
    if (memo != nullptr &&
        memo->expand(ctx.state.step, count, sizes, members, own.counts, own.sizes, own.members,
                     dmap, out.count, out.sizes, out.members, out.total))
      return true;
    if (expand_direct(count, sizes, members, own.counts, own.sizes, own.members, dmap,
                      out.count, out.sizes, out.members, out.total, w.algebra.direct_pass))
      return true;
  }
  int32_t status = 0;
  int32_t* s = const_cast<int32_t*>(sizes);
  int32_t* m = const_cast<int32_t*>(members);
  if (ctx.options.expand_stand_in != nullptr) {
    ctx.options.expand_stand_in(&count, s, m, own.counts, own.sizes, own.members, other.counts,
                                other.sizes, other.members, dmap, &out.count, out.sizes,
                                out.members, &out.total, &status);
  } else {
    expand_list(w.algebra.scratch(), &count, s, m, own.counts, own.sizes, own.members,
                other.counts, other.sizes, other.members, dmap, &out.count, out.sizes,
                out.members, &out.total, &status);
  }
  out.count = std::min(out.count, kMaxTerms);
  out.total = members_named(out.count, out.sizes);
  return status == 0;
}

}  // namespace

bool transpose_candidate(const SearchContext& ctx, SearchWorker& w, Algebra how, int32_t k,
                         int32_t* shape, int32_t total) {
  TermList& rt = w.raw_trans;
  if (how == Algebra::kDirectFirst && ctx.options.trans_stand_in == nullptr &&
      transpose_direct(k, shape, w.shifted, total, rt.count, rt.sizes, rt.members, rt.total))
    return true;
  int32_t status = 0;
  if (ctx.options.trans_stand_in != nullptr) {
    ctx.options.trans_stand_in(&k, shape, w.shifted, &total, &rt.count, rt.sizes, rt.members,
                               &rt.total, &status);
  } else {
    transpose_list(w.algebra.scratch(), &k, shape, w.shifted, &total, &rt.count, rt.sizes,
                   rt.members, &rt.total, &status);
  }
  return status == 0;
}

bool build_pass_lists(SearchContext& ctx, SearchWorker& w, Algebra how, int32_t k,
                      int32_t* shape, int32_t lit, TermList& expr, TermList& trans) {
  const TermList& rt = w.raw_trans;
  if (ctx.state.step == 1) {
    assign_list(expr, k, shape, w.shifted);
    assign_list(trans, rt);
    return true;
  }
  // Consecutive candidates share their leading terms, and their
  // transpositions the terms that take no member of the changed ones.
  const bool direct = how == Algebra::kDirectFirst;
  if (direct && w.expansions == nullptr) {
    // Default-initialised, not zeroed: a memo reads only what it wrote
    // after it was cleared (its flags and counts start at their
    // initialisers), so of its megabyte only the pages a search uses are
    // ever touched.
    w.expansions.reset(new (std::nothrow) SearchWorker::Expansions);
  }
  SearchWorker::Expansions* kept = direct ? w.expansions.get() : nullptr;
  const bool expr_ok = expand_one(ctx, w, how, k, shape, w.shifted, lit, expr,
                                  kept != nullptr ? &kept->expr[lit] : nullptr);
  const bool trans_ok = expand_one(ctx, w, how, rt.count, rt.sizes, rt.members, 1 - lit, trans,
                                   kept != nullptr ? &kept->trans[lit] : nullptr);
  return expr_ok && trans_ok;
}

double literal_score(SearchContext& ctx, SearchWorker& w, const TermList& expr,
                     const TermList& trans, int32_t lit, int32_t sorted, GroupTotals& totals) {
  return literal_pass_score(ctx.input, expr, trans, lit, sorted, w.literal, &totals);
}

}  // namespace boolsplit
