// divi_: within-group sums of squares W = q - s*(s/c) of tally slots.
// Inputs: k (term slots; slot k + 1 is the group slot), sum, ssq, cnt
// (k + 1 each), iterm (0 = group slot only, otherwise all slots).
// Outputs: wsum and nsum (W and count summed over the term slots with a
// positive count), wlast (W of the last visited slot with a positive
// count; unchanged when there is none), nlast = cnt(k + 1). With k + 1 <= 0
// there is no slot: wsum = nsum = 0 and wlast, nlast stay as they were.
// Work arrays: none.
#include "boolsplit.h"
#include "scoring/weighted_count.h"
#include "scoring/within_sums.h"

extern "C" BOOLSPLIT_API void divi_(int32_t* k, double* sum, double* ssq, int32_t* cnt,
                                    int32_t* iterm, double* wsum, double* wlast,
                                    int32_t* nlast, int32_t* nsum) {
  using namespace boolsplit;
  *wsum = 0.0;
  *nsum = 0;
  const int64_t slots = int64_t{*k} + 1;
  if (slots <= 0) return;  // no group slot to read, whatever iterm says
  const int64_t group = slots - 1;
  const WithinSums r = within_sums(group, sum, ssq, cnt, cnt[group], *iterm != 0);
  *wsum = r.wsum;
  *nsum = clamp_to_int32(r.nsum);
  if (r.has_last) *wlast = r.wlast;
  *nlast = cnt[group];
}
