// The expansion memo against expand_: runs of lists that change a few
// terms at a time (as the candidates of a walk and their transpositions
// do), with definitions that substitute, nest and overflow; whenever the
// memo decides, its list is expand_'s with status 0. And the memo never
// reuses what another key or a cleared memo left: definitions changed
// between two lists, a failed expansion before a list that shares terms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "algebra/direct_expansion.h"
#include "algebra/expansion_memo.h"
#include "boolsplit.h"
#include "core/capacity.h"
#include "support/algebra_lists.h"

namespace {

using boolsplit::kMaxDefs;
using boolsplit::kMaxMembers;
using boolsplit::kMaxTerms;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kRuns = 300;
#else
constexpr int kRuns = 1500;
#endif

// A list as terms of members; a list in the routines' buffers.
using algebra_test::Terms;
using List = algebra_test::ListBuffer;

// Definition columns in expand_'s layout and the map of the derived
// variables.
struct Definitions {
  std::vector<int32_t> counts = std::vector<int32_t>(kMaxDefs, 0);
  std::vector<int32_t> sizes = std::vector<int32_t>(kMaxDefs * kMaxTerms, 0);
  std::vector<int32_t> members = std::vector<int32_t>(kMaxDefs * kMaxMembers, 0);
  std::vector<int32_t> map;

  // room in the map for any member the lists name (members up to 255)
  explicit Definitions(int32_t vars) : map(std::max(vars, 256), 0) {}

