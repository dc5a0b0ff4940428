// Within-group sums of squares of the tally slots of one list.
// Inputs: k (term slots), sum, ssq, cnt (k + 1 each), the group slot's
// count, whether to visit the term slots. Returns wsum and nsum over the
// term slots and W of the last visited slot with a positive count.
// Work arrays: none.
#include "scoring/within_sums.h"

namespace boolsplit {

WithinSums within_sums(int64_t k, const double* sum, const double* ssq, const int32_t* cnt,
                       int64_t group_count, bool all_slots) {
  WithinSums r;
  if (all_slots) {
    for (int64_t i = 0; i < k; ++i) {
      const int32_t c = cnt[i];
      if (c <= 0) continue;
      const double w = within_ss(sum[i], ssq[i], c);
      r.wsum += w;
      r.nsum += c;
      r.wlast = w;
      r.has_last = true;
    }
  }
  if (group_count > 0) {
    r.wlast = within_ss(sum[k], ssq[k], group_count);
    r.has_last = true;
  }
  return r;
}

}  // namespace boolsplit
