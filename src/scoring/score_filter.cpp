// The order-free filter of the sum-of-squares score (see score_filter.h).
//
// Inputs:  the slots' increments and weight planes (RegressionSlots); per
//          pass its two group bitsets; the recording side's bin width,
//          penalty and bests.
// Outputs: per search the grid planes and bounds; per pass its grid tally,
//          a score interval and whether the interval decides the pass.
// Work:    the grid planes (engine work area, beside the slots' data).
#include "scoring/score_filter.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "scoring/literal_scores.h"
#include "scoring/weighted_count.h"

namespace boolsplit {

void FilterPlanes::take_storage(WorkArena& arena, int32_t slot_count) {
  slots = std::max(slot_count, 0);
  words = (slots + 63) / 64;
  value_bits = arena.take<uint64_t>(int64_t{kValuePlanes} * words);
  unbounded_bits = arena.take<uint64_t>(words);
}

namespace {

constexpr double kUnit = 0x1p-53;  // unit roundoff of double
constexpr double kFloatUnit = 0x1p-24;  // unit roundoff of float
// Half the spacing of float's subnormals: the largest error of rounding a
// double to a float that underflows.
constexpr double kFloatTiny = 0x1p-150;
// Covers the absolute errors of the few dozen double operations of one
// score that may underflow (each at most 2^-1075).
constexpr double kDoubleTiny = 0x1p-1060;
// Grid values fit 23 bits and a sign: |a| / quantum < 2^22.
constexpr int32_t kGridBits = 22;

// x moved outward by more than the rounding of the few (at most 7)
// operations that produced it from exact operands of its own size, and by
// the underflow allowance.
double up(double x) { return x + std::fabs(x) * 0x1p-50 + kDoubleTiny; }
double down(double x) { return x - std::fabs(x) * 0x1p-50 - kDoubleTiny; }

bool cpu_counts_vector_bits() {
#if BOOLSPLIT_HAVE_AVX512_VARIANT
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512vpopcntdq") && __builtin_cpu_supports("avx512f");
#else
  return false;
#endif
}

// out[p] = bits of g set in plane p, for `planes` planes of `words` words
// (plane p at base + p * words).
inline __attribute__((always_inline)) void plane_popcounts_baseline(const uint64_t* g,
                                                                    const uint64_t* base,
                                                                    int32_t planes, int32_t words,
                                                                    int64_t* out) {
  for (int32_t p = 0; p < planes; ++p) {
    const uint64_t* plane = base + int64_t{p} * words;
    int64_t hits = 0;
    for (int32_t w = 0; w < words; ++w) hits += __builtin_popcountll(g[w] & plane[w]);
    out[p] = hits;
  }
}

inline __attribute__((always_inline)) int64_t popcount_baseline(const uint64_t* g,
                                                                int32_t words) {
  int64_t hits = 0;
  for (int32_t w = 0; w < words; ++w) hits += __builtin_popcountll(g[w]);
  return hits;
}

#if BOOLSPLIT_HAVE_AVX512_VARIANT
#define BOOLSPLIT_TARGET_VPOPCNT \
  __attribute__((target("avx512f,avx512dq,avx512bw,avx512vpopcntdq,avx2,popcnt")))

BOOLSPLIT_TARGET_VPOPCNT inline int64_t lane_total(__m512i v) {
  alignas(64) int64_t parts[8];
  _mm512_store_si512(parts, v);
  int64_t sum = 0;
  for (int64_t x : parts) sum += x;
  return sum;
}

typedef long long Lanes64 __attribute__((vector_size(64)));

// Adds to acc[i] the bits of g set in plane i (planes[i], i < count) over
// words 8k..8k+7 for the `full` whole blocks, then over the words of the
// tail (mask).
template <int kCount>
BOOLSPLIT_TARGET_VPOPCNT inline __attribute__((always_inline)) void add_plane_hits(
    const uint64_t* g, const uint64_t* const* planes, int32_t full, __mmask8 tail,
    __m512i* acc) {
  for (int32_t k = 0; k < full; ++k) {
    const __m512i x = _mm512_loadu_si512(g + 8 * k);
#pragma GCC unroll 8
    for (int i = 0; i < kCount; ++i) {
      const __m512i bits = _mm512_and_si512(x, _mm512_loadu_si512(planes[i] + 8 * k));
      acc[i] = _mm512_add_epi64(acc[i], _mm512_popcnt_epi64(bits));
    }
  }
  if (tail == 0) return;
  const __m512i x = _mm512_maskz_loadu_epi64(tail, g + 8 * full);
#pragma GCC unroll 8
  for (int i = 0; i < kCount; ++i) {
    const __m512i bits = _mm512_and_si512(x, _mm512_maskz_loadu_epi64(tail, planes[i] + 8 * full));
    acc[i] = _mm512_add_epi64(acc[i], _mm512_popcnt_epi64(bits));
  }
}

// One group's grid tally in vector lanes: eight words per step, the
// popcounts of each plane added up per lane, then weighed by the plane's
// value in the lanes (exact in 64 bits) and the lanes added up once.
BOOLSPLIT_TARGET_VPOPCNT void group_tally_vpopcnt(const RegressionSlots& r,
                                                  const FilterPlanes& f, const uint64_t* g,
                                                  bool units_too, int64_t& count,
                                                  int64_t& slots, int64_t& units) {
  const int32_t words = r.words;
  const int32_t full = words / 8;
  const __mmask8 tail = static_cast<__mmask8>((1u << (words % 8)) - 1u);
  __m512i slot_acc = _mm512_setzero_si512();
  for (int32_t k = 0; k < full; ++k)
    slot_acc = _mm512_add_epi64(slot_acc, _mm512_popcnt_epi64(_mm512_loadu_si512(g + 8 * k)));
  if (tail != 0) {
    slot_acc = _mm512_add_epi64(
        slot_acc, _mm512_popcnt_epi64(_mm512_maskz_loadu_epi64(tail, g + 8 * full)));
  }
  slots = lane_total(slot_acc);
  __m512i weighed = _mm512_setzero_si512();
  for (int32_t p = 0; p < r.planes; ++p) {
    const uint64_t* plane = r.plane_bits + int64_t{p} * words;
    __m512i acc = _mm512_setzero_si512();
    add_plane_hits<1>(g, &plane, full, tail, &acc);
    weighed = _mm512_add_epi64(weighed, _mm512_mullo_epi64(acc, _mm512_set1_epi64(r.value[p])));
  }
  count = lane_total(weighed);
  if (!units_too) return;
  // the value planes eight at a time, one accumulator each
  __m512i grid = _mm512_setzero_si512();
#pragma GCC unroll 3
  for (int32_t base = 0; base < FilterPlanes::kValuePlanes; base += 8) {
    __m512i acc[8];
    const uint64_t* planes[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
      acc[i] = _mm512_setzero_si512();
      planes[i] = f.value_bits + int64_t{base + i} * words;
    }
    add_plane_hits<8>(g, planes, full, tail, acc);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
      const int32_t p = base + i;
      const __m512i w = reinterpret_cast<__m512i>(reinterpret_cast<Lanes64>(acc[i]) << p);
      grid = p + 1 < FilterPlanes::kValuePlanes ? _mm512_add_epi64(grid, w) : _mm512_sub_epi64(grid, w);
    }
  }
  units = lane_total(grid);
}
#endif

// Grid sum of a group from its popcounts against the value planes: plane
// p weighs 2^p, the top one -2^23 (two's complement). Exact: at most
// 2^31 slots of |value| <= 2^22.
int64_t grid_units(const int64_t* hits) {
  int64_t units = 0;
  for (int32_t p = 0; p + 1 < FilterPlanes::kValuePlanes; ++p) units += hits[p] * (int64_t{1} << p);
  units -= hits[FilterPlanes::kValuePlanes - 1] * (int64_t{1} << (FilterPlanes::kValuePlanes - 1));
  return units;
}

}  // namespace