  void define(int32_t var, int32_t column, const Terms& terms) {
    map[var - 1] = column;
    const int32_t j = column - 1;
    counts[j] = static_cast<int32_t>(terms.size());
    int32_t m = 0;
    for (size_t t = 0; t < terms.size(); ++t) {
      sizes[j + kMaxDefs * t] = static_cast<int32_t>(terms[t].size());
      for (int32_t v : terms[t]) members[j + kMaxDefs * m++] = v;
    }
  }
};

List literal_expand(const Terms& terms, Definitions& d, int32_t& status) {
  List in(terms);
  List r;
  status = -3;
  expand_(&in.count, in.sizes.data(), in.members.data(), d.counts.data(), d.sizes.data(),
          d.members.data(), nullptr, nullptr, nullptr, d.map.data(), &r.count, r.sizes.data(),
          r.members.data(), &r.total, &status);
  return r;
}

// The memo's answer; false when it leaves the list to expand_direct.
bool memo_expand(boolsplit::ExpansionMemo& memo, int64_t key, const Terms& terms,
                 const Definitions& d, List& r) {
  const List in(terms);
  return memo.expand(key, in.count, in.sizes.data(), in.members.data(), d.counts.data(),
                     d.sizes.data(), d.members.data(), d.map.data(), r.count, r.sizes.data(),
                     r.members.data(), r.total);
}

// Checks the memo's answer against expand_; returns whether it decided.
bool expect_expand_(boolsplit::ExpansionMemo& memo, int64_t key, const Terms& terms,
                    Definitions& d, const std::string& about) {
  List got;
  const bool decided = memo_expand(memo, key, terms, d, got);
  int32_t status = 0;
  const List want = literal_expand(terms, d, status);
  if (decided) {
    EXPECT_EQ(status, 0) << about;
    EXPECT_EQ(got.used(), want.used()) << about;
  }
  return decided;
}

std::vector<int32_t> random_term(std::mt19937& rng, int32_t most, int32_t first, int32_t last) {
  std::uniform_int_distribution<int32_t> size(1, most), var(first, last);
  std::vector<int32_t> term(size(rng));
  for (int32_t& m : term) m = var(rng);
  return term;
}

// Variables 1..12; 10, 11 and 12 may be derived (defined over the others,
// now and then over a derived one, so that some expansions need a second
// pass, never end or overflow).
constexpr int32_t kVars = 12;

Definitions random_definitions(std::mt19937& rng) {
  Definitions d(kVars);
  for (int32_t v = 10; v <= kVars; ++v) {
    if (rng() % 4 == 0) continue;
    Terms def(rng() % 7);  // 0 terms: an empty definition
    const int32_t last = rng() % 5 == 0 ? kVars : 9;
    for (auto& t : def) t = random_term(rng, 3, 1, last);
    d.define(v, 1 + static_cast<int32_t>(rng() % 3), def);
  }
  return d;
}

// Runs of lists, each the one before with a few terms replaced, dropped or
// added (the last ones most often, as in the walk), a derived member in
// most terms.
TEST(ExpansionMemo, RunsOfListsSharingTermsGiveExpandsLists) {
  std::mt19937 rng(4242);
  int decided = 0, lists = 0, shared = 0;
  for (int run = 0; run < kRuns; ++run) {
    Definitions d = random_definitions(rng);
    boolsplit::ExpansionMemo memo;
    Terms terms(1 + rng() % 5);
    for (auto& t : terms) t = random_term(rng, 3, 1, kVars);
    for (int step = 0; step < 12; ++step) {
      const std::string about = "run " + std::to_string(run) + " list " + std::to_string(step);
      ++lists;
      if (expect_expand_(memo, 7, terms, d, about)) {
        ++decided;
        shared += memo.shared_terms();
      }
      if (HasFailure()) return;
      switch (rng() % 6) {
        case 0:  // a term anywhere
          terms[rng() % terms.size()] = random_term(rng, 3, 1, kVars);
          break;
        case 1:  // a term more or less at the end
          if (terms.size() > 1 && rng() % 2 == 0) {
            terms.pop_back();
          } else if (terms.size() < 8) {
            terms.push_back(random_term(rng, 3, 1, kVars));
          }
          break;
        case 2:  // the same list again
          break;
        default:  // the last term
          terms.back() = random_term(rng, 3, 1, kVars);
      }
    }
  }
  EXPECT_GT(decided, lists / 2);
  EXPECT_GT(shared, decided / 2);  // the runs do reuse blocks
}

// Long lists of many blocks: the blocks of unchanged terms move when a
// block before them changes its length, and terms absorb across blocks.
TEST(ExpansionMemo, BlocksThatMoveKeepTheirAbsorbers) {
  std::mt19937 rng(77);
  for (int run = 0; run < kRuns / 3; ++run) {
    Definitions d(kVars);
    d.define(12, 1, {{1}, {2, 3}, {4}, {1, 5}});
    d.define(11, 2, {{2}, {6, 7}});
    boolsplit::ExpansionMemo memo;
    Terms terms(20);
    for (auto& t : terms) t = random_term(rng, 2, 1, kVars);
    for (int step = 0; step < 10; ++step) {
      const std::string about = "run " + std::to_string(run) + " list " + std::to_string(step);
      expect_expand_(memo, 1, terms, d, about);
      if (HasFailure()) return;
      terms[rng() % terms.size()] = random_term(rng, 2, 1, kVars);
    }
  }
}

// A long run under one key writes more members than the memo keeps: it
// starts its store again and goes on giving expand_'s lists, also for the
// first term, which never changes (its block was written first).
TEST(ExpansionMemo, ALongRunOutgrowsTheMemberStore) {
  std::mt19937 rng(99);
  Definitions d(kVars);
  Terms def;
  for (int32_t u = 0; u < 8; ++u) def.push_back(random_term(rng, 3, 1, 9));
  d.define(12, 1, def);
  boolsplit::ExpansionMemo memo;
  Terms terms(5);  // about 60 new members a list: the store fills every few hundred
  for (auto& t : terms) t = {1 + static_cast<int32_t>(rng() % 9), 12};
  int decided = 0;
  for (int step = 0; step < 1500; ++step) {
    decided += expect_expand_(memo, 1, terms, d, "list " + std::to_string(step));
    if (HasFailure()) return;
    for (int c = 0; c < 3; ++c) {
      std::vector<int32_t> term = random_term(rng, 2, 1, 9);
      term.push_back(12);
      terms[1 + rng() % (terms.size() - 1)] = term;
    }
  }
  EXPECT_GT(decided, 750);
}

// Cases a stale memo would get wrong: each list first warms the memo with
// `before`, then expands `after` (which shares terms with it) under the
// definitions and key given.
TEST(ExpansionMemo, NeverReusesWhatOtherDefinitionsOrAFailureLeft) {
  const Terms shared_lead = {{1, 12}, {2, 3}, {4, 12}};
  Terms big_def;  // 60 terms: two substitutions pass the term capacity
  for (int32_t i = 0; i < 60; ++i) big_def.push_back({1 + i % 9, 1 + (i / 9) % 9});
  struct Case {
    const char* name;
    Terms first_def;   // of variable 12 for `before`
    Terms second_def;  // of variable 12 for `after`
    Terms before, after;
    int64_t second_key;
    bool clear;
    bool first_decides;
  };
  const std::vector<Case> cases = {
      {"definitions changed, new key", {{5}, {6, 7}}, {{8}, {5, 9}, {6}}, shared_lead,
       shared_lead, 2, false, true},
      {"definitions changed, cleared", {{5}, {6, 7}}, {{8}, {5, 9}, {6}}, shared_lead,
       shared_lead, 1, true, true},
      {"definition emptied, new key", {{5}, {6, 7}}, {}, shared_lead,
       {{1, 12}, {2, 3}, {4, 9}}, 2, false, true},
      {"failed expansion before a list sharing its lead", big_def, big_def,
       {{1, 12}, {5, 12}}, {{1, 12}, {5, 6}}, 1, false, false},
      {"same list after a failure", big_def, big_def, {{1, 12}, {5, 12}},
       {{1, 12}, {5, 12}}, 1, false, false},
  };
  for (const Case& c : cases) {
    boolsplit::ExpansionMemo memo;
    Definitions first(kVars);
    first.define(12, 1, c.first_def);
    List warm;
    EXPECT_EQ(memo_expand(memo, 1, c.before, first, warm), c.first_decides) << c.name;
    if (c.clear) memo.clear();
    Definitions second(kVars);
    second.define(12, 1, c.second_def);
    expect_expand_(memo, c.second_key, c.after, second, c.name);
    EXPECT_EQ(memo.shared_terms(), 0) << c.name;
  }
}

// The memo decides what expand_direct decides after one pass, and leaves
// the rest (a second pass, a capacity limit, members it cannot hold) to
// expand_direct.
TEST(ExpansionMemo, LeavesToExpandDirectWhatOnePassDoesNotDecide) {
  struct Case {
    const char* name;
    Terms list;
    Terms def12, def11;  // an empty def11: 11 is no derived variable
    bool decides;
  };
  const std::vector<Case> cases = {
      {"one pass", {{1, 12}, {2}}, {{3}, {4, 5}}, {}, true},
      {"nothing to substitute", {{1, 2}, {1}, {3, 2, 3}}, {{4}}, {}, true},
      {"nested: a second pass", {{2, 12}}, {{11}, {4}}, {{6, 7}}, false},
      {"a second derived member in the term", {{2, 12, 11}}, {{4}}, {{6, 7}}, false},
      {"nested, ended by a first member 1", {{1, 12}}, {{11}, {4}}, {{6, 7}}, true},
      {"member outside one word", {{1, 12}, {70}}, {{3}}, {}, false},
      {"empty definition", {{12}, {12, 3}}, {}, {}, true},
  };
  for (const Case& c : cases) {
    Definitions d(kVars);
    d.define(12, 1, c.def12);
    if (!c.def11.empty()) d.define(11, 2, c.def11);
    boolsplit::ExpansionMemo memo;
    EXPECT_EQ(expect_expand_(memo, 1, c.list, d, c.name), c.decides) << c.name;
  }
}

}  // namespace
