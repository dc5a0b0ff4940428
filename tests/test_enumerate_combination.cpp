// Combination arithmetic as a host calls it: ncm_, undo_ and embed_ looked
// up in the shared library, every argument by reference. The unranking is
// checked against an independent ranking (sum of skipped counts), also in
// the range where the 32-bit products of the rule would overflow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "enumerate/binomial.h"
#include "support/host_library.h"

namespace {

constexpr int32_t kFill = -77;
constexpr int32_t kMax = 2147483647;

int32_t host_ncm(int32_t n, int32_t m) { return HOST_ROUTINE(ncm_)(&n, &m); }

// mem as undo_ leaves it, starting from a filled buffer.
std::vector<int32_t> host_undo(int32_t n, int32_t k, int32_t r, int32_t pos, size_t room) {
  std::vector<int32_t> mem(room, kFill);
  HOST_ROUTINE(undo_)(&n, &k, &r, mem.data(), &pos);
  return mem;
}

using Wide = __int128;

// Exact C(n, k) (the test's values stay far below 2^127).
Wide exact_binomial(int64_t n, int64_t k) {
  if (k < 0 || k > n) return 0;
  if (k > n - k) k = n - k;
  Wide v = 1;
  for (int64_t i = 1; i <= k; ++i) v = v * (n - k + i) / i;
  return v;
}

// Rank of an ascending combination of 1..n: one plus the combinations that
// agree on a prefix and have a smaller next member. The skipped ones for
// member i (values v = prev+1..c-1, each with C(n - v, k - i - 1)
// completions) sum to C(n - prev, k - i) - C(n - c + 1, k - i).
Wide reference_rank(int64_t n, const std::vector<int32_t>& comb) {
  const int64_t k = static_cast<int64_t>(comb.size());
  Wide rank = 1;
  int64_t prev = 0;
  for (int64_t i = 0; i < k; ++i) {
    rank += exact_binomial(n - prev, k - i) - exact_binomial(n - comb[i] + 1, k - i);
    prev = comb[i];
  }
  return rank;
}

TEST(Ncm, TableOfValues) {
  struct Case {
    int32_t n, m, expected;
  };
  const Case cases[] = {
      {5, 0, 1},          {5, -1, 1},           {0, 0, 1},           {-4, 0, 1},
      {3, 5, 0},          {0, 1, 0},            {7, 7, 1},           {7, 1, 7},
      {46341, 2, 1073720970}, {1626, 3, 715169000}, {35, 10, 183579396},
      {65536, 2, 2147450880}, {34, 19, 1855967520}, {kMax, 1, kMax},
      {kMax, kMax - 1, kMax}, {kMax, kMax, 1},
      // beyond 32 bits: saturated, also where the coefficient is symmetric
      {65537, 2, kMax},   {34, 17, kMax},       {kMax, 2, kMax},     {kMax, kMax / 2, kMax},
      {100, 50, kMax},
      // negative n: the product of the rule gives the generalised value
      {-1, 3, -1},        {-2, 2, 3},           {-5, 1, -5},         {-100000, 2, kMax},
      {-100000, 3, INT32_MIN}, {INT32_MIN, 1, INT32_MIN}, {INT32_MIN, 2, kMax},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_ncm(c.n, c.m), c.expected) << "C(" << c.n << ", " << c.m << ")";
  }
}

TEST(Ncm, AgreesWithExactValuesUpToTheSaturation) {
  for (int32_t n = 0; n <= 70; ++n) {
    for (int32_t m = 0; m <= n; ++m) {
      const Wide exact = exact_binomial(n, m);
      EXPECT_EQ(host_ncm(n, m), exact > kMax ? kMax : static_cast<int32_t>(exact)) << n << " " << m;
    }
  }
}

TEST(CappedBinomial, SaturatedCountExceedsEveryThirtyTwoBitCount) {
  EXPECT_EQ(boolsplit::binomial_capped(kMax, 1), kMax);
  EXPECT_EQ(boolsplit::binomial_capped(65537, 2), boolsplit::kCountCap);
  EXPECT_EQ(boolsplit::binomial_capped(int64_t{1} << 32, 3), boolsplit::kCountCap);
  EXPECT_EQ(boolsplit::binomial_capped(33, 16), 1166803110);
}

