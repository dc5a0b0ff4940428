// logrnk_: weighted two-sample log-rank statistic of the split of survival
// data by the value of an expression (value-1 group against value-0 group).
// Inputs: xr (row-form data, row stride from dims_ or the caller), y (n survival times),
// event (n; 1 = event), n, the expression (emem, ecount, esizes) in plain
// numbering, lit, wt (n), imiss (non-zero: a missing member of the
// expression leaves the observation out), isort (0 = sort the times now).
// In-out: order, times (n each): observation numbers and their times in
// ascending order of time, sorted when isort is 0 and reused otherwise.
// Outputs: ng0, ng1 (total weight of each group), score.
// Work arrays: none (the sort's stack is local to sort2_'s algorithm).
#include <cstdint>

#include "boolsplit.h"
#include "scoring/literal_scores.h"
#include "scoring/sort2.h"
#include "scoring/term_rule.h"
#include "scoring/weighted_count.h"

namespace boolsplit {
namespace {

// Group of an observation; kNone collects the undetermined ones (and any
// value other than 0 or 1) in a slot that is never read.
enum Group : int { kGroup0 = 0, kGroup1 = 1, kNone = 2 };

Group group_of_value(int64_t value) {
  return value == 0 ? kGroup0 : (value == 1 ? kGroup1 : kNone);
}

class Classifier {
 public:
  Classifier(const int32_t* xr, int64_t stride, const ScoredList& expr, int32_t lit,
             bool screen)
      : xr_(xr),
        stride_(stride),
        expr_(expr),
        falsifier_(1 - int64_t{lit}),
        screen_(screen),
        if_true_(group_of_value(lit)),
        if_false_(group_of_value(1 - int64_t{lit})) {}

  // obs counted from 0.
  Group group(int64_t obs) const {
    if (expr_.count <= 0) return if_false_;
    const int32_t* row = xr_ + obs * stride_;
    const ListValue v = screen_ ? screened_list_value(row, expr_, falsifier_)
                                : list_value(row, expr_, falsifier_);
    if (v == ListValue::kTrue) return if_true_;
    return v == ListValue::kFalse ? if_false_ : kNone;
  }

 private:
  const int32_t* xr_;
  int64_t stride_;
  ScoredList expr_;
  int64_t falsifier_;
  bool screen_;
  Group if_true_;
  Group if_false_;
};

// Sums over the closed event times, in 64-bit floats.
struct LogRankSums {
  double observed = 0.0;  // O1
  double expected = 0.0;  // E1
  double variance = 0.0;  // V
  double counted0 = 0.0;  // the event weight of each group over the closed times
  double counted1 = 0.0;

  // Closes one event time with weight at risk r0, r1 and event weight d0, d1.
  void close_time(int64_t r0, int64_t r1, double d0, double d1) {
    const int64_t at_risk = r0 + r1;
    const double nn = static_cast<double>(at_risk);
    const double d = d0 + d1;
    counted0 += d0;
    counted1 += d1;
    observed += d1;
    if (at_risk >= 1) expected += (static_cast<double>(r1) * d) / nn;
    if (at_risk > 1) {
      const double v = ((((nn - d) / (nn - 1.0)) * (static_cast<double>(r1) / nn)) *
                        (static_cast<double>(r0) / nn)) *
                       d;
      if (v > 0.0) variance += v;  // a NaN adds nothing either
    }
  }

  float statistic() const {
    if (!(variance > 0.0)) return 0.0f;
    const double diff = observed - expected;
    return static_cast<float>(diff * (diff / variance));
  }
};

void sort_times(int32_t n, const float* y, int32_t* order, float* times) {
  for (int32_t i = 0; i < n; ++i) {
    order[i] = i + 1;
    times[i] = y[i];
  }
  sort_keys_with_tags(n, times, order);
}

}  // namespace

void logrank_split(int64_t stride, int32_t* xr, float* y, int32_t* event, int32_t* n,
                   int32_t* emem, int32_t* ecount, int32_t* esizes, int32_t* lit, int32_t* wt,
                   int32_t* imiss, int32_t* ng0, int32_t* ng1, float* score, int32_t* isort,
                   int32_t* order, float* times, double* counted_events) {
  const int32_t count = *n;
  if (*isort == 0 && count > 0) sort_times(count, y, order, times);
  if (counted_events != nullptr) counted_events[0] = counted_events[1] = 0.0;
  if (count <= 0) {
    *ng0 = *ng1 = 0;
    *score = 0.0f;
    return;
  }

  const Classifier classify(xr, stride, ScoredList{emem, esizes, *ecount}, *lit, *imiss != 0);
  // Observation at sorted position p (from 1), and whether it takes part:
  // an observation number within 1..n (a reused order may hold anything),
  // a time that is not negative and a non-zero weight.
  auto observation = [&](int64_t p) { return int64_t{order[p - 1]} - 1; };
  auto usable = [&](int64_t p) {
    const int64_t o = observation(p);
    return o >= 0 && o < count && !(times[p - 1] < 0.0f) && wt[o] != 0;
  };
  auto previous_usable = [&](int64_t p) {
    for (--p; p >= 1; --p) {
      if (usable(p)) return p;
    }
    return int64_t{0};
  };

  int64_t at_risk[3] = {0, 0, 0};
  double events[3] = {0.0, 0.0, 0.0};
  LogRankSums sums;
  // From the longest time to the shortest: the weight at risk only grows.
  for (int64_t p = previous_usable(int64_t{count} + 1); p >= 1;) {
    const int64_t next = previous_usable(p);
    const float t = times[p - 1];
    const int64_t o = observation(p);
    const int32_t w = wt[o];
    const Group g = classify.group(o);
    at_risk[g] += w;
    if (event[o] == 1) events[g] += w;
    p = next;
    // The tie group at t is complete when the next usable time differs or
    // there is none; events at time 0 contribute nothing.
    if (next != 0 && times[next - 1] == t) continue;
    if (t == 0.0f) continue;
    sums.close_time(at_risk[kGroup0], at_risk[kGroup1], events[kGroup0], events[kGroup1]);
    events[kGroup0] = events[kGroup1] = 0.0;
  }

  *ng0 = clamp_to_int32(at_risk[kGroup0]);
  *ng1 = clamp_to_int32(at_risk[kGroup1]);
  *score = sums.statistic();
  if (counted_events != nullptr) {
    counted_events[0] = sums.counted0;
    counted_events[1] = sums.counted1;
  }
}

}  // namespace boolsplit

extern "C" BOOLSPLIT_API void logrnk_(int32_t* xr, float* y, int32_t* event, int32_t* n,
                                      int32_t* emem, int32_t* ecount, int32_t* esizes,
                                      int32_t* lit, int32_t* wt, int32_t* imiss, int32_t* ng0,
                                      int32_t* ng1, float* score, int32_t* isort,
                                      int32_t* order, float* times) {
  boolsplit::logrank_split(dims_[0], xr, y, event, n, emem, ecount, esizes, lit, wt,
                           imiss, ng0, ng1, score, isort, order, times);
}
