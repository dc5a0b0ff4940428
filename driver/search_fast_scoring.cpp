// The fast engine's scoring of passes in batches (see search_fast_scoring.h).
//
// Inputs:  the frame and per-call arrays (row-form data, y, wt, events;
//          order and times in survival mode); per pass its two lists.
// Outputs: per pass its weighted score; in survival mode the sorted order
//          and times in the per-call arrays.
// Work:    the engine work area (slot order, bitsets, per-slot data, two
//          group bitsets per lane); the plain-numbered members of one list
//          and crnch_'s scratch for the literal fallback (static).
#include "driver/search_fast_scoring.h"

#include <algorithm>

#include "boolsplit.h"
#include "core/capacity.h"
#include "scoring/sort2.h"

namespace boolsplit {
namespace {

struct PlainLists {
  int32_t expr[kMaxMembers];
  int32_t trans[kMaxMembers];
  double esum[kMaxTerms], tsum[kMaxTerms], essq[kMaxTerms], tssq[kMaxTerms];
};

PlainLists& plain_lists() {
  static PlainLists lists;
  return lists;
}

void to_plain(const TermList& list, int32_t* plain) {
  for (int32_t i = 0; i < list.total; ++i) plain[i] = list.members[i] - 1;
}

int32_t& literal_scoring_every() {
  static int32_t every = 0;
  return every;
}

// Bitsets cost 3 bits per value and slot against the row form's 32, but
// at least a word per variable: past this, a search with very few
// observations and very many variables keeps to the reference search.
constexpr int64_t kAlwaysAffordable = int64_t{1} << 28;

}  // namespace

void request_literal_scoring(int32_t every) { literal_scoring_every() = every; }

void BatchScorer::lay_out(WorkArena& arena, int32_t n, int32_t slots, int32_t nvars,
                          bool survival) {
  slot_obs_ = arena.take<int32_t>(n);
  bits_.take_storage(arena, slots, nvars);
  if (survival) {
    walk_.take_storage(arena, slots);
  } else {
    regression_.take_storage(arena, slots);
  }
  groups_ = arena.take<uint64_t>(int64_t{2} * kLanes * bits_.words);
}

int64_t BatchScorer::work_bytes(const SearchArgs& args) {
  const int32_t n = std::max(args.n, 0);
  const int32_t nvars = std::max(args.nv + 1, 0);
  BatchScorer sizing;
  WorkArena counting;
  sizing.lay_out(counting, n, n, nvars, args.survival);
  const int64_t bytes = counting.used();
  const int64_t stride = std::max<int64_t>(int64_t{args.nv} + kRowPad, 0);
  const int64_t rowform_bytes = 4 * std::max<int64_t>(args.nwork, int64_t{n} * stride);
  return bytes <= std::max(kAlwaysAffordable, 2 * rowform_bytes) ? bytes : 0;
}

bool BatchScorer::prepare(const SearchArgs& args, PerCallArrays& arrays) {
  args_ = &args;
  arrays_ = &arrays;
  survival_ = args.survival;
  const int32_t n = std::max(args.n, 0);
  const int64_t needed = work_bytes(args);
  if (needed == 0 || arrays.engine_work == nullptr || arrays.engine_work_len < needed)
    return false;

  // The slot order comes first in the layout, so it can be found before
  // the number of slots that sizes the rest is known.
  WorkArena arena(arrays.engine_work, arrays.engine_work_len);
  slot_obs_ = arena.take<int32_t>(n);
  int32_t slots = 0;
  if (survival_) {
    // logrnk_'s first call of a search sorts exactly so
    for (int32_t i = 0; i < n; ++i) {
      arrays.order[i] = i + 1;
      arrays.times[i] = args.y[i];
    }
    sort_keys_with_tags(n, arrays.times, arrays.order);
    slots = logrank_slot_order(arrays.order, arrays.times, args.wt, n, slot_obs_);
  } else {
    slots = regression_slot_order(args.y, args.wt, n, slot_obs_);
  }
  WorkArena rest(arrays.engine_work, arrays.engine_work_len);
  lay_out(rest, n, slots, std::max(args.nv + 1, 0), survival_);

  build_observation_bitsets(bits_, arrays.rowform, int64_t{args.nv} + kRowPad, slot_obs_);
  if (survival_) {
    build_logrank_slots(walk_, arrays.order, arrays.times, args.wt, arrays.events, n);
  } else {
    build_regression_slots(regression_, args.y, args.wt, slot_obs_);
  }
  return true;
}

void BatchScorer::classify(int32_t lane, const TermList& expr, const TermList& trans,
                           int32_t lit) {
  Lane& l = lanes_[lane];
  l.expr = &expr;
  l.trans = &trans;
  l.lit = lit;
  const int32_t every = literal_scoring_every();
  l.literal = (survival_ && !walk_.exact) || (every > 0 && classified_++ % every == 0);
  if (l.literal) return;
  PlainLists& plain = plain_lists();
  to_plain(expr, plain.expr);
  const ScoredList e{plain.expr, expr.sizes, expr.count};
  uint64_t* first = groups_ + int64_t{2 * lane} * bits_.words;
  uint64_t* second = first + bits_.words;
  if (survival_) {
    l.literal = !split_slots(bits_, e, nullptr, lit, first, second);
  } else {
    to_plain(trans, plain.trans);
    const ScoredList t{plain.trans, trans.sizes, trans.count};
    l.literal = !split_slots(bits_, e, &t, lit, first, second);
  }
}

// The reference engine's call of crnch_ or logrnk_ for one pass.
double BatchScorer::literal_score(int32_t lane) {
  const Lane& l = lanes_[lane];
  PlainLists& plain = plain_lists();
  // crnch_ and logrnk_ take every argument by pointer and only read these.
  TermList& e = const_cast<TermList&>(*l.expr);
  TermList& t = const_cast<TermList&>(*l.trans);
  to_plain(e, plain.expr);
  to_plain(t, plain.trans);
  int32_t n = args_->n;
  int32_t lit = l.lit;
  int32_t one = 1;
  float value = 0.0f;
  int32_t count0 = 0, count1 = 0;
  if (survival_) {
    int32_t sorted = 1;  // prepare() sorted the times
    logrnk_(arrays_->rowform, args_->y, arrays_->events, &n, plain.expr, &e.count, e.sizes, &lit,
            args_->wt, &one, &count0, &count1, &value, &sorted, arrays_->order, arrays_->times);
  } else {
    int32_t zero = 0, necnt = 0, ntcnt = 0;
    double ewss = 0, ewg = 0, twss = 0, twg = 0, tss = 0;
    crnch_(arrays_->rowform, args_->y, &n, plain.expr, &e.count, e.sizes, plain.trans, &t.count,
           t.sizes, &lit, args_->wt, &one, &ewss, &ewg, &twss, &twg, &zero, plain.esum,
           plain.tsum, plain.essq, plain.tssq, &count0, &count1, &tss, &necnt, &ntcnt, &value);
  }
  return balance_weighted(value, count0, count1, args_->texp);
}

void BatchScorer::score(int32_t count, double* values) {
  // Lanes without a pass of their own repeat the first vector pass.
  int32_t model = -1;
  for (int32_t j = 0; j < count && model < 0; ++j) {
    if (!lanes_[j].literal) model = j;
  }
  if (model >= 0) {
    const uint64_t* first[kLanes];
    const uint64_t* second[kLanes];
    for (int32_t j = 0; j < kLanes; ++j) {
      const int32_t from = (j < count && !lanes_[j].literal) ? j : model;
      first[j] = groups_ + int64_t{2 * from} * bits_.words;
      second[j] = first[j] + bits_.words;
    }
    if (survival_) {
      LogRankResult result[kLanes];
      // value-1 group first: the expression's group when lit is 1
      const uint64_t* group1[kLanes];
      const uint64_t* group0[kLanes];
      for (int32_t j = 0; j < kLanes; ++j) {
        const int32_t from = (j < count && !lanes_[j].literal) ? j : model;
        const bool lit1 = lanes_[from].lit == 1;
        group1[j] = lit1 ? first[j] : second[j];
        group0[j] = lit1 ? second[j] : first[j];
      }
      logrank_lanes(walk_, group1, group0, count, result);
      for (int32_t j = 0; j < count; ++j) {
        values[j] = balance_weighted(result[j].score, result[j].ng0, result[j].ng1, args_->texp);
      }
    } else {
      SplitTally tally[kLanes];
      tally_split_lanes(regression_, first, second, tally);
      for (int32_t j = 0; j < count; ++j) {
        int32_t nexp = 0, ntrn = 0;
        const float s = sum_of_squares_score(tally[j], nexp, ntrn);
        values[j] = balance_weighted(s, nexp, ntrn, args_->texp);
      }
    }
  }
  for (int32_t j = 0; j < count; ++j) {
    if (lanes_[j].literal) values[j] = literal_score(j);
  }
}

}  // namespace boolsplit