void build_filter_planes(FilterPlanes& f, const RegressionSlots& r) {
  f.usable = false;
  f.vector_popcounts = cpu_counts_vector_bits();
  f.total_units = 0;
  f.residual = f.abs_a = f.abs_b = 0.0;
  std::fill_n(f.value_bits, int64_t{FilterPlanes::kValuePlanes} * f.words, uint64_t{0});
  std::fill_n(f.unbounded_bits, f.words, uint64_t{0});
  f.any_unbounded = false;
  auto finite = [&](int32_t s) { return std::isfinite(r.a[s]) && std::isfinite(r.b[s]); };
  double largest = 0.0;
  for (int32_t s = 0; s < r.slots; ++s) {
    if (!finite(s)) {
      f.unbounded_bits[s / 64] |= uint64_t{1} << (s % 64);
      f.any_unbounded = true;
      continue;
    }
    largest = std::max(largest, std::fabs(r.a[s]));
  }
  // Magnitudes far from overflow and underflow, so that every bound below
  // is a finite double and the grid step a normal one.
  if (!(largest <= 0x1p400) || (largest > 0.0 && largest < 0x1p-900)) return;
  f.quantum = largest > 0.0 ? std::ldexp(1.0, std::ilogb(largest) + 1 - kGridBits) : 1.0;
  int64_t units = 0;
  double residual = 0.0, abs_a = 0.0, abs_b = 0.0;
  for (int32_t s = 0; s < r.slots; ++s) {
    if (!finite(s)) continue;
    // a / quantum is exact (a power of two, no underflow past the checks)
    // and below 2^22 in size, so its nearest integer fits the planes; the
    // residual a - g * quantum is exact as well (a multiple of a's ulp no
    // larger than quantum / 2).
    const int64_t g = static_cast<int64_t>(std::nearbyint(r.a[s] / f.quantum));
    const uint32_t bits = static_cast<uint32_t>(g) & ((1u << FilterPlanes::kValuePlanes) - 1u);
    for (int32_t p = 0; p < FilterPlanes::kValuePlanes; ++p) {
      if ((bits >> p) & 1u) {
        f.value_bits[int64_t{p} * f.words + s / 64] |= uint64_t{1} << (s % 64);
      }
    }
    units += g;
    residual += std::fabs(r.a[s] - static_cast<double>(g) * f.quantum);
    abs_a += std::fabs(r.a[s]);
    abs_b += std::fabs(r.b[s]);
  }
  // Each is a recursive sum of r.slots terms of one sign: the computed sum
  // is within gamma_{slots} <= 2 slots u of the exact one.
  const double grow = 1.0 + 4.0 * static_cast<double>(r.slots) * kUnit + 0x1p-50;
  f.total_units = units;
  f.residual = residual * grow + kDoubleTiny;
  f.abs_a = abs_a * grow + kDoubleTiny;
  f.abs_b = abs_b * grow + kDoubleTiny;
  f.slots = r.slots;
  f.usable = f.abs_b <= 0x1p800 && f.abs_a <= 0x1p401;
}

