// Ordered group sums of several passes in vector lanes (see
// ordered_group_sums.h), and the sum-of-squares score from them.
//
// Inputs:  y, wt, the slot order; per call kLanes pairs of group bitsets.
// Outputs: per lane the two group tallies; the score.
// Work:    the per-slot increments and weight planes (engine work area).
#include "scoring/ordered_group_sums.h"

#include <algorithm>

#include "scoring/avx512_lanes.h"
#include "scoring/weighted_count.h"
#include "scoring/within_sums.h"

namespace boolsplit {

static_assert(kVectorLanes == 4 && kLanes == 8,
              "the lane initialisers below spell out two vectors of four lanes");

void RegressionSlots::take_storage(WorkArena& arena, int32_t slot_count) {
  slots = std::max(slot_count, 0);
  words = (slots + 63) / 64;
  a = arena.take<double>(slots);
  b = arena.take<double>(slots);
  plane_bits = arena.take<uint64_t>(int64_t{32} * words);
}

int32_t regression_slot_order(const float* y, const int32_t* wt, int32_t n, int32_t* slot_obs) {
  int32_t slots = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (wt[i] != 0 && !(y[i] < 0.0f)) slot_obs[slots++] = i;
  }
  return slots;
}

void build_regression_slots(RegressionSlots& r, const float* y, const int32_t* wt,
                            const int32_t* slot_obs) {
  uint32_t seen_bits = 0;
  for (int32_t s = 0; s < r.slots; ++s) {
    const int32_t i = slot_obs[s];
    const double yd = y[i];
    r.a[s] = static_cast<double>(wt[i]) * yd;
    r.b[s] = yd * r.a[s];
    seen_bits |= static_cast<uint32_t>(wt[i]);
  }
  r.planes = 0;
  for (int32_t bit = 0; bit < 32; ++bit) {
    if (((seen_bits >> bit) & 1u) == 0) continue;
    uint64_t* plane = r.plane_bits + int64_t{r.planes} * r.words;
    std::fill_n(plane, r.words, uint64_t{0});
    for (int32_t s = 0; s < r.slots; ++s) {
      if ((static_cast<uint32_t>(wt[slot_obs[s]]) >> bit) & 1u)
        plane[s / 64] |= uint64_t{1} << (s % 64);
    }
    // two's complement: the top bit weighs -2^31
    r.value[r.planes++] = bit == 31 ? -(int64_t{1} << 31) : int64_t{1} << bit;
  }
}

