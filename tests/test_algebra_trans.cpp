// trans_: worked transpositions, the choice limit (with products that wrap
// in 32 bits), the 100-term and 10000-member capacities, failures passed on
// from the reduction, the caller's members restored whatever happens, and
// random lists whose transposition must be their complement.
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

struct Transposed {
  int32_t status = kFill;
  ListBuffer out;
};

Transposed transpose(ListBuffer& in) {
  Transposed r;
  trans_(&in.count, in.sizes.data(), in.members.data(), &in.total, &r.out.count,
         r.out.sizes.data(), r.out.members.data(), &r.out.total, &r.status);
  return r;
}

// Every choice of one member per term, the last term's choice varying
// fastest.
Terms all_choices(const Terms& terms) {
  Terms choices = {{}};
  for (const Term& term : terms) {
    Terms longer;
    for (const Term& prefix : choices) {
      for (int32_t m : term) {
        longer.push_back(prefix);
        longer.back().push_back(m);
      }
    }
    choices.swap(longer);
  }
  return choices;
}

// Terms of the given sizes over distinct members 1, 2, ...
Terms distinct_terms(const std::vector<int32_t>& sizes) {
  Terms terms;
  int32_t next = 1;
  for (int32_t size : sizes) {
    Term term;
    for (int32_t i = 0; i < size; ++i) term.push_back(next++);
    terms.push_back(term);
  }
  return terms;
}

struct Case {
  std::string name;
  Terms input;
  Terms output;
};

TEST(Trans, WorkedTranspositions) {
  const int32_t big = 2147483647, small = -2147483647 - 1;
  const std::vector<Case> cases = {
      {"two pairs", {{1, 2}, {3, 4}}, {{1, 3}, {1, 4}, {2, 3}, {2, 4}}},
      {"a shared member", {{1, 2}, {1, 3}}, {{1}, {2, 3}}},
      {"three terms", {{1, 2, 3}, {4, 5}, {6}},
       {{1, 4, 6}, {1, 5, 6}, {2, 4, 6}, {2, 5, 6}, {3, 4, 6}, {3, 5, 6}}},
      {"one term of two", {{5, 6}}, {{5}, {6}}},
      {"two single literals", {{5}, {6}}, {{5, 6}}},
      {"the same single literal twice", {{5}, {5}}, {{5}}},
      {"one pair three times", {{1, 2}, {1, 2}, {1, 2}}, {{1}, {2}}},
      {"a single literal", {{7}}, {{7}}},
      {"members at the ends of the 32-bit range", {{big, 5}, {small}}, {{big, small}, {5, small}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListBuffer in(c.input);
    Transposed r = transpose(in);
    ASSERT_EQ(r.status, 0);
    ASSERT_TRUE(r.out.consistent());
    EXPECT_EQ(r.out.terms(), c.output);
  }
}

TEST(Trans, NoTermsGiveThePlaceholderAndStatus3) {
  for (int32_t count : {0, -4}) {
    ListBuffer in;
    in.count = count;
    in.total = 0;
    Transposed r = transpose(in);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out.count, 1);
    EXPECT_EQ(r.out.sizes[0], 1);
    EXPECT_EQ(r.out.members[0], 0);
    EXPECT_EQ(r.out.total, 1);
  }
}

// More than 50000 choices: refused after the first choice is written, the
// output count and sizes left as they were.
TEST(Trans, ChoiceLimitRefusesLargeProductsWithoutWrapping) {
  const std::vector<std::vector<int32_t>> refused = {
      {10, 10, 10, 10, 6},                // 60000
      std::vector<int32_t>(32, 2),        // 2^32: 0 in 32-bit arithmetic
      std::vector<int32_t>(31, 2),        // 2^31: negative in 32-bit arithmetic
      {300, 300},                         // 90000 from two terms
  };
  for (const auto& sizes : refused) {
    SCOPED_TRACE(sizes.size());
    const Terms input = distinct_terms(sizes);
    ListBuffer in(input);
    Transposed r = transpose(in);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.count, kFill);
    EXPECT_EQ(r.out.sizes[0], kFill);
    ASSERT_EQ(r.out.total, static_cast<int32_t>(sizes.size()));
    for (size_t t = 0; t < sizes.size(); ++t) EXPECT_EQ(r.out.members[t], input[t][0]);
  }
}

// Distinct members make every choice its own term: the result stops at
// 100 terms. At a failure the output is the reduced list so far.
TEST(Trans, HundredTermCapacity) {
  struct Capacity {
    std::vector<int32_t> sizes;
    int32_t status;
  };
  const std::vector<Capacity> cases = {
      {{4, 5, 5}, 0},                     // 100 choices
      {{5, 5, 5}, 1},                     // 125
      {{2, 2, 2, 2, 5, 5, 5, 5, 5}, 1},   // exactly 50000: enumerated
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sizes.size());
    const Terms input = distinct_terms(c.sizes);
    ListBuffer in(input);
    Transposed r = transpose(in);
    ASSERT_EQ(r.status, c.status);
    ASSERT_TRUE(r.out.consistent());
    const Terms choices = all_choices(input);
    EXPECT_EQ(r.out.terms(), Terms(choices.begin(), choices.begin() + 100));
    EXPECT_EQ(r.out.total, 100 * static_cast<int32_t>(c.sizes.size()));
  }
}