namespace {

// One group's grid tally, word by word.
inline __attribute__((always_inline)) void group_tally_body(const RegressionSlots& r,
                                                            const FilterPlanes& f,
                                                            const uint64_t* g, bool units_too,
                                                            int64_t& count, int64_t& slots,
                                                            int64_t& units) {
  int64_t hits[32];
  plane_popcounts_baseline(g, r.plane_bits, r.planes, r.words, hits);
  count = 0;
  for (int32_t p = 0; p < r.planes; ++p) count += hits[p] * r.value[p];
  slots = popcount_baseline(g, r.words);
  if (!units_too) return;
  plane_popcounts_baseline(g, f.value_bits, FilterPlanes::kValuePlanes, f.words, hits);
  units = grid_units(hits);
}

void group_tally_baseline(const RegressionSlots& r, const FilterPlanes& f, const uint64_t* g,
                          bool units_too, int64_t& count, int64_t& slots, int64_t& units) {
  group_tally_body(r, f, g, units_too, count, slots, units);
}

#if BOOLSPLIT_HAVE_AVX2_VARIANT
// The same with the machine's popcount instruction.
BOOLSPLIT_TARGET_AVX2 void group_tally_popcnt(const RegressionSlots& r, const FilterPlanes& f,
                                              const uint64_t* g, bool units_too,
                                              int64_t& count, int64_t& slots, int64_t& units) {
  group_tally_body(r, f, g, units_too, count, slots, units);
}
#endif

enum class GridKernel { baseline, popcnt, vpopcnt };

void group_tally(GridKernel kernel, const RegressionSlots& r, const FilterPlanes& f,
                 const uint64_t* g, bool units_too, int64_t& count, int64_t& slots,
                 int64_t& units) {
  switch (kernel) {
#if BOOLSPLIT_HAVE_AVX512_VARIANT
    case GridKernel::vpopcnt:
      group_tally_vpopcnt(r, f, g, units_too, count, slots, units);
      return;
#endif
#if BOOLSPLIT_HAVE_AVX2_VARIANT
    case GridKernel::popcnt:
      group_tally_popcnt(r, f, g, units_too, count, slots, units);
      return;
#endif
    default:
      break;
  }
  group_tally_baseline(r, f, g, units_too, count, slots, units);
}

}  // namespace

