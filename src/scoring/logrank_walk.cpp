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

#include "scoring/avx512_lanes.h"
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

// Results of lanes 0..lanes-1 only: out may end there.
inline __attribute__((always_inline)) void walk_body(const LogRankSlots& s,
                                                     const uint64_t* const* g1,
                                                     const uint64_t* const* g0, int32_t lanes,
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
  for (int j = 0; j < kVectorLanes && j < lanes; ++j) {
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
                   int32_t lanes, LogRankResult* out) {
  walk_body(s, g1, g0, lanes, out);
}

#if BOOLSPLIT_HAVE_AVX2_VARIANT
BOOLSPLIT_TARGET_AVX2 void walk_avx2(const LogRankSlots& s, const uint64_t* const* g1,
                                     const uint64_t* const* g0, int32_t lanes,
                                     LogRankResult* out) {
  walk_body(s, g1, g0, lanes, out);
}
#endif

#if BOOLSPLIT_HAVE_AVX512_VARIANT
// close_time with all eight lanes in one register; the additions of lanes
// whose condition fails are masked off, which keeps their sums as adding
// +0.0 keeps them (sums that start at +0.0 are never -0.0).
BOOLSPLIT_TARGET_AVX512 inline __attribute__((always_inline)) void close_time_avx512(
    __m512d r0, __m512d r1, __m512d d0, __m512d d1, __m512d& observed, __m512d& expected,
    __m512d& variance) {
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d nn = _mm512_add_pd(r0, r1);
  const __m512d d = _mm512_add_pd(d0, d1);
  observed = _mm512_add_pd(observed, d1);
  const __mmask8 at_least_one = _mm512_cmp_pd_mask(nn, one, _CMP_GE_OQ);
  const __mmask8 more_than_one = _mm512_cmp_pd_mask(nn, one, _CMP_GT_OQ);
  const __mmask8 single_event = _mm512_cmp_pd_mask(d, one, _CMP_EQ_OQ);
  __m512d expect, v;
  if (single_event == 0xFF) {
    // d = 1: r1 * d is r1, (nn - d) / (nn - 1) is exactly 1 and the last
    // product by d changes nothing
    const __m512d q1 = _mm512_div_pd(r1, nn);
    expect = q1;
    v = _mm512_mul_pd(q1, _mm512_div_pd(r0, nn));
  } else {
    expect = _mm512_div_pd(_mm512_mul_pd(r1, d), nn);
    const __m512d share = _mm512_div_pd(_mm512_sub_pd(nn, d), _mm512_sub_pd(nn, one));
    v = _mm512_mul_pd(
        _mm512_mul_pd(_mm512_mul_pd(share, _mm512_div_pd(r1, nn)), _mm512_div_pd(r0, nn)), d);
  }
  expected = _mm512_mask_add_pd(expected, at_least_one, expected, expect);
  const __mmask8 positive = _mm512_cmp_pd_mask(v, _mm512_setzero_pd(), _CMP_GT_OQ);
  variance = _mm512_mask_add_pd(variance, more_than_one & positive, variance, v);
}

// walk_body for all eight lanes in one register: slot i is in lane j's
// group when bit i of the lane's word is set, a mask register straight
// from the eight words.
BOOLSPLIT_TARGET_AVX512 void walk_avx512(const LogRankSlots& s, const uint64_t* const* g1,
                                         const uint64_t* const* g0, int32_t count,
                                         LogRankResult* out) {
  const __m512d zero = _mm512_setzero_pd();
  __m512d r0 = zero, r1 = zero, d0 = zero, d1 = zero;
  __m512d observed = zero, expected = zero, variance = zero;
  __m512d counted0 = zero, counted1 = zero;
  for (int32_t w = 0; w < s.words; ++w) {
    const __m512i m1 = lane_words(g1, w);
    const __m512i m0 = lane_words(g0, w);
    const int32_t base = w * 64;
    const int32_t bits = std::min(64, s.slots - base);
    __m512i bit = _mm512_set1_epi64(1);
    for (int32_t i = 0; i < bits; ++i) {
      const __m512d wv = _mm512_set1_pd(s.weight[base + i]);
      const __m512d evv = _mm512_set1_pd(s.event_weight[base + i]);
      const __mmask8 in1 = _mm512_test_epi64_mask(m1, bit);
      const __mmask8 in0 = _mm512_test_epi64_mask(m0, bit);
      r1 = _mm512_mask_add_pd(r1, in1, r1, wv);
      r0 = _mm512_mask_add_pd(r0, in0, r0, wv);
      d1 = _mm512_mask_add_pd(d1, in1, d1, evv);
      d0 = _mm512_mask_add_pd(d0, in0, d0, evv);
      if (s.closes[base + i] != 0) {
        close_time_avx512(r0, r1, d0, d1, observed, expected, variance);
        counted0 = _mm512_add_pd(counted0, d0);
        counted1 = _mm512_add_pd(counted1, d1);
        d0 = zero;
        d1 = zero;
      }
      bit = _mm512_add_epi64(bit, bit);
    }
  }
  double at_risk0[kLanes], at_risk1[kLanes], obs[kLanes], expect[kLanes], var[kLanes];
  double events0[kLanes], events1[kLanes];
  _mm512_storeu_pd(events0, counted0);
  _mm512_storeu_pd(events1, counted1);
  _mm512_storeu_pd(at_risk0, r0);
  _mm512_storeu_pd(at_risk1, r1);
  _mm512_storeu_pd(obs, observed);
  _mm512_storeu_pd(expect, expected);
  _mm512_storeu_pd(var, variance);
  for (int j = 0; j < kLanes && j < count; ++j) {
    out[j].ng0 = clamp_to_int32(static_cast<int64_t>(at_risk0[j]));
    out[j].ng1 = clamp_to_int32(static_cast<int64_t>(at_risk1[j]));
    out[j].events0 = clamp_to_int32(static_cast<int64_t>(events0[j]));
    out[j].events1 = clamp_to_int32(static_cast<int64_t>(events1[j]));
    if (var[j] > 0.0) {
      const double diff = obs[j] - expect[j];
      out[j].score = static_cast<float>(diff * (diff / var[j]));
    } else {
      out[j].score = 0.0f;
    }
  }
}
#endif

}  // namespace

void logrank_lanes(const LogRankSlots& s, const uint64_t* const* group1,
                   const uint64_t* const* group0, int32_t count, LogRankResult* out,
                   [[maybe_unused]] KernelChoice kernels) {
#if BOOLSPLIT_HAVE_AVX512_VARIANT
  if (kernels.variant() == KernelVariant::avx512) {
    walk_avx512(s, group1, group0, count, out);
    return;
  }
#endif
  // One walk per vector of lanes that holds a pass: the divisions, not the
  // additions, bound this walk, so two vectors in one walk gain nothing.
  for (int v = 0; v < kLanes && v < count; v += kVectorLanes) {
#if BOOLSPLIT_HAVE_AVX2_VARIANT
    if (kernels.variant() == KernelVariant::avx2) {
      walk_avx2(s, group1 + v, group0 + v, count - v, out + v);
      continue;
    }
#endif
    walk_baseline(s, group1 + v, group0 + v, count - v, out + v);
  }
}

}  // namespace boolsplit
