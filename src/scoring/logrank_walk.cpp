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
  close_begin = arena.take<int32_t>(int64_t{words} + 1);
  close_prefix = arena.take<uint64_t>(slots);
  close_slots = arena.take<double>(slots);
  close_inverse = arena.take<double>(slots);
  close_events = arena.take<double>(slots);
  close_share = arena.take<double>(slots);
  counted_bits = arena.take<uint64_t>(words);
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
  bool unit = true;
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
    unit = unit && w == 1;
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

  // The closes with events of each word and its event slots up to the
  // last close with events; with unit weights N at a close is its slot
  // number from 1 and D the event slots since the previous close with
  // events (the closes in between hold none).
  s.unit = unit && s.slots < (int32_t{1} << 26);
  int32_t last_close = -1;
  for (int32_t i = 0; i < s.slots; ++i) {
    if (s.closes[i] != 0) last_close = i;
  }
  int32_t close = 0;
  double tie_events = 0.0;
  for (int32_t w = 0; w < s.words; ++w) {
    s.close_begin[w] = close;
    uint64_t counted = 0;
    const int32_t base = w * 64;
    const int32_t bits = std::min(64, s.slots - base);
    for (int32_t i = 0; i < bits; ++i) {
      const bool is_event = s.event_weight[base + i] != 0.0;
      if (is_event) {
        if (base + i <= last_close) counted |= uint64_t{1} << i;
        tie_events += 1.0;
      }
      if (s.closes[base + i] == 0) continue;
      const double at_risk = static_cast<double>(base + i + 1);
      s.close_prefix[close] = ~uint64_t{0} >> (63 - i);
      s.close_slots[close] = at_risk;
      s.close_inverse[close] = 1.0 / at_risk;
      s.close_events[close] = tie_events;
      // logrnk_'s (nn - d) / (nn - 1) where both groups hold every slot;
      // 0 where nn is 1, which adds a variance share of 0, as logrnk_
      // adds none
      s.close_share[close] = at_risk > 1.0 ? (at_risk - tie_events) / (at_risk - 1.0) : 0.0;
      tie_events = 0.0;
      ++close;
    }
    s.counted_bits[w] = counted;
  }
  s.close_begin[s.words] = close;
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

// x / b rounded to nearest, for whole numbers 0 <= x < 2^52 and
// 1 <= b < 2^50, from y = 1 / b rounded to nearest; any other lane gives
// some value the caller discards. q = x * y is within 2 ulps of x / b; the
// remainder r = x - b q is then a multiple of ulp(q) below 2^53 ulps, so
// the fused multiply-add gives it exactly; q + r y is x / b + e with
// |e| < 2^-104 x / b, and x / b lies farther than 2^-54 x / b / b from the
// nearest midpoint between doubles (it is never one: a quotient of whole
// numbers below 2^53 that a double can hold has at most 53 significant
// bits), so rounding q + r y once gives the rounding of x / b.
BOOLSPLIT_TARGET_AVX512 inline __attribute__((always_inline)) __m512d exact_quotient(
    __m512d x, __m512d b, __m512d y) {
  const __m512d q = _mm512_mul_pd(x, y);
  const __m512d r = _mm512_fnmadd_pd(q, b, x);
  return _mm512_fmadd_pd(r, y, q);
}

// The slots of word w that exist, in every element.
BOOLSPLIT_TARGET_AVX512 inline __attribute__((always_inline)) __m512i word_slots(
    const LogRankSlots& s, int32_t w) {
  const int32_t bits = std::min(64, s.slots - w * 64);
  return _mm512_set1_epi64(static_cast<long long>(~uint64_t{0} >> (64 - bits)));
}

// Results from the integer counts of each group (slots, counted events)
// and the float sums of the closes.
BOOLSPLIT_TARGET_AVX512 inline __attribute__((always_inline)) void counted_results(
    __m512i slots0, __m512i slots1, __m512i events0, __m512i events1, __m512d expected,
    __m512d variance, int32_t count, LogRankResult* out) {
  int64_t at_risk0[kLanes], at_risk1[kLanes], counted0[kLanes], counted1[kLanes];
  double expect[kLanes], var[kLanes];
  _mm512_storeu_si512(at_risk0, slots0);
  _mm512_storeu_si512(at_risk1, slots1);
  _mm512_storeu_si512(counted0, events0);
  _mm512_storeu_si512(counted1, events1);
  _mm512_storeu_pd(expect, expected);
  _mm512_storeu_pd(var, variance);
  for (int j = 0; j < kLanes && j < count; ++j) {
    out[j].ng0 = clamp_to_int32(at_risk0[j]);
    out[j].ng1 = clamp_to_int32(at_risk1[j]);
    out[j].events0 = clamp_to_int32(counted0[j]);
    out[j].events1 = clamp_to_int32(counted1[j]);
    if (var[j] > 0.0) {
      // the observed events: the value-1 group's counted events, a sum of
      // whole numbers in any order
      const double diff = static_cast<double>(counted1[j]) - expect[j];
      out[j].score = static_cast<float>(diff * (diff / var[j]));
    } else {
      out[j].score = 0.0f;
    }
  }
}

