// The direct term algebra against the literal routines on random lists:
// whenever a direct form decides, its list, total and status are those of
// reduce_, trans_ or expand_; where it does not decide it leaves the work
// to them, and it decides every case whose removals stay below the budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "algebra/direct_expansion.h"
#include "algebra/direct_reduction.h"
#include "algebra/direct_transposition.h"
#include "algebra/member_set.h"
#include "boolsplit.h"
#include "core/capacity.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRandomLists = 4000;
#else
constexpr int kRandomLists = 20000;
#endif

using boolsplit::kMaxDefs;
using boolsplit::kMaxMembers;
using boolsplit::kMaxTerms;

struct List {
  int32_t count = 0;
  int32_t total = 0;
  std::vector<int32_t> sizes = std::vector<int32_t>(kMaxTerms + 1, -3);  // room for 101 terms
  std::vector<int32_t> members = std::vector<int32_t>(kMaxMembers, -3);

  // The first total members and count sizes, as a comparable value.
  std::vector<int32_t> used() const {
    std::vector<int32_t> v{count, total};
    v.insert(v.end(), sizes.begin(), sizes.begin() + std::clamp(count, 0, kMaxTerms));
    v.insert(v.end(), members.begin(), members.begin() + std::clamp(total, 0, kMaxMembers));
    return v;
  }
};

// count terms of 1..max_size members drawn from first..last.
List random_list(std::mt19937& rng, int32_t count, int32_t max_size, int32_t first,
                 int32_t last) {
  List l;
  l.count = count;
  std::uniform_int_distribution<int32_t> size(1, max_size), var(first, last);
  for (int32_t t = 0; t < count; ++t) {
    l.sizes[t] = size(rng);
    for (int32_t i = 0; i < l.sizes[t]; ++i) l.members[l.total++] = var(rng);
  }
  return l;
}

struct Reduced {
  List list;
  int32_t status = -3;
};

Reduced literal_reduce(List l) {
  Reduced r{l};
  reduce_(&r.list.count, r.list.sizes.data(), r.list.members.data(), &r.list.total, &r.status);
  return r;
}

// Members from one of several ranges: the one-word sets (below 64), the
// four-word sets (up to 255) and beyond them.
TEST(DirectReduction, MatchesReduceOnRandomLists) {
  std::mt19937 rng(101);
  const int32_t bases[] = {0, 0, 58, 190, 250};
  for (int rep = 0; rep < kRandomLists; ++rep) {
    const int32_t count = std::uniform_int_distribution<int32_t>(0, 12)(rng);
    const int32_t last = std::uniform_int_distribution<int32_t>(1, 12)(rng);
    const int32_t base = bases[rep % 5];
    const List in = random_list(rng, count, 5, base, base + last);
    const Reduced lit = literal_reduce(in);
    List direct = in;
    const bool decided = boolsplit::reduce_direct(direct.count, direct.sizes.data(),
                                                  direct.members.data(), direct.total);
    ASSERT_EQ(lit.status, 0);
    const bool single_literal = in.count == 1 && in.sizes[0] == 1;
    const bool beyond =
        !single_literal && std::any_of(in.members.begin(), in.members.begin() + in.total,
                                       [](int32_t m) { return m > boolsplit::MemberSet::kLargest; });
    // At most 12 x 5 removals: always below the budget, so decided unless
    // a member is beyond the sets (a single literal needs no sets).
    ASSERT_EQ(decided, !beyond) << "case " << rep;
    if (decided) {
      ASSERT_EQ(direct.used(), lit.list.used()) << "case " << rep;
    } else {
      ASSERT_EQ(direct.used(), in.used()) << "case " << rep << " touched";
    }
  }
}

