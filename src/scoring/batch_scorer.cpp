// Scoring of passes in batches (see batch_scorer.h).
//
// Inputs:  the data of the search (ScoringInput); per pass its two lists.
// Outputs: per pass its weighted score; in survival mode the sorted order
//          and times of the input.
// Work:    the search's work area (slot order, bitsets, per-slot data);
//          per batch two group bitsets per lane, the rows of a pass's lists
//          and the literal routines' scratch.
#include "scoring/batch_scorer.h"

#include <algorithm>
#include <cmath>

#include "core/capacity.h"
#include "scoring/literal_scores.h"
#include "scoring/sort2.h"
#include "scoring/weighted_count.h"

namespace boolsplit {
namespace {

void to_plain(const TermList& list, int32_t* plain) {
  for (int32_t i = 0; i < list.total; ++i) plain[i] = list.members[i] - 1;
}

// Bitsets cost 3 bits per value and slot against the row form's 32, but
// at least a word per variable: past this, a search with very few
// observations and very many variables scores by the literal routines.
constexpr int64_t kAlwaysAffordable = int64_t{1} << 28;

// The observations in ascending order of time, as logrnk_'s first call
// sorts them (order from 1, times). The log-rank sums do not depend on the
// order among equal times: the weights at risk are whole numbers and every
// tie group closes as one, so any sort gives the same statistic wherever
// the sums are exact. There the sort is O(n log n) whatever the input
// order; with a NaN time (whose place decides the groups) or weights too
// large for exact double sums it is logrnk_'s own sort.
void sort_times(const ScoringInput& in) {
  const int32_t n = std::max(in.n, 0);
  double weights = 0.0;
  bool any_nan = false;
  for (int32_t i = 0; i < n; ++i) {
    in.order[i] = i + 1;
    in.times[i] = in.y[i];
    weights += std::fabs(static_cast<double>(in.wt[i]));
    any_nan |= std::isnan(in.y[i]);
  }
  if (any_nan || !(weights < 9007199254740992.0)) {
    sort_keys_with_tags(n, in.times, in.order);
    return;
  }
  std::sort(in.order, in.order + n, [&](int32_t a, int32_t b) {
    const float ta = in.y[a - 1], tb = in.y[b - 1];
    return ta < tb || (!(tb < ta) && a < b);
  });
  for (int32_t i = 0; i < n; ++i) in.times[i] = in.y[in.order[i] - 1];
}

}  // namespace

void ScoringData::lay_out(WorkArena& arena, int32_t n, int32_t slots, int32_t nvars,
                          bool survival) {
  slot_obs_ = arena.take<int32_t>(n);
  bits_.take_storage(arena, slots, nvars);
  if (survival) {
    walk_.take_storage(arena, slots);
  } else {
    regression_.take_storage(arena, slots);
    filter_.take_storage(arena, slots);
  }
}

int64_t ScoringData::work_bytes(const ScoringInput& in) {
  const int32_t n = std::max(in.n, 0);
  const int32_t nvars = std::max(in.nv + 1, 0);
  ScoringData sizing;
  WorkArena counting;
  sizing.lay_out(counting, n, n, nvars, in.survival);
  const int64_t bytes = counting.used();
  const int64_t rowform_bytes = 4 * std::max<int64_t>(in.rowform_len, 0);
  return bytes <= std::max(kAlwaysAffordable, 2 * rowform_bytes) ? bytes : 0;
}

bool ScoringData::prepare(const ScoringInput& in, void* work, int64_t work_len) {
  in_ = in;
  const int32_t n = std::max(in.n, 0);
  const int64_t needed = work_bytes(in);
  if (needed == 0 || work == nullptr || work_len < needed) return false;

  // The slot order comes first in the layout, so it can be found before
  // the number of slots that sizes the rest is known.
  WorkArena arena(work, work_len);
  slot_obs_ = arena.take<int32_t>(n);
  int32_t slots = 0;
  if (in.survival) {
    sort_times(in);
    slots = logrank_slot_order(in.order, in.times, in.wt, n, slot_obs_);
  } else {
    slots = regression_slot_order(in.y, in.wt, n, slot_obs_);
  }
  WorkArena rest(work, work_len);
  lay_out(rest, n, slots, std::max(in.nv + 1, 0), in.survival);

  build_observation_bitsets(bits_, in.rowform, in.stride, slot_obs_);
  if (in.survival) {
    build_logrank_slots(walk_, in.order, in.times, in.wt, in.events, n);
  } else {
    build_regression_slots(regression_, in.y, in.wt, slot_obs_);
    build_filter_planes(filter_, regression_);
  }
  return true;
}

double literal_pass_score(const ScoringInput& in, const TermList& expr, const TermList& trans,
                          int32_t lit, int32_t sorted, LiteralScratch& scratch,
                          GroupTotals* totals) {
  // crnch_ and logrnk_ take every argument by pointer and only read these.
  TermList& e = const_cast<TermList&>(expr);
  TermList& t = const_cast<TermList&>(trans);
  int32_t* rowform = const_cast<int32_t*>(in.rowform);
  float* y = const_cast<float*>(in.y);
  int32_t* wt = const_cast<int32_t*>(in.wt);
  to_plain(e, scratch.expr);
  to_plain(t, scratch.trans);
  int32_t n = in.n;
  int32_t one = 1;
  float value = 0.0f;
  int32_t count0 = 0, count1 = 0;
  double counted[2] = {0.0, 0.0};
  if (in.survival) {
    logrank_split(in.stride, rowform, y, const_cast<int32_t*>(in.events), &n, scratch.expr,
                  &e.count, e.sizes, &lit, wt, &one, &count0, &count1, &value, &sorted,
                  in.order, in.times, counted);
  } else {
    int32_t zero = 0, necnt = 0, ntcnt = 0;
    double ewss = 0, ewg = 0, twss = 0, twg = 0, tss = 0;
    crunch_split(in.stride, rowform, y, &n, scratch.expr, &e.count, e.sizes, scratch.trans,
                 &t.count, t.sizes, &lit, wt, &ewss, &ewg, &twss, &twg, &zero, scratch.esum,
                 scratch.tsum, scratch.essq, scratch.tssq, &count0, &count1, &tss, &necnt,
                 &ntcnt, &value);
  }
  if (totals != nullptr) {
    totals->weight[0] = count0;
    totals->weight[1] = count1;
    totals->events[0] = clamp_to_int32(static_cast<int64_t>(counted[0]));
    totals->events[1] = clamp_to_int32(static_cast<int64_t>(counted[1]));
  }
  return balance_weighted(value, count0, count1, in.texp);
}

int64_t PassBatch::group_bytes(const ScoringData& data) {
  return int64_t{2} * kLanes * data.words() * static_cast<int64_t>(sizeof(uint64_t));
}

void PassBatch::begin(const ScoringData& data, ScoringChoice choice, uint64_t* groups) {
  data_ = &data;
  choice_ = choice;
  groups_ = groups;
  classified_ = 0;
  bounds_ = nullptr;
  counts_ = FilterCounts{};
}

void PassBatch::classify(int32_t lane, const TermList& expr, const TermList& trans,
                         int32_t lit) {
  const ScoringData& d = *data_;
  Lane& l = lanes_[lane];
  l.expr = &expr;
  l.trans = &trans;
  l.lit = lit;
  l.size = expr.count + trans.count - 1;
  const int32_t every = choice_.literal_every;
  l.literal = (d.in_.survival && !d.walk_.exact) || (every > 0 && classified_++ % every == 0);
  if (l.literal) return;
  to_plain(expr, literal_.expr);
  const ScoredList e{literal_.expr, expr.sizes, expr.count};
  uint64_t* first = groups_ + int64_t{2 * lane} * d.bits_.words;
  uint64_t* second = first + d.bits_.words;
  if (d.in_.survival) {
    l.literal = !split_slots(d.bits_, e, nullptr, lit, first, second, split_, choice_.kernels);
  } else {
    to_plain(trans, literal_.trans);
    const ScoredList t{literal_.trans, trans.sizes, trans.count};
    l.literal = !split_slots(d.bits_, e, &t, lit, first, second, split_, choice_.kernels);
  }
}

bool PassBatch::filter_lanes(int32_t count, const uint64_t* const* first,
                             const uint64_t* const* second, double* values,
                             GroupTotals* totals) {
  const ScoringData& d = *data_;
  bool skip[kLanes] = {};
  for (int32_t j = 0; j < count; ++j) skip[j] = lanes_[j].literal;
  GridTally grid[kLanes];
  grid_tally_lanes(d.regression_, d.filter_, first, second, skip, count, grid, choice_.kernels);
  bool all_decided = true;
  for (int32_t j = 0; j < count; ++j) {
    if (skip[j]) continue;
    ScoreInterval s;
    if (!score_interval(d.filter_, grid[j], s)) {
      counts_.fallback += 1;
      all_decided = false;
      continue;
    }
    const double lo = balance_weighted(s.lo, s.nexp, s.ntrn, d.in_.texp);
    const double hi = balance_weighted(s.hi, s.nexp, s.ntrn, d.in_.texp);
    if (!s.exact && !decided_by_bounds(*bounds_, lanes_[j].size, lo, hi)) {
      counts_.undecided += 1;
      all_decided = false;
      continue;
    }
    counts_.decided += 1;
    values[j] = hi;
    if (totals != nullptr) totals[j] = GroupTotals{{s.nexp, s.ntrn}, {0, 0}};
  }
  return all_decided;
}

void PassBatch::score(int32_t count, double* values, GroupTotals* totals) {
  const ScoringData& d = *data_;
  const float texp = d.in_.texp;
  // Lanes without a pass of their own repeat the first vector pass.
  int32_t model = -1;
  for (int32_t j = 0; j < count && model < 0; ++j) {
    if (!lanes_[j].literal) model = j;
  }
  if (model >= 0) {
    for (int32_t j = 0; j < count; ++j) counts_.lanes += lanes_[j].literal ? 0 : 1;
    const uint64_t* first[kLanes];
    const uint64_t* second[kLanes];
    for (int32_t j = 0; j < kLanes; ++j) {
      const int32_t from = (j < count && !lanes_[j].literal) ? j : model;
      first[j] = groups_ + int64_t{2 * from} * d.bits_.words;
      second[j] = first[j] + d.bits_.words;
    }
    if (d.in_.survival) {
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
      logrank_lanes(d.walk_, group1, group0, count, result, choice_.kernels);
      for (int32_t j = 0; j < count; ++j) {
        if (!lanes_[j].literal) counts_.ordered += 1;
        values[j] = balance_weighted(result[j].score, result[j].ng0, result[j].ng1, texp);
        if (totals != nullptr) {
          totals[j].weight[0] = result[j].ng0;
          totals[j].weight[1] = result[j].ng1;
          totals[j].events[0] = result[j].events0;
          totals[j].events[1] = result[j].events1;
        }
      }
    } else if (bounds_ == nullptr || !filter_lanes(count, first, second, values, totals)) {
      SplitTally tally[kLanes];
      tally_split_lanes(d.regression_, first, second, tally, choice_.kernels);
      for (int32_t j = 0; j < count; ++j) {
        if (!lanes_[j].literal) counts_.ordered += 1;
        int32_t nexp = 0, ntrn = 0;
        const float s = sum_of_squares_score(tally[j], nexp, ntrn);
        values[j] = balance_weighted(s, nexp, ntrn, texp);
        if (totals != nullptr) totals[j] = GroupTotals{{nexp, ntrn}, {0, 0}};
      }
    }
  }
  for (int32_t j = 0; j < count; ++j) {
    if (lanes_[j].literal) {
      // the data's times are sorted already
      values[j] = literal_pass_score(d.in_, *lanes_[j].expr, *lanes_[j].trans, lanes_[j].lit, 1,
                                     literal_, totals != nullptr ? totals + j : nullptr);
    }
  }
}

}  // namespace boolsplit