void grid_tally_lanes(const RegressionSlots& r, const FilterPlanes& f,
                      const uint64_t* const* expr_group, const uint64_t* const* trans_group,
                      const bool* skip, int32_t count, GridTally* out, KernelChoice kernels) {
  // the AVX2 and AVX-512 variants both run the popcount instruction
  GridKernel vector = kernels.variant() == KernelVariant::baseline ? GridKernel::baseline
                                                                    : GridKernel::popcnt;
  if (f.vector_popcounts && kernels.variant() == KernelVariant::avx512) vector = GridKernel::vpopcnt;
  for (int32_t j = 0; j < count; ++j) {
    if (skip[j]) continue;
    GridTally& t = out[j];
    t.unbounded = false;
    if (f.any_unbounded) {
      for (int32_t w = 0; w < f.words && !t.unbounded; ++w)
        t.unbounded = ((expr_group[j][w] | trans_group[j][w]) & f.unbounded_bits[w]) != 0;
    }
    group_tally(vector, r, f, expr_group[j], true, t.count[0], t.slots[0], t.units[0]);
    group_tally(vector, r, f, trans_group[j], false, t.count[1], t.slots[1], t.units[1]);
    if (t.slots[0] + t.slots[1] == r.slots) {
      // The groups are disjoint (split_slots), so together every slot.
      t.units[1] = f.total_units - t.units[0];
    } else {
      int64_t unused_count = 0, unused_slots = 0;
      group_tally(vector, r, f, trans_group[j], true, unused_count, unused_slots, t.units[1]);
    }
  }
}