// The walk of passes whose two groups hold every slot between them (none
// screened out): at every close nn is the close's N and d its D, the same
// in all lanes, so only r1 is counted (r0 = N - r1) and the quotients
// take the close's reciprocal of N. With d = 1 the expected share is
// r1 / N and the variance share (r1 / N) (r0 / N); otherwise (r1 d) / N
// and ((share (r1 / N)) (r0 / N)) d with share = (N - d) / (N - 1) from
// the table, each rounding as logrnk_'s. Every share is at least +0.0 and
// never NaN (N >= 1, and the share is 0 at N = 1), so adding all of them
// leaves the sums as logrnk_'s conditions leave them. False, with nothing
// written, when the groups of some lane miss a slot; that is known before
// the walk, so such a batch costs the slot walk and a look at its words.
BOOLSPLIT_TARGET_AVX512_POPCOUNT bool complete_walk_avx512(const LogRankSlots& s,
                                                           const uint64_t* const* g1,
                                                           const uint64_t* const* g0,
                                                           int32_t count, LogRankResult* out) {
  for (int32_t w = 0; w < s.words; ++w) {
    const __m512i all = word_slots(s, w);
    const __m512i m1 = _mm512_and_si512(lane_words(g1, w), all);
    const __m512i m0 = _mm512_and_si512(lane_words(g0, w), all);
    if (_mm512_cmpneq_epi64_mask(m0, _mm512_xor_si512(m1, all)) != 0) return false;
  }
  const __m512i none = _mm512_setzero_si512();
  __m512i before1 = none, before0 = none;  // slots of each group before the word
  __m512i counted1 = none, counted0 = none;
  __m512d expected = _mm512_setzero_pd(), variance = _mm512_setzero_pd();
  for (int32_t w = 0; w < s.words; ++w) {
    const __m512i all = word_slots(s, w);
    const __m512i m1 = _mm512_and_si512(lane_words(g1, w), all);
    const __m512i m0 = _mm512_and_si512(lane_words(g0, w), all);
    const int32_t end = s.close_begin[w + 1];
    for (int32_t k = s.close_begin[w]; k < end; ++k) {
      const __m512i upto = _mm512_set1_epi64(static_cast<long long>(s.close_prefix[k]));
      const __m512d r1 = _mm512_cvtepi64_pd(
          _mm512_add_epi64(before1, _mm512_popcnt_epi64(_mm512_and_si512(m1, upto))));
      const __m512d nn = _mm512_set1_pd(s.close_slots[k]);
      const __m512d inverse = _mm512_set1_pd(s.close_inverse[k]);
      const __m512d r0 = _mm512_sub_pd(nn, r1);
      const __m512d q1 = exact_quotient(r1, nn, inverse);
      const __m512d q0 = exact_quotient(r0, nn, inverse);
      const double tie = s.close_events[k];
      if (tie == 1.0) {
        expected = _mm512_add_pd(expected, q1);
        variance = _mm512_add_pd(variance, _mm512_mul_pd(q1, q0));
      } else {
        const __m512d d = _mm512_set1_pd(tie);
        const __m512d share = _mm512_set1_pd(s.close_share[k]);
        expected = _mm512_add_pd(expected, exact_quotient(_mm512_mul_pd(r1, d), nn, inverse));
        variance = _mm512_add_pd(
            variance, _mm512_mul_pd(_mm512_mul_pd(_mm512_mul_pd(share, q1), q0), d));
      }
    }
    const __m512i counts = _mm512_set1_epi64(static_cast<long long>(s.counted_bits[w]));
    before1 = _mm512_add_epi64(before1, _mm512_popcnt_epi64(m1));
    before0 = _mm512_add_epi64(before0, _mm512_popcnt_epi64(m0));
    counted1 = _mm512_add_epi64(counted1, _mm512_popcnt_epi64(_mm512_and_si512(m1, counts)));
    counted0 = _mm512_add_epi64(counted0, _mm512_popcnt_epi64(_mm512_and_si512(m0, counts)));
  }
  counted_results(before0, before1, counted0, counted1, expected, variance, count, out);
  return true;
}

BOOLSPLIT_TARGET_AVX512 void quotients_avx512(const double* x, const double* b,
                                              const double* y, double* q) {
  _mm512_storeu_pd(q, exact_quotient(_mm512_loadu_pd(x), _mm512_loadu_pd(b),
                                     _mm512_loadu_pd(y)));
}
#endif

}  // namespace

void exact_quotients(const double* x, const double* b, const double* y, double* q) {
#if BOOLSPLIT_HAVE_AVX512_VARIANT
  if (machine_counts_lane_bits()) {
    quotients_avx512(x, b, y, q);
    return;
  }
#endif
  for (int j = 0; j < kLanes; ++j) q[j] = x[j] / b[j];
}

void logrank_lanes(const LogRankSlots& s, const uint64_t* const* group1,
                   const uint64_t* const* group0, int32_t count, LogRankResult* out,
                   [[maybe_unused]] KernelChoice kernels) {
#if BOOLSPLIT_HAVE_AVX512_VARIANT
  if (kernels.variant() == KernelVariant::avx512) {
    if (!s.unit || !machine_counts_lane_bits() ||
        !complete_walk_avx512(s, group1, group0, count, out)) {
      walk_avx512(s, group1, group0, count, out);
    }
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