// 100 input terms, 15 of them pairs, all members distinct: 100 terms of
// 100 members fill the member capacity exactly; the next choice is refused.
TEST(Trans, MemberCapacityIsNeverPassed) {
  std::vector<int32_t> sizes(15, 2);
  sizes.resize(100, 1);
  ListBuffer in(distinct_terms(sizes));
  Transposed r = transpose(in);
  EXPECT_EQ(r.status, 1);
  ASSERT_TRUE(r.out.consistent());
  EXPECT_EQ(r.out.count, 100);
  EXPECT_EQ(r.out.total, 10000);
}

// Input refused before any work: status 1, an empty output.
TEST(Trans, RefusesInputBeyondCapacityOrInconsistent) {
  struct Refusal {
    std::string name;
    int32_t count;
    std::vector<int32_t> sizes;
    int32_t total;
  };
  const std::vector<Refusal> cases = {
      {"101 terms", 101, std::vector<int32_t>(101, 1), 101},
      {"10001 members", 2, {5001, 5000}, 10001},
      {"a size 0", 3, {2, 0, 1}, 3},
      {"a negative size", 2, {3, -1}, 2},
      {"sizes beyond the member count", 2, {2, 2}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t count = c.count, total = c.total;
    std::vector<int32_t> sizes = c.sizes;
    std::vector<int32_t> members(10001, 4);
    Transposed r;
    trans_(&count, sizes.data(), members.data(), &total, &r.out.count, r.out.sizes.data(),
           r.out.members.data(), &r.out.total, &r.status);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.count, 0);
    EXPECT_EQ(r.out.total, 0);
    EXPECT_EQ(members, std::vector<int32_t>(10001, 4));
  }
}

// 99 copies of (a), then (a, b): the first choice is a 100 times. The
// reduction after the first appended term spends 99 passes on the repeats
// and its 100th on the absorbed second choice, so it stops with status 10,
// which comes back with a consistent output (the reduction writes no total).
Terms pass_limit_input() {
  Terms input(99, Term{1});
  input.push_back({1, 2});
  return input;
}

TEST(Trans, PassesOnTheReductionsStatus) {
  ListBuffer in(pass_limit_input());
  Transposed r = transpose(in);
  EXPECT_EQ(r.status, 10);
  ASSERT_TRUE(r.out.consistent());
  EXPECT_EQ(r.out.terms(), (Terms{{1}}));
}

// Whatever the outcome, the caller's members come back as they went in.
TEST(Trans, InputMembersRestoredOnEveryExit) {
  std::vector<int32_t> pairs(15, 2);
  pairs.resize(100, 1);
  const std::vector<Terms> inputs = {
      {{7}},                                         // single literal
      {{3, 4}, {5}},                                 // done
      {{2147483647, -2147483647 - 1}, {0}},          // raised across the 32-bit ends
      distinct_terms({10, 10, 10, 10, 6}),           // choice limit
      distinct_terms({5, 5, 5}),                     // 101st term
      distinct_terms(pairs),                         // member capacity
      pass_limit_input(),                            // status 10
  };
  for (const auto& input : inputs) {
    ListBuffer in(input);
    const ListBuffer before = in;
    transpose(in);
    EXPECT_EQ(in.members, before.members);
    EXPECT_EQ(in.sizes, before.sizes);
    EXPECT_EQ(in.count, before.count);
    EXPECT_EQ(in.total, before.total);
  }
}

// Random lists over five variables: the transposition is reduced, is the
// reduced list of all choices in odometer order, and is true exactly where
// the input is false (its literals test the other value).
TEST(Trans, RandomListsGiveTheirComplement) {
  std::mt19937 rng(77031);
  for (int trial = 0; trial < 400; ++trial) {
    const Terms input = algebra_test::random_terms(rng, 4, 4, 1, 5);
    ListBuffer in(input);
    Transposed r = transpose(in);
    ASSERT_EQ(r.status, 0) << "trial " << trial;
    ASSERT_TRUE(r.out.consistent());
    const Terms output = r.out.terms();
    ASSERT_TRUE(is_reduced(output));
    ASSERT_EQ(output, reference_reduced(all_choices(input))) << "trial " << trial;
    for (uint32_t a = 0; a < 32; ++a) {
      auto value = [a](int32_t v) { return static_cast<int>((a >> (v - 1)) & 1u); };
      const bool list_true = algebra_test::holds(input, [&](int32_t v) { return value(v) == 1; });
      const bool trans_true = algebra_test::holds(output, [&](int32_t v) { return value(v) == 0; });
      ASSERT_NE(list_true, trans_true) << "trial " << trial << " assignment " << a;
    }
  }
}

}  // namespace
