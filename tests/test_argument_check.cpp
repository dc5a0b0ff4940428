// dolum_'s parameter check at the edges of what the enumerator's 32-bit
// counts and the row-form array can hold.
#include <gtest/gtest.h>

#include <vector>

#include "search/argument_check.h"

namespace {

using boolsplit::search_arguments_ok;
using boolsplit::size_times_binomial;

// The value is s * C(N, s). For s = 2 that is N * (N - 1): 46341 gives 2147441940, just inside a
// signed 32-bit count, and 46342 gives 2147534622, just outside.
TEST(ArgumentCheck, SizeTimesBinomialAtTheEdgeOf32Bits) {
  EXPECT_EQ(size_times_binomial(46341, 2), 2 * 1073720970LL);
  EXPECT_LE(size_times_binomial(46341, 2), 2147483647LL);
  EXPECT_GT(size_times_binomial(46342, 2), 2147483647LL);
  EXPECT_EQ(size_times_binomial(35, 10), 1835793960LL);
  EXPECT_GT(size_times_binomial(36, 10), 2147483647LL);
  // No set of 7 can be drawn from 5, so the product is 0.
  EXPECT_EQ(size_times_binomial(5, 7), 0);
}

struct Case {
  const char* what;
  int32_t n, nv, nwork, mxterm;
  // Passed as a bare pointer without a length, so an empty list is only usable where mxterm is at
  // most 1.
  std::vector<int32_t> mxsize;
  bool ok;
};

TEST(ArgumentCheck, Table) {
  // Nine full rows at stride nv + 10 = 15, then 5 entries of the last row: 140. The 10 in the
  // stride is not n, as the overflow case with n = 0 shows.
  const int32_t need = (10 - 1) * (5 + 10) + 5;
  // N in the names is nv + 1. Sizes below mxsize(1) count too: for N = 30, s = 30 gives only 30,
  // but s = 15 gives 15 * 155117520 = 2326762800, beyond 32 bits.
  const Case cases[] = {
      {"ordinary", 10, 5, need, 2, {2, 2}, true},
      {"nwork exact", 10, 5, need, 2, {2, 2}, true},
      {"nwork short", 10, 5, need - 1, 2, {2, 2}, false},
      {"no observations ignore nwork", 0, 5, 0, 2, {2, 2}, true},
      {"no predictors ignore nwork", 10, 0, 0, 2, {2, 2}, true},
      {"nv -1", 10, -1, need, 2, {2, 2}, false},
      {"nv -1 with no observations", 0, -1, 0, 1, {}, false},
      {"nv -10: stride 0", 10, -10, need, 2, {2, 2}, false},
      {"nv at the bottom of the range", 10, -2147483647 - 1, need, 1, {}, false},
      {"mxterm 10", 10, 5, need, 10, std::vector<int32_t>(10, 1), true},
      {"mxterm 11", 10, 5, need, 11, std::vector<int32_t>(11, 1), false},
      {"mxterm 0 behaves as 1", 10, 5, need, 0, {}, true},
      {"mxterm 1 does not read mxsize", 10, 5, need, 1, {-4}, true},
      {"mxsize 0", 10, 5, need, 2, {1, 0}, false},
      {"mxsize rising", 10, 5, need, 3, {2, 1, 2}, false},
      {"pairs from 46341 variables fit", 0, 46340, 0, 2, {2, 2}, true},
      {"pairs from 46342 variables do not", 0, 46341, 0, 2, {2, 2}, false},
      {"singles from any number", 0, 2000000000, 0, 1, {}, true},
      {"stride beyond 32 bits", 0, 2147483640, 0, 1, {}, false},
      {"N = 30 fails at s = 15 although mxsize(1) is 30", 0, 29, 0, 2, {30, 1}, false},
      {"N = 30 with sizes up to 14 fits", 0, 29, 0, 2, {14, 1}, true},
      {"N = 25 with sizes up to 25 fits", 0, 24, 0, 2, {25, 1}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(search_arguments_ok(c.n, c.nv, c.nwork, c.mxterm, c.mxsize.data()), c.ok) << c.what;
  }
}

}  // namespace
