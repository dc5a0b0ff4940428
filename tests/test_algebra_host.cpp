// The term algebra as a host calls it: reduce_, trans_ and expand_ looked
// up by name in the shared library, every argument by reference, and the
// scratch blocks wk1_..wk4_ read by name after the calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/algebra_lists.h"
#include "support/host_library.h"

namespace {

using algebra_test::DefinitionSet;
using algebra_test::kFill;
using algebra_test::ListBuffer;
using algebra_test::Terms;
using boolsplit_test::HostLibrary;

struct Blocks {
  int32_t* wk1 = HostLibrary::instance().block<int32_t>("wk1_");
  int32_t* wk2 = HostLibrary::instance().block<int32_t>("wk2_");
  int32_t* wk3 = HostLibrary::instance().block<int32_t>("wk3_");
  int32_t* wk4 = HostLibrary::instance().block<int32_t>("wk4_");

  void fill() {
    std::fill(wk1, wk1 + 100, kFill);
    std::fill(wk2, wk2 + 10000, kFill);
    std::fill(wk3, wk3 + 100, kFill);
    std::fill(wk4, wk4 + 10000, kFill);
  }
  static std::vector<int32_t> head(const int32_t* block, int n) { return {block, block + n}; }
};

int32_t host_reduce(ListBuffer& list) {
  int32_t status = kFill;
  list.total = kFill;
  HOST_ROUTINE(reduce_)(&list.count, list.sizes.data(), list.members.data(), &list.total, &status);
  return status;
}

TEST(AlgebraHost, SingleLiteralLeavesTheBlocksAlone) {
  Blocks b;
  b.fill();
  ListBuffer list(Terms{{5}});
  ASSERT_EQ(host_reduce(list), 0);
  EXPECT_EQ(list.total, 1);
  EXPECT_EQ(b.wk1[0], kFill);
  EXPECT_EQ(b.wk2[0], kFill);
  EXPECT_EQ(b.wk3[0], kFill);
  EXPECT_EQ(b.wk4[0], kFill);
}

// (4, 4, 2), (2, 4) takes three passes: a repeat, an absorbed term, then
// nothing. Each pass clears the marks of its own terms and members only and
// copies the list as it stood before its rebuild, so the blocks end up
// holding layers of the three passes.
TEST(AlgebraHost, ReductionScratchAsThePassesLeaveIt) {
  Blocks b;
  b.fill();
  ListBuffer list(Terms{{4, 4, 2}, {2, 4}});
  ASSERT_EQ(host_reduce(list), 0);
  EXPECT_EQ(list.terms(), (Terms{{4, 2}}));
  EXPECT_EQ(list.total, 2);
  EXPECT_EQ(Blocks::head(b.wk1, 3), (std::vector<int32_t>{2, 2, kFill}));
  EXPECT_EQ(Blocks::head(b.wk2, 6), (std::vector<int32_t>{4, 2, 2, 4, 4, kFill}));
  EXPECT_EQ(Blocks::head(b.wk3, 3), (std::vector<int32_t>{0, 1, kFill}));
  EXPECT_EQ(Blocks::head(b.wk4, 6), (std::vector<int32_t>{0, 0, 0, 0, 0, kFill}));
}

// 102 copies of 6: the 100th pass starts from (6, 6, 6), marks the first
// repeat of the first member (its second member) and stops with status 10.
TEST(AlgebraHost, PassLimitLeavesTheLastPassesMarks) {
  Blocks b;
  b.fill();
  ListBuffer list(Terms{std::vector<int32_t>(102, 6)});
  ASSERT_EQ(host_reduce(list), 10);
  EXPECT_EQ(list.terms(), (Terms{{6, 6}}));
  EXPECT_EQ(list.total, kFill);
  EXPECT_EQ(b.wk1[0], 3);
  EXPECT_EQ(Blocks::head(b.wk2, 3), (std::vector<int32_t>{6, 6, 6}));
  EXPECT_EQ(b.wk3[0], 0);
  EXPECT_EQ(Blocks::head(b.wk4, 4), (std::vector<int32_t>{0, 1, 0, 0}));
}

// The transposition works on members raised by 1, so the last reduction's
// copy in the scratch blocks is the result raised by 1.
TEST(AlgebraHost, TransposeThroughTheLibrary) {
  Blocks b;
  b.fill();
  ListBuffer in(Terms{{1, 2}, {1, 3}});
  const ListBuffer before = in;
  ListBuffer out;
  int32_t status = kFill;
  HOST_ROUTINE(trans_)(&in.count, in.sizes.data(), in.members.data(), &in.total, &out.count,
                       out.sizes.data(), out.members.data(), &out.total, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(out.terms(), (Terms{{1}, {2, 3}}));
  EXPECT_EQ(out.total, 3);
  EXPECT_EQ(in.members, before.members);
  EXPECT_EQ(Blocks::head(b.wk1, 2), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(Blocks::head(b.wk2, 3), (std::vector<int32_t>{2, 3, 4}));

  ListBuffer wide(Terms{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
                        {21, 22, 23, 24, 25, 26, 27, 28, 29, 30},
                        {31, 32, 33, 34, 35, 36, 37, 38, 39, 40}, {41, 42, 43, 44, 45, 46}});
  ListBuffer refused;
  HOST_ROUTINE(trans_)(&wide.count, wide.sizes.data(), wide.members.data(), &wide.total,
                       &refused.count, refused.sizes.data(), refused.members.data(),
                       &refused.total, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(refused.count, kFill);
  EXPECT_EQ(refused.total, 5);
  EXPECT_EQ(Blocks::head(refused.members.data(), 5), (std::vector<int32_t>{1, 11, 21, 31, 41}));
}

// After an expansion the scratch blocks hold the copy of its output that
// the final reduction made.
TEST(AlgebraHost, ExpandThroughTheLibrary) {
  Blocks b;
  b.fill();
  DefinitionSet defs, other;
  defs.define(1, {{1, 2}, {3}});
  std::vector<int32_t> map(10, 0);
  map[9 - 1] = 1;
  ListBuffer in(Terms{{9, 4}});
  ListBuffer out;
  int32_t status = kFill;
  HOST_ROUTINE(expand_)(&in.count, in.sizes.data(), in.members.data(), defs.counts.data(),
                        defs.sizes.data(), defs.members.data(), other.counts.data(),
                        other.sizes.data(), other.members.data(), map.data(), &out.count,
                        out.sizes.data(), out.members.data(), &out.total, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(out.terms(), (Terms{{4, 1, 2}, {4, 3}}));
  EXPECT_EQ(out.total, 5);
  EXPECT_EQ(Blocks::head(b.wk1, 2), (std::vector<int32_t>{3, 2}));
  EXPECT_EQ(Blocks::head(b.wk2, 5), (std::vector<int32_t>{4, 1, 2, 4, 3}));
}

}  // namespace
