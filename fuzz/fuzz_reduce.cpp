// reduce_(count, sizes[100], mem[10000], total, status): the list is
// reduced in place within its capacities. Checked: status 0, 1 or 10; on 1
// the list is untouched and the total unwritten; on 0 the list is in
// reduced form with total = sum of sizes <= 10000; on 10 a consistent list
// within the capacities and the total unwritten; the shared scratch is
// used within its extents (globals are guarded by AddressSanitizer).
#include "fuzz_support.h"
#include "term_lists.h"

using namespace fuzz;

namespace {

constexpr int32_t kUnwritten = -123456789;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const int32_t count = in.integer(-2, 12);
  const int32_t member_hi = in.bounded(1, 200);
  Guarded<int32_t> sizes(BOOLSPLIT_MAX_TERMS, 0);
  Guarded<int32_t> mem(BOOLSPLIT_MAX_MEMBERS, 0);
  const int32_t described = std::clamp(count, 0, BOOLSPLIT_MAX_TERMS);
  int64_t at = 0;
  for (int32_t t = 0; t < described; ++t) {
    sizes[t] = in.integer(1, 6);
    const int64_t fill = std::clamp<int64_t>(sizes[t], 0, BOOLSPLIT_MAX_MEMBERS - at);
    for (int64_t i = 0; i < fill; ++i) mem[at + i] = in.integer(1, member_hi);
    at += fill;
  }
  // Now and then one long term of repeats, for the pass limit.
  if (in.flag() && described >= 1) {
    sizes[0] = in.integer(95, 105);
    const int64_t fill = std::clamp<int64_t>(sizes[0], 0, BOOLSPLIT_MAX_MEMBERS);
    const int32_t v = in.integer(1, 3);
    for (int64_t i = 0; i < fill; ++i) mem[i] = (i % 7 == 6) ? in.integer(1, 3) : v;
  }
  const auto sizes_before = sizes.snapshot();
  const auto mem_before = mem.snapshot();

  Scalar<int32_t> n(count), total(kUnwritten), status(kUnwritten);
  reduce_(n.p(), sizes.data(), mem.data(), total.p(), status.p());
  check_all(n, sizes, mem, total, status);

  const int32_t st = status.get();
  FUZZ_CHECK(st == 0 || st == 1 || st == 10);
  if (st == 1) {
    FUZZ_CHECK(n.get() == count);
    FUZZ_CHECK(sizes.same_as(sizes_before) && mem.same_as(mem_before));
    FUZZ_CHECK(total.get() == kUnwritten);
    return 0;
  }
  const int32_t c = n.get();
  FUZZ_CHECK(c >= 0 && c <= BOOLSPLIT_MAX_TERMS);
  if (count >= 1) FUZZ_CHECK(c <= count);
  int64_t sum = 0;
  for (int32_t t = 0; t < c; ++t) {
    FUZZ_CHECK(sizes[t] >= 1);
    sum += sizes[t];
  }
  FUZZ_CHECK(sum <= BOOLSPLIT_MAX_MEMBERS);
  if (st == 10) {
    FUZZ_CHECK(total.get() == kUnwritten);
    return 0;
  }
  FUZZ_CHECK(total.get() == sum);
  FUZZ_CHECK(is_reduced(terms_of(ListView{c, sizes.data(), mem.data()})));
  return 0;
}
