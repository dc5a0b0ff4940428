// Whole searches through the shared library, as a host runs them, on small
// data sets made here: planted expressions recovered in both modes, the
// calibration, status 2, the balance weight, the step limit, failures that
// do not stop the search, and repeatability.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "search/search_engine.h"
#include "search/search_state.h"
#include "support/search_fixture.h"

namespace {

using boolsplit_test::kFillFloat;
using boolsplit_test::kFillInt;
using boolsplit_test::Search;
using boolsplit_test::Terms;
using boolsplit_test::terms_of;

// Random binary predictors; y (or the survival time) set by `planted`.
Search planted_search(int32_t n, int32_t nv, uint32_t seed) {
  Search s;
  s.resize(n, nv);
  std::mt19937 rng(seed);
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= nv; ++j) s.at(i, j) = static_cast<int32_t>(rng() & 1u);
  return s;
}

bool planted_true(Search& s, int32_t i) {
  return (s.at(i, 1) == 1 && s.at(i, 2) == 1) || s.at(i, 3) == 1;
}

const Terms kPlanted = {{1, 2}, {3}};
const Terms kPlantedComplement = {{1, 3}, {2, 3}};

// A regression search with two-term candidates of shapes up to (2, 1) and
// y = high exactly where the planted expression holds, low elsewhere.
Search two_term_planted_search(int32_t n, int32_t nv, uint32_t seed, float high, float low) {
  Search s = planted_search(n, nv, seed);
  for (int32_t i = 1; i <= s.n; ++i) s.y[i - 1] = planted_true(s, i) ? high : low;
  s.mxterm = 2;
  s.mxsize = {2, 1};
  return s;
}

TEST(Search, RecoversAPlantedExpressionInRegression) {
  Search s = two_term_planted_search(300, 6, 11, 5.0f, 1.0f);
  s.run_host();
  EXPECT_EQ(s.ierr, 0);
  EXPECT_EQ(terms_of(s.lst1), kPlanted);
  EXPECT_EQ(terms_of(s.lst0), kPlantedComplement);
  EXPECT_EQ(s.ichos, 3);
  EXPECT_GT(s.pen, 0.0f);
  EXPECT_EQ(s.histogram_total(), s.ncand);
  // hull sizes rise from 1 and the chosen size is one of them
  ASSERT_GE(s.hull_points(), 1);
  EXPECT_EQ(s.hx[0], 1.0f);
  bool chosen_on_hull = false;
  for (int32_t h = 0; h < s.hull_points(); ++h) {
    if (h > 0) {
      EXPECT_GT(s.hx[h], s.hx[h - 1]);
    }
    if (s.hx[h] == static_cast<float>(s.ichos)) chosen_on_hull = true;
  }
  EXPECT_TRUE(chosen_on_hull);
  // the penalised score of the chosen point
  for (int32_t h = 0; h < s.hull_points(); ++h) {
    if (s.hx[h] == static_cast<float>(s.ichos)) {
      EXPECT_FLOAT_EQ(s.best, s.hy[h] - s.pen * s.hx[h]);
    }
  }
}

TEST(Search, RecoversAPlantedExpressionInSurvival) {
  Search s = planted_search(300, 6, 12);
  for (int32_t i = 1; i <= s.n; ++i) {
    const bool high_risk = planted_true(s, i);
    s.y[i - 1] = high_risk ? static_cast<float>(1 + i % 20) : static_cast<float>(40 + i % 30);
    s.at(i, s.nv + 1) = (i % 5 == 0) ? 0 : 1;  // some censored times
  }
  s.isurv = 1;
  s.mxterm = 2;
  s.mxsize = {2, 1};
  s.run_host();
  EXPECT_EQ(s.ierr, 0);
  EXPECT_EQ(terms_of(s.lst1), kPlanted);
  EXPECT_EQ(terms_of(s.lst0), kPlantedComplement);
  EXPECT_EQ(s.histogram_total(), s.ncand);
}

