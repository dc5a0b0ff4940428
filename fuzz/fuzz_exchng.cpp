// exchng_(n, sizes[n], mem[total], nout, totout, sizesout[n],
// memout[total]), total the sum of the sizes (sizes may be negative: the
// member arrays then hold max(total, 0)). Checked: nothing outside the
// arrays is touched, the inputs as passed; nout = n; for n <= 0 totout = 0
// and nothing else written; otherwise totout = total, the sizes copied and
// the members copied when total > 0.
#include "fuzz_support.h"
#include "scoring_data.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const int32_t n_v = std::min(in.integer(-1, 6), 120);
  std::vector<int32_t> sizes_v(std::max(n_v, 0));
  const bool long_terms = in.byte() % 8 == 0;
  int64_t total = 0;
  for (auto& s : sizes_v) {
    s = long_terms ? in.bounded(-3, 3000) : decode_size(in, 5);
    total += s;
  }
  const int64_t room = n_v > 0 ? std::max<int64_t>(total, 0) : 0;
  std::vector<int32_t> mem_v(room);
  for (auto& m : mem_v) m = in.integer(-2, 30);

  Guarded<int32_t> sizes(sizes_v), mem(mem_v), sizesout(sizes_v.size(), -9), memout(room, -9);
  Scalar<int32_t> n(n_v), nout(-9), totout(-9);
  exchng_(n.p(), sizes.data(), mem.data(), nout.p(), totout.p(), sizesout.data(),
          memout.data());
  check_all(sizes, mem, sizesout, memout, n, nout, totout);
  FUZZ_CHECK(n.get() == n_v && sizes.same_as(sizes_v) && mem.same_as(mem_v));
  FUZZ_CHECK(nout.get() == n_v);
  if (n_v <= 0) {
    FUZZ_CHECK(totout.get() == 0);
    return 0;
  }
  FUZZ_CHECK(totout.get() == clamp32(total));
  FUZZ_CHECK(sizesout.same_as(sizes_v));
  FUZZ_CHECK(memout.same_as(mem_v));
  return 0;
}
