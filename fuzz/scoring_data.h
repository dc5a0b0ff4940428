// The data the scoring routines read, decoded from the fuzzer's bytes:
// row-form data with a row stride S (set in dims_), responses or times,
// weights, and term lists whose members lie within a row (1 to S: the
// callers' guarantee), with sizes that may be 0 or negative (no members).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"

namespace fuzz {

struct ScoringData {
  int32_t stride = 1;
  int32_t n = 0;
  std::vector<int32_t> xr, wt, event;
  std::vector<float> y;
  int64_t weight_total = 0;  // sum of the weights
  bool weights_non_negative = true;
};

// A number of observations: 0 to max_n, now and then 0 or less.
inline int32_t decode_count(Reader& in, int32_t max_n) {
  switch (in.byte() % 8) {
    case 0: return 0;
    case 1: return in.flag() ? -1 : kIntMin;
    default: return in.bounded(0, max_n);
  }
}

// A size: -2 to hi, now and then the most negative value.
inline int32_t decode_size(Reader& in, int32_t hi) {
  const int32_t v = in.integer(-2, hi);
  return v > hi ? (v == kIntMin ? v : hi) : v;
}

inline int32_t decode_value(Reader& in) {
  const uint8_t b = in.byte();
  if (b < 0xE0) return (b % 3) - 1;  // 0, 1 or -1
  return in.integer(-3, 3);          // garbage now and then
}

// 0 to 3, now and then an edge of the 32-bit range or a negative weight.
inline int32_t decode_weight(Reader& in) { return in.integer(0, 3); }

inline ScoringData decode_data(Reader& in, int32_t max_n, bool survival) {
  ScoringData d;
  d.stride = in.bounded(1, 24);
  d.n = decode_count(in, max_n);
  const int32_t rows = std::max(d.n, 0);
  d.xr.resize(size_t(rows) * d.stride);
  for (auto& v : d.xr) v = decode_value(in);
  d.y.resize(rows);
  for (auto& v : d.y) v = in.real();
  d.wt.resize(rows);
  for (auto& v : d.wt) {
    v = decode_weight(in);
    d.weight_total += v;
    d.weights_non_negative = d.weights_non_negative && v >= 0;
  }
  if (survival) {
    d.event.resize(rows);
    for (auto& v : d.event) v = in.integer(0, 1);
  }
  return d;
}

// A term list for scoring: count from lo to hi (a list arrays can really
// hold), sizes from decode_size, members 1 to the stride.
struct ScoringList {
  int32_t count = 0;
  std::vector<int32_t> sizes, mem;
};

inline ScoringList decode_list(Reader& in, int32_t lo, int32_t hi, int32_t stride) {
  ScoringList l;
  l.count = std::min(in.integer(lo, hi), hi);  // below lo (no terms) is kept
  l.sizes.resize(std::max(l.count, 0));
  for (auto& s : l.sizes) s = decode_size(in, 4);
  l.mem.resize(positive_sum(l.sizes.data(), static_cast<int64_t>(l.sizes.size())));
  for (auto& m : l.mem) m = in.bounded(1, stride);
  return l;
}

inline int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, kIntMin, kIntMax));
}

}  // namespace fuzz
