// Weighted counts of the scoring routines. Counts are 32-bit integers at
// the interface, but a sum of 32-bit weights can leave that range, so:
// - group counts (and logrnk_'s weights at risk) are summed exactly in
//   64 bits and clamped to the 32-bit range when stored;
// - term-slot counts of dtaloo_ are summed in their 32-bit slot with an
//   add that saturates at the ends of the range.
// Both give the plain 32-bit sum whenever that sum never overflows.
#pragma once

#include <cstdint>
#include <limits>

namespace boolsplit {

inline int32_t clamp_to_int32(int64_t v) {
  constexpr int64_t lo = std::numeric_limits<int32_t>::min();
  constexpr int64_t hi = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v < lo ? lo : (v > hi ? hi : v));
}

inline int32_t saturating_add(int32_t a, int32_t b) {
  return clamp_to_int32(int64_t{a} + b);
}

}  // namespace boolsplit
