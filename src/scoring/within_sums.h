// Internal interface of the within-group sums of squares shared by divi_
// and crnch_.
#pragma once

#include <cstdint>

namespace boolsplit {

// Within sum of squares of a slot with weighted count c > 0, weighted sum
// s and weighted sum of squares q: the quotient first, then the product,
// then the difference.
inline double within_ss(double s, double q, int64_t c) {
  return q - s * (s / static_cast<double>(c));
}

struct WithinSums {
  double wsum = 0.0;     // W summed over the term slots with a positive count
  int64_t nsum = 0;      // their counts summed
  double wlast = 0.0;    // W of the last visited slot with a positive count
  bool has_last = false; // whether any visited slot had a positive count
};

// The work of divi_ on one list of k >= 0 term slots and group slot k + 1
// (sum, ssq, cnt: k + 1 entries; the group slot's count is group_count,
// which may be wider than its 32-bit slot). all_slots: visit slots
// 1..k+1 in order, else the group slot only.
WithinSums within_sums(int64_t k, const double* sum, const double* ssq, const int32_t* cnt,
                       int64_t group_count, bool all_slots);

}  // namespace boolsplit
