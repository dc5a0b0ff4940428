// The small exported building blocks of the search as a host calls them:
// idpart_, same2_, hull_, windup_, exchng_, outtoa_ and outit_, plus the
// internal forms that dolum_ uses where they differ in reach (the used
// flags, the hull and the shape advance).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "search/small_routines.h"
#include "algebra/identity.h"
#include "support/host_library.h"

namespace {

// An entry that still reads -77 after a call was not written by it. The tables below put kFill
// where a routine has to leave its output alone.
constexpr int32_t kFill = -77;
constexpr int32_t kMax = 2147483647;

using Term = std::vector<int32_t>;
using Terms = std::vector<Term>;

// One expression in the flat form the routines take. {{1, 2}, {3}} becomes count 2, sizes {2, 1}
// and mem {1, 2, 3}, so a term is found by adding up the sizes before it.
struct List {
  int32_t lit;
  int32_t count;
  std::vector<int32_t> sizes, mem;
  List(int32_t l, const Terms& terms) : lit(l), count(static_cast<int32_t>(terms.size())) {
    for (const Term& t : terms) {
      sizes.push_back(static_cast<int32_t>(t.size()));
      mem.insert(mem.end(), t.begin(), t.end());
    }
    // These extra entries are not part of the list: count is set from the terms alone, so a list
    // without terms still has count 0.
    sizes.push_back(kFill);  // keep data() valid for empty lists
    mem.push_back(kFill);
  }
};

// Both lists come by value, so the call gets arrays of its own, and passing one list for both
// sides still hands over two separate sets of memory.
int32_t host_idpart(List a, List b) {
  return HOST_ROUTINE(idpart_)(&a.lit, &a.count, a.sizes.data(), a.mem.data(), &b.lit, &b.count,
                               b.sizes.data(), b.mem.data());
}

// ---- idpart_ ----------------------------------------------------------------

TEST(Idpart, SameExpressionTable) {
  struct Case {
    int32_t lita;
    Terms a;
    int32_t litb;
    Terms b;
    int32_t expected;
  };
  // The rows with {1, 1} and {1, 2} stand both ways round because the sizes agree and only the
  // repeats differ. {2, 1, 1} and {1, 2, 1} are the same term in another order and give 1.
  const Case cases[] = {
      {1, {{1, 2}, {3}}, 1, {{3}, {2, 1}}, 1},
      {0, {{1, 2}, {3}}, 1, {{3}, {2, 1}}, 0},
      {1, {{1, 1}}, 1, {{1, 2}}, 0},
      {1, {{1, 2}}, 1, {{1, 1}}, 0},
      {1, {{2, 1, 1}}, 1, {{1, 2, 1}}, 1},
      {1, {{1, 1, 2}}, 1, {{1, 2, 2}}, 0},
      {0, {}, 0, {}, 1},
      {0, {}, 1, {}, 0},
      {1, {{1, 2}}, 1, {{1, 2}, {3}}, 0},
      {1, {{1, 2}, {3}}, 1, {{1, 3}, {2}}, 0},
      {1, {{1, 2}, {3}}, 1, {{1}, {2, 3}}, 0},
      // a term of B pairs only once
      {1, {{1}, {1}}, 1, {{1}, {2}}, 0},
      {1, {{1}, {2}}, 1, {{1}, {1}}, 0},
      {1, {{1}, {1}}, 1, {{1}, {1}}, 1},
      // size-0 terms pair with each other at once
      {1, {{}, {4}}, 1, {{4}, {}}, 1},
      {1, {{}, {4}}, 1, {{4}, {5}}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_idpart(List(c.lita, c.a), List(c.litb, c.b)), c.expected)
        << "A has " << c.a.size() << " terms, B " << c.b.size();
  }
}

// The two capacities are 100 terms in a list and 10000 members in B. Each is tried at its last
// accepted value and one past it.
TEST(Idpart, TermCountsAndPositionsAtTheCapacities) {
  Terms hundred;
  // The terms are {1, 2}, {2, 3} up to {100, 101}. Neighbours share a member, so a pair needs the
  // whole term to agree, and in the reversed list each term's partner sits at the mirrored place.
  for (int32_t t = 0; t < 100; ++t) hundred.push_back({t + 1, t + 2});
  Terms reversed(hundred.rbegin(), hundred.rend());
  EXPECT_EQ(host_idpart(List(1, hundred), List(1, reversed)), 1);
  Terms more = hundred;
  more.push_back({500});
  // The list is compared with itself, so only the count of 101 can make the answer 0.
  EXPECT_EQ(host_idpart(List(1, more), List(1, more)), 0) << "101 terms";

  // B's members index the used flags: positions beyond 10000 never pair.
  Term full(10000);
  // The values 0 to 6 recur over 1400 times each, so all 10000 members pair only if each position
  // of B is used once.
  for (int32_t i = 0; i < 10000; ++i) full[i] = i % 7;
  EXPECT_EQ(host_idpart(List(1, {full}), List(1, {full})), 1);
  Term beyond = full;
  beyond.push_back(3);
  EXPECT_EQ(host_idpart(List(1, {beyond}), List(1, {beyond})), 0);

  // The count stays 2 while the first size turns negative. Even against an identical list the
  // answer is 0.
  List negative(1, {{1}, {2}});
  negative.sizes[0] = -1;
  EXPECT_EQ(host_idpart(negative, negative), 0);
}

// Reference: the same expression when the sorted terms, each sorted, agree.
Terms canonical(Terms terms) {
  for (Term& t : terms) std::sort(t.begin(), t.end());
  std::sort(terms.begin(), terms.end());
  return terms;
}

// Checks the pairing against a method that shares nothing with it: sort the members in each term,
// then the terms, and compare. The fixed seed keeps the trials the same from run to run.
TEST(Idpart, AgreesWithSortedComparisonOnRandomLists) {
  std::mt19937 gen(5);
  std::uniform_int_distribution<int32_t> terms(0, 4), size(0, 3), value(1, 3), coin(0, 1);
  int same = 0;
  // At most 4 terms of at most 3 members from 1 to 3 make empty terms, repeated members and equal
  // terms frequent, which are the cases where pairing can go wrong.
  for (int trial = 0; trial < 4000; ++trial) {
    Terms a;
    for (int32_t t = terms(gen); t > 0; --t) {
      Term term;
      for (int32_t s = size(gen); s > 0; --s) term.push_back(value(gen));
      a.push_back(term);
    }
    Terms b = a;
    std::shuffle(b.begin(), b.end(), gen);
    for (Term& t : b) std::shuffle(t.begin(), t.end(), gen);
    // About half the copies get one member drawn anew. The draw can return the old value or meet
    // an empty term, so the expected answer is worked out from the lists and not from whether this
    // branch ran.
    if (coin(gen) && !b.empty()) {
      Term& t = b[gen() % b.size()];
      if (!t.empty()) t[gen() % t.size()] = value(gen);
    }
    const int32_t expected = canonical(a) == canonical(b) ? 1 : 0;
    same += expected;
    ASSERT_EQ(host_idpart(List(1, a), List(1, b)), expected) << "trial " << trial;
  }
  // Both answers have to occur often enough, or the trials would prove little. Unchanged copies
  // alone give about 2000 of the 4000.
  EXPECT_GT(same, 1000);
  EXPECT_LT(same, 3900);
}

// ---- same2_ -----------------------------------------------------------------

int32_t host_same2(std::vector<int32_t> a, int32_t a1, int32_t a2, std::vector<int32_t> b,
                   int32_t b1, int32_t b2) {
  // The added entry gives an empty list a usable pointer. It lies past the ranges the table
  // passes.
  a.push_back(kFill);
  b.push_back(kFill);
  return HOST_ROUTINE(same2_)(a.data(), &a1, &a2, b.data(), &b1, &b2);
}

// The ranges are 1-based with both ends included, and an end below its start means an empty range.
// The answer is 1 when each value in A's range finds an equal value of its own in B's.
TEST(Same2, MultisetContainmentTable) {
  struct Case {
    std::vector<int32_t> a;
    int32_t a1, a2;
    std::vector<int32_t> b;
    int32_t b1, b2;
    int32_t expected;
  };
  // In the rows with A {4, 2, 2, 9} the range 2..3 is {2, 2}. B's 2..4 is {7, 2, 2} and holds
  // both, while its 1..2 is {2, 7} and holds one, so that row gives 0.
  const Case cases[] = {
      {{2, 2}, 1, 2, {2, 3, 2}, 1, 3, 1},
      {{2, 2}, 1, 2, {2, 3}, 1, 2, 0},
      {{2, 2}, 2, 1, {2, 3}, 1, 2, 1},
      {{}, 1, 0, {}, 1, 0, 1},
      {{3}, 1, 1, {1, 2, 3}, 1, 3, 1},
      {{1, 2, 3}, 1, 3, {3}, 1, 1, 0},
      {{4, 2, 2, 9}, 2, 3, {2, 7, 2, 2}, 2, 4, 1},
      {{4, 2, 2, 9}, 2, 3, {2, 7, 2, 2}, 1, 3, 1},
      {{4, 2, 2, 9}, 2, 3, {2, 7, 2, 2}, 1, 2, 0},
      {{5}, 1, 1, {}, 1, 0, 0},
      // B's positions index the used flags: outside 1..10000 gives 0
      {{5}, 1, 1, {5}, 0, 1, 0},
      {{}, 1, 0, {5}, 0, 1, 0},
      {{5}, 1, 1, std::vector<int32_t>(10001, 5), 10001, 10001, 0},
      {{5}, 1, 1, std::vector<int32_t>(10001, 5), 10000, 10000, 1},
      // no position 0 in A either
      {{5}, 0, 1, {5, 5}, 1, 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_same2(c.a, c.a1, c.a2, c.b, c.b1, c.b2), c.expected)
        << "A " << c.a1 << ".." << c.a2 << " B " << c.b1 << ".." << c.b2;
  }
}

// Each call clears the flags of its own B range: a marked flag left by an
// earlier call does not hide a value.
TEST(Same2, EveryCallStartsFromClearFlags) {
  // The first call needs all three positions of B and so marks them all. The second can succeed
  // only if those marks are gone.
  const std::vector<int32_t> b = {6, 6, 6};
  EXPECT_EQ(host_same2({6, 6, 6}, 1, 3, b, 1, 3), 1);
  EXPECT_EQ(host_same2({6, 6, 6}, 1, 3, b, 1, 3), 1);
  EXPECT_EQ(host_same2({6, 6}, 1, 2, b, 2, 3), 1);
}

// The flags are filled with a value that is neither a clear flag nor a set one, so every write to
// them can be seen.
TEST(Same2, RefusedRangeLeavesTheFlagsAlone) {
  static boolsplit::UsedFlags used;
  std::fill(used.mark, used.mark + 10000, kFill);
  std::vector<int32_t> a = {1};
  std::vector<int32_t> b(10001, 1);
  // The value stands at position 9999 already, yet the range is refused for its end at 10001,
  // before even the flags inside the limit are cleared.
  EXPECT_FALSE(boolsplit::multiset_found(used, a.data(), 1, 1, b.data(), 9999, 10001));
  EXPECT_TRUE(std::all_of(used.mark, used.mark + 10000, [](int32_t f) { return f == kFill; }));
  // Positions 9999 and 10000 are the flags 9998 and 9999. The first matches and is set to 1, the
  // second is only cleared to 0, and flag 9997 lies before the range and keeps its fill.
  EXPECT_TRUE(boolsplit::multiset_found(used, a.data(), 1, 1, b.data(), 9999, 10000));
  EXPECT_EQ(used.mark[9997], kFill);
  EXPECT_EQ(used.mark[9998], 1);
  EXPECT_EQ(used.mark[9999], 0);
  // the exported routine gives the same answers
  int32_t a1 = 1, a2 = 1, b1 = 9999, b2 = 10001;
  EXPECT_EQ(same2_(a.data(), &a1, &a2, b.data(), &b1, &b2), 0);
  b2 = 10000;
  EXPECT_EQ(same2_(a.data(), &a1, &a2, b.data(), &b1, &b2), 1);
}

// ---- hull_ ------------------------------------------------------------------

struct Hull {
  std::vector<float> x, y;
  std::vector<int32_t> idx;
  int32_t count = kFill;
};

// The output arrays are two longer than the list of points, so the entry just past the hull can be
// read even when every point is on it.
Hull host_hull(std::vector<int32_t> sizes, std::vector<float> scores, int32_t npts) {
  sizes.push_back(kFill);
  scores.push_back(-1.0f);
  Hull h;
  h.x.assign(sizes.size() + 1, -1.0f);
  h.y.assign(sizes.size() + 1, -1.0f);
  h.idx.assign(sizes.size() + 1, kFill);
  HOST_ROUTINE(hull_)(sizes.data(), scores.data(), &npts, h.x.data(), h.y.data(), &h.count,
                      h.idx.data());
  return h;
}

TEST(Hull, UpperHullTable) {
  struct Case {
    std::vector<int32_t> sizes;
    std::vector<float> scores;
    std::vector<int32_t> hull;  // 1-based indices
  };
  // From each hull point the next is the later one with the steepest rise. In the first row point
  // 2 rises by 2 per size and point 3 by (20 - 10) / 2 = 5, so point 2 is left out.
  const Case cases[] = {
      {{1, 2, 3}, {10, 12, 20}, {1, 3}},
      {{1, 2, 3, 4}, {10, 18, 20, 21}, {1, 2, 3, 4}},
      {{1, 2, 3}, {10, 12, 14}, {1, 2, 3}},   // equal slopes: the nearer first
      {{1, 2}, {10, 9}, {1}},
      {{1, 2, 3}, {10, 10, 10}, {1}},         // a slope of 0 is never chosen
      {{5}, {3}, {1}},
      {{2, 5, 9}, {1, 7, 9}, {1, 2, 3}},
      {{1, 3, 4}, {0, 6, 7}, {1, 2, 3}},
      {{1, 2, 4}, {0, 1, 5}, {1, 3}},
      {{1, 2, 3}, {5, 0, 20}, {1, 3}},
      // the rise of the slope must exceed 1e-20
      {{1, 2}, {0.0f, 1e-21f}, {1}},
      {{1, 2}, {0.0f, 1e-19f}, {1, 2}},
      // a size that does not increase is passed over
      {{1, 1, 2}, {0, 5, 1}, {1, 3}},
  };
  for (const Case& c : cases) {
    const int32_t n = static_cast<int32_t>(c.sizes.size());
    const Hull h = host_hull(c.sizes, c.scores, n);
    ASSERT_EQ(h.count, static_cast<int32_t>(c.hull.size())) << "points " << n;
    for (size_t i = 0; i < c.hull.size(); ++i) {
      // The hull holds 1-based point numbers, while sizes and scores are indexed from 0 here.
      const int32_t p = c.hull[i] - 1;
      EXPECT_EQ(h.idx[i], c.hull[i]);
      EXPECT_EQ(h.x[i], static_cast<float>(c.sizes[p]));
      EXPECT_EQ(h.y[i], c.scores[p]);
    }
    EXPECT_EQ(h.idx[c.hull.size()], kFill) << "nothing past the hull";
    EXPECT_EQ(h.x[c.hull.size()], -1.0f);
  }
}

// The arrays hold two usable points, so only the count passed in can keep the hull empty. The
// hull's count is still written, as 0.
TEST(Hull, NoPointsNoHull) {
  for (int32_t n : {0, -3}) {
    const Hull h = host_hull({1, 2}, {4, 5}, n);
    EXPECT_EQ(h.count, 0);
    EXPECT_EQ(h.idx[0], kFill);
    EXPECT_EQ(h.x[0], -1.0f);
    EXPECT_EQ(h.y[0], -1.0f);
  }
}

// dolum_'s use: the per-size bests with sizes 1, 2, 3, ...
TEST(Hull, InternalFormOnThePerSizeBests) {
  // The rises are 8, 2, 1 and 0, so the fifth point adds nothing and the hull ends at four. The
  // indices are 1-based here too.
  const int32_t sizes[] = {1, 2, 3, 4, 5};
  const float scores[] = {10, 18, 20, 21, 21};
  float hx[6], hy[6];
  int32_t idx[6];
  std::fill(hx, hx + 6, -1.0f);
  const int32_t n = boolsplit::upper_hull(sizes, scores, 5, hx, hy, idx);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(std::vector<float>(hx, hx + 5), (std::vector<float>{1, 2, 3, 4, -1}));
  EXPECT_EQ(std::vector<int32_t>(idx, idx + 4), (std::vector<int32_t>{1, 2, 3, 4}));
}

// ---- windup_ ----------------------------------------------------------------

struct Shape {
  // What windup_ advances: more is 1 when there is a next shape and 0 at the end, k is the number
  // of terms, shape holds their sizes and limits the largest size each may reach.
  int32_t more = kFill;
  int32_t k;
  std::vector<int32_t> shape, limits;
};

void host_windup(Shape& s, int32_t kmax, std::vector<int32_t> maxsize) {
  HOST_ROUTINE(windup_)(&s.more, &s.k, &kmax, s.shape.data(), maxsize.data(), s.limits.data());
}

TEST(Windup, SingleAdvances) {
  struct Case {
    int32_t k, kmax;
    std::vector<int32_t> shape, limits, maxsize;
    int32_t more, k_after;
    std::vector<int32_t> shape_after, limits_after;
  };
  // The first position below its limit is raised and those before it take the same value: (3,1)
  // under limits (3,2) becomes (2,2), which keeps the sizes from rising along the shape. With no
  // room left a term is added, all sizes restart at 1 and the limits come from maxsize. At kmax
  // terms more is 0 and the shape stays.
  const Case cases[] = {
      {2, 2, {3, 1}, {3, 2}, {3, 2}, 1, 2, {2, 2}, {3, 2}},
      {2, 2, {3, 2}, {3, 2}, {3, 2}, 0, 2, {3, 2}, {3, 2}},
      {2, 2, {1, 1}, {3, 2}, {3, 2}, 1, 2, {2, 1}, {3, 2}},
      {3, 3, {2, 2, 1}, {2, 2, 2}, {2, 2, 2}, 1, 3, {2, 2, 2}, {2, 2, 2}},
      {1, 3, {1, 0, 0}, {1, 0, 0}, {3, 3, 2}, 1, 2, {1, 1, 0}, {3, 3, 0}},
      // no positions yet: straight to the first shape of one term
      {0, 2, {kFill, kFill}, {kFill, kFill}, {4, 2}, 1, 1, {1, kFill}, {4, kFill}},
      // a position at the top of the 32-bit range cannot be raised
      {1, 1, {kMax}, {5}, {5}, 0, 1, {kMax}, {5}},
  };
  for (const Case& c : cases) {
    Shape s{kFill, c.k, c.shape, c.limits};
    host_windup(s, c.kmax, c.maxsize);
    EXPECT_EQ(s.more, c.more) << "k=" << c.k;
    EXPECT_EQ(s.k, c.k_after);
    EXPECT_EQ(s.shape, c.shape_after);
    EXPECT_EQ(s.limits, c.limits_after);
  }
}

// The order of shapes of the search: from (1), term count by term count,
// position 1 fastest.
TEST(Windup, WholeOrderOfShapes) {
  struct Case {
    int32_t kmax;
    std::vector<int32_t> maxsize;
    std::vector<std::vector<int32_t>> order;
  };
  const Case cases[] = {
      {2, {3, 3}, {{1}, {1, 1}, {2, 1}, {3, 1}, {2, 2}, {3, 2}, {3, 3}}},
      {3, {2, 2, 1}, {{1}, {1, 1}, {2, 1}, {2, 2}, {1, 1, 1}, {2, 1, 1}, {2, 2, 1}}},
      {1, {4}, {{1}}},
  };
  for (const Case& c : cases) {
    // The walk starts at (1) with a limit of 1, not maxsize[0], so the first call already goes on
    // to two terms. That is why kmax 1 yields the single shape (1) even with a maxsize of 4.
    Shape s{kFill, 1, std::vector<int32_t>(c.kmax, 0), std::vector<int32_t>(c.kmax, 0)};
    s.shape[0] = 1;
    s.limits[0] = 1;
    std::vector<std::vector<int32_t>> seen;
    // The bound ends the loop should more never become 0.
    for (int guard = 0; guard < 100; ++guard) {
      // Each shape is noted before the advance, so the last one is kept and the call that ends the
      // walk adds nothing.
      seen.emplace_back(s.shape.begin(), s.shape.begin() + s.k);
      host_windup(s, c.kmax, c.maxsize);
      if (s.more == 0) break;
      ASSERT_EQ(s.more, 1);
    }
    EXPECT_EQ(seen, c.order) << "kmax " << c.kmax;
  }
}

// ---- exchng_ ----------------------------------------------------------------

TEST(Exchng, CopiesCountSizesAndMembers) {
  struct Case {
    int32_t n;
    std::vector<int32_t> sizes, mem;
    int32_t total;
    std::vector<int32_t> sizes_out, mem_out;  // first 4 entries afterwards
  };
  // The total is the sum of the first n sizes, and just that many members are copied: size 3 of
  // {9, 8, 7, 6} leaves the 6 behind. With n at 0 or below the count is passed on as it is, the
  // total is 0 and neither array is touched.
  const Case cases[] = {
      {2, {2, 1}, {4, 5, 6}, 3, {2, 1, kFill, kFill}, {4, 5, 6, kFill}},
      {1, {3}, {9, 8, 7, 6}, 3, {3, kFill, kFill, kFill}, {9, 8, 7, kFill}},
      {2, {0, 0}, {9}, 0, {0, 0, kFill, kFill}, {kFill, kFill, kFill, kFill}},
      {0, {2}, {1, 2}, 0, {kFill, kFill, kFill, kFill}, {kFill, kFill, kFill, kFill}},
      {-2, {2}, {1, 2}, 0, {kFill, kFill, kFill, kFill}, {kFill, kFill, kFill, kFill}},
  };
  for (Case c : cases) {
    int32_t nout = kFill, total = kFill;
    std::vector<int32_t> sizes_out(4, kFill), mem_out(4, kFill);
    HOST_ROUTINE(exchng_)(&c.n, c.sizes.data(), c.mem.data(), &nout, &total, sizes_out.data(),
                          mem_out.data());
    EXPECT_EQ(nout, c.n);
    EXPECT_EQ(total, c.total) << "n=" << c.n;
    EXPECT_EQ(sizes_out, c.sizes_out);
    EXPECT_EQ(mem_out, c.mem_out);
  }
}

// ---- outtoa_ and outit_ -----------------------------------------------------

TEST(Outtoa, OutputListForm) {
  struct Case {
    int32_t n;
    std::vector<int32_t> sizes, mem;
    std::vector<int32_t> list;  // whole buffer afterwards
    int32_t last, figure;
  };
  // The list opens with 0, then gives each member less 1 and a 0 after each term: {4, 7} becomes
  // 0, 3, 6, 0. last is the number of entries written. The figure in these rows is 3 for each
  // member and 2 for each term, so sizes {2, 1} give 9 + 4 = 13.
  const Case cases[] = {
      {1, {2}, {4, 7}, {0, 3, 6, 0, kFill}, 4, 8},
      {2, {2, 1}, {4, 6, 3}, {0, 3, 5, 0, 2, 0, kFill}, 6, 13},
      {1, {1}, {2}, {0, 1, 0, kFill}, 3, 5},
      {0, {1}, {2}, {0, kFill}, 1, 0},
      {-1, {1}, {2}, {0, kFill}, 1, 0},
      {2, {0, 1}, {5}, {0, 0, 4, 0, kFill}, 4, 7},
  };
  for (Case c : cases) {
    // The buffer ends one entry after the expected list, and that entry has to keep its fill.
    std::vector<int32_t> list(c.list.size(), kFill);
    int32_t figure = kFill, last = kFill;
    HOST_ROUTINE(outtoa_)(list.data(), &c.n, c.sizes.data(), c.mem.data(), &figure, &last);
    EXPECT_EQ(list, c.list) << "n=" << c.n;
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(figure, c.figure);
  }
}

TEST(Outit, ReturnsAndTouchesNothing) {
  // The block lives in the loaded library. The pattern is not zero, so clearing the block would
  // show as well as writing to it.
  unsigned char* debug = boolsplit_test::HostLibrary::instance().block<unsigned char>("debug_");
  std::fill(debug, debug + 64, 0x5a);
  HOST_ROUTINE(outit_)();
  EXPECT_TRUE(std::all_of(debug, debug + 64, [](unsigned char c) { return c == 0x5a; }));
}

}  // namespace