// The bound. Write e, t for the two groups, Ne, Nt > 0 their weighted
// counts (exact integers below 2^53, so exact as doubles), N = Ne + Nt,
// and ea, ta, eb, tb the ordered double sums of a and b the literal
// routine computes; u = 2^-53, uf = 2^-24.
//
// (Slots of non-finite a or b are left out of the grid and the sums of
// sizes; a pass whose groups hold one is not bounded.)
// 1. The sums of a. The ordered sum of m terms is a recursive sum from
//    +0.0: |ea - sum_e a| <= gamma_{m-1} sum_e |a|, gamma_k = k u / (1 - k u)
//    <= 2 m u. The grid: sum_e a = quantum * G_e + sum_e r with the exact
//    integer G_e and |r| <= quantum / 2 per slot. So ea lies within Re of
//    Ce = quantum * G_e (exact in double: |G_e| < 2^53, quantum a power of
//    two), where Re + Rt <= R = residual + gamma_n abs_a (the groups are
//    disjoint; both sums over all n slots bound their parts).
// 2. The exact value of the formula at the computed sums. The literal
//    routine computes tss = (eb + tb) - (ea + ta)^2 / N, W = We + Wt with
//    We = eb - ea * (ea / Ne), then between = float(tss - float(W)). With
//    exact arithmetic the sums of squares cancel:
//      D* = ea^2/Ne + ta^2/Nt - (ea + ta)^2/N = L^2 / (Ne Nt N),
//      L = Nt ea - Ne ta,
//    and over the box of step 1, L lies within Nt Re + Ne Rt <=
//    max(Ne, Nt) R of Lc = Nt Ce - Ne Ct; so D* lies between the squares
//    of the nearest and farthest |L| (0 when the range holds 0) over
//    Ne Nt N.
// 3. The roundings of the formula, with SA >= |ea| + |ta|, Q >= |eb| +
//    |tb| (Q = (1 + gamma_n) abs_b: the groups are disjoint), PE = ea^2/Ne,
//    PT = ta^2/Nt, PS = SA^2/N:
//      s = ea + ta, s*s, /N:          (1+u)^4 - 1 <= 4.01 u of PS
//      eb + tb, then tss's difference: u Q, then u (Q + PS) (1 + 5u)
//      each We: ea / Ne, the product: 2.01 u PE; the difference u (|eb| + PE)
//      We + Wt:                       u (Q + PE + PT)
//      float(W):                      uf (Q + PE + PT) (1 + 8u) + 2^-150
//      tss - float(W):                u (Q + PS + (1 + uf)(Q + PE + PT))
//    (float(W) rounds relatively only while |W| is inside float's range:
//    the bound needs Q + PE + PT < 2^127.) In all the computed difference
//    lies within
//      E = (uf + 32 u) (Q + PE + PT + PS) + 2^-150 (+ the underflow allowance)
//    of D* (the coefficients of u add up to under 7 per magnitude; 32
//    covers them with the roundings of E's own computation).
// 4. The rest is monotone. between = float(d) and then float(between / N)
//    (in double) are nondecreasing functions of the computed difference d,
//    so applying the same operations to the ends of [D*lo - E, D*hi + E]
//    gives the ends of the score's interval; the balance weight multiplies
//    the score by a number >= 0 fixed by the exact counts, again monotone.
bool score_interval(const FilterPlanes& f, const GridTally& t, ScoreInterval& out) {
  out.exact = false;
  SplitTally counts;
  counts.expr.count = t.count[0];
  counts.trans.count = t.count[1];
  if (!(t.count[0] > 0 && t.count[1] > 0)) {
    // An empty (or negative) group scores 0 whatever the sums.
    const float exact = sum_of_squares_score(counts, out.nexp, out.ntrn);
    out.lo = out.hi = exact;
    out.exact = true;
    return true;
  }
  out.nexp = clamp_to_int32(t.count[0]);
  out.ntrn = clamp_to_int32(t.count[1]);
  constexpr int64_t kExact = int64_t{1} << 53;
  if (!f.usable || t.unbounded || t.count[0] >= kExact || t.count[1] >= kExact ||
      t.count[0] + t.count[1] >= kExact) {
    return false;
  }
  const double ne = static_cast<double>(t.count[0]);
  const double nt = static_cast<double>(t.count[1]);
  const double n = ne + nt;  // exact: an integer below 2^53
  const double gamma = 4.0 * static_cast<double>(f.slots) * kUnit;  // >= gamma_n, with room
  // step 1
  const double r = up(f.residual + gamma * f.abs_a);
  const double ce = static_cast<double>(t.units[0]) * f.quantum;
  const double ct = static_cast<double>(t.units[1]) * f.quantum;
  // step 2: Lc and its radius (the two products and the difference round
  // by at most 3 u of |Nt Ce| + |Ne Ct| in all)
  const double lc = nt * ce - ne * ct;
  const double lr =
      up(std::max(ne, nt) * r + 4.0 * kUnit * (std::fabs(nt * ce) + std::fabs(ne * ct)));
  const double l_lo = down(lc - lr);
  const double l_hi = up(lc + lr);
  const double far = std::max(std::fabs(l_lo), std::fabs(l_hi));
  const double near = (l_lo <= 0.0 && l_hi >= 0.0) ? 0.0 : std::min(std::fabs(l_lo), std::fabs(l_hi));
  const double den = ne * nt * n;
  const double d_lo = down(near * near / den);
  const double d_hi = up(far * far / den);
  // step 3
  const double ea = std::fabs(ce) + r;
  const double ta = std::fabs(ct) + r;
  const double sa = ea + ta;
  const double q = up(f.abs_b * (1.0 + gamma));
  const double magnitude = up(q + ea * ea / ne + ta * ta / nt + sa * sa / n);
  // float(W) must not overflow: |W| <= Q + PE + PT stays below float's
  // range, or W's rounding is no longer relative (its infinity decides the
  // score).
  if (!(magnitude < 0x1p127)) return false;
  const double e = up((kFloatUnit + 32.0 * kUnit) * magnitude) + kFloatTiny;
  const double lo = down(d_lo - e);
  const double hi = up(d_hi + e);
  if (!std::isfinite(lo) || !std::isfinite(hi)) return false;
  // step 4: the literal routine's last two roundings on both ends
  const float between_lo = static_cast<float>(lo);
  const float between_hi = static_cast<float>(hi);
  out.lo = static_cast<float>(static_cast<double>(between_lo) / n);
  out.hi = static_cast<float>(static_cast<double>(between_hi) / n);
  out.exact = out.lo == out.hi && out.lo != 0.0f;
  return true;
}

int32_t histogram_bin(double value, float binw) {
  const double q = value / double{binw};
  if (std::isnan(q)) return 1;
  if (q >= kHistBins - 1) return kHistBins;
  if (q < 0.0) return 1;
  return static_cast<int32_t>(q) + 1;
}

bool decided_by_bounds(const RecordBounds& b, int32_t size, double lo, double hi) {
  if (size < 1 || size > kMaxModel) return false;
  const float binw = *b.binw;
  if (!(binw > 0.0f) || !std::isfinite(binw) || std::isnan(lo) || std::isnan(hi)) return false;
  if (histogram_bin(lo, binw) != histogram_bin(hi, binw)) return false;
  // the size's best: taken by a value above it
  if (!(hi <= double{b.size_best[size]})) return false;
  // the running best: taken by a penalised value at least as high
  // (penalised_value's arithmetic, monotone in the value)
  const double penalised = hi - static_cast<double>(size) * double{*b.working_pen};
  return penalised < double{*b.running_best};
}

}  // namespace boolsplit
