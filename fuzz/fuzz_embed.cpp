// embed_(t, sizes[t], unused, mem, offsets[t]): is term t contained in an
// earlier term? The member array holds exactly the positions the offsets
// and sizes name (term j at offsets(j)+1..offsets(j)+sizes(j)); offsets
// are consecutive or arbitrary (within the array), members ascend within
// a term or not, sizes are at least 1 or now and then 0 or negative.
// Checked: nothing outside the arrays is touched; the result is 0 or 1,
// 0 for t <= 1, and with every size at least 1 it is what the rule gives
// (range pre-test on the first and last members, then containment).
#include <algorithm>

#include "fuzz_support.h"

using namespace fuzz;

namespace {

int32_t expected(int32_t t, const std::vector<int32_t>& sizes, const std::vector<int32_t>& mem,
                 const std::vector<int32_t>& offsets) {
  if (t <= 1) return 0;
  const int32_t* term = mem.data() + offsets[t - 1];
  const int32_t size = sizes[t - 1];
  const int32_t first = term[0], last = term[size - 1];
  for (int32_t j = 0; j + 1 < t; ++j) {
    const int32_t* other = mem.data() + offsets[j];
    const int32_t osize = sizes[j];
    if (first > other[osize - 1] || last < other[0]) continue;
    bool all = true;
    for (int32_t i = 0; i < size && all; ++i)
      all = std::find(other, other + osize, term[i]) != other + osize;
    if (all) return 1;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const int32_t t_v = std::min(in.integer(-1, 8), 12);
  const int32_t terms = std::max(t_v, 0);
  const bool odd_sizes = in.byte() % 8 == 0;
  const bool consecutive = in.flag();
  const bool ascending = in.flag();
  std::vector<int32_t> sizes_v(terms), offsets_v(terms);
  int64_t room = 0;
  for (int32_t j = 0; j < terms; ++j) {
    sizes_v[j] = odd_sizes ? std::min(in.integer(-2, 4), 4) : in.bounded(1, 4);
    room += std::max(sizes_v[j], 0);
  }
  int64_t at = 0;
  for (int32_t j = 0; j < terms; ++j) {
    const int64_t span = std::max(sizes_v[j], 0);
    offsets_v[j] = consecutive ? static_cast<int32_t>(at)
                               : in.bounded(0, static_cast<int32_t>(room - span));
    at += span;
  }
  std::vector<int32_t> mem_v(room);
  for (auto& m : mem_v) m = in.integer(1, 9);
  if (ascending) {
    for (int32_t j = 0; j < terms; ++j)
      if (consecutive && sizes_v[j] > 0)
        std::sort(mem_v.begin() + offsets_v[j], mem_v.begin() + offsets_v[j] + sizes_v[j]);
  }

  Guarded<int32_t> sizes(sizes_v), mem(mem_v), offsets(offsets_v);
  Guarded<int32_t> unused(0, 0);
  Scalar<int32_t> t(t_v);
  const int32_t got = embed_(t.p(), sizes.data(), unused.data(), mem.data(), offsets.data());
  check_all(sizes, mem, offsets, unused, t);
  FUZZ_CHECK(t.get() == t_v && sizes.same_as(sizes_v) && mem.same_as(mem_v) &&
             offsets.same_as(offsets_v));
  FUZZ_CHECK(got == 0 || got == 1);
  if (t_v <= 1) FUZZ_CHECK(got == 0);
  if (!odd_sizes) FUZZ_CHECK(got == expected(t_v, sizes_v, mem_v, offsets_v));
  return 0;
}