TEST(Search, SingleVariablesOnlyConvergeInTheSecondStep) {
  Search s = planted_search(100, 5, 13);
  for (int32_t i = 1; i <= s.n; ++i) s.y[i - 1] = float(s.at(i, 4)) * 3.0f + float(i % 3);
  s.run_host();  // mxterm 1
  EXPECT_EQ(s.ierr, 0);
  // step 1: the five variables once each; step 2: the derived variable
  // alone, with both literal values
  EXPECT_EQ(s.ncand, 5 + 2);
  EXPECT_EQ(terms_of(s.lst1), (Terms{{4}}));
  EXPECT_EQ(terms_of(s.lst0), (Terms{{4}}));
  EXPECT_EQ(s.ichos, 1);
  EXPECT_EQ(s.hull_points(), 1);
  int64_t size1 = 0;
  for (int32_t b = 0; b < 100; ++b) size1 += s.hist[b];
  EXPECT_EQ(size1, 7);
}

// Term sets the enumerator hands out for a shape over nvars variables;
// with `must` > 0 only those naming that variable.
int64_t term_sets(int32_t nvars, std::vector<int32_t> shape, int32_t must) {
  int32_t k = static_cast<int32_t>(shape.size());
  int32_t start = 1, exhausted = 0, reduced = 1;
  std::vector<int32_t> mem(BOOLSPLIT_MAX_MEMBERS, 0);
  int64_t count = 0;
  for (;;) {
    HOST_ROUTINE(parti_)(&nvars, &k, shape.data(), mem.data(), &start, &exhausted, &reduced);
    if (exhausted) return count;
    int32_t total = 0;
    for (int32_t sz : shape) total += sz;
    if (must <= 0 || std::find(mem.begin(), mem.begin() + total, must) != mem.begin() + total)
      ++count;
  }
}

TEST(Search, CountsEveryPassOfEveryShapeInBothSteps) {
  // The planted expression is found in step 1 and confirmed in step 2:
  // step 1 scores the singles once and the shapes (1,1) and (2,1) twice
  // each; step 2 the term sets that name the derived variable, twice.
  Search s = two_term_planted_search(200, 5, 41, 4.0f, 0.0f);
  s.run_host();
  ASSERT_EQ(s.ierr, 0);
  const int32_t nv = 5, d = 6;
  const int64_t step1 = nv + 2 * (term_sets(nv, {1, 1}, 0) + term_sets(nv, {2, 1}, 0));
  const int64_t step2 =
      2 * (term_sets(d, {1}, d) + term_sets(d, {1, 1}, d) + term_sets(d, {2, 1}, d));
  EXPECT_EQ(s.ncand, step1 + step2);
  EXPECT_EQ(s.histogram_total(), s.ncand);
  EXPECT_EQ(terms_of(s.lst1), kPlanted);
}

// Two observations split by x1 with responses 0 and 20 score exactly 100;
// three with responses 0, 0, 15 score exactly 50.
Search exact_score_search(float score) {
  Search s;
  if (score == 100.0f) {
    s.resize(2, 1);
    s.at(1, 1) = 1;
    s.y = {0.0f, 20.0f};
  } else {
    s.resize(3, 1);
    s.at(1, 1) = s.at(2, 1) = 1;
    s.y = {0.0f, 0.0f, 15.0f};
  }
  return s;
}

TEST(Search, AutomaticPenaltyIsThreePercentOfTheBestSingleScore) {
  Search s = exact_score_search(100.0f);
  s.pen = -1.0f;
  s.run_host();
  EXPECT_EQ(s.ierr, 0);
  EXPECT_EQ(s.binw, 5.0f);
  EXPECT_EQ(s.pen, 3.0f);
  EXPECT_EQ(s.best, 97.0f);
  EXPECT_EQ(s.hy[0], 100.0f);
}

TEST(Search, GivenPenaltyIsReturnedAsGiven) {
  Search s = exact_score_search(100.0f);
  s.pen = 0.5f;
  s.run_host();
  EXPECT_EQ(s.ierr, 0);
  EXPECT_EQ(s.pen, 0.5f);
  EXPECT_EQ(s.best, 99.5f);
}