// Lists at the edges: the pass budget, the capacities, sizes below 1,
// members beyond the member set, and the single-literal shortcut.
TEST(DirectReduction, AtTheEdgesDecidesOnlyWhatReduceWouldFinish) {
  auto copies = [](int32_t copies_of, int32_t value) {
    List l;
    l.count = 1;
    l.sizes[0] = copies_of;
    for (int32_t i = 0; i < copies_of; ++i) l.members[l.total++] = value;
    return l;
  };
  auto singles = [](int32_t terms, int32_t value) {
    List l;
    l.count = terms;
    for (int32_t t = 0; t < terms; ++t) {
      l.sizes[t] = 1;
      l.members[l.total++] = value + t % 3;
    }
    return l;
  };
  List negative_size = singles(3, 4);
  negative_size.sizes[1] = 0;
  List big_member = singles(3, 4);
  big_member.members[2] = 100000;
  List single = copies(1, 100000);
  List none;
  none.count = -2;
  const std::vector<List> cases = {copies(100, 5), copies(101, 5), copies(102, 5),
                                   singles(100, 4), singles(101, 4), singles(99, 4),
                                   negative_size,  big_member,      single, none};
  for (size_t c = 0; c < cases.size(); ++c) {
    const Reduced lit = literal_reduce(cases[c]);
    List direct = cases[c];
    if (boolsplit::reduce_direct(direct.count, direct.sizes.data(), direct.members.data(),
                                 direct.total)) {
      EXPECT_EQ(lit.status, 0) << "case " << c;
      EXPECT_EQ(direct.used(), lit.list.used()) << "case " << c;
    } else {
      EXPECT_EQ(direct.used(), cases[c].used()) << "case " << c << " touched";
    }
  }
  // 99 removals end with status 0, 100 with the pass limit.
  EXPECT_EQ(literal_reduce(copies(100, 5)).status, 0);
  EXPECT_EQ(literal_reduce(copies(101, 5)).status, 10);
}

struct Transposed {
  List list;
  int32_t status = -3;
};

Transposed literal_trans(List in) {
  Transposed r;
  trans_(&in.count, in.sizes.data(), in.members.data(), &in.total, &r.list.count,
         r.list.sizes.data(), r.list.members.data(), &r.list.total, &r.status);
  return r;
}

// transpose_direct of the list into out: whether it decided.
bool direct_trans(const List& in, List& out) {
  return boolsplit::transpose_direct(in.count, in.sizes.data(), in.members.data(), in.total,
                                     out.count, out.sizes.data(), out.members.data(), out.total);
}

int64_t choices_of(const List& l) {
  int64_t p = 1;
  for (int32_t t = 0; t < l.count; ++t) p *= l.sizes[t];
  return p;
}

TEST(DirectTransposition, MatchesTransOnRandomLists) {
  std::mt19937 rng(202);
  int decided = 0;
  for (int rep = 0; rep < kRandomLists; ++rep) {
    const int32_t count = std::uniform_int_distribution<int32_t>(1, 6)(rng);
    const int32_t last = std::uniform_int_distribution<int32_t>(3, 14)(rng);
    const List in = random_list(rng, count, 4, 2, last);
    const Transposed lit = literal_trans(in);
    List out;
    const bool ok = direct_trans(in, out);
    if (ok) {
      ++decided;
      ASSERT_EQ(lit.status, 0) << "case " << rep;
      ASSERT_EQ(out.used(), lit.list.used()) << "case " << rep;
    } else if (choices_of(in) <= 30) {
      // at most 30 terms and 6 repeats per reduction: always decided
      ADD_FAILURE() << "undecided case " << rep << " status " << lit.status;
    }
  }
  EXPECT_GT(decided, 0);
}

TEST(DirectTransposition, LeavesEveryFailureToTrans) {
  std::vector<List> cases;
  List many;  // sizes 4, 5, 5: exactly 100 terms
  many.count = 3;
  for (int32_t t = 0, v = 2; t < 3; ++t) {
    many.sizes[t] = t == 0 ? 4 : 5;
    for (int32_t i = 0; i < many.sizes[t]; ++i) many.members[many.total++] = v++;
  }
  cases.push_back(many);
  List too_many = many;  // sizes 5, 5, 5: a 101st term
  too_many.sizes[0] = 5;
  too_many.members.insert(too_many.members.begin() + 4, 40);
  too_many.total += 1;
  cases.push_back(too_many);
  List prohibitive;  // 10 x 10 x 10 x 10 x 6 choices
  prohibitive.count = 5;
  for (int32_t t = 0, v = 2; t < 5; ++t) {
    prohibitive.sizes[t] = t < 4 ? 10 : 6;
    for (int32_t i = 0; i < prohibitive.sizes[t]; ++i) prohibitive.members[prohibitive.total++] = v++;
  }
  cases.push_back(prohibitive);
  List empty;
  cases.push_back(empty);
  for (size_t c = 0; c < cases.size(); ++c) {
    const Transposed lit = literal_trans(cases[c]);
    List out;
    const bool ok = direct_trans(cases[c], out);
    EXPECT_EQ(ok, lit.status == 0) << "case " << c;
    if (ok) {
      EXPECT_EQ(out.used(), lit.list.used()) << "case " << c;
    }
  }
}

