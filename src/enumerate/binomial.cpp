// The capped binomial count C(n, m), 0 <= m <= n.
// Inputs: n, m. Returns C(n, m), or kCountCap when it is kCountCap or more.
// Work arrays: none.
#include "enumerate/binomial.h"

#include <algorithm>

namespace boolsplit {

int64_t binomial_capped(int64_t n, int64_t m) {
  const int64_t chosen = std::min(m, n - m);
  // After step i the value is C(n - chosen + i, i), which never decreases
  // with i, so the first value past the cap settles the answer. Below the
  // cap the product stays under 2^31 x 2^32.
  int64_t v = 1;
  for (int64_t i = 1; i <= chosen; ++i) {
    v = v * (n - chosen + i) / i;
    if (v >= kCountCap) return kCountCap;
  }
  return v;
}

}  // namespace boolsplit
