// same2_(a, a1, a2, b, b1, b2): are the values a(a1..a2) found, repeats
// counted, in b(b1..b2)? The arrays hold positions 1..a2 and 1..b2 (up to
// 10001 of B; B's positions may fall outside 1..10000, where the used
// flags end, and A's range may start below 1). Checked: nothing outside
// the arrays is touched, the inputs as passed, the result 0 or 1, and for
// ranges within the contract it is the multiset containment.
#include <algorithm>

#include "fuzz_support.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const int32_t a1_v = in.byte() % 8 == 0 ? in.integer(-1, 0) : in.bounded(1, 5);
  const int32_t a2_v = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{a1_v} + in.integer(-1, 6), kIntMin, 40));
  const uint8_t b_mode = in.byte() % 8;
  int32_t b1_v = in.bounded(1, 5);
  int32_t b2_v = b1_v + in.bounded(-1, 7);
  if (b_mode == 0) {
    b1_v = in.integer(-1, 1);
    b2_v = std::clamp<int32_t>(in.integer(-1, 12), kIntMin, 10001);
  } else if (b_mode == 1) {
    b1_v = in.bounded(9990, 10001);
    b2_v = std::min(b1_v + in.bounded(0, 4), 10001);
  }
  std::vector<int32_t> a_v(std::max(a2_v, 0)), b_v(std::max(b2_v, 0));
  for (auto& v : a_v) v = in.integer(1, 4);
  for (auto& v : b_v) v = in.integer(1, 4);

  Guarded<int32_t> a(a_v), b(b_v);
  Scalar<int32_t> a1(a1_v), a2(a2_v), b1(b1_v), b2(b2_v);
  const int32_t got = same2_(a.data(), a1.p(), a2.p(), b.data(), b1.p(), b2.p());
  check_all(a, b, a1, a2, b1, b2);
  FUZZ_CHECK(a.same_as(a_v) && b.same_as(b_v));
  FUZZ_CHECK(got == 0 || got == 1);
  const bool a_empty = a1_v > a2_v;
  const bool b_empty = b1_v > b2_v;
  const bool b_ok = b_empty || (b1_v >= 1 && b2_v <= 10000);
  const bool a_ok = a_empty || a1_v >= 1;
  if (!b_ok && !b_empty && !a_empty) FUZZ_CHECK(got == 0);
  if (!a_ok && !a_empty) FUZZ_CHECK(got == 0);
  if (!a_ok || !b_ok) return 0;
  if (a_empty) {
    FUZZ_CHECK(got == 1);
    return 0;
  }
  std::vector<int32_t> left(b_empty ? b_v.end() : b_v.begin() + (b1_v - 1),
                            b_empty ? b_v.end() : b_v.begin() + b2_v);
  bool all = true;
  for (int32_t i = a1_v; i <= a2_v && all; ++i) {
    auto it = std::find(left.begin(), left.end(), a_v[i - 1]);
    all = it != left.end();
    if (all) left.erase(it);
  }
  FUZZ_CHECK(got == (all ? 1 : 0));
  return 0;
}