namespace {

// Sums of a and b over each lane's two groups, slot by slot: lanes 0-3
// in the first vector of each sum, lanes 4-7 in the second (two
// independent chains of additions per sum).
inline __attribute__((always_inline)) void ordered_sums(const RegressionSlots& r,
                                                        const uint64_t* const* eg,
                                                        const uint64_t* const* tg,
                                                        SplitTally* out) {
  const LaneDoubles zero = {0.0, 0.0, 0.0, 0.0};
  LaneDoubles ea0 = zero, eb0 = zero, ta0 = zero, tb0 = zero;
  LaneDoubles ea1 = zero, eb1 = zero, ta1 = zero, tb1 = zero;
  for (int32_t w = 0; w < r.words; ++w) {
    const LaneBits e0 = {eg[0][w], eg[1][w], eg[2][w], eg[3][w]};
    const LaneBits t0 = {tg[0][w], tg[1][w], tg[2][w], tg[3][w]};
    const LaneBits e1 = {eg[4][w], eg[5][w], eg[6][w], eg[7][w]};
    const LaneBits t1 = {tg[4][w], tg[5][w], tg[6][w], tg[7][w]};
    const LaneBits either = e0 | t0 | e1 | t1;
    if ((either[0] | either[1] | either[2] | either[3]) == 0) continue;
    const int32_t base = w * 64;
    const int32_t bits = std::min(64, r.slots - base);
    const double* a = r.a + base;
    const double* b = r.b + base;
    LaneBits bit = {1, 1, 1, 1};
    for (int32_t i = 0; i < bits; ++i) {
      const LaneBits av = (LaneBits)(LaneDoubles{a[i], a[i], a[i], a[i]});
      const LaneBits bv = (LaneBits)(LaneDoubles{b[i], b[i], b[i], b[i]});
      const LaneBits in_e0 = (LaneBits)((e0 & bit) == bit);
      const LaneBits in_t0 = (LaneBits)((t0 & bit) == bit);
      const LaneBits in_e1 = (LaneBits)((e1 & bit) == bit);
      const LaneBits in_t1 = (LaneBits)((t1 & bit) == bit);
      ea0 += (LaneDoubles)(av & in_e0);
      eb0 += (LaneDoubles)(bv & in_e0);
      ta0 += (LaneDoubles)(av & in_t0);
      tb0 += (LaneDoubles)(bv & in_t0);
      ea1 += (LaneDoubles)(av & in_e1);
      eb1 += (LaneDoubles)(bv & in_e1);
      ta1 += (LaneDoubles)(av & in_t1);
      tb1 += (LaneDoubles)(bv & in_t1);
      bit += bit;
    }
  }
  for (int j = 0; j < kVectorLanes; ++j) {
    out[j].expr.sum = ea0[j];
    out[j].expr.ssq = eb0[j];
    out[j].trans.sum = ta0[j];
    out[j].trans.ssq = tb0[j];
    out[j + kVectorLanes].expr.sum = ea1[j];
    out[j + kVectorLanes].expr.ssq = eb1[j];
    out[j + kVectorLanes].trans.sum = ta1[j];
    out[j + kVectorLanes].trans.ssq = tb1[j];
  }
}

inline __attribute__((always_inline)) int64_t weighted_count(const RegressionSlots& r,
                                                             const uint64_t* group) {
  int64_t count = 0;
  for (int32_t p = 0; p < r.planes; ++p) {
    const uint64_t* plane = r.plane_bits + int64_t{p} * r.words;
    int64_t hits = 0;
    for (int32_t w = 0; w < r.words; ++w) hits += __builtin_popcountll(group[w] & plane[w]);
    count += hits * r.value[p];
  }
  return count;
}

inline __attribute__((always_inline)) void tally_body(const RegressionSlots& r,
                                                      const uint64_t* const* eg,
                                                      const uint64_t* const* tg,
                                                      SplitTally* out) {
  ordered_sums(r, eg, tg, out);
  for (int j = 0; j < kLanes; ++j) {
    out[j].expr.count = weighted_count(r, eg[j]);
    out[j].trans.count = weighted_count(r, tg[j]);
  }
}

void tally_baseline(const RegressionSlots& r, const uint64_t* const* eg,
                    const uint64_t* const* tg, SplitTally* out) {
  tally_body(r, eg, tg, out);
}

#if BOOLSPLIT_HAVE_AVX2_VARIANT
BOOLSPLIT_TARGET_AVX2 void tally_avx2(const RegressionSlots& r, const uint64_t* const* eg,
                                      const uint64_t* const* tg, SplitTally* out) {
  tally_body(r, eg, tg, out);
}
#endif

#if BOOLSPLIT_HAVE_AVX512_VARIANT
typedef unsigned long long Words8 __attribute__((vector_size(64)));

// Bits set in each of the eight 64-bit lanes: a table lookup per nibble,
// the bytes added up per lane.
BOOLSPLIT_TARGET_AVX512 inline __attribute__((always_inline)) __m512i lane_popcounts(
    __m512i x) {
  const __m512i nibble = _mm512_set1_epi8(0x0F);
  // bits set in 0..15, as bytes, in each 128-bit part
  const __m512i table = _mm512_set4_epi32(0x04030302, 0x03020201, 0x03020201, 0x02010100);
  const __m512i high = reinterpret_cast<__m512i>(reinterpret_cast<Words8>(x) >> 4);
  const __m512i lo = _mm512_shuffle_epi8(table, _mm512_and_si512(x, nibble));
  const __m512i hi = _mm512_shuffle_epi8(table, _mm512_and_si512(high, nibble));
  return _mm512_sad_epu8(_mm512_add_epi8(lo, hi), _mm512_setzero_si512());
}

// tally_body with all eight lanes in one register. The sums: slot i is in
// lane j's group when bit i of the lane's word is set, a mask register
// straight from the eight words; the lanes outside the mask keep their
// sum, as adding +0.0 keeps it (a sum that starts at +0.0 is never -0.0);
// one chain of additions per sum, in slot order as everywhere. The counts:
// per word and weight plane, the group's bits in the plane times the
// plane's value, exact in 64 bits as weighted_count's.
BOOLSPLIT_TARGET_AVX512 void tally_avx512(const RegressionSlots& r, const uint64_t* const* eg,
                                          const uint64_t* const* tg, SplitTally* out) {
  __m512d ea = _mm512_setzero_pd(), eb = ea, ta = ea, tb = ea;
  __m512i ecount = _mm512_setzero_si512(), tcount = ecount;
  for (int32_t w = 0; w < r.words; ++w) {
    const __m512i e = lane_words(eg, w);
    const __m512i t = lane_words(tg, w);
    const __m512i either = _mm512_or_si512(e, t);
    if (_mm512_test_epi64_mask(either, either) == 0) continue;
    for (int32_t p = 0; p < r.planes; ++p) {
      const __m512i plane = _mm512_set1_epi64(
          static_cast<long long>(r.plane_bits[int64_t{p} * r.words + w]));
      const __m512i value = _mm512_set1_epi64(r.value[p]);
      ecount = _mm512_add_epi64(
          ecount, _mm512_mullo_epi64(lane_popcounts(_mm512_and_si512(e, plane)), value));
      tcount = _mm512_add_epi64(
          tcount, _mm512_mullo_epi64(lane_popcounts(_mm512_and_si512(t, plane)), value));
    }
    const int32_t base = w * 64;
    const int32_t bits = std::min(64, r.slots - base);
    const double* a = r.a + base;
    const double* b = r.b + base;
    __m512i bit = _mm512_set1_epi64(1);
    for (int32_t i = 0; i < bits; ++i) {
      const __mmask8 in_e = _mm512_test_epi64_mask(e, bit);
      const __mmask8 in_t = _mm512_test_epi64_mask(t, bit);
      const __m512d av = _mm512_set1_pd(a[i]);
      const __m512d bv = _mm512_set1_pd(b[i]);
      ea = _mm512_mask_add_pd(ea, in_e, ea, av);
      eb = _mm512_mask_add_pd(eb, in_e, eb, bv);
      ta = _mm512_mask_add_pd(ta, in_t, ta, av);
      tb = _mm512_mask_add_pd(tb, in_t, tb, bv);
      bit = _mm512_add_epi64(bit, bit);
    }
  }
  double sums[4][kLanes];
  _mm512_storeu_pd(sums[0], ea);
  _mm512_storeu_pd(sums[1], eb);
  _mm512_storeu_pd(sums[2], ta);
  _mm512_storeu_pd(sums[3], tb);
  long long counts[2][kLanes];
  _mm512_storeu_si512(counts[0], ecount);
  _mm512_storeu_si512(counts[1], tcount);
  for (int j = 0; j < kLanes; ++j) {
    out[j].expr.count = counts[0][j];
    out[j].expr.sum = sums[0][j];
    out[j].expr.ssq = sums[1][j];
    out[j].trans.count = counts[1][j];
    out[j].trans.sum = sums[2][j];
    out[j].trans.ssq = sums[3][j];
  }
}
#endif

}  // namespace

