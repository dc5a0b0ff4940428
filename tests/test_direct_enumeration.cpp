// The candidates of the later steps: DerivedTermSets hands out exactly the
// term sets of parti_'s reduced walk that hold the largest variable, in
// the same order, for every shape the search can walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "boolsplit.h"
#include "enumerate/derived_term_sets.h"

namespace {

using TermSets = std::vector<std::vector<int32_t>>;

TermSets parti_holding_largest(int32_t nvar, std::vector<int32_t> shape) {
  TermSets out;
  int32_t terms = static_cast<int32_t>(shape.size());
  int32_t total = 0;
  for (int32_t s : shape) total += s;
  std::vector<int32_t> mem(std::max(total, 1));
  int32_t start = 1, exhausted = 0, reduced = 1;
  for (;;) {
    parti_(&nvar, &terms, shape.data(), mem.data(), &start, &exhausted, &reduced);
    if (exhausted != 0) return out;
    if (std::find(mem.begin(), mem.begin() + total, nvar) != mem.begin() + total)
      out.emplace_back(mem.begin(), mem.begin() + total);
  }
}

TermSets derived_walk(int32_t nvar, const std::vector<int32_t>& shape) {
  TermSets out;
  boolsplit::DerivedTermSets walk;
  walk.begin(nvar, static_cast<int32_t>(shape.size()), shape.data());
  std::vector<int32_t> mem(64, -1);
  while (walk.next(mem.data())) out.emplace_back(mem.begin(), mem.begin() + walk.total());
  EXPECT_FALSE(walk.next(mem.data()));  // stays over
  return out;
}

// Every non-increasing shape of up to four terms of sizes up to three,
// from 1 to 9 variables (runs longer than their combinations, sizes above
// N and shapes with no admissible set included).
TEST(DerivedTermSets, AreParti_sTermSetsThatHoldTheLargestVariable) {
  std::vector<std::vector<int32_t>> shapes;
  std::vector<int32_t> shape;
  auto grow = [&](auto&& self, int32_t limit) -> void {
    if (!shape.empty()) shapes.push_back(shape);
    if (shape.size() == 4) return;
    for (int32_t s = 1; s <= limit; ++s) {
      shape.push_back(s);
      self(self, s);
      shape.pop_back();
    }
  };
  grow(grow, 3);
  for (int32_t nvar = 1; nvar <= 9; ++nvar) {
    for (const auto& sh : shapes) {
      ASSERT_EQ(derived_walk(nvar, sh), parti_holding_largest(nvar, sh))
          << "N " << nvar << " shape size " << sh.size() << " first " << sh[0];
    }
  }
}

TEST(DerivedTermSets, LongShapesAndLargerCounts) {
  const std::vector<std::pair<int32_t, std::vector<int32_t>>> cases = {
      {12, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}, {10, {2, 2, 2, 1}}, {9, {4, 4}},
      {9, {5, 3, 1}}, {21, {3, 2}}, {21, {2, 1, 1}}, {41, {2, 2}}};
  for (const auto& [nvar, sh] : cases) {
    ASSERT_EQ(derived_walk(nvar, sh), parti_holding_largest(nvar, sh)) << nvar;
  }
}

TEST(DerivedTermSets, WalksParti_RefusesGiveNothing) {
  const std::vector<int32_t> increasing = {1, 2};
  EXPECT_TRUE(derived_walk(5, increasing).empty());
  EXPECT_TRUE(parti_holding_largest(5, increasing).empty());
  EXPECT_TRUE(derived_walk(0, {1}).empty());
  EXPECT_TRUE(derived_walk(2, {3}).empty());
  EXPECT_EQ(derived_walk(4, {1}), (TermSets{{4}}));
}

}  // namespace