TEST(Undo, EveryRankOfFourChooseTwo) {
  const std::vector<std::vector<int32_t>> expected = {{1, 2}, {1, 3}, {1, 4},
                                                      {2, 3}, {2, 4}, {3, 4}};
  for (int32_t r = 1; r <= 6; ++r) {
    const auto mem = host_undo(4, 2, r, 1, 2);
    EXPECT_EQ(mem, expected[r - 1]) << "rank " << r;
  }
}

TEST(Undo, WritesOnlyItsPositions) {
  struct Case {
    int32_t n, k, r, pos;
    std::vector<int32_t> expected;  // the whole buffer afterwards
  };
  const Case cases[] = {
      {5, 3, 10, 1, {3, 4, 5, kFill}},
      {4, 4, 1, 1, {1, 2, 3, 4, kFill}},
      {4, 2, 5, 3, {kFill, kFill, 2, 4, kFill}},
      {6, 1, 6, 2, {kFill, 6, kFill}},
      // rank below 1: rank 1; rank above C(N, k): the last combination
      {5, 3, 0, 1, {1, 2, 3, kFill}},
      {5, 3, -9, 1, {1, 2, 3, kFill}},
      {5, 3, 11, 1, {3, 4, 5, kFill}},
      {5, 3, kMax, 2, {kFill, 3, 4, 5, kFill}},
      {6, 1, 7, 1, {6, kFill}},
      {4, 2, 7, 1, {3, 4, kFill}},
      {4, 4, 2, 1, {1, 2, 3, 4, kFill}},
      // no combination or no such position: nothing written
      {5, 0, 1, 1, {kFill, kFill}},
      {5, -2, 1, 1, {kFill, kFill}},
      {2, 3, 1, 1, {kFill, kFill, kFill, kFill}},
      {0, 1, 1, 1, {kFill, kFill}},
      {-3, 1, 1, 1, {kFill, kFill}},
      {5, 2, 1, 0, {kFill, kFill, kFill}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_undo(c.n, c.k, c.r, c.pos, c.expected.size()), c.expected)
        << "N=" << c.n << " k=" << c.k << " r=" << c.r << " pos=" << c.pos;
  }
}

// Every rank of small cases, then random ranks where k x C(N, k) or even
// C(N, k) is beyond 32 bits: the rank of the combination written is the
// rank asked for.
TEST(Undo, RankOfTheResultIsTheRankAsked) {
  for (int32_t n = 1; n <= 9; ++n) {
    for (int32_t k = 1; k <= n; ++k) {
      std::vector<int32_t> prev;
      for (int32_t r = 1; r <= static_cast<int32_t>(exact_binomial(n, k)); ++r) {
        const auto comb = host_undo(n, k, r, 1, k);
        ASSERT_TRUE(reference_rank(n, comb) == r) << n << " " << k << " " << r;
        if (!prev.empty()) {
          ASSERT_LT(prev, comb);
        }
        prev = comb;
      }
    }
  }
  struct Range {
    int32_t n, k;
  };
  const Range ranges[] = {{36, 10}, {34, 19}, {46341, 2}, {65536, 2}, {1626, 3}, {2000, 3},
                          {100, 50}, {kMax, 1}, {kMax, 2}, {1000, 7}};
  std::mt19937 gen(11);
  for (const Range& g : ranges) {
    const Wide full = exact_binomial(g.n, g.k);
    const int64_t count = full > kMax ? kMax : static_cast<int64_t>(full);
    std::uniform_int_distribution<int64_t> pick(1, count);
    std::vector<int64_t> ranks = {1, 2, count - 1, count};
    for (int i = 0; i < 40; ++i) ranks.push_back(pick(gen));
    for (int64_t r : ranks) {
      const auto comb = host_undo(g.n, g.k, static_cast<int32_t>(r), 1, g.k);
      ASSERT_TRUE(reference_rank(g.n, comb) == r) << g.n << " " << g.k << " " << r;
      for (int32_t i = 0; i < g.k; ++i) {
        ASSERT_GE(comb[i], i == 0 ? 1 : comb[i - 1] + 1);
        ASSERT_LE(comb[i], g.n);
      }
    }
  }
}

