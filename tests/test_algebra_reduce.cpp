// reduce_: the reduced form, the fixed order of removals (visible through
// the pass budget), the capacities, and random lists against a direct
// description of the reduced form.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/algebra_lists.h"

namespace {

using algebra_test::is_reduced;
using algebra_test::kFill;
using algebra_test::ListBuffer;
using algebra_test::reference_reduced;
using algebra_test::Term;
using algebra_test::Terms;

// Reduces `list`; its total is an output only, so it goes in as kFill.
int32_t reduce(ListBuffer& list) {
  int32_t status = kFill;
  list.total = kFill;
  reduce_(&list.count, list.sizes.data(), list.members.data(), &list.total, &status);
  return status;
}

// `copies` copies of one member followed by `tail`.
Term repeated(int32_t member, int copies, const Term& tail = {}) {
  Term term(copies, member);
  term.insert(term.end(), tail.begin(), tail.end());
  return term;
}

struct Case {
  std::string name;
  Terms input;
  int32_t status;
  Terms output;
};

TEST(Reduce, ReachesTheReducedFormKeepingInputOrder) {
  const std::vector<Case> cases = {
      {"no terms", {}, 0, {}},
      {"single literal", {{5}}, 0, {{5}}},
      {"repeat in a term", {{5, 5}}, 0, {{5}}},
      {"two equal single terms", {{5}, {5}}, 0, {{5}}},
      {"equal sets: the later goes", {{2, 1}, {1, 2}}, 0, {{2, 1}}},
      {"earlier term absorbed", {{1, 2, 3}, {2}, {3, 1}}, 0, {{2}, {3, 1}}},
      {"repeat, then absorption", {{4, 4, 2}, {2, 4}}, 0, {{4, 2}}},
      {"later term absorbed", {{3, 4}, {5}, {3, 4, 6}}, 0, {{3, 4}, {5}}},
      {"first occurrence kept", {{4, 2, 2, 4, 3}}, 0, {{4, 2, 3}}},
      {"absorption ignores multiplicity", {{7, 7}, {8, 7}}, 0, {{7}}},
      {"already reduced", {{1, 2}, {2, 3}, {3, 1}}, 0, {{1, 2}, {2, 3}, {3, 1}}},
      {"members compared only for equality", {{-4, 0, -4}, {0}, {2147483647}}, 0,
       {{0}, {2147483647}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListBuffer list(c.input);
    ASSERT_EQ(reduce(list), c.status);
    ASSERT_TRUE(list.consistent());
    EXPECT_EQ(list.terms(), c.output);
  }
}

TEST(Reduce, NegativeCountIsTheEmptyList) {
  ListBuffer list;
  list.count = -3;
  EXPECT_EQ(reduce(list), 0);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.total, 0);
}

// A pass removes one member or one term; the 100th pass that still
// removes something ends with status 10 and no total.
TEST(Reduce, PassBudgetOfOneHundred) {
  struct Budget {
    int copies;
    int32_t status;
    Terms output;
  };
  for (const Budget& b : std::vector<Budget>{{100, 0, {{6}}}, {101, 10, {{6}}}, {102, 10, {{6, 6}}}}) {
    SCOPED_TRACE(b.copies);
    ListBuffer list({repeated(6, b.copies)});
    ASSERT_EQ(reduce(list), b.status);
    EXPECT_EQ(list.terms(), b.output);
    EXPECT_EQ(list.total, b.status == 0 ? 1 : kFill);
  }
}

// The scan asks first whether term 1 holds a repeat, then whether it
// absorbs term 2, and only then looks at term 2: so a long term that is
// absorbed goes in one removal when it comes second, but loses its repeats
// one by one when it comes first.
TEST(Reduce, ScanOrderDecidesTheNumberOfPasses) {
  struct Order {
    std::string name;
    Terms input;
    int32_t status;
  };
  const Term long_term = repeated(3, 100, {1, 2});  // 99 repeats of 3
  const Term shorter = repeated(3, 99, {1, 2});     // 98 repeats of 3
  const std::vector<Order> cases = {
      {"absorbed term second", {{1, 2}, long_term}, 0},
      {"absorbed term first, 99 repeats", {long_term, {1, 2}}, 10},
      {"absorbed term first, 98 repeats", {shorter, {1, 2}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListBuffer list(c.input);
    ASSERT_EQ(reduce(list), c.status);
    EXPECT_EQ(list.terms(), (Terms{{1, 2}}));
    EXPECT_EQ(list.total, c.status == 0 ? 2 : kFill);
  }
}

TEST(Reduce, CapacitiesOfTermsAndMembers) {
  Terms hundred;
  for (int32_t v = 1; v <= 100; ++v) hundred.push_back({v});
  ListBuffer list(hundred);
  ASSERT_EQ(reduce(list), 0);
  EXPECT_EQ(list.total, 100);
  EXPECT_EQ(list.terms(), hundred);

  // 100 disjoint terms of 100 members: exactly the member capacity.
  Terms full(100, Term(100));
  for (int32_t t = 0; t < 100; ++t)
    for (int32_t i = 0; i < 100; ++i) full[t][i] = 100 * t + i;
  ListBuffer full_list(full);
  ASSERT_EQ(reduce(full_list), 0);
  EXPECT_EQ(full_list.total, 10000);
  EXPECT_EQ(full_list.terms(), full);
}

// Refused lists: status 1, nothing written, no total.
TEST(Reduce, RefusesListsBeyondCapacityOrWithEmptyTerms) {
  struct Refusal {
    std::string name;
    int32_t count;
    std::vector<int32_t> sizes;
  };
  const std::vector<Refusal> cases = {
      {"101 terms", 101, std::vector<int32_t>(101, 1)},
      {"a size 0", 3, {2, 0, 1}},
      {"a negative size", 2, {1, -2}},
      {"10001 members", 2, {5001, 5000}},
      {"a size that overflows the sum", 2, {2, 2147483647}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t count = c.count;
    std::vector<int32_t> sizes = c.sizes;
    std::vector<int32_t> members(10001);
    for (size_t i = 0; i < members.size(); ++i) members[i] = static_cast<int32_t>(i % 3);
    const std::vector<int32_t> sizes_before = sizes, members_before = members;
    int32_t total = kFill, status = kFill;
    reduce_(&count, sizes.data(), members.data(), &total, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(total, kFill);
    EXPECT_EQ(sizes, sizes_before);
    EXPECT_EQ(members, members_before);
  }
}

// Random lists over five variables: the reduction is the reduced form
// described directly, logically the same list, and a fixed point.
TEST(Reduce, RandomListsAgreeWithTheDirectDescription) {
  std::mt19937 rng(20240611);
  for (int trial = 0; trial < 600; ++trial) {
    const Terms input = algebra_test::random_terms(rng, 7, 4, 1, 5);
    ListBuffer list(input);
    ASSERT_EQ(reduce(list), 0);
    ASSERT_TRUE(list.consistent());
    const Terms output = list.terms();
    ASSERT_EQ(output, reference_reduced(input)) << "trial " << trial;
    ASSERT_TRUE(is_reduced(output));
    for (uint32_t a = 0; a < 32; ++a) {
      auto is_one = [a](int32_t v) { return ((a >> (v - 1)) & 1u) != 0; };
      ASSERT_EQ(algebra_test::holds(output, is_one), algebra_test::holds(input, is_one));
    }
    ListBuffer again(output);
    ASSERT_EQ(reduce(again), 0);
    ASSERT_EQ(again.terms(), output);
  }
}

}  // namespace
