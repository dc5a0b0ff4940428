// sort2_: ascending float keys with their tags, against std::sort on keys
// with many ties around the insertion-sort threshold and at large n; the
// order of equal keys that the algorithm fixes; NaN keys staying in
// bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "boolsplit.h"
#include "support/host_library.h"

namespace {

using Sort2 = boolsplit_test::sort2_t;

struct Sorted {
  std::vector<float> keys;
  std::vector<int32_t> tags;
};

// Tags 1..n name the original positions.
Sorted sort_with(Sort2* f, std::vector<float> keys) {
  std::vector<int32_t> tags(keys.size());
  for (size_t i = 0; i < tags.size(); ++i) tags[i] = static_cast<int32_t>(i + 1);
  int32_t n = static_cast<int32_t>(keys.size());
  f(&n, keys.data(), tags.data());
  return {keys, tags};
}

void expect_sorted_with_tags(const std::vector<float>& original, const Sorted& s,
                             const std::string& what) {
  std::vector<float> want(original);
  std::sort(want.begin(), want.end());
  ASSERT_EQ(s.keys, want) << what;
  std::vector<bool> seen(original.size(), false);
  for (size_t i = 0; i < s.tags.size(); ++i) {
    const int32_t t = s.tags[i];
    ASSERT_GE(t, 1) << what;
    ASSERT_LE(t, static_cast<int32_t>(original.size())) << what;
    EXPECT_FALSE(seen[t - 1]) << what << ": tag " << t << " twice";
    seen[t - 1] = true;
    EXPECT_EQ(s.keys[i], original[t - 1]) << what << ": tag " << t << " left its key";
  }
}

std::vector<float> random_keys(std::mt19937& rng, size_t n, int distinct) {
  std::vector<float> keys(n);
  for (auto& k : keys) k = static_cast<float>(static_cast<int>(rng() % distinct) - 3) * 0.25f;
  return keys;
}

TEST(Sort2, MatchesStdSortAndTagsStayWithTheirKeys) {
  std::mt19937 rng(123);
  const size_t sizes[] = {1, 2, 3, 6, 7, 8, 9, 15, 16, 17, 100, 1000, 100000};
  for (Sort2* f : {&sort2_, HOST_ROUTINE(sort2_)}) {
    for (size_t n : sizes) {
      for (int distinct : {1, 3, 50}) {
        for (int rep = 0; rep < (n < 20 ? 30 : 2); ++rep) {
          const auto keys = random_keys(rng, n, distinct);
          expect_sorted_with_tags(keys, sort_with(f, keys),
                                  "n " + std::to_string(n) + " distinct " +
                                      std::to_string(distinct));
        }
      }
    }
  }
}

// Reversed input makes these partitions quadratic (the first split leaves
// a large key in front of each part), so n stays moderate here.
TEST(Sort2, OrderedAndReversedInput) {
  for (size_t n : {8, 9, 1000, 1 << 15}) {
    std::vector<float> up(n), down(n);
    for (size_t i = 0; i < n; ++i) {
      up[i] = static_cast<float>(i);
      down[i] = static_cast<float>(n - i);
    }
    expect_sorted_with_tags(up, sort_with(&sort2_, up), "ascending");
    expect_sorted_with_tags(down, sort_with(&sort2_, down), "descending");
  }
}

TEST(Sort2, LargeRandomInput) {
  std::mt19937 rng(2);
  const auto keys = random_keys(rng, size_t{1} << 21, 1000);
  expect_sorted_with_tags(keys, sort_with(HOST_ROUTINE(sort2_), keys), "2^21 keys");
}

// Up to 7 elements the insertion alone runs, which keeps equal keys in the
// order they had.
TEST(Sort2, ShortInputsKeepEqualKeysInOrder) {
  std::mt19937 rng(8);
  for (size_t n = 1; n <= 7; ++n) {
    for (int rep = 0; rep < 50; ++rep) {
      const auto keys = random_keys(rng, n, 3);
      const Sorted s = sort_with(&sort2_, keys);
      for (size_t i = 1; i < n; ++i) {
        if (s.keys[i - 1] == s.keys[i]) {
          EXPECT_LT(s.tags[i - 1], s.tags[i]) << "n " << n;
        }
      }
    }
  }
}

// From 8 elements on, partitioning decides where equal keys go; the
// algorithm fixes that order exactly.
TEST(Sort2, EqualKeysEndInTheOrderThePartitionsGive) {
  struct Case {
    std::vector<float> keys;
    std::vector<int32_t> tags;
  } cases[] = {
      {{2, 1, 2, 1, 2, 1, 2, 1}, {6, 4, 8, 2, 5, 3, 7, 1}},
      {{3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 2, 1, 3, 3, 2, 1, 1, 2},
       {8, 18, 11, 2, 14, 19, 5, 12, 13, 6, 3, 20, 9, 17, 1, 16, 15, 7, 4, 10}},
      {{5, 5, 5, 5, 5, 5, 5, 5, 5}, {6, 5, 8, 7, 1, 2, 4, 3, 9}},
  };
  for (Sort2* f : {&sort2_, HOST_ROUTINE(sort2_)}) {
    for (const auto& c : cases) EXPECT_EQ(sort_with(f, c.keys).tags, c.tags);
  }
}

TEST(Sort2, NothingToSort) {
  float key = 4.0f;
  int32_t tag = 9;
  for (int32_t n : {0, -3}) {
    HOST_ROUTINE(sort2_)(&n, &key, &tag);
    EXPECT_EQ(key, 4.0f);
    EXPECT_EQ(tag, 9);
  }
}

// NaN compares false both ways; the scans must still stay inside the
// array and the tags must still follow their keys.
TEST(Sort2, NanKeysStayInBounds) {
  std::mt19937 rng(31);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (size_t n : {5, 8, 13, 200}) {
    for (int rep = 0; rep < 20; ++rep) {
      auto keys = random_keys(rng, n, 4);
      for (auto& k : keys)
        if (rng() % 3 == 0) k = nan;
      const Sorted s = sort_with(&sort2_, keys);
      std::vector<bool> seen(n, false);
      for (size_t i = 0; i < n; ++i) {
        const int32_t t = s.tags[i];
        ASSERT_GE(t, 1);
        ASSERT_LE(t, static_cast<int32_t>(n));
        EXPECT_FALSE(seen[t - 1]);
        seen[t - 1] = true;
        const float k = keys[t - 1];
        EXPECT_TRUE(s.keys[i] == k || (std::isnan(s.keys[i]) && std::isnan(k)));
      }
    }
  }
}

}  // namespace
