// outtoa_(lst, n, sizes[n], mem, lenfig, last): lst holds exactly the
// 1 + n + total positions of the output list (1 for n <= 0), total the
// members the positive sizes name. Members are any 32-bit values.
// Checked: nothing outside the arrays is touched, the inputs as passed;
// lst(1) = 0, each term's members less 1 (the most negative member, which
// has no predecessor, as it is) followed by a 0; last = 1 + n + total (1 for n <= 0);
// lenfig = 3 total + 2 n (0 for n <= 0).
#include "fuzz_support.h"
#include "scoring_data.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const int32_t n_v = std::min(in.integer(-1, 6), 120);
  std::vector<int32_t> sizes_v(std::max(n_v, 0));
  for (auto& s : sizes_v) s = decode_size(in, 5);
  const int64_t total = positive_sum(sizes_v.data(), static_cast<int64_t>(sizes_v.size()));
  std::vector<int32_t> mem_v(total);
  for (auto& m : mem_v) m = in.integer(2, 30);
  const int64_t len = 1 + std::max(n_v, 0) + total;

  Guarded<int32_t> lst(len, -9), sizes(sizes_v), mem(mem_v);
  Scalar<int32_t> n(n_v), lenfig(-9), last(-9);
  outtoa_(lst.data(), n.p(), sizes.data(), mem.data(), lenfig.p(), last.p());
  check_all(lst, sizes, mem, n, lenfig, last);
  FUZZ_CHECK(n.get() == n_v && sizes.same_as(sizes_v) && mem.same_as(mem_v));
  FUZZ_CHECK(lst[0] == 0);
  if (n_v <= 0) {
    FUZZ_CHECK(last.get() == 1 && lenfig.get() == 0);
    return 0;
  }
  FUZZ_CHECK(last.get() == len);
  FUZZ_CHECK(lenfig.get() == 3 * total + 2 * int64_t{n_v});
  int64_t at = 1, from = 0;
  for (int32_t t = 0; t < n_v; ++t) {
    for (int32_t i = 0; i < sizes_v[t]; ++i, ++from)
      FUZZ_CHECK(lst[at++] == (mem_v[from] > kIntMin ? mem_v[from] - 1 : kIntMin));
    FUZZ_CHECK(lst[at++] == 0);
  }
  return 0;
}
