// sort2_(n, keys[n], tags[n]). Keys come from the bytes or from a seeded
// pattern (sorted, reversed, organ pipe, few distinct values, random) for
// sizes up to 20000, so the quicksort's stack is exercised. Checked:
// nothing outside the n entries is touched; the (key, tag) pairs after
// the sort are those before it (every tag moved with its key); without
// NaN keys the keys are ascending.
#include <algorithm>
#include <random>
#include <utility>

#include "fuzz_support.h"

using namespace fuzz;

namespace {

std::vector<float> pattern_keys(Reader& in, int32_t n) {
  const int kind = in.byte() % 5;
  std::mt19937 gen(in.raw32());
  const int32_t distinct = in.bounded(1, 50);
  std::vector<float> keys(n);
  for (int32_t i = 0; i < n; ++i) {
    switch (kind) {
      case 0: keys[i] = static_cast<float>(i); break;
      case 1: keys[i] = static_cast<float>(n - i); break;
      case 2: keys[i] = static_cast<float>(std::min(i, n - i)); break;
      case 3: keys[i] = static_cast<float>(gen() % distinct); break;
      default: keys[i] = static_cast<float>(gen()); break;
    }
  }
  return keys;
}

std::vector<std::pair<uint32_t, int32_t>> pairs_of(const float* keys, const int32_t* tags,
                                                   int64_t n) {
  std::vector<std::pair<uint32_t, int32_t>> p(n);
  for (int64_t i = 0; i < n; ++i) p[i] = {bits_of(keys[i]), tags[i]};
  std::sort(p.begin(), p.end());
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const uint8_t mode = in.byte();
  int32_t n_v;
  std::vector<float> keys_v;
  if (mode % 8 == 0) {
    n_v = in.bounded(0, 8000);
    keys_v = pattern_keys(in, n_v);
  } else {
    n_v = in.integer(0, 40);
    keys_v.resize(std::clamp(n_v, 0, 40));
    for (auto& k : keys_v) k = in.real();
  }
  std::vector<int32_t> tags_v(keys_v.size());
  for (size_t i = 0; i < tags_v.size(); ++i) tags_v[i] = static_cast<int32_t>(i + 1);
  if (n_v > static_cast<int32_t>(keys_v.size())) n_v = static_cast<int32_t>(keys_v.size());

  Guarded<float> keys(keys_v);
  Guarded<int32_t> tags(tags_v);
  Scalar<int32_t> n(n_v);
  sort2_(n.p(), keys.data(), tags.data());
  check_all(keys, tags, n);

  FUZZ_CHECK(n.get() == n_v);
  if (n_v <= 0) {
    FUZZ_CHECK(keys.same_as(keys_v) && tags.same_as(tags_v));
    return 0;
  }
  FUZZ_CHECK(pairs_of(keys.data(), tags.data(), n_v) ==
             pairs_of(keys_v.data(), tags_v.data(), n_v));
  const bool has_nan = std::any_of(keys_v.begin(), keys_v.end(), [](float k) { return k != k; });
  if (!has_nan) FUZZ_CHECK(std::is_sorted(keys.begin(), keys.end()));
  return 0;
}
