// Inputs that fuzzing found to crash the library or to write past a
// buffer, each called through the shared library as a host calls it. The
// harnesses are in fuzz/; every finding keeps its case here.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "support/host_library.h"

namespace {

using boolsplit_test::HostLibrary;

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kFill = -7;

// exchng_ summed the sizes in 64 bits but clamped the sum only from above:
// sizes whose sum lies below -2^31 wrapped to a huge positive count and the
// copy ran 2^31 members past both member arrays.
TEST(Hardening, ExchngWithSizesSummingBelowTheIntRangeCopiesNoMembers) {
  const std::vector<std::vector<int32_t>> cases = {
      {kIntMin, -2},                 // sum -2147483650
      {-1, kIntMin, 5, -2, -2, -2},  // the fuzzer's case: sum -2147483650
      {kIntMin, kIntMin, 3},         // sum far below the range
  };
  for (const auto& sizes_in : cases) {
    std::vector<int32_t> sizes = sizes_in;
    std::vector<int32_t> mem(4, 1);
    std::vector<int32_t> sizesout(sizes.size(), kFill), memout(4, kFill);
    int32_t n = static_cast<int32_t>(sizes.size()), nout = kFill, totout = kFill;
    HOST_ROUTINE(exchng_)(&n, sizes.data(), mem.data(), &nout, &totout, sizesout.data(),
                          memout.data());
    EXPECT_EQ(nout, n);
    EXPECT_LE(totout, 0);
    EXPECT_EQ(sizesout, sizes_in);
    EXPECT_EQ(memout, std::vector<int32_t>(4, kFill));
  }
}

// logrnk_ with isort nonzero reuses the order array as the host hands it
// over; an entry outside 1..n was used as an observation number and read
// the weights, times, events and data far outside their arrays. Such a
// position now takes no part, like one of weight 0.
TEST(Hardening, LogrnkReusingAnOrderWithEntriesOutsideTheObservationsSkipsThem) {
  const std::vector<std::vector<int32_t>> orders = {
      {3, 1, 100000}, {3, 0, 1}, {kIntMin, 3, 1}, {3, 1, std::numeric_limits<int32_t>::max()}};
  for (const auto& order_in : orders) {
    std::vector<int32_t> xr = {1, 0, 1}, event = {1, 1, 1}, wt = {1, 1, 1};
    std::vector<float> y = {2.0f, 3.0f, 1.0f}, times = {1.0f, 2.0f, 3.0f};
    std::vector<int32_t> order = order_in;
    int32_t n = 3, emem = 1, ecount = 1, esize = 1, lit = 1, imiss = 1, isort = 1;
    int32_t ng0 = kFill, ng1 = kFill;
    float score = -1.0f;
    HostLibrary::instance().block<int32_t>("dims_")[0] = 1;
    HOST_ROUTINE(logrnk_)(xr.data(), y.data(), event.data(), &n, &emem, &ecount, &esize, &lit,
                          wt.data(), &imiss, &ng0, &ng1, &score, &isort, order.data(),
                          times.data());
    // Observations 1 and 3 (both of value 1) take part, whatever the rest.
    EXPECT_EQ(ng0, 0);
    EXPECT_EQ(ng1, 2);
    EXPECT_EQ(score, 0.0f);
    EXPECT_EQ(order, order_in);
  }
}

}  // namespace
