// Classification of the observations by an expression and its
// transposition, with the tallies (weighted count, sum, sum of squares) of
// the two groups and, on request, of every satisfied term.
// Inputs: xr (row-form data) and its row stride, y (n), wt (n), the
// two lists in plain numbering, lit (literal value of the expression).
// Outputs: e and t, count + 1 slots each; returns the exact group counts.
// Work arrays: none.
#include "scoring/split_tally.h"

#include <algorithm>

#include "scoring/weighted_count.h"

namespace boolsplit {
namespace {

// What one observation adds: its weight w, a = w*y and b = y*a, formed
// from the response widened to 64 bits.
struct Increment {
  int32_t w;
  double a;
  double b;
};

struct GroupTally {
  int64_t cnt = 0;
  double sum = 0.0;
  double ssq = 0.0;

  void add(const Increment& inc) {
    cnt += inc.w;
    sum += inc.a;
    ssq += inc.b;
  }
};

void zero_slots(int32_t count, const TallyArrays& arrays) {
  if (count < 0) return;
  const int64_t slots = int64_t{count} + 1;
  std::fill_n(arrays.cnt, slots, 0);
  std::fill_n(arrays.sum, slots, 0.0);
  std::fill_n(arrays.ssq, slots, 0.0);
}

void store_group_slot(int32_t count, const TallyArrays& arrays, const GroupTally& group) {
  if (count < 0) return;
  arrays.cnt[count] = clamp_to_int32(group.cnt);
  arrays.sum[count] = group.sum;
  arrays.ssq[count] = group.ssq;
}

// Adds the increment to the slot of every satisfied term of the list;
// returns whether any term was satisfied.
bool tally_satisfied_terms(const int32_t* row, const ScoredList& list, int64_t falsifier,
                           const TallyArrays& arrays, const Increment& inc) {
  const int32_t* members = list.members;
  bool any = false;
  for (int32_t t = 0; t < list.count; ++t) {
    const int32_t length = term_length(list.sizes[t]);
    if (term_value(row, members, length, falsifier) == TermValue::kSatisfied) {
      arrays.cnt[t] = saturating_add(arrays.cnt[t], inc.w);
      arrays.sum[t] += inc.a;
      arrays.ssq[t] += inc.b;
      any = true;
    }
    members += length;
  }
  return any;
}

}  // namespace

GroupCounts tally_split(const int32_t* xr, int64_t stride, const float* y, int32_t n,
                        const ScoredList& expr,
                        const ScoredList& trans, int32_t lit, const int32_t* wt,
                        const TallyArrays& e, const TallyArrays& t, bool term_slots) {
  zero_slots(expr.count, e);
  zero_slots(trans.count, t);
  if (n <= 0) return {0, 0};

  const int64_t expr_falsifier = 1 - int64_t{lit};
  const int64_t trans_falsifier = lit;  // 1 - (1 - lit)
  GroupTally expr_group;
  GroupTally trans_group;

  for (int64_t i = 0; i < n; ++i) {
    const int32_t w = wt[i];
    if (w == 0) continue;
    const float yi = y[i];
    if (yi < 0.0f) continue;
    const int32_t* row = xr + i * stride;
    // The screen looks at the expression only.
    const ListValue ev =
        expr.count >= 1 ? screened_list_value(row, expr, expr_falsifier) : ListValue::kFalse;
    if (ev == ListValue::kUndetermined) continue;

    const double yd = yi;
    const double a = static_cast<double>(w) * yd;
    const Increment inc{w, a, yd * a};
    if (ev == ListValue::kTrue) {
      if (term_slots) tally_satisfied_terms(row, expr, expr_falsifier, e, inc);
      expr_group.add(inc);
    } else if (term_slots) {
      if (tally_satisfied_terms(row, trans, trans_falsifier, t, inc)) trans_group.add(inc);
    } else if (list_value(row, trans, trans_falsifier) == ListValue::kTrue) {
      trans_group.add(inc);
    }
  }

  store_group_slot(expr.count, e, expr_group);
  store_group_slot(trans.count, t, trans_group);
  return {expr_group.cnt, trans_group.cnt};
}

}  // namespace boolsplit
