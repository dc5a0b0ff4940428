// Multiset containment by greedy matching with the used flags.
// Inputs: a with the range a_first..a_last, b with b_first..b_last
// (1-based). Returns true when every value of A's range finds its own
// equal value in B's range. Work arrays: the used flags at B's positions.
#include "driver/multiset_match.h"

#include <algorithm>

#include "core/capacity.h"
#include "driver/used_flags.h"

namespace boolsplit {

bool multiset_found(const int32_t* a, int64_t a_first, int64_t a_last, const int32_t* b,
                    int64_t b_first, int64_t b_last) {
  const bool b_empty = b_first > b_last;
  if (!b_empty && (b_first < 1 || b_last > kMaxMembers)) return false;
  if (a_first <= a_last && a_first < 1) return false;
  if (!b_empty) std::fill(used_flags + (b_first - 1), used_flags + b_last, 0);
  for (int64_t i = a_first; i <= a_last; ++i) {
    const int32_t value = a[i - 1];
    int64_t at = b_first;
    while (at <= b_last && (used_flags[at - 1] != 0 || b[at - 1] != value)) ++at;
    if (at > b_last) return false;
    used_flags[at - 1] = 1;
  }
  return true;
}

}  // namespace boolsplit
