// divi_(k, sum[k + 1], ssq[k + 1], cnt[k + 1], iterm, wsum, wlast, nlast,
// nsum). Checked: nothing outside the k + 1 slots (none for k below 0) is
// read or written, the inputs as passed; with no slot (k + 1 <= 0) wsum
// and nsum are 0 and wlast, nlast untouched; otherwise nlast = cnt(k + 1),
// nsum is the sum of the positive term-slot counts visited (0 with iterm
// 0, when wsum is 0 too) and wlast changes only when a visited slot has a
// positive count.
#include "fuzz_support.h"
#include "scoring_data.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const int32_t k_v = std::min(in.integer(-2, 12), 300);
  const int64_t slots = std::max<int64_t>(int64_t{k_v} + 1, 0);
  std::vector<double> sum_v(slots), ssq_v(slots);
  std::vector<int32_t> cnt_v(slots);
  for (int64_t i = 0; i < slots; ++i) {
    cnt_v[i] = in.integer(0, 4);
    sum_v[i] = in.real();
    ssq_v[i] = in.real();
  }
  const int32_t iterm_v = in.integer(0, 1);

  Guarded<double> sum(sum_v), ssq(ssq_v);
  Guarded<int32_t> cnt(cnt_v);
  Scalar<int32_t> k(k_v), iterm(iterm_v), nlast(-77), nsum(-77);
  Scalar<double> wsum(-77.0), wlast(-77.0);
  divi_(k.p(), sum.data(), ssq.data(), cnt.data(), iterm.p(), wsum.p(), wlast.p(), nlast.p(),
        nsum.p());
  check_all(sum, ssq, cnt, k, iterm, nlast, nsum, wsum, wlast);

  FUZZ_CHECK(sum.same_as(sum_v) && ssq.same_as(ssq_v) && cnt.same_as(cnt_v));
  if (slots == 0) {
    FUZZ_CHECK(wsum.get() == 0.0 && nsum.get() == 0);
    FUZZ_CHECK(wlast.get() == -77.0 && nlast.get() == -77);
    return 0;
  }
  FUZZ_CHECK(nlast.get() == cnt_v[k_v]);
  int64_t positive = 0;
  bool any_visited = cnt_v[k_v] > 0;
  if (iterm_v != 0) {
    for (int32_t i = 0; i < k_v; ++i) {
      if (cnt_v[i] > 0) positive += cnt_v[i];
      any_visited = any_visited || cnt_v[i] > 0;
    }
  }
  FUZZ_CHECK(nsum.get() == clamp32(positive));
  if (iterm_v == 0) FUZZ_CHECK(wsum.get() == 0.0);
  if (!any_visited) FUZZ_CHECK(wlast.get() == -77.0);
  return 0;
}
