// ncm_(n, m). Checked against an exact computation in 128 bits: 1 for
// m <= 0; for n >= 0 the binomial C(n, m) (0 for m > n) whenever it fits
// in 32 bits, else 2147483647; for n < 0 the generalised coefficient
// (-1)^m C(m - n - 1, m), saturated at the ends of the 32-bit range.
#include "fuzz_support.h"

using namespace fuzz;

namespace {

// C(a, b) for 0 <= b <= a, or -1 once it is known to exceed 2^31 - 1.
int64_t exact_binomial(int64_t a, int64_t b) {
  b = std::min(b, a - b);
  __int128 v = 1;
  for (int64_t i = 1; i <= b; ++i) {
    v = v * (a - b + i) / i;  // C(a - b + i, i): exact, and growing with i
    if (v > kIntMax) return -1;
  }
  return static_cast<int64_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const int32_t n_v = in.integer(-6, 70);
  const int32_t m_v = in.integer(-2, 40);
  Scalar<int32_t> n(n_v), m(m_v);
  const int32_t got = ncm_(n.p(), m.p());
  check_all(n, m);
  FUZZ_CHECK(n.get() == n_v && m.get() == m_v);
  if (m_v <= 0) {
    FUZZ_CHECK(got == 1);
  } else if (n_v >= 0) {
    if (m_v > n_v) {
      FUZZ_CHECK(got == 0);
    } else {
      const int64_t c = exact_binomial(n_v, m_v);
      FUZZ_CHECK(got == (c < 0 ? kIntMax : c));
    }
  } else {
    const int64_t c = exact_binomial(int64_t{m_v} - n_v - 1, m_v);
    const bool negative = (m_v % 2) == 1;
    if (c < 0) {
      FUZZ_CHECK(got == (negative ? kIntMin : kIntMax));
    } else {
      FUZZ_CHECK(got == (negative ? -c : c));
    }
  }
  return 0;
}
