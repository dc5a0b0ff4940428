// Packed bitsets of the data and the split of the slots by one pass.
//
// Inputs:  row-form data with its stride, the slot order (observation of
//          each slot), the lists of a pass in plain numbering.
// Outputs: the bitsets (once per search); per pass two slot bitsets.
// Work:    the bitsets live in the engine's work area (with the slots in
//          row order, while they are built); a pass needs only
//          the bitset rows of its members (the caller's SplitScratch).
#include "scoring/observation_bitsets.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif


namespace boolsplit {

void ObservationBitsets::take_storage(WorkArena& arena, int32_t slot_count, int32_t var_count) {
  slots = std::max(slot_count, 0);
  words = (slots + 63) / 64;
  nvars = std::max(var_count, 0);
  rows = arena.take<uint64_t>(int64_t{nvars} * 3 * words);
  any_missing = arena.take<uint8_t>(nvars);
  all = arena.take<uint64_t>(words);
  by_row = arena.take<int64_t>(slots);
}

void build_observation_bitsets(ObservationBitsets& b, const int32_t* rowform, int64_t stride,
                               const int32_t* slot_obs) {
  const int64_t words = b.words;
  std::fill_n(b.rows, int64_t{b.nvars} * 3 * words, uint64_t{0});
  std::fill_n(b.all, words, uint64_t{0});
  for (int32_t s = 0; s < b.slots; ++s) b.all[s / 64] |= uint64_t{1} << (s % 64);
  std::fill_n(b.any_missing, b.nvars, uint8_t{0});
  // The slots in the order of their rows, so that the row form is read
  // front to back whatever the slot order (survival slots follow the times).
  int64_t* by_row = b.by_row;
  for (int32_t s = 0; s < b.slots; ++s) by_row[s] = int64_t{slot_obs[s]} << 32 | s;
  std::sort(by_row, by_row + b.slots);
  for (int32_t i = 0; i < b.slots; ++i) {
    const int64_t key = by_row[i];
    const int32_t s = static_cast<int32_t>(key & 0xFFFFFFFF);
    const int32_t* row = rowform + (key >> 32) * stride;
    const uint64_t bit = uint64_t{1} << (s % 64);
    const int64_t at = s / 64;
    for (int32_t v = 1; v <= b.nvars; ++v) {
      uint64_t* sat0 = b.rows + (int64_t{v - 1} * 3) * words;
      const int32_t value = row[v - 1];
      if (value == -1) {
        sat0[2 * words + at] |= bit;
        b.any_missing[v - 1] = 1;
        continue;
      }
      if (value != 1) sat0[at] |= bit;
      if (value != 0) sat0[words + at] |= bit;
    }
  }
}

namespace {

bool gather_rows(const ObservationBitsets& b, const ScoredList& list, int32_t lit,
                 bool with_missing, ListRows& r) {
  r.terms = std::min(std::max(list.count, 0), kMaxTerms);
  r.nmiss = 0;
  int32_t at = 0;
  for (int32_t t = 0; t < r.terms; ++t) {
    const int32_t length = term_length(list.sizes[t]);
    if (length > kMaxMembers - at) return false;
    r.length[t] = length;
    for (int32_t k = 0; k < length; ++k) {
      const int32_t v = list.members[at + k];
      if (v < 1 || v > b.nvars) return false;
      r.sat[at + k] = b.satisfies(v, lit);
      if (with_missing && b.any_missing[v - 1] != 0) r.miss[r.nmiss++] = b.missing(v);
    }
    at += length;
  }
  return true;
}

// out = the slots where some term of the list is satisfied, term by term
// over all words (a term of no members is satisfied everywhere).
inline __attribute__((always_inline)) void any_term(const ListRows& r, int64_t words,
                                                    const uint64_t* all, uint64_t* out) {
  std::fill_n(out, words, uint64_t{0});
  const uint64_t* const* row = r.sat;
  for (int32_t t = 0; t < r.terms; row += r.length[t], ++t) {
    switch (r.length[t]) {
      case 0:
        for (int64_t w = 0; w < words; ++w) out[w] |= all[w];
        break;
      case 1:
        for (int64_t w = 0; w < words; ++w) out[w] |= row[0][w];
        break;
      case 2:
        for (int64_t w = 0; w < words; ++w) out[w] |= row[0][w] & row[1][w];
        break;
      case 3:
        for (int64_t w = 0; w < words; ++w) out[w] |= row[0][w] & row[1][w] & row[2][w];
        break;
      default:
        for (int64_t w = 0; w < words; ++w) {
          uint64_t term = row[0][w];
          for (int32_t k = 1; k < r.length[t]; ++k) term &= row[k][w];
          out[w] |= term;
        }
    }
  }
}

// The groups from the gathered rows: satisfied-term sets first (the rows
// hold no bit past the last slot), then the screen and the groups word by
// word.
inline __attribute__((always_inline)) void split_body(const ObservationBitsets& b,
                                                      const ListRows& e, const ListRows& t,
                                                      bool has_expr, bool has_trans,
                                                      uint64_t* first, uint64_t* second) {
  const int64_t words = b.words;
  if (has_expr) any_term(e, words, b.all, first);
  if (has_trans) {
    any_term(t, words, b.all, second);
  } else {
    std::copy_n(b.all, words, second);
  }
  for (int64_t w = 0; w < words; ++w) {
    if (!has_expr) {
      first[w] = 0;
      continue;
    }
    uint64_t screened = 0;
    for (int32_t k = 0; k < e.nmiss; ++k) screened |= e.miss[k][w];
    const uint64_t is_true = first[w] & ~screened;
    first[w] = is_true;
    second[w] &= b.all[w] & ~screened & ~is_true;
  }
}

void split_baseline(const ObservationBitsets& b, const ListRows& e, const ListRows& t,
                    bool has_expr, bool has_trans, uint64_t* first, uint64_t* second) {
  split_body(b, e, t, has_expr, has_trans, first, second);
}

#if BOOLSPLIT_HAVE_AVX512_VARIANT
// Words 8k..8k+7 of a bitset: a whole block below `full`, else the tail's
// words (mask) and zeros.
BOOLSPLIT_TARGET_AVX512 inline __attribute__((always_inline)) __m512i block_of(
    const uint64_t* at, int64_t k, int64_t full, __mmask8 tail) {
  return k < full ? _mm512_loadu_si512(at + 8 * k) : _mm512_maskz_loadu_epi64(tail, at + 8 * k);
}

typedef unsigned long long BlockWords __attribute__((vector_size(64)));

// b without the bits of a.
BOOLSPLIT_TARGET_AVX512 inline __attribute__((always_inline)) __m512i without(__m512i a,
                                                                               __m512i b) {
  return reinterpret_cast<__m512i>(~reinterpret_cast<BlockWords>(a) &
                                   reinterpret_cast<BlockWords>(b));
}

// Some term of the list satisfied, on words 8k..8k+7.
BOOLSPLIT_TARGET_AVX512 inline __attribute__((always_inline)) __m512i any_term_block(
    const ListRows& r, const uint64_t* all, int64_t k, int64_t full, __mmask8 tail) {
  __m512i out = _mm512_setzero_si512();
  const uint64_t* const* row = r.sat;
  for (int32_t t = 0; t < r.terms; row += r.length[t], ++t) {
    __m512i term = block_of(all, k, full, tail);
    for (int32_t m = 0; m < r.length[t]; ++m)
      term = _mm512_and_si512(term, block_of(row[m], k, full, tail));
    out = _mm512_or_si512(out, term);
  }
  return out;
}

// split_body eight words at a time: each block of the groups is made from
// the same words by the same operations (every row is a subset of the
// slots, so a term's AND starting from every slot is the AND of its rows).
BOOLSPLIT_TARGET_AVX512 void split_avx512(const ObservationBitsets& b, const ListRows& e,
                                          const ListRows& t, bool has_expr, bool has_trans,
                                          uint64_t* first, uint64_t* second) {
  const int64_t words = b.words;
  const int64_t full = words / 8;
  const int64_t blocks = (words + 7) / 8;
  const __mmask8 tail = words % 8 == 0 ? static_cast<__mmask8>(0xFF)
                                       : static_cast<__mmask8>((1u << (words % 8)) - 1u);
  for (int64_t k = 0; k < blocks; ++k) {
    const __mmask8 keep = k < full ? static_cast<__mmask8>(0xFF) : tail;
    const __m512i all = block_of(b.all, k, full, tail);
    const __m512i trans = has_trans ? any_term_block(t, b.all, k, full, tail) : all;
    __m512i is_true = _mm512_setzero_si512();
    __m512i in_trans = trans;
    if (has_expr) {
      __m512i screened = _mm512_setzero_si512();
      for (int32_t m = 0; m < e.nmiss; ++m)
        screened = _mm512_or_si512(screened, block_of(e.miss[m], k, full, tail));
      is_true = without(screened, any_term_block(e, b.all, k, full, tail));
      in_trans = without(_mm512_or_si512(screened, is_true), _mm512_and_si512(trans, all));
    }
    _mm512_mask_storeu_epi64(first + 8 * k, keep, is_true);
    _mm512_mask_storeu_epi64(second + 8 * k, keep, in_trans);
  }
}
#endif

}  // namespace

bool split_slots(const ObservationBitsets& b, const ScoredList& expr, const ScoredList* trans,
                 int32_t lit, uint64_t* first, uint64_t* second, SplitScratch& scratch,
                 KernelChoice kernels) {
  ListRows& e = scratch.expr;
  ListRows& t = scratch.trans;
  const bool has_expr = expr.count >= 1;
  if (has_expr && !gather_rows(b, expr, lit, true, e)) return false;
  if (trans != nullptr && !gather_rows(b, *trans, 1 - lit, false, t)) return false;
#if BOOLSPLIT_HAVE_AVX512_VARIANT
  if (kernels.variant() == KernelVariant::avx512) {
    split_avx512(b, e, t, has_expr, trans != nullptr, first, second);
    return true;
  }
#endif
  split_baseline(b, e, t, has_expr, trans != nullptr, first, second);
  return true;
}

}  // namespace boolsplit
