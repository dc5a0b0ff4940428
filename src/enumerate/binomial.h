// Binomial counts of the enumerator, exact in 64-bit up to a cap.
#pragma once

#include <cstdint>

namespace boolsplit {

// One more than the largest 32-bit count: a saturated count is at least
// this, so it exceeds every rank and every exact 32-bit count.
constexpr int64_t kCountCap = int64_t{1} << 31;

// C(n, m) for 0 <= m <= n: exact when below kCountCap, kCountCap otherwise.
// The product v = v * (n - m + i) / i of ncm_, taken over the smaller of
// m and n - m (C(n, m) = C(n, n - m)); every quotient is exact. n may be up
// to 2^32 (the magnitude of a generalised coefficient with negative top).
int64_t binomial_capped(int64_t n, int64_t m);

}  // namespace boolsplit
