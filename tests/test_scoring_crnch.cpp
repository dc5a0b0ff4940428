// divi_ and crnch_: within-group sums of squares in their exact order of
// operations, the sum-of-squares score with its 32-bit roundings, empty
// and negative groups, the 99-term limit, and the score against the direct
// formula a*b*(m1 - m2)^2/(a + b)^2 on random splits.
#include <gtest/gtest.h>

#include <cmath>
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

constexpr double kUnwritten = 123.25;  // a double output the call must not touch
constexpr int32_t kJunk = -77;

// ---- divi_ ----------------------------------------------------------------

using Divi = boolsplit_test::divi_t;

struct DiviCase {
  const char* what;
  int32_t k, iterm;
  std::vector<int32_t> cnt;
  std::vector<double> sum, ssq;
  double wsum, wlast;
  int32_t nlast, nsum;
};

// 2 - 3*(3/5) and 10 - 7*(7/3): the quotient first gives other doubles
// than (s*s)/c would (0x1.9999999999998p-3 and -0x1.9555555555554p+2).
const double kW1 = 0x1.99999999999a0p-3;
const double kW3 = -0x1.9555555555558p+2;

TEST(Divi, SlotTable) {
  const DiviCase cases[] = {
      {"all slots: W of slots 1 and 3, only slot 1 summed", 2, 1, {5, 0, 3}, {3, 9, 7},
       {2, 1, 10}, kW1, kW3, 3, 5},
      {"group slot only", 2, 0, {5, 0, 3}, {3, 9, 7}, {2, 1, 10}, 0, kW3, 3, 0},
      {"empty group slot leaves wlast", 1, 0, {4, 0}, {3, 9}, {2, 1}, 0, kUnwritten, 0, 0},
      {"a negative group count is passed over and still returned", 1, 1, {5, -2}, {3, 1},
       {2, 1}, kW1, kW1, -2, 5},
      {"no term slots", 0, 1, {3}, {7}, {10}, 0, kW3, 3, 0},
      {"no slot at all (k = -1), all slots", -1, 1, {9}, {1}, {1}, 0, kUnwritten, kJunk, 0},
      {"no slot at all (k = -1), group slot", -1, 0, {9}, {1}, {1}, 0, kUnwritten, kJunk, 0},
  };
  for (Divi* f : {&divi_, HOST_ROUTINE(divi_)}) {
    for (auto c : cases) {
      // With k = -1 there is no slot: position 0 lies before each array, so
      // reading it is out of bounds.
      int32_t* cnt = c.cnt.data();
      double* sum = c.sum.data();
      double* ssq = c.ssq.data();
      double wsum = -1, wlast = kUnwritten;
      int32_t nlast = kJunk, nsum = kJunk;
      f(&c.k, sum, ssq, cnt, &c.iterm, &wsum, &wlast, &nlast, &nsum);
      EXPECT_EQ(wsum, c.wsum) << c.what;
      EXPECT_EQ(wlast, c.wlast) << c.what;
      EXPECT_EQ(nlast, c.nlast) << c.what;
      EXPECT_EQ(nsum, c.nsum) << c.what;
    }
  }
}

// ---- crnch_ ---------------------------------------------------------------

using Crnch = boolsplit_test::crnch_t;

struct CrnchOut {
  double ewss = -1, ewg = kUnwritten, twss = -1, twg = kUnwritten, tss = -1;
  int32_t nexp = kJunk, ntrn = kJunk, necnt = kJunk, ntcnt = kJunk;
  float score = -1;
  std::vector<double> esum, tsum, essq, tssq;
};

CrnchOut run(Crnch* f, Data& d, TermList& e, TermList& t, int32_t lit, int32_t iterm,
             size_t array_size = 0) {
  set_stride(d.stride());
  CrnchOut o;
  const size_t esize = array_size ? array_size : static_cast<size_t>(e.count) + 1;
  const size_t tsize = array_size ? array_size : static_cast<size_t>(t.count) + 1;
  o.esum.assign(esize, kUnwritten);
  o.essq.assign(esize, kUnwritten);
  o.tsum.assign(tsize, kUnwritten);
  o.tssq.assign(tsize, kUnwritten);
  int32_t n = d.n();
  int32_t spare = 1;
  f(d.xr.data(), d.y.data(), &n, e.members.data(), &e.count, e.sizes.data(), t.members.data(),
    &t.count, t.sizes.data(), &lit, d.wt.data(), &spare, &o.ewss, &o.ewg, &o.twss, &o.twg,
    &iterm, o.esum.data(), o.tsum.data(), o.essq.data(), o.tssq.data(), &o.nexp, &o.ntrn,
    &o.tss, &o.necnt, &o.ntcnt, &o.score);
  return o;
}

struct Obs {
  std::vector<int32_t> values;
  float y;
  int32_t w;
};