TEST(Undo, LastCombinationsAtTheEdgeOfTheRange) {
  EXPECT_EQ(host_undo(36, 10, 254186856, 1, 10),
            (std::vector<int32_t>{27, 28, 29, 30, 31, 32, 33, 34, 35, 36}));
  EXPECT_EQ(host_undo(65536, 2, 2147450880, 1, 2), (std::vector<int32_t>{65535, 65536}));
  EXPECT_EQ(host_undo(kMax, 1, kMax, 1, 1), (std::vector<int32_t>{kMax}));
  // C(kMax - 1, 1) combinations start with 1; the next one is (2, 3).
  EXPECT_EQ(host_undo(kMax, 2, kMax, 1, 2), (std::vector<int32_t>{2, 3}));
}

// A list of terms laid out for embed_: sizes, members, offsets.
struct Layout {
  std::vector<int32_t> sizes, mem, offsets;
  explicit Layout(const std::vector<std::vector<int32_t>>& terms) {
    for (const auto& t : terms) {
      offsets.push_back(static_cast<int32_t>(mem.size()));
      sizes.push_back(static_cast<int32_t>(t.size()));
      mem.insert(mem.end(), t.begin(), t.end());
    }
    mem.push_back(kFill);  // a readable position for an empty last term
  }
  int32_t embed(int32_t t) {
    int32_t unused = kFill;
    return HOST_ROUTINE(embed_)(&t, sizes.data(), &unused, mem.data(), offsets.data());
  }
};

TEST(Embed, ContainmentOfTheLastTerm) {
  struct Case {
    std::vector<std::vector<int32_t>> terms;
    int32_t expected;
  };
  const Case cases[] = {
      {{{1, 2}}, 0},
      {{{1, 2, 3}, {2, 3}}, 1},
      {{{1, 2}, {2, 3}}, 0},
      {{{4, 5}, {1, 2, 3}, {2, 3}}, 1},
      {{{2, 3}, {4, 5}, {1, 2}}, 0},
      {{{1, 2}, {2, 2}}, 1},
      {{{1, 4}, {1, 2, 3, 4}, {1, 4}}, 1},
      {{{1, 2, 3}, {1, 2, 3}}, 1},
      {{{1, 2}, {1, 2, 3}}, 0},
      // members not ascending: the range pre-test settles it
      {{{5, 1}, {1}}, 0},
      {{{3, 1, 2}, {2, 1}}, 0},
      {{{1, 3, 2}, {2, 3}}, 1},
      // empty terms: an empty last term lies in any earlier term, an empty
      // earlier term holds nothing
      {{{1, 2}, {}}, 1},
      {{{}, {}}, 1},
      {{{}, {1}}, 0},
      {{{}, {3}, {1, 3}, {3}}, 1},
  };
  for (const Case& c : cases) {
    Layout list(c.terms);
    EXPECT_EQ(list.embed(static_cast<int32_t>(c.terms.size())), c.expected)
        << "terms: " << c.terms.size();
  }
}

TEST(Embed, TestsTermTAgainstTheTermsBeforeItOnly) {
  Layout list({{2, 3}, {1, 2, 3}, {7}});
  EXPECT_EQ(list.embed(1), 0);
  EXPECT_EQ(list.embed(2), 0);  // term 2 is larger than term 1
  EXPECT_EQ(list.embed(3), 0);
  EXPECT_EQ(list.embed(0), 0);
  EXPECT_EQ(list.embed(-5), 0);
  Layout contained({{1, 2, 3}, {2, 3}, {7}});
  EXPECT_EQ(contained.embed(2), 1);
  EXPECT_EQ(contained.embed(3), 0);
}

}  // namespace
