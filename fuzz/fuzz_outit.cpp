// outit_(): does nothing. Checked: the shared blocks (dims_, partix_,
// wk1_ to wk4_, debug_) are as they were before the call.
#include "fuzz_support.h"

using namespace fuzz;

namespace {

template <class T, size_t N>
std::vector<T> copy_of(const T (&block)[N]) {
  return std::vector<T>(block, block + N);
}

template <class T, size_t N>
bool unchanged(const T (&block)[N], const std::vector<T>& before) {
  return std::memcmp(block, before.data(), sizeof block) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  dims_[0] = in.integer(0, 40);
  for (int i = 0; i < 100; ++i) wk1_[i] = wk3_[i] = in.integer(-5, 5);
  const auto d = copy_of(dims_);
  const auto w1 = copy_of(wk1_), w2 = copy_of(wk2_), w3 = copy_of(wk3_), w4 = copy_of(wk4_);
  boolsplit_partix p = partix_;
  outit_();
  FUZZ_CHECK(unchanged(dims_, d) && unchanged(wk1_, w1) && unchanged(wk2_, w2) &&
             unchanged(wk3_, w3) && unchanged(wk4_, w4));
  FUZZ_CHECK(std::memcmp(&p, &partix_, sizeof p) == 0);
  return 0;
}