// Lists of many choices whose terms share members, around the size up to
// which the products are reduced once instead of after each one: the
// repeats and absorptions of all products together may pass the removal
// budget where trans_'s single steps do not.
TEST(DirectTransposition, ManySharedChoicesGiveTransLists) {
  struct Case {
    std::vector<int32_t> sizes;
    int32_t vars;  // members drawn from 2..vars
  };
  const std::vector<Case> cases = {
      {{5, 19}, 6},        {{5, 19}, 30},     {{4, 24}, 5},      {{2, 2, 2, 2, 2, 3}, 4},
      {{3, 3, 3, 3}, 3},   {{1, 1, 1, 40}, 8}, {{9, 11}, 12},     {{30}, 3},
      {{2, 3, 4, 4}, 5},   {{6, 16}, 4},      {{1, 2, 1, 2, 1}, 3}};
  std::mt19937 rng(505);
  for (size_t c = 0; c < cases.size(); ++c) {
    for (int rep = 0; rep < 40; ++rep) {
      List in;
      in.count = static_cast<int32_t>(cases[c].sizes.size());
      std::uniform_int_distribution<int32_t> var(2, cases[c].vars);
      for (int32_t t = 0; t < in.count; ++t) {
        in.sizes[t] = cases[c].sizes[t];
        for (int32_t i = 0; i < in.sizes[t]; ++i) in.members[in.total++] = var(rng);
      }
      const Transposed lit = literal_trans(in);
      List out;
      const bool ok = direct_trans(in, out);
      if (ok) {
        ASSERT_EQ(lit.status, 0) << "case " << c << " rep " << rep;
        ASSERT_EQ(out.used(), lit.list.used()) << "case " << c << " rep " << rep;
      }
    }
  }
}

// Definition tables in expand_'s layout.
struct Definitions {
  std::vector<int32_t> counts = std::vector<int32_t>(kMaxDefs, 0);
  std::vector<int32_t> sizes = std::vector<int32_t>(kMaxDefs * kMaxTerms, 0);
  std::vector<int32_t> members = std::vector<int32_t>(kMaxDefs * kMaxMembers, 0);

  void define(int32_t column, const List& l) {
    counts[column - 1] = l.count;
    for (int32_t t = 0; t < l.count; ++t) sizes[(column - 1) + kMaxDefs * t] = l.sizes[t];
    for (int32_t m = 0; m < l.total; ++m) members[(column - 1) + kMaxDefs * m] = l.members[m];
  }
};

struct Expanded {
  List list;
  int32_t status = -3;
};

TEST(DirectExpansion, MatchesExpandOnRandomDefinitions) {
  std::mt19937 rng(303);
  constexpr int32_t kVars = 12;  // members 1..kVars; 10, 11, 12 may be derived
  int decided = 0;
  for (int rep = 0; rep < kRandomLists; ++rep) {
    Definitions defs;
    std::vector<int32_t> map(kVars, 0);
    for (int32_t v = 10; v <= kVars; ++v) {
      if (rng() % 3 == 0) continue;
      const int32_t column = 1 + static_cast<int32_t>(rng() % 4);
      map[v - 1] = column;
      const int32_t terms = static_cast<int32_t>(rng() % 4);  // 0 terms: an empty definition
      // over ordinary variables, now and then a derived one (nesting,
      // self-definition, endless substitution)
      const int32_t last = rng() % 4 == 0 ? kVars : 9;
      defs.define(column, random_list(rng, terms, 3, 2, last));
    }
    const int32_t count = std::uniform_int_distribution<int32_t>(0, 5)(rng);
    List in = random_list(rng, count, 4, 2, kVars);
    Expanded lit;
    List in_copy = in;
    expand_(&in_copy.count, in_copy.sizes.data(), in_copy.members.data(), defs.counts.data(),
            defs.sizes.data(), defs.members.data(), nullptr, nullptr, nullptr, map.data(),
            &lit.list.count, lit.list.sizes.data(), lit.list.members.data(), &lit.list.total,
            &lit.status);
    List out;
    static boolsplit::PassList pass_scratch;
    const bool ok = boolsplit::expand_direct(in.count, in.sizes.data(), in.members.data(),
                                             defs.counts.data(), defs.sizes.data(),
                                             defs.members.data(), map.data(), out.count,
                                             out.sizes.data(), out.members.data(), out.total,
                                             pass_scratch);
    if (ok) {
      ++decided;
      ASSERT_EQ(lit.status, 0) << "case " << rep;
      ASSERT_EQ(out.used(), lit.list.used()) << "case " << rep;
    } else {
      // Only failures, or reductions that could reach the pass budget on
      // a large expansion, are left to expand_.
      ASSERT_TRUE(lit.status != 0 || lit.list.count > 20) << "undecided case " << rep;
    }
  }
  EXPECT_GT(decided, kRandomLists / 2);
}

}  // namespace