struct CrnchCase {
  const char* what;
  std::vector<Obs> obs;
  int32_t iterm;
  double tss, ewg, twg;
  int32_t nexp, ntrn;
  float score;
  double ewss, twss;
  int32_t necnt, ntcnt;
};

// x1 as the expression (literal 1) and x1 = 0 as its transposition,
// except for the term-slot rows, which split on (x1)(x2) against (x1, x2).
TEST(Crnch, ScoreTableDirectAndThroughHost) {
  const CrnchCase single[] = {
      {"responses 1 and 3", {{{1, 0}, 1, 1}, {{0, 0}, 3, 1}}, 0, 2, 0, 0, 1, 1, 1.0f, 0, 0,
       0, 0},
      {"0 and 2 against 4 of weight 2",
       {{{1, 0}, 0, 1}, {{1, 0}, 2, 1}, {{0, 0}, 4, 2}}, 0, 11, 2, 0, 2, 2, 2.25f, 0, 0, 0, 0},
      {"all in the expression group: score 0, twg untouched",
       {{{1, 0}, 0, 1}, {{1, 0}, 2, 1}, {{1, 0}, 4, 2}}, 0, 11, 11, kUnwritten, 4, 0, 0.0f, 0,
       0, 0, 0},
      // Rounding neither W nor B would give 0x1.d28f5ap-2.
      {"W and B are rounded to 32-bit floats",
       {{{1, 0}, 0.7f, 1}, {{1, 0}, 3.3f, 1}, {{0, 0}, 0.2f, 1}, {{0, 0}, 1.1f, 1}}, 0,
       0x1.66e146e11eb88p+2, 0x1.b0a3d6428f5c4p+1, 0x1.9eb8532e147b2p-2, 2, 2, 0x1.d28f5cp-2f, 0,
       0, 0, 0},
      {"weighted count 0 (negative weights): score 0, ewg untouched",
       {{{1, 0}, 1, 2}, {{1, 0}, 3, -2}, {{0, 0}, 5, 1}}, 0, 8, kUnwritten, 0, 0, 1, 0.0f, 0,
       0, 0, 0},
      {"negative weighted count: score 0, never from an unwritten ewg",
       {{{1, 0}, 1, 1}, {{1, 0}, 2, -2}, {{0, 0}, 1, 3}}, 0, -4, kUnwritten, 0, -1, 3, 0.0f, 0,
       0, 0, 0},
      {"no observation classified", {{{1, 0}, -1, 1}, {{0, 0}, 2, 0}}, 0, 0, kUnwritten,
       kUnwritten, 0, 0, 0.0f, 0, 0, 0, 0},
  };
  const CrnchCase two_terms[] = {
      {"term slots off", {{{1, 1}, 1, 1}, {{1, 0}, 3, 1}, {{0, 0}, 2, 1}, {{0, 0}, 4, 1}}, 0, 5,
       2, 2, 2, 2, 0.25f, 0, 0, 0, 0},
      {"term slots on", {{{1, 1}, 1, 1}, {{1, 0}, 3, 1}, {{0, 0}, 2, 1}, {{0, 0}, 4, 1}}, 1, 5,
       2, 2, 2, 2, 0.25f, 2, 2, 3, 2},
  };
  for (Crnch* f : {&crnch_, HOST_ROUTINE(crnch_)}) {
    const std::string how = f == &crnch_ ? "direct: " : "host: ";
    auto check = [&](const CrnchCase& c, TermList e, TermList t) {
      Data d(2);
      for (const auto& o : c.obs) d.add(o.values, o.y, o.w);
      const CrnchOut o = run(f, d, e, t, 1, c.iterm);
      const std::string what = how + c.what;
      EXPECT_EQ(o.tss, c.tss) << what;
      EXPECT_EQ(o.ewg, c.ewg) << what;
      EXPECT_EQ(o.twg, c.twg) << what;
      EXPECT_EQ(o.nexp, c.nexp) << what;
      EXPECT_EQ(o.ntrn, c.ntrn) << what;
      EXPECT_EQ(o.score, c.score) << what;
      EXPECT_EQ(o.ewss, c.ewss) << what;
      EXPECT_EQ(o.twss, c.twss) << what;
      EXPECT_EQ(o.necnt, c.necnt) << what;
      EXPECT_EQ(o.ntcnt, c.ntcnt) << what;
    };
    for (const auto& c : single) check(c, terms({{1}}), terms({{1}}));
    for (const auto& c : two_terms) check(c, terms({{1}, {2}}), terms({{1, 2}}));
  }
}