TEST(Search, TooLargeAPenaltyEndsWithStatus2AndNoResults) {
  Search s = exact_score_search(50.0f);
  s.pen = 30.0f;
  s.ichos = kFillInt;
  s.run_host();
  EXPECT_EQ(s.ierr, 2);
  EXPECT_EQ(s.ncand, 1);
  EXPECT_EQ(s.best, 20.0f);
  EXPECT_EQ(s.binw, 1.0f);
  for (int32_t v : s.hist) ASSERT_EQ(v, 0);
  for (int32_t v : s.lst1) ASSERT_EQ(v, kFillInt);
  for (int32_t v : s.lst0) ASSERT_EQ(v, kFillInt);
  for (float v : s.hx) ASSERT_EQ(v, kFillFloat);
  for (float v : s.hy) ASSERT_EQ(v, kFillFloat);
  EXPECT_EQ(s.ichos, kFillInt);
  EXPECT_EQ(s.pen, 30.0f);
}

TEST(Search, BalanceWeightScalesByPTimesOneMinusPToTheExponent) {
  // 30 observations with x1 = 1 and y = 0, 10 with x1 = 0 and y = 1:
  // score 0.1875, weight (0.25 x 0.75)^1 = 0.1875.
  Search s;
  s.resize(40, 1);
  for (int32_t i = 1; i <= 40; ++i) {
    s.at(i, 1) = i <= 30 ? 1 : 0;
    s.y[i - 1] = i <= 30 ? 0.0f : 1.0f;
  }
  s.pen = 0.0f;
  for (float texp : {0.0f, 1.0f, 2.0f}) {
    s.texp = texp;
    s.run_host();
    ASSERT_EQ(s.ierr, 0);
    EXPECT_EQ(s.hy[0], static_cast<float>(0.1875 * std::pow(0.1875, texp))) << texp;
  }
}

// Each observation of `covered` blocks is 1 in exactly one predictor and
// has y = 1; the rest are 0 everywhere with y = 0. With two single terms
// per candidate a step can add one more predictor to the OR, so every
// step improves the split until the step limit.
Search growing_or_search() {
  Search s;
  const int32_t nv = 14, per = 3, zeros = 30;
  s.resize(nv * per + zeros, nv);
  for (int32_t j = 1; j <= nv; ++j)
    for (int32_t r = 0; r < per; ++r) {
      const int32_t i = (j - 1) * per + r + 1;
      s.at(i, j) = 1;
      s.y[i - 1] = 1.0f;
    }
  s.mxterm = 2;
  s.mxsize = {1, 1};
  s.pen = 0.0f;
  return s;
}

TEST(Search, TheEleventhStepEndsWithStatus1) {
  Search s = growing_or_search();
  s.run_host();
  EXPECT_EQ(s.ierr, 1);
  // step 1 finds two predictors, each later step adds one: 12 after 11
  EXPECT_EQ(terms_of(s.lst1).size(), 12u);
  EXPECT_EQ(terms_of(s.lst0).size(), 1u);
  EXPECT_EQ(s.histogram_total(), s.ncand);
}

// Stand-ins that fail once, at a chosen call, and otherwise do the real work.
int g_fail_at = 0;
int g_calls = 0;
void trans_failing_once(int32_t* n, int32_t* sz, int32_t* mem, int32_t* tot, int32_t* no,
                        int32_t* so, int32_t* mo, int32_t* to, int32_t* status) {
  trans_(n, sz, mem, tot, no, so, mo, to, status);
  if (++g_calls == g_fail_at) *status = 1;
}
void expand_failing_once(int32_t* a1, int32_t* a2, int32_t* a3, int32_t* a4, int32_t* a5,
                         int32_t* a6, int32_t* a7, int32_t* a8, int32_t* a9, int32_t* a10,
                         int32_t* a11, int32_t* a12, int32_t* a13, int32_t* a14,
                         int32_t* status) {
  expand_(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, status);
  if (++g_calls == g_fail_at) *status = 1;
}

