// logrnk_: the log-rank statistic of a split of survival data: the worked
// examples (ties, time 0, the missing-value screen, observations left
// out), the walk's last tie group at very large times, weights as
// multiplicities, reuse of the stored sort, and random data against a
// straightforward computation per distinct event time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "boolsplit.h"
#include "scoring_fixture.h"

namespace {

using scoring_test::Data;
using scoring_test::set_stride;
using scoring_test::TermList;
using scoring_test::terms;

using Logrnk = boolsplit_test::logrnk_t;

// The starting values differ from every result expected in these tests, so an output the routine
// leaves unwritten fails the comparison instead of passing by luck.
struct Result {
  int32_t ng0 = -5;
  int32_t ng1 = -5;
  float score = -1;
};

// The stride is set from the data before the call, because the argument list carries no row length
// for xr. The caller owns order and times, so a later call can be given the sort an earlier one
// stored.
Result run(Logrnk* f, Data& d, TermList& e, int32_t lit, int32_t imiss, int32_t isort,
           std::vector<int32_t>& order, std::vector<float>& times) {
  set_stride(d.stride());
  Result r;
  int32_t n = d.n();
  f(d.xr.data(), d.y.data(), d.event.data(), &n, e.members.data(), &e.count, e.sizes.data(),
    &lit, d.wt.data(), &imiss, &r.ng0, &r.ng1, &r.score, &isort, order.data(), times.data());
  return r;
}

// isort 0 asks for a fresh sort into scratch buffers that are dropped afterwards. Their extra
// element keeps data() on real storage when there are no observations. The term list is taken by
// value because run needs an lvalue and callers pass temporaries.
Result run_sorting(Logrnk* f, Data& d, TermList e, int32_t lit, int32_t imiss = 1) {
  std::vector<int32_t> order(d.n() + 1, -9);
  std::vector<float> times(d.n() + 1, -9.0f);
  return run(f, d, e, lit, imiss, 0, order, times);
}

// An entry of values is 1, 0 or -1 for missing. Only event 1 counts as an event; 0 and 2 both mean
// censored.
struct Obs {
  std::vector<int32_t> values;
  float time;
  int32_t event;
  int32_t w;
};

struct LogrankCase {
  const char* what;
  std::vector<Obs> obs;
  TermList expr;
  int32_t lit;
  int32_t imiss;
  int32_t ng0, ng1;
  float score;
};

// The first two observations fall in group 1 and the last two in group 0. Scaling the times keeps
// their order, and the statistic depends on nothing else about them, so the same score is expected
// at any scale that keeps them distinct.
std::vector<Obs> four_events(float scale) {
  return {{{1, 0}, 1 * scale, 1, 1},
          {{1, 0}, 2 * scale, 1, 1},
          {{0, 0}, 3 * scale, 1, 1},
          {{0, 0}, 4 * scale, 1, 1}};
}

std::vector<LogrankCase> logrank_cases() {
  // Time 1 has 2 of 4 at risk in group 1: expected 1/2, variance 1/4. Time 2 has 1 of 3: 1/3 and
  // 2/9. Later times add nothing, as group 1 is empty. Observed 2 less expected 5/6 is 7/6, and
  // (49/36) / (17/36) = 49/17.
  const float k49over17 = static_cast<float>(49.0 / 17.0);
  // The extra censored row lowers group 1 by one at every time. Time 1 gives 1/3 and variance 2/9,
  // time 2 gives 0, and time 3, with -1 of 1 at risk, gives -1 and no variance. Observed 2 less
  // expected -2/3 is 8/3, and (64/9) / (2/9) = 32.
  std::vector<Obs> negative_weight = four_events(1);
  negative_weight.push_back({{1, 0}, 5, 0, -1});
  // In the ties row both events at time 2 share one risk set of 3, two of them in group 1:
  // expected 4/3, variance 2/9, score (1/9) / (2/9) = 0.5. Treating the tied events one after the
  // other would give a different score.
  return {
      {"four events: 49/17", four_events(1), terms({{1}}), 1, 1, 2, 2, k49over17},
      {"four events, literal 0: the same groups", four_events(1), terms({{1}}), 0, 1, 2, 2,
       k49over17},
      {"times so large that t + 87864 == t: the last time is still closed", four_events(1e13f),
       terms({{1}}), 1, 1, 2, 2, k49over17},
      {"ties closed together: 0.5",
       {{{1, 0}, 2, 1, 1}, {{0, 0}, 2, 1, 1}, {{1, 0}, 5, 0, 1}}, terms({{1}}), 1, 1, 1, 2,
       0.5f},
      {"events at time 0 count in the groups only",
       {{{1, 0}, 0, 1, 1}, {{0, 0}, 0, 1, 1}, {{1, 0}, 3, 1, 1}, {{0, 0}, 3, 0, 1}},
       terms({{1}}), 1, 1, 2, 2, 1.0f},
      {"weight 0 and a negative time: in no group and never the next time",
       {{{0, 0}, 3, 1, 0}, {{1, 0}, 3, 1, 1}, {{0, 0}, 1, 1, 1}, {{1, 0}, -1, 1, 1}},
       terms({{1}}), 1, 1, 1, 1, 1.0f},
      {"all censored", {{{1, 0}, 1, 0, 1}, {{0, 0}, 2, 0, 1}, {{1, 0}, 3, 2, 1}}, terms({{1}}),
       1, 1, 1, 2, 0.0f},
      {"all in one group", {{{1, 0}, 1, 1, 1}, {{1, 0}, 2, 1, 1}, {{1, 0}, 3, 1, 1}},
       terms({{1}}), 1, 1, 0, 3, 0.0f},
      {"no expression terms: every observation has value 1 - lit", four_events(1), terms({}),
       0, 1, 0, 4, 0.0f},
      {"screen on: a missing member in a later term leaves the observation out",
       {{{1, -1}, 1, 1, 1}, {{0, 0}, 2, 1, 1}, {{0, 0}, 3, 1, 1}, {{1, 0}, 4, 1, 1}},
       terms({{1}, {2}}), 1, 1, 2, 1, static_cast<float>(25.0 / 17.0)},
      {"screen off: the satisfied first term decides",
       {{{1, -1}, 1, 1, 1}, {{0, 0}, 2, 1, 1}, {{0, 0}, 3, 1, 1}, {{1, 0}, 4, 1, 1}},
       terms({{1}, {2}}), 1, 0, 2, 2, static_cast<float>(2.0 / 13.0)},
      {"screen off: a falsifying member after a missing one falsifies the term",
       {{{-1, 0}, 1, 1, 1}, {{-1, 1}, 2, 1, 1}, {{1, 1}, 3, 1, 1}, {{0, 1}, 4, 1, 1}},
       terms({{1, 2}}), 1, 0, 2, 1, static_cast<float>(1.0 / 17.0)},
      {"negative weights are added with their sign", negative_weight, terms({{1}}), 1, 1, 2, 1,
       32.0f},
  };
}

TEST(Logrnk, WorkedExamplesDirectAndThroughHost) {
  // Neighbouring floats near 1e13 are about a million apart, so adding 87864 rounds back to the
  // same value. Without that the large-time row would not test what its label says.
  ASSERT_EQ(1e13f + 87864.0f, 1e13f) << "the large-time row needs a margin lost in rounding";
  for (Logrnk* f : {&logrnk_, HOST_ROUTINE(logrnk_)}) {
    const std::string how = f == &logrnk_ ? "direct: " : "host: ";
    for (auto c : logrank_cases()) {
      Data d(2);
      // add takes the weight before the event, the reverse of the field order in Obs. Both are
      // int32_t, so a swap would compile.
      for (const auto& o : c.obs) d.add(o.values, o.time, o.w, o.event);
      const Result r = run_sorting(f, d, c.expr, c.lit, c.imiss);
      EXPECT_EQ(r.ng0, c.ng0) << how << c.what;
      EXPECT_EQ(r.ng1, c.ng1) << how << c.what;
      EXPECT_FLOAT_EQ(r.score, c.score) << how << c.what;
    }
  }
}

TEST(Logrnk, FortyNineSeventeenthsIsTheFloat2_882353) {
  Data d(2);
  for (const auto& o : four_events(1)) d.add(o.values, o.time, o.w, o.event);
  const Result r = run_sorting(&logrnk_, d, terms({{1}}), 1);
  // Compared exactly, where the table test allows a few units in the last place.
  EXPECT_EQ(r.score, static_cast<float>(49.0 / 17.0));
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", r.score);
  EXPECT_STREQ(text, "2.882353");
}

TEST(Logrnk, NoObservations) {
  Data d(2);
  // One marked element per buffer shows that a call with n = 0 writes to neither.
  std::vector<int32_t> order{-9};
  std::vector<float> times{-9.0f};
  TermList e = terms({{1}});
  const Result r = run(HOST_ROUTINE(logrnk_), d, e, 1, 1, 0, order, times);
  EXPECT_EQ(r.ng0, 0);
  EXPECT_EQ(r.ng1, 0);
  EXPECT_EQ(r.score, 0.0f);
  EXPECT_EQ(order[0], -9);
  EXPECT_EQ(times[0], -9.0f);
}

// ---- random data against a plain computation ------------------------------

struct Subject {
  float time;
  int32_t event;
  int32_t w;
  int group;  // 0, 1, or -1 for neither
};

// For every distinct time t > 0 with events: the weight at risk (time >= t)
// and the event weight at t of both groups, then O1, E1 and the
// hypergeometric variance summed over the times.
double plain_logrank(const std::vector<Subject>& all, int64_t& ng0, int64_t& ng1) {
  // Observations in neither group are dropped first, so they enter neither the totals nor a risk
  // set.
  std::vector<Subject> s;
  for (const auto& x : all)
    if (x.time >= 0 && x.w != 0 && x.group >= 0) s.push_back(x);
  ng0 = ng1 = 0;
  std::set<float> event_times;
  // Totals include censored observations and those at time 0, but only events after time 0 become
  // terms of the sum.
  for (const auto& x : s) {
    (x.group == 1 ? ng1 : ng0) += x.w;
    if (x.event == 1 && x.time > 0) event_times.insert(x.time);
  }
  double o1 = 0, e1 = 0, v = 0;
  for (float t : event_times) {
    double n0 = 0, n1 = 0, d0 = 0, d1 = 0;
    for (const auto& x : s) {
      // Censored observations stay at risk up to and including their own time.
      if (x.time < t) continue;
      (x.group == 1 ? n1 : n0) += x.w;
      if (x.time == t && x.event == 1) (x.group == 1 ? d1 : d0) += x.w;
    }
    const double n = n0 + n1, d = d0 + d1;
    o1 += d1;
    // The expected events need some weight at risk; the variance below needs more than 1, since it
    // divides by n - 1.
    if (n >= 1) e1 += n1 * d / n;
    if (n > 1) {
      // With 2 of 4 at risk in each group and one event this is 1 * 1/2 * 1/2 * 3/3 = 1/4. It is 0
      // when everyone left has the event or one group is empty.
      const double vt = d * (n1 / n) * (n0 / n) * (n - d) / (n - 1);
      if (vt > 0) v += vt;
    }
  }
  // Without variance the groups cannot be compared, and the score is defined as 0, as when all are
  // censored or in one group.
  return v > 0 ? (o1 - e1) * (o1 - e1) / v : 0.0;
}

// Value of the expression (x1 AND x2) OR x3 with literal value lit.
int plain_group(const std::vector<int32_t>& x, int32_t lit, int32_t imiss) {
  // The screen looks only at the three predictors the expression names; a missing fourth value
  // does not matter.
  if (imiss != 0 && (x[0] < 0 || x[1] < 0 || x[2] < 0)) return -1;
  auto term = [&](std::vector<int> members) {
    bool missing = false;
    for (int m : members) {
      // A falsifying member settles the term even after a missing one, so missing is reported only
      // once all members have been seen.
      if (x[m - 1] == 1 - lit) return 0;
      missing |= x[m - 1] == -1;
    }
    return missing ? -1 : 1;
  };
  const int t1 = term({1, 2});
  const int t2 = term({3});
  // A satisfied term outranks a missing one, which outranks a false one. With lit 1 and the screen
  // off, (1, 1, -1) gives 1, while (0, 1, -1) gives -1.
  if (t1 == 1 || t2 == 1) return lit;
  if (t1 == -1 || t2 == -1) return -1;
  return 1 - lit;
}

// Entry i of subjects describes observation i of data. The groups are computed for this lit and
// imiss, so changing either later would make subjects stale.
struct RandomSet {
  Data data{4};
  std::vector<Subject> subjects;
  int32_t lit = 1;
  int32_t imiss = 1;
};

RandomSet random_set(std::mt19937& rng, int n, int32_t max_weight) {
  RandomSet r;
  // lit and imiss are drawn before the observations because plain_group needs them for each one.
  r.lit = static_cast<int32_t>(rng() % 2);
  r.imiss = static_cast<int32_t>(rng() % 2);
  for (int i = 0; i < n; ++i) {
    std::vector<int32_t> x(4);
    for (auto& v : x) v = static_cast<int32_t>(rng() % 8 == 0 ? -1 : rng() % 2);
    // Few distinct times: many ties; some at 0, some negative.
    const float time = static_cast<float>(static_cast<int>(rng() % 10) - 1) * 0.37f;
    const int32_t event = static_cast<int32_t>(rng() % 3);  // 2 is censored too
    // Weights run from 0 to max_weight; a 0 exercises the rule that such observations belong to no
    // group.
    const int32_t w = static_cast<int32_t>(rng() % (max_weight + 1));
    r.data.add(x, time, w, event);
    r.subjects.push_back({time, event, w, plain_group(x, r.lit, r.imiss)});
  }
  return r;
}

TEST(Logrnk, RandomDataAgreeWithThePlainComputation) {
  std::mt19937 rng(4242);
  int nonzero = 0;
  for (int rep = 0; rep < 400; ++rep) {
    RandomSet s = random_set(rng, 1 + static_cast<int>(rng() % 80), 3);
    int64_t ng0 = 0, ng1 = 0;
    const double want = plain_logrank(s.subjects, ng0, ng1);
    Logrnk* f = rep % 2 ? &logrnk_ : HOST_ROUTINE(logrnk_);
    const Result r = run_sorting(f, s.data, terms({{1, 2}, {3}}), s.lit, s.imiss);
    EXPECT_EQ(r.ng0, ng0) << rep;
    EXPECT_EQ(r.ng1, ng1) << rep;
    // The tolerance is relative for scores above 1 and absolute below, so scores near 0 do not
    // demand impossible precision.
    EXPECT_NEAR(r.score, want, 1e-5 * std::max(1.0, want)) << rep;
    nonzero += want > 0;
  }
  // Guards against the test passing on mostly trivial data where both sides are 0.
  EXPECT_GT(nonzero, 300);
}

TEST(Logrnk, WeightsActAsMultiplicities) {
  std::mt19937 rng(99);
  for (int rep = 0; rep < 100; ++rep) {
    RandomSet s = random_set(rng, 1 + static_cast<int>(rng() % 40), 4);
    Data copies(4);
    for (int i = 0; i < s.data.n(); ++i) {
      // Rows start stride() apart, and the four predictors are the leading values of a row.
      const std::vector<int32_t> x(s.data.xr.begin() + i * s.data.stride(),
                                   s.data.xr.begin() + i * s.data.stride() + 4);
      // A weight of 3 becomes three observations of weight 1, and a weight of 0 becomes none.
      for (int32_t c = 0; c < s.data.wt[i]; ++c) copies.add(x, s.data.y[i], 1, s.data.event[i]);
    }
    const Result weighted = run_sorting(&logrnk_, s.data, terms({{1, 2}, {3}}), s.lit, s.imiss);
    const Result repeated = run_sorting(&logrnk_, copies, terms({{1, 2}, {3}}), s.lit, s.imiss);
    EXPECT_EQ(weighted.ng0, repeated.ng0) << rep;
    EXPECT_EQ(weighted.ng1, repeated.ng1) << rep;
    // Equality is exact: a weight and its copies must lead to the same sums, not merely close
    // ones.
    EXPECT_EQ(weighted.score, repeated.score) << rep;
  }
}

// Weights at risk beyond 32 bits are summed exactly; the group totals
// returned are clamped.
TEST(Logrnk, WeightsBeyond32Bits) {
  Data d(2);
  std::vector<Subject> subjects;
  for (const auto& o : four_events(1)) {
    // Each group totals 3000000000, above the 32-bit maximum of 2147483647, and 6000000000 are at
    // risk at the first time.
    d.add(o.values, o.time, 1500000000, o.event);
    // With the single term {1} and literal 1, the value of the first predictor is itself the
    // group.
    subjects.push_back({o.time, o.event, 1500000000, o.values[0]});
  }
  int64_t ng0 = 0, ng1 = 0;
  const double want = plain_logrank(subjects, ng0, ng1);
  const Result r = run_sorting(&logrnk_, d, terms({{1}}), 1);
  EXPECT_EQ(r.ng0, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(r.ng1, std::numeric_limits<int32_t>::max());
  EXPECT_NEAR(r.score, want, 1e-5 * want);
}

TEST(Logrnk, LaterCallsReuseTheStoredOrder) {
  std::mt19937 rng(5);
  RandomSet s = random_set(rng, 50, 3);
  const int32_t n = s.data.n();
  std::vector<int32_t> order(n);
  std::vector<float> times(n);
  TermList e = terms({{1, 2}, {3}});
  run(&logrnk_, s.data, e, s.lit, s.imiss, 0, order, times);
  std::vector<int32_t> ids;
  for (int32_t j = 0; j < n; ++j) {
    // order holds 1-based observation numbers, hence the - 1.
    EXPECT_EQ(times[j], s.data.y[order[j] - 1]);
    if (j > 0) {
      EXPECT_LE(times[j - 1], times[j]);
    }
    ids.push_back(order[j]);
  }
  // Sorted, the numbers must be exactly 1 to n, so no observation is lost or repeated.
  std::sort(ids.begin(), ids.end());
  for (int32_t j = 0; j < n; ++j) EXPECT_EQ(ids[j], j + 1);
  const std::vector<int32_t> sorted_order(order);

  // New weights, and times that no longer match: a call with isort != 0
  // must score the new weights on the stored order.
  Data changed = s.data;
  for (auto& w : changed.wt) w = static_cast<int32_t>(rng() % 4);
  // Copied after the weights change but before the times do, so sorting it afresh gives the answer
  // the reused order must reproduce.
  Data fresh = changed;
  // The smallest original time is -0.37, so every new time is negative. A call that read y instead
  // of the stored times would leave everyone out.
  for (auto& y : changed.y) y = -y - 1;
  const std::vector<float> stored_times(times);
  // 7 shows that any nonzero isort, not just 1, selects the stored order.
  const Result reused = run(HOST_ROUTINE(logrnk_), changed, e, s.lit, s.imiss, 7, order, times);
  const Result sorted_now = run_sorting(&logrnk_, fresh, e, s.lit, s.imiss);
  EXPECT_EQ(reused.ng0, sorted_now.ng0);
  EXPECT_EQ(reused.ng1, sorted_now.ng1);
  EXPECT_EQ(reused.score, sorted_now.score);
  EXPECT_EQ(order, sorted_order);
  EXPECT_EQ(times, stored_times);
}

}  // namespace
