// windup_(more, k, kmax, shape, maxsize[kmax], limits): shape and limits
// have room for max(k, kmax) entries. Checked: nothing outside the arrays
// is touched, kmax and maxsize as passed, more 0 or 1; more = 0 changes
// nothing; otherwise either the term count is unchanged and only the
// shape changed, or it grew by one (to at most kmax) with the shape all
// ones and the limits taken from maxsize.
#include <algorithm>

#include "fuzz_support.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const int32_t kmax_v = std::min(in.integer(0, 10), 12);
  const int32_t k_v = std::min(in.integer(0, std::max(kmax_v, 0)), 12);
  const int64_t room = std::max({k_v, kmax_v, 0});
  std::vector<int32_t> shape_v(room), limits_v(room), maxsize_v(std::max(kmax_v, 0));
  for (auto& v : maxsize_v) v = in.integer(1, 4);
  for (int64_t i = 0; i < room; ++i) {
    limits_v[i] = in.integer(1, 4);
    shape_v[i] = in.flag() ? limits_v[i] : in.integer(1, 4);
  }

  Guarded<int32_t> shape(shape_v), limits(limits_v), maxsize(maxsize_v);
  Scalar<int32_t> more(-9), k(k_v), kmax(kmax_v);
  windup_(more.p(), k.p(), kmax.p(), shape.data(), maxsize.data(), limits.data());
  check_all(shape, limits, maxsize, more, k, kmax);
  FUZZ_CHECK(kmax.get() == kmax_v && maxsize.same_as(maxsize_v));
  const int32_t m = more.get();
  FUZZ_CHECK(m == 0 || m == 1);
  if (m == 0) {
    FUZZ_CHECK(k.get() == k_v && shape.same_as(shape_v) && limits.same_as(limits_v));
    return 0;
  }
  const int32_t k_new = k.get();
  if (k_new == k_v) {
    FUZZ_CHECK(limits.same_as(limits_v));
    FUZZ_CHECK(!shape.same_as(shape_v));
    return 0;
  }
  FUZZ_CHECK(k_new == k_v + 1 && k_new <= kmax_v);
  for (int32_t i = 0; i < k_new; ++i) FUZZ_CHECK(shape[i] == 1 && limits[i] == maxsize_v[i]);
  return 0;
}
