// Unranking of a combination (the rule of undo_, shared with parti_).
// Inputs: nvar, k (1..nvar), rank, first_count = C(nvar - 1, k - 1)
// (capped). Output: out[0..k-1], the members in ascending order; nothing
// else is written. Work arrays: none.
//
// Members are placed first to last. For the current member, cnt counts the
// combinations in which it is p + c + 1 (p the member before, c the number
// of values skipped); the skip loop moves on while the remaining rank lies
// beyond them, updating cnt = C(n - 1 - c, j) by one multiplication and one
// exact division per step. The count for the next member follows from the
// last one in the same way, so no binomial is formed again. With one
// member to follow the counts are n - 1 - c, and for the last member each
// value covers one combination: those two steps need no division. The
// arithmetic is 64-bit: every count is at most C(nvar, k) (or saturated)
// and every product below 2^62, and the results are those of the 32-bit
// rule wherever that rule does not overflow.
#include "enumerate/unrank.h"

#include <algorithm>

#include "enumerate/binomial.h"

namespace boolsplit {

void unrank_combination(int32_t nvar, int32_t k, int32_t rank, int64_t first_count,
                        int32_t* out) {
  int64_t n = nvar;        // values above p still available
  int64_t j = k - 1;       // members still to place after the current one
  int64_t p = 0;           // the member placed last
  int64_t r = std::max<int64_t>(rank, 1);
  int64_t cnt = first_count;
  for (int32_t* at = out;; ++at) {
    if (j == 0) {
      *at = static_cast<int32_t>(p + 1 + std::min(r - 1, n - 1));
      return;
    }
    // c stops at n - j - 1, where exactly j values remain above the member;
    // only a rank beyond C(nvar, k) would go further.
    int64_t c = 0;
    int64_t skipped = 0;
    if (j == 1) {
      cnt = n - 1;
      while (r > skipped + cnt && c < n - 2) {
        skipped += cnt;
        ++c;
        --cnt;
      }
    } else {
      while (r > skipped + cnt && c < n - j - 1) {
        skipped += cnt;
        ++c;
        cnt = cnt * (n - j - c) / (n - c);
      }
    }
    p += c + 1;
    *at = static_cast<int32_t>(p);
    r -= skipped;
    n -= c + 1;
    --j;
    // cnt is C(n, j + 1); the next member's first count is C(n - 1, j).
    // A saturated count never entered the loop and is formed afresh.
    if (j >= 2) cnt = (cnt >= kCountCap) ? binomial_capped(n - 1, j) : cnt * (j + 1) / n;
  }
}

}  // namespace boolsplit
