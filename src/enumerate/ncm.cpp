// ncm_: the binomial coefficient C(n, m) as a 32-bit function value.
// Inputs: n, m. Returns 1 for m <= 0, 0 for 0 <= n < m, otherwise C(n, m)
// (for n < 0 the generalised coefficient n(n-1)...(n-m+1)/m!, which is what
// the product v = v * (n - m + i) / i gives). Exact whenever the value fits
// in 32 bits; beyond, it saturates at 2147483647 (at -2147483648 for a
// negative generalised value). Work arrays: none.
#include "boolsplit.h"
#include "core/capacity.h"
#include "enumerate/binomial.h"

namespace {

int32_t saturated(int64_t magnitude, bool negative) {
  using boolsplit::kCountCap;
  if (negative) return magnitude >= kCountCap ? INT32_MIN : static_cast<int32_t>(-magnitude);
  return magnitude >= kCountCap ? boolsplit::kInt32Max : static_cast<int32_t>(magnitude);
}

}  // namespace

extern "C" BOOLSPLIT_API int32_t ncm_(int32_t* n, int32_t* m) {
  const int64_t top = *n;
  const int64_t chosen = *m;
  if (chosen <= 0) return 1;
  if (top >= 0) {
    if (chosen > top) return 0;
    return saturated(boolsplit::binomial_capped(top, chosen), false);
  }
  // C(n, m) = (-1)^m C(m - n - 1, m) for negative n.
  return saturated(boolsplit::binomial_capped(chosen - top - 1, chosen), (chosen & 1) != 0);
}
