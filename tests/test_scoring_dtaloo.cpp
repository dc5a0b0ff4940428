// dtaloo_: which group each observation lands in (term rule, screen on the
// expression only, weights, negative responses) and the tallies of both
// groups and of single terms, called directly and as a host calls it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "boolsplit.h"
#include "scoring_fixture.h"

namespace {

using scoring_test::Data;
using scoring_test::set_stride;
using scoring_test::TermList;
using scoring_test::terms;

// Each output starts as junk no case expects, so a used slot the routine fails to set shows up as
// 55 or -55.5 instead of passing as a real 0, and a guard entry it writes to no longer holds junk.
constexpr int32_t kJunkCount = 55;
constexpr double kJunkSum = -55.5;
constexpr int kGuard = 2;  // entries past count + 1 that must stay untouched

struct Obs {
  std::vector<int32_t> values;
  float y;
  int32_t w;
};

// Three parallel arrays with one entry per term in list order, then the whole group's entry last.
// With two terms, indices 0 and 1 are term slots and index 2 is the group slot.
struct Slots {
  std::vector<int32_t> cnt;
  std::vector<double> sum;
  std::vector<double> ssq;
};

struct Tallies {
  Slots e;
  Slots t;
};

// A count of -1 is allowed: the cast wraps, adding 1 brings it back to 0, and the arrays hold just
// the two guard entries.
Slots junk_slots(int32_t count) {
  const size_t size = static_cast<size_t>(count) + 1 + kGuard;
  return {std::vector<int32_t>(size, kJunkCount), std::vector<double>(size, kJunkSum),
          std::vector<double>(size, kJunkSum)};
}

using Dtaloo = boolsplit_test::dtaloo_t;

// Arrays are sized from the lists' count fields, so a caller that changes count changes the
// allocation with it. The routine takes its scalars by address, which is why n and spare are
// locals. The stride is set on each run because it is not among the arguments.
Tallies run(Dtaloo* f, Data& d, TermList& e, TermList& t, int32_t lit, int32_t iterm) {
  set_stride(d.stride());
  Tallies r{junk_slots(e.count), junk_slots(t.count)};
  int32_t n = d.n();
  int32_t spare = 1;
  f(d.xr.data(), d.y.data(), &n, e.members.data(), &e.count, e.sizes.data(), t.members.data(),
    &t.count, t.sizes.data(), &lit, d.wt.data(), &spare, r.e.cnt.data(), r.e.sum.data(),
    r.e.ssq.data(), r.t.cnt.data(), r.t.sum.data(), r.t.ssq.data(), &iterm);
  return r;
}

// The number of used slots comes from want, so want must have count + 1 entries, or none for a
// count of -1. Comparisons are exact, also for the doubles.
void expect_slots(const Slots& got, const Slots& want, const std::string& what) {
  const size_t used = want.cnt.size();
  for (size_t i = 0; i < used; ++i) {
    EXPECT_EQ(got.cnt[i], want.cnt[i]) << what << " count slot " << i + 1;
    EXPECT_EQ(got.sum[i], want.sum[i]) << what << " sum slot " << i + 1;
    EXPECT_EQ(got.ssq[i], want.ssq[i]) << what << " ssq slot " << i + 1;
  }
  for (size_t i = used; i < used + kGuard; ++i) {
    EXPECT_EQ(got.cnt[i], kJunkCount) << what << " written past its slots";
    EXPECT_EQ(got.sum[i], kJunkSum) << what << " written past its slots";
    EXPECT_EQ(got.ssq[i], kJunkSum) << what << " written past its slots";
  }
}

struct TallyCase {
  const char* what;
  std::vector<Obs> obs;
  TermList expr;
  TermList trans;
  int32_t lit;
  int32_t iterm;
  Tallies want;
};

// Values are 1, 0 or -1 for missing, one per variable, and terms name variables from 1. Each
// expected array must have one entry more than its list has terms; with iterm 0 the term entries
// stay 0 and only the last one is filled.
std::vector<TallyCase> tally_cases() {
  // In the row with term slots, responses 2 and 1 both satisfy x1, giving that term count 2, sum 3
  // and squares 4 + 1 = 5. Only the first satisfies x2, giving 1, 2 and 4. The group again has 2,
  // 3 and 5, since the first observation enters it once.
  return {
      {"weight 3 and response 2 add 3, 6 and 12",
       {{{1, 0, 0}, 2.0f, 3}},
       terms({{1}}), terms({{1}}), 1, 0,
       {{{0, 3}, {0, 6}, {0, 12}}, {{0, 0}, {0, 0}, {0, 0}}}},
      {"weight 0 and a negative response leave an observation out; response 0 counts",
       {{{1, 0, 0}, 5.0f, 0}, {{1, 0, 0}, -0.5f, 1}, {{1, 0, 0}, 0.0f, 1},
        {{0, 0, 0}, -0.5f, 1}, {{0, 0, 0}, 2.0f, 1}},
       terms({{1}}), terms({{1}}), 1, 0,
       {{{0, 1}, {0, 0}, {0, 0}}, {{0, 1}, {0, 2}, {0, 4}}}},
      {"a missing member anywhere in the expression leaves the observation out",
       {{{1, -1, 0}, 3.0f, 1}, {{-1, 1, 0}, 3.0f, 1}, {{1, 1, 0}, 1.0f, 1},
        {{0, 0, 0}, 2.0f, 1}},
       terms({{1}, {2}}), terms({{1, 2}}), 1, 0,
       {{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {{0, 1}, {0, 2}, {0, 4}}}},
      {"the transposition is not screened; undetermined or false there is no group",
       {{{0, -1, 0}, 1.0f, 1}, {{0, 1, 0}, 1.0f, 1}, {{0, 0, 0}, 3.0f, 1},
        {{1, -1, 0}, 2.0f, 1}},
       terms({{1}}), terms({{2}}), 1, 0,
       {{{0, 1}, {0, 2}, {0, 4}}, {{0, 1}, {0, 3}, {0, 9}}}},
      {"term slots: two satisfied terms add to both, once to the group, never to the "
       "transposition",
       {{{1, 1, 0}, 2.0f, 1}, {{1, 0, 0}, 1.0f, 1}, {{0, 0, 0}, 3.0f, 1}},
       terms({{1}, {2}}), terms({{3}}), 1, 1,
       {{{2, 1, 2}, {3, 2, 3}, {5, 4, 5}}, {{1, 1}, {3, 3}, {9, 9}}}},
      {"no expression terms: nothing is screened and the transposition decides",
       {{{0, -1, -1}, 1.0f, 1}, {{1, 0, 0}, 1.0f, 1}, {{-1, 0, 0}, 1.0f, 1}},
       terms({}), terms({{1}}), 1, 0,
       {{{0}, {0}, {0}}, {{0, 1}, {0, 1}, {0, 1}}}},
      {"a term of size 0 is satisfied by everything that reaches it",
       {{{0, 0, 0}, 1.0f, 1}, {{-1, -1, -1}, 2.0f, 1}},
       terms({{}}), terms({{1}}), 1, 0,
       {{{0, 2}, {0, 3}, {0, 5}}, {{0, 0}, {0, 0}, {0, 0}}}},
      {"literal value 0 for the expression, 1 for the transposition",
       {{{0, 0, 1}, 1.0f, 1}, {{0, 1, 0}, 2.0f, 1}, {{1, 0, 0}, 3.0f, 1}},
       terms({{1, 2}}), terms({{1}, {2}}), 0, 0,
       {{{0, 1}, {0, 1}, {0, 1}}, {{0, 0, 2}, {0, 0, 5}, {0, 0, 13}}}},
      {"no observations: every slot is 0",
       {},
       terms({{1}}), terms({{1}, {2}}), 1, 1,
       {{{0, 0}, {0, 0}, {0, 0}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}},
  };
}

TEST(Dtaloo, TallyTableDirectAndThroughHost) {
  for (Dtaloo* f : {&dtaloo_, HOST_ROUTINE(dtaloo_)}) {
    const char* how = f == &dtaloo_ ? "direct: " : "host: ";
    // The copy is not const because run takes both term lists by non-const reference.
    for (auto c : tally_cases()) {
      Data d(3);
      for (const auto& o : c.obs) d.add(o.values, o.y, o.w);
      const Tallies got = run(f, d, c.expr, c.trans, c.lit, c.iterm);
      expect_slots(got.e, c.want.e, std::string(how) + c.what + " (expression)");
      expect_slots(got.t, c.want.t, std::string(how) + c.what + " (transposition)");
    }
  }
}

TEST(Dtaloo, NegativeCountsWriteNothing) {
  Data d(3);
  d.add({1, 0, 0}, 1.0f);
  d.add({0, 0, 0}, 1.0f);
  TermList e = terms({{1}});
  TermList t = terms({{1}});
  // Only the counts change; the member and size arrays still describe one valid term, and with a
  // count of 1 each observation would have been tallied in one of the groups.
  e.count = -1;
  t.count = -1;
  // Guard-only arrays: count + 1 = 0 slots.
  const Tallies got = run(&dtaloo_, d, e, t, 1, 0);
  expect_slots(got.e, Slots{}, "expression");
  expect_slots(got.t, Slots{}, "transposition");
}

// Term value by the plain definition: falsified when any member holds the
// other value, else undetermined when any is missing, else satisfied.
enum class Tv { kSat, kUnd, kFalse };

// A falsifying member wins over a missing one in either order: with v = 1, values -1 and 0 give
// kFalse, not kUnd. A term without members is satisfied.
Tv term_state(const std::vector<int32_t>& values, const std::vector<int32_t>& term, int32_t v) {
  bool missing = false;
  for (int32_t m : term) {
    if (values[m - 1] == 1 - v) return Tv::kFalse;
    if (values[m - 1] == -1) missing = true;
  }
  return missing ? Tv::kUnd : Tv::kSat;
}

// The fixed seed makes a failing repetition reproducible, as long as the order of the random draws
// below is kept.
TEST(Dtaloo, RandomSplitsAgreeWithThePlainDefinition) {
  std::mt19937 rng(20240605);
  const int32_t nv = 5;
  for (int rep = 0; rep < 200; ++rep) {
    // Random lists of 1 to 4 terms of 1 to 3 members (repeats allowed).
    auto random_terms = [&] {
      std::vector<std::vector<int32_t>> list(1 + rng() % 4);
      for (auto& term : list) {
        term.resize(1 + rng() % 3);
        for (auto& m : term) m = 1 + static_cast<int32_t>(rng() % nv);
      }
      return list;
    };
    const auto ex = random_terms();
    const auto tr = random_terms();
    const int32_t lit = static_cast<int32_t>(rng() % 2);
    const int32_t iterm = static_cast<int32_t>(rng() % 2);

    Data d(nv);
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
      std::vector<int32_t> v(nv);
      for (auto& x : v) x = static_cast<int32_t>(rng() % 7 == 0 ? -1 : rng() % 2);
      // The cast to int comes before the subtraction, which would otherwise wrap in unsigned
      // arithmetic. Responses run from -20/7 to 179/7, so about one in ten is negative and must be
      // left out.
      const float y = static_cast<float>(static_cast<int>(rng() % 200) - 20) / 7.0f;
      d.add(v, y, static_cast<int32_t>(rng() % 4));
    }

    Slots we{std::vector<int32_t>(ex.size() + 1), std::vector<double>(ex.size() + 1),
             std::vector<double>(ex.size() + 1)};
    Slots wtr{std::vector<int32_t>(tr.size() + 1), std::vector<double>(tr.size() + 1),
              std::vector<double>(tr.size() + 1)};
    // With weights up to 3 and float responses, both products fit a double exactly, but the
    // running sums can round. Exact comparison therefore depends on adding observations in the
    // same order as the routine.
    auto add = [&](Slots& s, size_t slot, int i) {
      const double y = d.y[i];
      const double a = d.wt[i] * y;
      s.cnt[slot] += d.wt[i];
      s.sum[slot] += a;
      s.ssq[slot] += y * a;
    };
    for (int i = 0; i < n; ++i) {
      if (d.wt[i] == 0 || d.y[i] < 0) continue;
      const std::vector<int32_t> values(d.xr.begin() + i * d.stride(),
                                        d.xr.begin() + i * d.stride() + nv);
      // The screen covers all expression terms before any is evaluated, so a missing member drops
      // the observation even if another term is satisfied. After it, no expression term can be
      // undetermined.
      bool missing = false;
      for (const auto& term : ex)
        for (int32_t m : term) missing |= values[m - 1] == -1;
      if (missing) continue;
      bool etrue = false;
      // There is no early exit, because every satisfied term has its own slot to fill.
      for (size_t k = 0; k < ex.size(); ++k) {
        if (term_state(values, ex[k], lit) != Tv::kSat) continue;
        etrue = true;
        if (iterm != 0) add(we, k, i);
      }
      // An observation that satisfies the expression never reaches the transposition, even if it
      // would satisfy that too.
      if (etrue) {
        add(we, ex.size(), i);
        continue;
      }
      bool ttrue = false;
      for (size_t k = 0; k < tr.size(); ++k) {
        // The transposition's literals take the opposite value. Its members were not screened, so
        // a term may be undetermined here and then counts as not satisfied.
        if (term_state(values, tr[k], 1 - lit) != Tv::kSat) continue;
        ttrue = true;
        if (iterm != 0) add(wtr, k, i);
      }
      if (ttrue) add(wtr, tr.size(), i);
    }

    TermList e = terms(ex);
    TermList t = terms(tr);
    const Tallies got = run(&dtaloo_, d, e, t, lit, iterm);
    expect_slots(got.e, we, "repetition " + std::to_string(rep) + " expression");
    expect_slots(got.t, wtr, "repetition " + std::to_string(rep) + " transposition");
  }
}

// Weighted counts beyond 32 bits are defined: the group slot holds the
// exact 64-bit sum clamped to the 32-bit range, a term slot saturates at
// each addition. Both equal the plain sum while it fits.
TEST(Dtaloo, CountsBeyond32BitsAreClampedNotWrapped) {
  Data d(3);
  d.add({1, 0, 0}, 1.0f, 2000000000);
  d.add({1, 0, 0}, 1.0f, 2000000000);
  // The negative weight must come last: the term slot has by then saturated at 2147483647 and
  // drops to 147483647, while the group's 64-bit sum goes from 4e9 back to 2e9 and needs no
  // clamping.
  d.add({1, 0, 0}, 1.0f, -2000000000);
  d.add({0, 0, 0}, 1.0f, 2000000000);
  d.add({0, 0, 0}, 1.0f, 2000000000);
  TermList e = terms({{1}});
  TermList t = terms({{1}});
  const Tallies got = run(&dtaloo_, d, e, t, 1, 1);
  EXPECT_EQ(got.e.cnt[1], 2000000000);  // exact: 2e9 + 2e9 - 2e9
  EXPECT_EQ(got.e.cnt[0], std::numeric_limits<int32_t>::max() - 2000000000);
  EXPECT_EQ(got.t.cnt[1], std::numeric_limits<int32_t>::max());
  EXPECT_EQ(got.t.cnt[0], std::numeric_limits<int32_t>::max());
  // Sums and squares are doubles and are not clamped: the transposition's squares reach the full
  // 4e9 while its count stops at the 32-bit maximum.
  EXPECT_EQ(got.e.sum[1], 2000000000.0);
  EXPECT_EQ(got.t.ssq[1], 4000000000.0);
}

}  // namespace