// A count outside 0..99 does not fit crnch_'s own count arrays: nothing
// is classified, the scalar results say so, and no array is written.
TEST(Crnch, CountsOutsideItsArraysAreNotScored) {
  Data d(1);
  d.add({1}, 0, 1);
  d.add({1}, 2, 1);
  d.add({0}, 4, 2);
  const std::vector<std::vector<int32_t>> ninety_nine(99, std::vector<int32_t>{1});
  const std::vector<std::vector<int32_t>> hundred(100, std::vector<int32_t>{1});

  TermList e99 = terms(ninety_nine);
  TermList t1 = terms({{1}});
  const CrnchOut ok = run(&crnch_, d, e99, t1, 1, 1);
  EXPECT_EQ(ok.score, 2.25f) << "99 terms still fit";
  EXPECT_EQ(ok.necnt, 99 * 2);

  TermList e100 = terms(hundred);
  TermList tneg = terms({{1}});
  tneg.count = -1;
  struct Refused {
    const char* what;
    TermList* e;
    TermList* t;
  } refused[] = {{"ecount 100", &e100, &t1}, {"tcount 100", &t1, &e100},
                 {"tcount -1", &t1, &tneg}};
  for (const auto& r : refused) {
    const CrnchOut o = run(&crnch_, d, *r.e, *r.t, 1, 1, 101);
    EXPECT_EQ(o.score, 0.0f) << r.what;
    EXPECT_EQ(o.tss, 0.0) << r.what;
    EXPECT_EQ(o.nexp, 0) << r.what;
    EXPECT_EQ(o.ntrn, 0) << r.what;
    EXPECT_EQ(o.ewss, 0.0) << r.what;
    EXPECT_EQ(o.twss, 0.0) << r.what;
    EXPECT_EQ(o.necnt, 0) << r.what;
    EXPECT_EQ(o.ntcnt, 0) << r.what;
    EXPECT_EQ(o.ewg, kUnwritten) << r.what;
    EXPECT_EQ(o.twg, kUnwritten) << r.what;
    for (size_t i = 0; i < 101; ++i) {
      EXPECT_EQ(o.esum[i], kUnwritten) << r.what;
      EXPECT_EQ(o.essq[i], kUnwritten) << r.what;
      EXPECT_EQ(o.tsum[i], kUnwritten) << r.what;
      EXPECT_EQ(o.tssq[i], kUnwritten) << r.what;
    }
  }
}

// Group weights beyond 32 bits: the score comes from the exact counts,
// the returned counts are clamped.
TEST(Crnch, GroupWeightsBeyond32Bits) {
  Data d(1);
  for (int i = 0; i < 3; ++i) d.add({1}, 1, 1000000000);
  for (int i = 0; i < 3; ++i) d.add({0}, 3, 1000000000);
  TermList e = terms({{1}});
  TermList t = terms({{1}});
  const CrnchOut o = run(&crnch_, d, e, t, 1, 0);
  EXPECT_EQ(o.score, 1.0f);
  EXPECT_EQ(o.tss, 6e9);
  EXPECT_EQ(o.nexp, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(o.ntrn, std::numeric_limits<int32_t>::max());
}

// (x1 AND x2) OR x3 against its transposition (not x1 AND not x3) OR
// (not x2 AND not x3), with missing values: the expression-true group
// holds the complete observations that satisfy the expression, the other
// group the remaining complete ones.
TEST(Crnch, RandomSplitsMatchTheDirectFormula) {
  std::mt19937 rng(77);
  int scored = 0;
  for (int rep = 0; rep < 300; ++rep) {
    Data d(4);
    const int n = 2 + static_cast<int>(rng() % 60);
    double a = 0, b = 0, sa = 0, sb = 0;
    for (int i = 0; i < n; ++i) {
      std::vector<int32_t> v(4);
      for (auto& x : v) x = static_cast<int32_t>(rng() % 9 == 0 ? -1 : rng() % 2);
      const float y = static_cast<float>(rng() % 1000) / 37.0f;
      const int32_t w = static_cast<int32_t>(rng() % 5);
      d.add(v, y, w);
      if (v[0] < 0 || v[1] < 0 || v[2] < 0) continue;
      if ((v[0] == 1 && v[1] == 1) || v[2] == 1) {
        a += w;
        sa += w * double{y};
      } else {
        b += w;
        sb += w * double{y};
      }
    }
    TermList e = terms({{1, 2}, {3}});
    TermList t = terms({{1, 3}, {2, 3}});
    Crnch* f = rep % 2 ? &crnch_ : HOST_ROUTINE(crnch_);
    const CrnchOut o = run(f, d, e, t, 1, 0);
    EXPECT_EQ(o.nexp, static_cast<int32_t>(a)) << rep;
    EXPECT_EQ(o.ntrn, static_cast<int32_t>(b)) << rep;
    if (a == 0 || b == 0) {
      EXPECT_EQ(o.score, 0.0f) << rep;
      continue;
    }
    const double diff = sa / a - sb / b;
    const double want = a * b * diff * diff / ((a + b) * (a + b));
    EXPECT_NEAR(o.score, want, 1e-4 * std::max(1.0, want)) << rep;
    ++scored;
  }
  EXPECT_GT(scored, 200);
}

}  // namespace
