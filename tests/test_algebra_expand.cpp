// expand_: substitution of derived variables (variable 9 derived with
// definition column 1 and variable 8 with column 2 unless a case says
// otherwise), the self-definition rule, the 22-pass budget, the capacities,
// members the map must never be asked about, the early return on a first
// member 1, and random nested definitions checked by evaluation.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/algebra_lists.h"

namespace {

using algebra_test::DefinitionSet;
using algebra_test::is_reduced;
using algebra_test::kFill;
using algebra_test::ListBuffer;
using algebra_test::Term;
using algebra_test::Terms;

struct Expansion {
  DefinitionSet defs;
  std::vector<int32_t> map = std::vector<int32_t>(40, 0);
  int32_t status = kFill;
  ListBuffer out;

  Expansion() {
    map[9 - 1] = 1;
    map[8 - 1] = 2;
  }

  // Expands `in`; the other definition set is passed as null pointers,
  // which also shows that it is never read.
  int32_t run(ListBuffer& in) {
    expand_(&in.count, in.sizes.data(), in.members.data(), defs.counts.data(),
            defs.sizes.data(), defs.members.data(), nullptr, nullptr, nullptr, map.data(),
            &out.count, out.sizes.data(), out.members.data(), &out.total, &status);
    return status;
  }
};

struct Case {
  std::string name;
  Terms input;
  Terms column1;
  Terms column2;
  int32_t status;
  Terms output;
};

// A term (2, v1, ..., vk) whose k further members are distinct variables
// that all stand for column 1 = (7): each pass replaces one of them.
Term chain_term(int k) {
  Term term = {2};
  for (int i = 0; i < k; ++i) term.push_back(10 + i);
  return term;
}

std::vector<int32_t> chain_map(int k) {
  std::vector<int32_t> map(40, 0);
  for (int i = 0; i < k; ++i) map[10 + i - 1] = 1;
  return map;
}

TEST(Expand, SubstitutesDefinitionsAndReduces) {
  const Terms col = {{1, 2}, {3}};
  const std::vector<Case> cases = {
      {"no derived member", {{4, 5}}, col, {}, 0, {{4, 5}}},
      {"derived member first", {{9, 4}}, col, {}, 0, {{4, 1, 2}, {4, 3}}},
      {"derived member last, a plain term after", {{4, 9}, {5}}, col, {}, 0,
       {{4, 1, 2}, {4, 3}, {5}}},
      {"a repeat after substitution", {{2, 9}}, col, {}, 0, {{2, 1}, {2, 3}}},
      {"absorption after substitution", {{9, 3}}, col, {}, 0, {{3}}},
      {"a single-literal definition", {{4, 9}}, {{7}}, {}, 0, {{4, 7}}},
      {"an empty definition drops the term", {{9, 4}, {6}}, {}, {}, 0, {{6}}},
      {"an empty definition, nothing left", {{9, 4}}, {}, {}, 0, {}},
      {"two derived members, two passes", {{9, 8}}, {{3}}, {{5}}, 0, {{3, 5}}},
      {"nested: column 2 holds variable 9", {{8}}, {{3}}, {{9, 4}, {6}}, 0, {{4, 3}, {6}}},
      {"members below 1 are ordinary", {{0, 9}, {-3}}, col, {}, 0, {{0, 1, 2}, {0, 3}, {-3}}},
      {"a self-definition stays", {{4, 9}}, {{9}}, {}, 0, {{4, 9}}},
      {"no terms", {}, col, {}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Expansion e;
    e.defs.define(1, c.column1);
    e.defs.define(2, c.column2);
    ListBuffer in(c.input);
    ASSERT_EQ(e.run(in), c.status);
    ASSERT_TRUE(e.out.consistent());
    EXPECT_EQ(e.out.terms(), c.output);
  }
}

TEST(Expand, NegativeCountIsTheEmptyList) {
  Expansion e;
  ListBuffer in;
  in.count = -2;
  EXPECT_EQ(e.run(in), 0);
  EXPECT_EQ(e.out.count, 0);
  EXPECT_EQ(e.out.total, 0);
}

// Variable 10 stands for column 1 = (9) and 9 for itself: 10 becomes 9,
// which then stays. A map value that names no column (above 10) leaves
// its variable as it is.
TEST(Expand, SelfDefinitionAndColumnsOutsideTheTables) {
  Expansion e;
  e.map[10 - 1] = 1;
  e.defs.define(1, {{9}});
  ListBuffer in({{10, 4}});
  ASSERT_EQ(e.run(in), 0);
  EXPECT_EQ(e.out.terms(), (Terms{{4, 9}}));

  Expansion outside;
  outside.map[9 - 1] = 11;
  outside.map[8 - 1] = -5;
  ListBuffer in2({{9, 4}, {8}});
  ASSERT_EQ(outside.run(in2), 0);
  EXPECT_EQ(outside.out.terms(), (Terms{{9, 4}, {8}}));
}

// Substituting passes: up to 21 end normally, the 22nd ends with status 1
// and its reduced output.
TEST(Expand, BudgetOfTwentyTwoSubstitutingPasses) {
  struct Budget {
    std::string name;
    int replaced;
    int32_t status;
  };
  for (const Budget& b : std::vector<Budget>{{"21 passes", 21, 0}, {"22 passes", 22, 1}}) {
    SCOPED_TRACE(b.name);
    Expansion e;
    e.map = chain_map(b.replaced);
    e.defs.define(1, {{7}});
    ListBuffer in({chain_term(b.replaced)});
    ASSERT_EQ(e.run(in), b.status);
    ASSERT_TRUE(e.out.consistent());
    EXPECT_EQ(e.out.terms(), (Terms{{2, 7}}));
  }

  // 9 = (8, 2) and 8 = (9, 3): every pass substitutes again.
  Expansion endless;
  endless.defs.define(1, {{8, 2}});
  endless.defs.define(2, {{9, 3}});
  ListBuffer in(Terms{{9}});
  ASSERT_EQ(endless.run(in), 1);
  ASSERT_TRUE(endless.out.consistent());
  EXPECT_EQ(endless.out.terms(), (Terms{{2, 3, 9}}));  // the 22nd pass's output
}

// After a substituting pass, a reduced output that starts with the member
// 1 is returned at once: here still holding the derived variable, where a
// definition starting with any other member substitutes without end.
TEST(Expand, FirstMemberOneEndsTheExpansion) {
  struct Early {
    Terms column;
    int32_t status;
    Terms output;
  };
  for (const Early& c : std::vector<Early>{{{{1, 9}}, 0, {{1, 9}}}, {{{2, 9}}, 1, {{2, 9}}}}) {
    SCOPED_TRACE(c.column[0][0]);
    Expansion e;
    e.defs.define(1, c.column);
    ListBuffer in(Terms{{9}});
    ASSERT_EQ(e.run(in), c.status);
    EXPECT_EQ(e.out.terms(), c.output);
  }
}

// A pass that would go past 100 terms or 10000 members fails with status 1
// and leaves the terms written so far, consistent.
TEST(Expand, OutputCapacities) {
  Terms fifty_one;
  for (int32_t v = 1; v <= 51; ++v) fifty_one.push_back({100 + v});
  Terms wide(100, Term(100));  // 100 terms of 100 members: 10000 in all
  for (int32_t t = 0; t < 100; ++t)
    for (int32_t i = 0; i < 100; ++i) wide[t][i] = 100 + 100 * t + i;

  Terms substituted_then_plain = {{9, 4}};
  for (int32_t v = 1; v <= 50; ++v) substituted_then_plain.push_back({50 + v});

  struct Capacity {
    std::string name;
    Terms input;
    Terms column;
    int32_t terms_left;
  };
  const std::vector<Capacity> cases = {
      {"102 terms from two substitutions", {{9, 4}, {9, 5}}, fifty_one, 51},
      {"51 terms, then 50 plain ones", substituted_then_plain, fifty_one, 100},
      {"100 terms of 101 members", {{9, 2}}, wide, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Expansion e;
    e.map.assign(20000, 0);
    e.map[9 - 1] = 1;
    e.defs.define(1, c.column);
    ListBuffer in(c.input);
    ASSERT_EQ(e.run(in), 1);
    ASSERT_TRUE(e.out.consistent());
    EXPECT_EQ(e.out.count, c.terms_left);
  }
}

// More than 100 input terms, or more than 10000 input members: status 1
// before anything is copied (the scratch blocks and outputs untouched).
TEST(Expand, RefusesInputBeyondCapacity) {
  struct Refusal {
    std::string name;
    int32_t count;
    std::vector<int32_t> sizes;
  };
  const std::vector<Refusal> cases = {
      {"101 terms", 101, std::vector<int32_t>(101, 1)},
      {"10001 members", 2, {5001, 5000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(wk1_, wk1_ + 100, kFill);
    std::fill(wk2_, wk2_ + 10000, kFill);
    Expansion e;
    int32_t count = c.count;
    std::vector<int32_t> sizes = c.sizes;
    std::vector<int32_t> members(10001, 4);
    expand_(&count, sizes.data(), members.data(), e.defs.counts.data(),
            e.defs.sizes.data(), e.defs.members.data(), nullptr, nullptr, nullptr, e.map.data(),
            &e.out.count, e.out.sizes.data(), e.out.members.data(), &e.out.total, &e.status);
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.out.count, kFill);
    EXPECT_EQ(e.out.total, kFill);
    EXPECT_EQ(wk1_[0], kFill);
    EXPECT_EQ(wk2_[0], kFill);
  }
}

// An empty input term reaches the reduction, which refuses it.
TEST(Expand, EmptyInputTermEndsInTheReductionsStatus) {
  Expansion e;
  ListBuffer in({{4}, {}, {5}});
  EXPECT_EQ(e.run(in), 1);
  EXPECT_TRUE(e.out.consistent());
}

// Random lists over the ordinary variables 2..6 and the derived 7 (column
// 1, over ordinary variables) and 8 (column 2, which may hold 7): the
// expansion holds no derived member, is reduced, and is true exactly where
// the input is, each derived variable taking its definition's value.
TEST(Expand, RandomListsEquivalentWithDefinitionsSubstituted) {
  std::mt19937 rng(5150);
  for (int trial = 0; trial < 400; ++trial) {
    Expansion e;
    e.map.assign(8, 0);
    e.map[7 - 1] = 1;
    e.map[8 - 1] = 2;
    const Terms def7 = algebra_test::random_terms(rng, 3, 3, 2, 6);
    const Terms def8 = algebra_test::random_terms(rng, 3, 3, 2, 7);
    e.defs.define(1, def7);
    e.defs.define(2, def8);
    const Terms input = algebra_test::random_terms(rng, 4, 4, 2, 8);
    ListBuffer in(input);
    ASSERT_EQ(e.run(in), 0) << "trial " << trial;
    ASSERT_TRUE(e.out.consistent());
    const Terms output = e.out.terms();
    ASSERT_TRUE(is_reduced(output));
    for (const Term& term : output)
      for (int32_t m : term) ASSERT_TRUE(m >= 2 && m <= 6) << "trial " << trial;

    for (uint32_t a = 0; a < 32; ++a) {
      std::function<bool(int32_t)> value = [&](int32_t v) -> bool {
        if (v == 7) return algebra_test::holds(def7, value);
        if (v == 8) return algebra_test::holds(def8, value);
        return ((a >> (v - 2)) & 1u) != 0;
      };
      ASSERT_EQ(algebra_test::holds(output, value), algebra_test::holds(input, value))
          << "trial " << trial << " assignment " << a;
    }
  }
}

}  // namespace
