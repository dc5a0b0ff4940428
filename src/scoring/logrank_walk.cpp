// The log-rank walk over fixed slots and closes, in vector lanes (see
// logrank_walk.h).
//
// Inputs:  logrnk_'s sorted order and times, wt, event; per call kLanes
//          pairs of group bitsets over the slots.
// Outputs: per lane ng0, ng1, the score and the events of each group.
// Work:    the per-slot weights and closes (engine work area).
#include "scoring/logrank_walk.h"

#include <algorithm>
#include <cmath>

#include "scoring/weighted_count.h"

namespace boolsplit {

static_assert(kVectorLanes == 4, "the lane initialisers below spell out four lanes");

void LogRankSlots::take_storage(WorkArena& arena, int32_t slot_count) {
  slots = std::max(slot_count, 0);
  words = (slots + 63) / 64;
  weight = arena.take<double>(slots);
  event_weight = arena.take<double>(slots);
  closes = arena.take<uint8_t>(slots);
}

namespace {

bool usable(const int32_t* order, const float* times, const int32_t* wt, int64_t p) {
  return !(times[p - 1] < 0.0f) && wt[order[p - 1] - 1] != 0;
}

}  // namespace

int32_t logrank_slot_order(const int32_t* order, const float* times, const int32_t* wt,
                           int32_t n, int32_t* slot_obs) {
  int32_t slots = 0;
  for (int64_t p = n; p >= 1; --p) {
    if (usable(order, times, wt, p)) slot_obs[slots++] = order[p - 1] - 1;
  }
  return slots;
}

void build_logrank_slots(LogRankSlots& s, const int32_t* order, const float* times,
                         const int32_t* wt, const int32_t* event, int32_t n) {
  // The positions of the slots, in walk order, to look at the next time.
  double absolute = 0.0;
  int32_t slot = 0;
  bool events_since_close = false;
  int64_t p = n;
  while (p >= 1 && !usable(order, times, wt, p)) --p;
  while (p >= 1) {
    int64_t next = p - 1;
    while (next >= 1 && !usable(order, times, wt, next)) --next;
    const int32_t o = order[p - 1] - 1;
    const int32_t w = wt[o];
    const float t = times[p - 1];
    s.weight[slot] = static_cast<double>(w);
    s.event_weight[slot] = event[o] == 1 ? static_cast<double>(w) : 0.0;
    absolute += std::fabs(static_cast<double>(w));
    events_since_close |= event[o] == 1;
    const bool tie_continues = next >= 1 && times[next - 1] == t;
    const bool closes = !tie_continues && t != 0.0f;
    s.closes[slot] = closes && events_since_close ? 1 : 0;
    if (closes) events_since_close = false;
    ++slot;
    p = next;
  }
  // The running sums of at most `absolute` stay exact integers below 2^53
  // (the sum of absolute values is itself an integer sum, exact up to it).
  s.exact = absolute < 9007199254740992.0;
}

namespace {

// acc += v in the lanes of mask, += +0.0 in the others.
inline __attribute__((always_inline)) void add_where(LaneDoubles& acc, const LaneBits& mask,
                                                     const LaneDoubles& v) {
  acc += (LaneDoubles)((LaneBits)v & mask);
}

// Closes one time in every lane: logrnk_'s arithmetic, with the additions
// of lanes whose condition fails replaced by +0.0.
inline __attribute__((always_inline)) void close_time(const LaneDoubles& r0,
                                                      const LaneDoubles& r1,
                                                      const LaneDoubles& d0,
                                                      const LaneDoubles& d1,
                                                      LaneDoubles& observed,
                                                      LaneDoubles& expected,
                                                      LaneDoubles& variance) {
  const LaneDoubles nn = r0 + r1;
  const LaneDoubles d = d0 + d1;
  observed += d1;
  const LaneBits at_least_one = (LaneBits)(nn >= 1.0);
  const LaneBits more_than_one = (LaneBits)(nn > 1.0);
  const LaneBits single_event = (LaneBits)(d == 1.0);
  LaneDoubles expect, v;
  if ((single_event[0] & single_event[1] & single_event[2] & single_event[3]) != 0) {
    // d = 1: r1 * d is r1, (nn - d) / (nn - 1) is exactly 1 and the last
    // product by d changes nothing
    const LaneDoubles q1 = r1 / nn;
    expect = q1;
    v = q1 * (r0 / nn);
  } else {
    expect = (r1 * d) / nn;
    v = ((((nn - d) / (nn - 1.0)) * (r1 / nn)) * (r0 / nn)) * d;
  }
  add_where(expected, at_least_one, expect);
  add_where(variance, more_than_one & (LaneBits)(v > 0.0), v);
}

inline __attribute__((always_inline)) void walk_body(const LogRankSlots& s,
                                                     const uint64_t* const* g1,
                                                     const uint64_t* const* g0,
                                                     LogRankResult* out) {
  const LaneDoubles zero = {0.0, 0.0, 0.0, 0.0};
  LaneDoubles r0 = zero, r1 = zero, d0 = zero, d1 = zero;
  LaneDoubles observed = zero, expected = zero, variance = zero;
  LaneDoubles counted0 = zero, counted1 = zero;
  for (int32_t w = 0; w < s.words; ++w) {
    const LaneBits m1 = {g1[0][w], g1[1][w], g1[2][w], g1[3][w]};
    const LaneBits m0 = {g0[0][w], g0[1][w], g0[2][w], g0[3][w]};
    const int32_t base = w * 64;
    const int32_t bits = std::min(64, s.slots - base);
    LaneBits bit = {1, 1, 1, 1};
    for (int32_t i = 0; i < bits; ++i) {
      const double wt = s.weight[base + i];
      const double ev = s.event_weight[base + i];
      const LaneDoubles wv = {wt, wt, wt, wt};
      const LaneDoubles evv = {ev, ev, ev, ev};
      const LaneBits in1 = (LaneBits)((m1 & bit) == bit);
      const LaneBits in0 = (LaneBits)((m0 & bit) == bit);
      add_where(r1, in1, wv);
      add_where(r0, in0, wv);
      add_where(d1, in1, evv);
      add_where(d0, in0, evv);
      if (s.closes[base + i] != 0) {
        close_time(r0, r1, d0, d1, observed, expected, variance);
        counted0 += d0;
        counted1 += d1;
        d0 = zero;
        d1 = zero;
      }
      bit += bit;
    }
  }
  for (int j = 0; j < kVectorLanes; ++j) {
    out[j].ng0 = clamp_to_int32(static_cast<int64_t>(r0[j]));
    out[j].ng1 = clamp_to_int32(static_cast<int64_t>(r1[j]));
    out[j].events0 = clamp_to_int32(static_cast<int64_t>(counted0[j]));
    out[j].events1 = clamp_to_int32(static_cast<int64_t>(counted1[j]));
    if (variance[j] > 0.0) {
      const double diff = observed[j] - expected[j];
      out[j].score = static_cast<float>(diff * (diff / variance[j]));
    } else {
      out[j].score = 0.0f;
    }
  }
}

void walk_baseline(const LogRankSlots& s, const uint64_t* const* g1, const uint64_t* const* g0,
                   LogRankResult* out) {
  walk_body(s, g1, g0, out);
}

#if BOOLSPLIT_HAVE_AVX2_VARIANT
BOOLSPLIT_TARGET_AVX2 void walk_avx2(const LogRankSlots& s, const uint64_t* const* g1,
                                     const uint64_t* const* g0, LogRankResult* out) {
  walk_body(s, g1, g0, out);
}
#endif

}  // namespace

void logrank_lanes(const LogRankSlots& s, const uint64_t* const* group1,
                   const uint64_t* const* group0, int32_t count, LogRankResult* out,
                   KernelChoice kernels) {
  // One walk per vector of lanes that holds a pass: the divisions, not the
  // additions, bound this walk, so two vectors in one walk gain nothing.
  for (int v = 0; v < kLanes && v < count; v += kVectorLanes) {
#if BOOLSPLIT_HAVE_AVX2_VARIANT
    if (kernels.avx2) {
      walk_avx2(s, group1 + v, group0 + v, out + v);
      continue;
    }
#endif
    walk_baseline(s, group1 + v, group0 + v, out + v);
  }
}

}  // namespace boolsplit
