// undo_(nvar, k, r, mem, pos): writes the combination of rank r into
// mem(pos..pos+k-1). The harness's array has exactly those positions
// (none when k < 1 or pos < 1, its first element being position 1).
// Checked: nothing outside them is touched; nothing is written for k < 1,
// k > N or pos < 1; otherwise the k members ascend within 1..N and, when
// C(N, k) is small enough to count here, they are the combination of rank
// r (rank 1 below 1, the last one above C(N, k)).
#include "fuzz_support.h"

using namespace fuzz;

namespace {

constexpr int32_t kUnwritten = -55555;

int64_t binomial_capped(int64_t a, int64_t b) {
  if (b < 0 || b > a) return 0;
  b = std::min(b, a - b);
  __int128 v = 1;
  for (int64_t i = 1; i <= b; ++i) {
    v = v * (a - b + i) / i;
    if (v > (int64_t{1} << 40)) return int64_t{1} << 40;
  }
  return static_cast<int64_t>(v);
}

// The combination of rank r (1-based, lexicographic) of size k from 1..N.
std::vector<int32_t> unrank(int64_t N, int64_t k, int64_t r) {
  std::vector<int32_t> c;
  int64_t next = 1;
  for (int64_t left = k; left > 0; --left) {
    for (;; ++next) {
      const int64_t with_next = binomial_capped(N - next, left - 1);
      if (r <= with_next) break;
      r -= with_next;
    }
    c.push_back(static_cast<int32_t>(next++));
  }
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const int32_t nvar_v = in.integer(-2, 30);
  const int32_t k_v = std::min(in.integer(-1, 8), 40);
  const int32_t r_v = in.integer(-1, 200);
  const int32_t pos_v = in.byte() % 8 == 0 ? (in.flag() ? 0 : kIntMin) : in.bounded(1, 6);
  const int64_t room = (k_v >= 1 && pos_v >= 1) ? int64_t{pos_v} + k_v - 1 : 0;
  Guarded<int32_t> mem(room, kUnwritten);
  Scalar<int32_t> nvar(nvar_v), k(k_v), r(r_v), pos(pos_v);
  undo_(nvar.p(), k.p(), r.p(), mem.data(), pos.p());
  check_all(mem, nvar, k, r, pos);
  FUZZ_CHECK(nvar.get() == nvar_v && k.get() == k_v && r.get() == r_v && pos.get() == pos_v);

  const bool writes = k_v >= 1 && k_v <= nvar_v && pos_v >= 1;
  for (int64_t i = 0; i < room; ++i) {
    const bool in_range = i >= pos_v - 1;
    if (!writes || !in_range) FUZZ_CHECK(mem[i] == kUnwritten);
  }
  if (!writes) return 0;
  const int32_t* c = mem.data() + pos_v - 1;
  for (int32_t i = 0; i < k_v; ++i) {
    FUZZ_CHECK(c[i] >= 1 && c[i] <= nvar_v);
    if (i > 0) FUZZ_CHECK(c[i] > c[i - 1]);
  }
  const int64_t total = binomial_capped(nvar_v, k_v);
  if (total <= 100000 && nvar_v <= 100000) {
    const int64_t rank = std::clamp<int64_t>(r_v, 1, total);
    const auto want = unrank(nvar_v, k_v, rank);
    for (int32_t i = 0; i < k_v; ++i) FUZZ_CHECK(c[i] == want[i]);
  }
  return 0;
}
