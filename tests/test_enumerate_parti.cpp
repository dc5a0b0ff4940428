// The term-set enumerator parti_: walks of a shape as a host runs them
// (loaded by name, the walk state read from the shared block partix_), and
// the same walks through the static library. The walks are compared with
// a brute force that lists every rank tuple and keeps the admissible ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "boolsplit.h"
#include "support/host_library.h"

namespace {

using Term = std::vector<int32_t>;
using TermSet = std::vector<Term>;
using PartiFn = void (*)(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*);

constexpr int32_t kMax = 2147483647;
constexpr int32_t kReduced = 1;
constexpr int32_t kFull = 0;

struct Enumerator {
  const char* name;
  PartiFn parti;
  boolsplit_partix* block;
};

Enumerator host() {
  return {"host", HOST_ROUTINE(parti_),
          boolsplit_test::HostLibrary::instance().block<boolsplit_partix>("partix_")};
}
Enumerator linked() { return {"static", &parti_, &partix_}; }

// One walk: the arguments parti_ reads on every call, the members array
// sized exactly to the sum of the sizes, and the two flags.
struct Walk {
  Enumerator e;
  int32_t nvar;
  std::vector<int32_t> shape;
  int32_t walk;
  std::vector<int32_t> mem;
  int32_t start = 1;
  int32_t exhausted = 0;

  Walk(Enumerator en, int32_t n, std::vector<int32_t> s, int32_t w)
      : e(en), nvar(n), shape(std::move(s)), walk(w) {
    int64_t total = 0;
    for (int32_t size : shape) total += std::max(size, 0);
    mem.assign(static_cast<size_t>(std::max<int64_t>(total, 1)), -1);
  }
  int32_t terms() const { return static_cast<int32_t>(shape.size()); }

  // One call; true when it handed out a term set.
  bool next() {
    int32_t t = terms();
    e.parti(&nvar, &t, shape.data(), mem.data(), &start, &exhausted, &walk);
    return exhausted == 0;
  }
  TermSet current() const {
    TermSet out;
    size_t at = 0;
    for (int32_t s : shape) {
      out.emplace_back(mem.begin() + at, mem.begin() + at + s);
      at += s;
    }
    return out;
  }
  std::vector<int32_t> ranks() const { return {e.block->rank, e.block->rank + terms()}; }
  std::vector<int32_t> last_ranks() const {
    return {e.block->last_rank, e.block->last_rank + terms()};
  }
  std::vector<int32_t> flags() const {
    return {e.block->equal_size, e.block->equal_size + terms()};
  }
  std::vector<int32_t> offsets() const { return {e.block->offset, e.block->offset + terms() + 1}; }

