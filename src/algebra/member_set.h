// The set of members of one term as a fixed bitset, for the direct forms of
// the term algebra: containment and equality of terms in a few word
// operations. MemberBits<W> holds the members 0 to 64 W - 1; a list with
// any other member is left to the literal routines.
#pragma once

#include <cstdint>

namespace boolsplit {

// A plain aggregate, so that arrays of sets cost nothing until filled:
// write `MemberBits<W> set{}` for an empty one.
template <int Words>
struct MemberBits {
  static constexpr int32_t kLargest = 64 * Words - 1;
  uint64_t word[Words];

  static bool holds_value(int32_t m) { return m >= 0 && m <= kLargest; }

  bool has(int32_t m) const { return (word[m >> 6] >> (m & 63)) & 1u; }
  void add(int32_t m) { word[m >> 6] |= uint64_t{1} << (m & 63); }

  // Every member of this set is in `other`.
  bool within(const MemberBits& other) const {
    uint64_t outside = 0;
    for (int i = 0; i < Words; ++i) outside |= word[i] & ~other.word[i];
    return outside == 0;
  }
  bool operator==(const MemberBits& other) const {
    uint64_t differ = 0;
    for (int i = 0; i < Words; ++i) differ |= word[i] ^ other.word[i];
    return differ == 0;
  }
};

// The widest sets the direct forms use: members 0 to 255.
using MemberSet = MemberBits<4>;

}  // namespace boolsplit