void tally_split_lanes(const RegressionSlots& r, const uint64_t* const* expr_group,
                       const uint64_t* const* trans_group, SplitTally* out,
                       KernelChoice kernels) {
  switch (kernels.variant()) {
#if BOOLSPLIT_HAVE_AVX512_VARIANT
    case KernelVariant::avx512:
      tally_avx512(r, expr_group, trans_group, out);
      return;
#endif
#if BOOLSPLIT_HAVE_AVX2_VARIANT
    case KernelVariant::avx2:
      tally_avx2(r, expr_group, trans_group, out);
      return;
#endif
    default:
      break;
  }
  tally_baseline(r, expr_group, trans_group, out);
}

float sum_of_squares_score(const SplitTally& t, int32_t& nexp, int32_t& ntrn) {
  nexp = clamp_to_int32(t.expr.count);
  ntrn = clamp_to_int32(t.trans.count);
  const int64_t total = t.expr.count + t.trans.count;
  double tss = 0.0;
  if (total > 0) {
    const double s = t.expr.sum + t.trans.sum;
    const double q = t.expr.ssq + t.trans.ssq;
    tss = q - (s * s) / static_cast<double>(total);
  }
  if (!(t.expr.count > 0 && t.trans.count > 0)) return 0.0f;
  const double expr_w = within_ss(t.expr.sum, t.expr.ssq, t.expr.count);
  const double trans_w = within_ss(t.trans.sum, t.trans.ssq, t.trans.count);
  const float within = static_cast<float>(expr_w + trans_w);
  const float between = static_cast<float>(tss - static_cast<double>(within));
  return static_cast<float>(static_cast<double>(between) / static_cast<double>(total));
}

}  // namespace boolsplit