struct EngineRun {
  Search s;
  boolsplit::SearchOptions options;
  void run() {
    s.prepare_outputs();
    boolsplit::search_with_engine(boolsplit::run_reference_search, options, nullptr, s.x.data(),
                                  s.y.data(), s.wt.data(), &s.n, &s.nv, &s.nwork, s.lst1.data(),
                                  s.lst0.data(), s.hx.data(), s.hy.data(), &s.ichos, &s.pen,
                                  &s.ierr, &s.ncand, &s.mxterm, s.mxsize.data(), &s.best,
                                  s.hist.data(), &s.binw, &s.texp, &s.isurv);
  }
};

using FailingBlocks = ::testing::Test;

TEST_F(FailingBlocks, AFailedTranspositionSkipsThatPassAndTheSearchGoesOn) {
  EngineRun plain{two_term_planted_search(200, 5, 21, 2.0f, 0.0f), {}};
  plain.run();
  ASSERT_EQ(plain.s.ierr, 0);

  EngineRun failing{two_term_planted_search(200, 5, 21, 2.0f, 0.0f), {}};
  g_calls = 0;
  g_fail_at = 30;  // a pass of a two-term candidate in step 1
  failing.options.trans_stand_in = trans_failing_once;
  failing.run();
  EXPECT_EQ(failing.s.ierr, 3);
  EXPECT_EQ(failing.s.ncand, plain.s.ncand - 1);
  EXPECT_EQ(terms_of(failing.s.lst1), terms_of(plain.s.lst1));
}

TEST_F(FailingBlocks, AFailedExpansionIsRecordedAndScoredAsReturned) {
  EngineRun plain{two_term_planted_search(200, 5, 22, 2.0f, 0.0f), {}};
  plain.run();
  ASSERT_EQ(plain.s.ierr, 0);

  EngineRun failing{two_term_planted_search(200, 5, 22, 2.0f, 0.0f), {}};
  g_calls = 0;
  g_fail_at = 3;
  failing.options.expand_stand_in = expand_failing_once;
  failing.run();
  EXPECT_EQ(failing.s.ierr, 4);
  EXPECT_EQ(failing.s.ncand, plain.s.ncand);
  EXPECT_EQ(failing.s.lst1, plain.s.lst1);
}

TEST_F(FailingBlocks, TheStepLimitReplacesAnEarlierFailure) {
  EngineRun run{growing_or_search(), {}};
  g_calls = 0;
  g_fail_at = 5;
  run.options.expand_stand_in = expand_failing_once;
  run.run();
  EXPECT_EQ(run.s.ierr, 1);
}

// Every output of two searches, floats compared exactly.
void expect_same_outputs(const Search& a, const Search& b) {
  EXPECT_EQ(a.ierr, b.ierr);
  EXPECT_EQ(a.ncand, b.ncand);
  EXPECT_EQ(a.lst1, b.lst1);
  EXPECT_EQ(a.lst0, b.lst0);
  EXPECT_EQ(a.hist, b.hist);
  EXPECT_EQ(a.hx, b.hx);
  EXPECT_EQ(a.hy, b.hy);
  EXPECT_EQ(a.best, b.best);
  EXPECT_EQ(a.pen, b.pen);
  EXPECT_EQ(a.binw, b.binw);
  EXPECT_EQ(a.ichos, b.ichos);
}

TEST(Search, SizeLimitsBeyondTheVariablesChangeNothing) {
  // Shapes with a term larger than the number of variables have no
  // candidates: limits of 100000000 give what limits of 4 give.
  Search a = planted_search(60, 3, 51);
  for (int32_t i = 1; i <= a.n; ++i) a.y[i - 1] = planted_true(a, i) ? 2.0f : float(i % 2);
  a.mxterm = 3;
  a.mxsize = {4, 4, 1};
  Search b = a;
  b.mxsize = {100000000, 100000000, 1};
  a.run_host();
  b.run_host();
  expect_same_outputs(a, b);
}

TEST(Search, RepeatedSearchesGiveIdenticalResults) {
  Search a = planted_search(150, 6, 31);
  for (int32_t i = 1; i <= a.n; ++i) a.y[i - 1] = planted_true(a, i) ? 3.0f : float(i % 4);
  a.mxterm = 2;
  a.mxsize = {2, 2};
  Search b = a;
  a.run_host();
  Search other = growing_or_search();  // a different search in between
  other.run_host();
  b.run_host();
  expect_same_outputs(a, b);
}