  // Every term set of the walk; stops after `limit` of them.
  std::vector<TermSet> all(size_t limit = 1000000) {
    std::vector<TermSet> sets;
    while (sets.size() <= limit && next()) sets.push_back(current());
    return sets;
  }
};

// ---- brute force ----------------------------------------------------------

// The combinations of size s from 1..n in lexicographic order (rank - 1 is
// the index).
std::vector<Term> combinations(int32_t n, int32_t s) {
  std::vector<Term> out;
  Term c(s);
  std::function<void(int32_t, int32_t)> fill = [&](int32_t at, int32_t from) {
    if (at == s) {
      out.push_back(c);
      return;
    }
    for (int32_t v = from; v <= n; ++v) {
      c[at] = v;
      fill(at + 1, v + 1);
    }
  };
  fill(0, 1);
  return out;
}

bool subset(const Term& inner, const Term& outer) {
  return std::all_of(inner.begin(), inner.end(), [&](int32_t m) {
    return std::find(outer.begin(), outer.end(), m) != outer.end();
  });
}

struct Expected {
  std::vector<TermSet> sets;
  std::vector<std::vector<int32_t>> ranks;
};

// Every rank tuple in lexicographic order; for a reduced walk only those
// whose equal-size runs have increasing ranks and in which no term lies in
// another.
Expected brute_force(int32_t n, const std::vector<int32_t>& shape, bool reduced) {
  const size_t T = shape.size();
  std::vector<std::vector<Term>> combos;
  for (int32_t s : shape) combos.push_back(combinations(n, s));
  Expected ex;
  std::vector<size_t> idx(T, 0);
  for (const auto& c : combos) {
    if (c.empty()) return ex;
  }
  for (;;) {
    bool ok = true;
    if (reduced) {
      for (size_t j = 1; j < T && ok; ++j) {
        if (shape[j] == shape[j - 1] && idx[j] <= idx[j - 1]) ok = false;
      }
      for (size_t a = 0; a < T && ok; ++a) {
        for (size_t b = 0; b < T && ok; ++b) {
          if (a != b && subset(combos[b][idx[b]], combos[a][idx[a]])) ok = false;
        }
      }
    }
    if (ok) {
      TermSet set;
      std::vector<int32_t> ranks;
      for (size_t j = 0; j < T; ++j) {
        set.push_back(combos[j][idx[j]]);
        ranks.push_back(static_cast<int32_t>(idx[j] + 1));
      }
      ex.sets.push_back(set);
      ex.ranks.push_back(ranks);
    }
    size_t j = T;
    while (j > 0 && idx[j - 1] + 1 == combos[j - 1].size()) idx[--j] = 0;
    if (j == 0) return ex;
    ++idx[j - 1];
  }
}

std::string describe(int32_t n, const std::vector<int32_t>& shape, int32_t walk) {
  std::string s = "N=" + std::to_string(n) + (walk == kReduced ? " reduced (" : " full (");
  for (size_t j = 0; j < shape.size(); ++j) s += (j ? "," : "") + std::to_string(shape[j]);
  return s + ")";
}

void expect_walk_matches(Enumerator e, int32_t n, const std::vector<int32_t>& shape,
                         int32_t walk) {
  const Expected ex = brute_force(n, shape, walk == kReduced);
  Walk w(e, n, shape, walk);
  size_t calls = 0;
  for (; w.next(); ++calls) {
    ASSERT_LT(calls, ex.sets.size()) << e.name << " " << describe(n, shape, walk);
    ASSERT_EQ(w.current(), ex.sets[calls]) << e.name << " " << describe(n, shape, walk);
    ASSERT_EQ(w.ranks(), ex.ranks[calls]) << e.name << " " << describe(n, shape, walk);
    ASSERT_EQ(w.start, 0);
  }
  EXPECT_EQ(calls, ex.sets.size()) << e.name << " " << describe(n, shape, walk);
}

// Non-increasing shapes of 1..max_terms terms with sizes 1..n.
std::vector<std::vector<int32_t>> reduced_shapes(int32_t n, size_t max_terms) {
  std::vector<std::vector<int32_t>> out;
  std::function<void(std::vector<int32_t>&)> grow = [&](std::vector<int32_t>& s) {
    if (!s.empty()) out.push_back(s);
    if (s.size() == max_terms) return;
    for (int32_t v = 1; v <= (s.empty() ? n : s.back()); ++v) {
      s.push_back(v);
      grow(s);
      s.pop_back();
    }
  };
  std::vector<int32_t> s;
  grow(s);
  return out;
}

// ---- tests ------------------------------------------------------------------

// N = 4, shape (2, 1): the initial set breaks the containment rule and the
// first call moves term 2 on to {3}.
TEST(Parti, WorkedExampleWalkAndItsState) {
  for (Enumerator e : {host(), linked()}) {
    Walk w(e, 4, {2, 1}, kReduced);
    const std::vector<std::vector<int32_t>> members = {
        {1, 2, 3}, {1, 2, 4}, {1, 3, 2}, {1, 3, 4}, {1, 4, 2}, {1, 4, 3},
        {2, 3, 1}, {2, 3, 4}, {2, 4, 1}, {2, 4, 3}, {3, 4, 1}, {3, 4, 2}};
    for (size_t call = 0; call < members.size(); ++call) {
      ASSERT_TRUE(w.next()) << e.name << " call " << call + 1;
      EXPECT_EQ(w.mem, members[call]) << e.name << " call " << call + 1;
      EXPECT_EQ(w.start, 0);
      if (call == 0) {
        EXPECT_EQ(w.offsets(), (std::vector<int32_t>{0, 2, 3}));
        EXPECT_EQ(w.last_ranks(), (std::vector<int32_t>{6, 4}));
        EXPECT_EQ(w.flags(), (std::vector<int32_t>{0, 0}));
        EXPECT_EQ(w.ranks(), (std::vector<int32_t>{1, 3}));
      }
    }
    EXPECT_FALSE(w.next()) << e.name;
    EXPECT_EQ(w.exhausted, 1);
    EXPECT_EQ(w.ranks(), (std::vector<int32_t>{6, 4}));
  }
}

TEST(Parti, RunsSetTheEqualSizeFlagsAndLastRanks) {
  Walk w(host(), 5, {3, 2, 2, 1}, kReduced);
  ASSERT_TRUE(w.next());
  EXPECT_EQ(w.offsets(), (std::vector<int32_t>{0, 3, 5, 7, 8}));
  EXPECT_EQ(w.last_ranks(), (std::vector<int32_t>{10, 9, 10, 5}));
  EXPECT_EQ(w.flags(), (std::vector<int32_t>{0, 0, 1, 0}));
  Walk full(host(), 5, {3, 2, 2, 1}, kFull);
  ASSERT_TRUE(full.next());
  EXPECT_EQ(full.last_ranks(), (std::vector<int32_t>{10, 10, 10, 5}));
  EXPECT_EQ(full.flags(), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(full.current(), (TermSet{{1, 2, 3}, {1, 2}, {1, 2}, {1}}));
}

TEST(Parti, WalksOfListedShapes) {
  struct Case {
    int32_t n;
    std::vector<int32_t> shape;
    int32_t walk;
    size_t count;
    TermSet first, last;
  };
  const Case cases[] = {
      {5, {1}, kReduced, 5, {{1}}, {{5}}},
      {4, {2, 2}, kReduced, 15, {{1, 2}, {1, 3}}, {{2, 4}, {3, 4}}},
      {6, {3, 2}, kReduced, 240, {{1, 2, 3}, {1, 4}}, {{4, 5, 6}, {3, 6}}},
      {12, std::vector<int32_t>(10, 1), kReduced, 66,
       {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}},
       {{3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}, {11}, {12}}},
      {3, {1, 2}, kFull, 9, {{1}, {1, 2}}, {{3}, {2, 3}}},
      {3, {2, 2}, kFull, 9, {{1, 2}, {1, 2}}, {{2, 3}, {2, 3}}},
      {4, {2, 2}, kFull, 36, {{1, 2}, {1, 2}}, {{3, 4}, {3, 4}}},
      {4, {4}, kReduced, 1, {{1, 2, 3, 4}}, {{1, 2, 3, 4}}},
  };
  for (Enumerator e : {host(), linked()}) {
    for (const Case& c : cases) {
      Walk w(e, c.n, c.shape, c.walk);
      const auto sets = w.all();
      ASSERT_EQ(sets.size(), c.count) << e.name << " " << describe(c.n, c.shape, c.walk);
      EXPECT_EQ(sets.front(), c.first) << describe(c.n, c.shape, c.walk);
      EXPECT_EQ(sets.back(), c.last) << describe(c.n, c.shape, c.walk);
      EXPECT_EQ(w.exhausted, 1);
    }
  }
}

TEST(Parti, WholeWalksOfListedShapes) {
  struct Case {
    int32_t n;
    std::vector<int32_t> shape;
    std::vector<TermSet> sets;
  };
  const Case cases[] = {
      {4,
       {2, 1, 1},
       {{{1, 2}, {3}, {4}},
        {{1, 3}, {2}, {4}},
        {{1, 4}, {2}, {3}},
        {{2, 3}, {1}, {4}},
        {{2, 4}, {1}, {3}},
        {{3, 4}, {1}, {2}}}},
      // the first call has to move the earlier terms on
      {4,
       {2, 2, 2, 1},
       {{{1, 2}, {1, 3}, {2, 3}, {4}},
        {{1, 2}, {1, 4}, {2, 4}, {3}},
        {{1, 3}, {1, 4}, {3, 4}, {2}},
        {{2, 3}, {2, 4}, {3, 4}, {1}}}},
  };
  for (Enumerator e : {host(), linked()}) {
    for (const Case& c : cases) {
      Walk w(e, c.n, c.shape, kReduced);
      EXPECT_EQ(w.all(), c.sets) << e.name << " " << describe(c.n, c.shape, kReduced);
    }
  }
}

// Shapes with no term set, and arguments outside the walk's limits: the
// first call reports exhaustion and writes no term set.
TEST(Parti, ExhaustedOnTheFirstCall) {
  struct Case {
    int32_t n;
    std::vector<int32_t> shape;
    int32_t walk;
  };
  const Case cases[] = {
      {2, {3}, kReduced},          {2, {1, 1, 1}, kReduced},   {2, {2, 1}, kReduced},
      {0, {1}, kReduced},          {3, {1, 2}, kReduced},      {-1, {1}, kReduced},
      {-1, {1}, kFull},            {2, {3}, kFull},            {3, {2, 2, 2, 2}, kReduced},
      {5, {2, 0}, kReduced},       {5, {0}, kFull},            {5, {-1}, kReduced},
      {5, {2, 1}, 2},              {5, {2, 1}, -1},            {100, {10}, kReduced},
      {65537, {2}, kFull},         {12, std::vector<int32_t>(11, 1), kReduced},
      {12, {}, kReduced},
  };
  for (Enumerator e : {host(), linked()}) {
    for (const Case& c : cases) {
      Walk w(e, c.n, c.shape, c.walk);
      std::fill(w.mem.begin(), w.mem.end(), -5);
      EXPECT_FALSE(w.next()) << e.name << " " << describe(c.n, c.shape, c.walk);
      EXPECT_EQ(w.exhausted, 1);
      EXPECT_EQ(w.start, 0);
      EXPECT_FALSE(w.next()) << "a walk once over stays over";
    }
  }
}

TEST(Parti, FlagsAsTheCallingProtocolSays) {
  Walk w(host(), 3, {1}, kReduced);
  w.start = 7;
  w.exhausted = -3;  // parti_ sets it to 1 or leaves it
  ASSERT_EQ(w.next(), false);  // -3 reads as "exhausted" to the helper
  EXPECT_EQ(w.exhausted, -3);
  EXPECT_EQ(w.mem, (std::vector<int32_t>{1}));
  EXPECT_EQ(w.start, 0);
  w.exhausted = 0;
  ASSERT_TRUE(w.next());
  EXPECT_EQ(w.mem, (std::vector<int32_t>{2}));
}

// Counts that fit in 32 bits where the products of the 32-bit rule would
// not (k x C(N, k) above 2^31 - 1).
TEST(Parti, CountsAtTheEdgeOfTheThirtyTwoBitRange) {
  for (Enumerator e : {host(), linked()}) {
    Walk w(e, 36, {10, 1}, kReduced);
    ASSERT_TRUE(w.next());
    EXPECT_EQ(w.current(), (TermSet{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {11}}));
    EXPECT_EQ(w.last_ranks(), (std::vector<int32_t>{254186856, 36}));

    Walk pairs(e, 65536, {2}, kFull);
    ASSERT_TRUE(pairs.next());
    EXPECT_EQ(pairs.mem, (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(pairs.last_ranks(), (std::vector<int32_t>{2147450880}));
    e.block->rank[0] = 2147450880 - 2;  // jump to the end of the walk
    ASSERT_TRUE(pairs.next());
    EXPECT_EQ(pairs.mem, (std::vector<int32_t>{65534, 65536}));
    ASSERT_TRUE(pairs.next());
    EXPECT_EQ(pairs.mem, (std::vector<int32_t>{65535, 65536}));
    EXPECT_FALSE(pairs.next());

    Walk singles(e, kMax, {1, 1}, kReduced);
    ASSERT_TRUE(singles.next());
    EXPECT_EQ(singles.mem, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(singles.last_ranks(), (std::vector<int32_t>{kMax - 1, kMax}));
  }
}

// A later call with other arguments than the first call's ends the walk;
// a new walk then starts afresh.
TEST(Parti, ChangedArgumentsEndTheWalk) {
  const std::vector<std::function<void(Walk&)>> changes = {
      [](Walk& w) { w.nvar = 5; },
      [](Walk& w) { w.shape[1] = 2; },
      [](Walk& w) { w.walk = kFull; },
      [](Walk& w) { w.shape.pop_back(); },
  };
  for (const auto& change : changes) {
    Walk w(host(), 4, {2, 1}, kReduced);
    ASSERT_TRUE(w.next());
    ASSERT_TRUE(w.next());
    change(w);
    EXPECT_FALSE(w.next());
  }
  Walk again(host(), 4, {2, 1}, kReduced);
  EXPECT_EQ(again.all().size(), 12u);
}

// Only the advancing term and the terms after it are written; the earlier
// terms are read back from the array by the containment test.
TEST(Parti, EarlierTermsStayInTheArray) {
  Walk full(host(), 4, {2, 1}, kFull);
  ASSERT_TRUE(full.next());
  full.mem[0] = -8;
  full.mem[1] = -9;
  ASSERT_TRUE(full.next());
  EXPECT_EQ(full.mem, (std::vector<int32_t>{-8, -9, 2}));

  Walk reduced(host(), 4, {2, 1}, kReduced);
  ASSERT_TRUE(reduced.next());  // {1,2} {3}
  reduced.mem[0] = 3;
  reduced.mem[1] = 4;  // now {4} lies in term 1 as the array shows it
  ASSERT_TRUE(reduced.next());
  EXPECT_EQ(reduced.current(), (TermSet{{1, 3}, {2}}));
}

// Every non-increasing shape of up to 4 terms for N up to 5 (up to 3 terms
// for N = 6, 2 for N = 8): the reduced walk hands out exactly the
// admissible term sets, in rank order, with the ranks in partix_.
TEST(PartiProperty, ReducedWalkIsTheAdmissibleSetsInRankOrder) {
  struct Range {
    int32_t n;
    size_t max_terms;
  };
  for (Enumerator e : {host(), linked()}) {
    for (Range r : {Range{1, 4}, Range{2, 4}, Range{3, 4}, Range{4, 4}, Range{5, 4},
                    Range{6, 3}, Range{8, 2}}) {
      for (const auto& shape : reduced_shapes(r.n, r.max_terms)) {
        expect_walk_matches(e, r.n, shape, kReduced);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// The full walk: every rank tuple in order for shapes of any order of up
// to 3 terms, and the product of the binomials for 4 terms.
TEST(PartiProperty, FullWalkIsEveryRankTuple) {
  for (Enumerator e : {host(), linked()}) {
    for (int32_t n = 1; n <= 4; ++n) {
      std::vector<int32_t> shape;
      std::function<void()> grow = [&]() {
        if (!shape.empty()) expect_walk_matches(e, n, shape, kFull);
        if (shape.size() == 3) return;
        for (int32_t v = 1; v <= n; ++v) {
          shape.push_back(v);
          grow();
          shape.pop_back();
        }
      };
      grow();
    }
    for (const auto& shape : std::vector<std::vector<int32_t>>{
             {1, 2, 3, 2}, {3, 3, 3, 3}, {2, 5, 1, 4}, {5, 5, 5, 5}, {4, 1, 1, 4}}) {
      int64_t product = 1;
      for (int32_t s : shape) product *= combinations(5, s).size();
      Walk w(e, 5, shape, kFull);
      EXPECT_EQ(static_cast<int64_t>(w.all().size()), product) << describe(5, shape, kFull);
    }
  }
}

}  // namespace