TEST(Search, NoObservationsOrNoPredictorsStillComplete) {
  for (auto [n, nv] : {std::pair{0, 3}, std::pair{5, 0}, std::pair{0, 0}}) {
    Search s;
    s.resize(n, nv);
    s.mxterm = 2;
    s.mxsize = {2, 1};
    s.run_host();
    EXPECT_TRUE(s.ierr == 0 || s.ierr == 1) << n << " " << nv << " status " << s.ierr;
    // with no predictors the derived variable stands for an empty list:
    // model size -1, counted but never binned
    EXPECT_EQ(s.histogram_total(), nv == 0 ? 0 : s.ncand);
  }
}

// The bookkeeping of passes on its own: a search frame of one row and two
// predictors, begun, with a two-member expression and its transposition.
class SearchBookkeeping : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace boolsplit;
    s.resize(1, 2);
    s.pen = 0.0f;
    s.prepare_outputs();
    std::fill(s.hist.begin(), s.hist.end(), 0);
    s.best = 0.0f;
    s.ncand = 0;
    s.binw = 1.0f;
    args = SearchArgs{s.x.data(), s.y.data(), s.wt.data(), s.n, s.nv, s.nwork, s.lst1.data(),
                      s.lst0.data(), s.hx.data(), s.hy.data(), &s.ichos, &s.pen, &s.ierr,
                      &s.ncand, 2, s.mxsize.data(), &s.best, s.hist.data(), &s.binw, 0.0f, false,
                      boolsplit::Floors{}};
    ASSERT_TRUE(arrays.allocate(s.n, s.nv, s.nwork));
    begin_search(st, args);
    first.count = 1; first.sizes[0] = 2; first.members[0] = 2; first.members[1] = 3; first.total = 2;
    second = first;
    second.members[1] = 4;
    trans.count = 2; trans.sizes[0] = trans.sizes[1] = 1; trans.members[0] = 2;
    trans.members[1] = 3; trans.total = 2;
  }

  static boolsplit::SearchState st;
  static boolsplit::TermList first, second, trans;
  Search s;
  boolsplit::SearchArgs args{};
  boolsplit::PerCallArrays arrays;
};
boolsplit::SearchState SearchBookkeeping::st;
boolsplit::TermList SearchBookkeeping::first, SearchBookkeeping::second, SearchBookkeeping::trans;

// The two tie rules on their own: equal scores keep the first candidate
// of a size; equal penalised scores move the running best to the later one.
TEST_F(SearchBookkeeping, TiesKeepTheFirstPerSizeAndTheLastRunningBest) {
  using namespace boolsplit;
  record_pass(st, args, arrays, ScoredPass{0, 2, 4.0, &first, &trans, false, true});
  record_pass(st, args, arrays, ScoredPass{1, 2, 4.0, &second, &trans, false, true});
  EXPECT_EQ(st.size_expr[2].members[1], 3);
  EXPECT_EQ(st.size_lit[2], 0);
  EXPECT_EQ(st.running.expr.members[1], 4);
  EXPECT_EQ(st.running.lit, 1);
  EXPECT_EQ(s.ncand, 2);
}

// ncand and the histogram stop at the largest 32-bit value instead of
// wrapping to negative counts; the 64-bit counts go on.
TEST_F(SearchBookkeeping, CountsSaturateInsteadOfOverflowing) {
  using namespace boolsplit;
  s.ncand = 2147483646;
  const int32_t bin = histogram_bin(0.5, s.binw) - 1 + 100;  // size 2
  s.hist[bin] = 2147483646;
  for (int i = 0; i < 3; ++i) {
    record_pass(st, args, arrays, ScoredPass{0, 2, 0.5, &first, &trans, false, true});
  }
  EXPECT_EQ(s.ncand, 2147483647);
  EXPECT_EQ(s.hist[bin], 2147483647);
  EXPECT_EQ(st.candidates, 3);
  EXPECT_EQ(st.hist64[bin], 3);
}

}  // namespace
