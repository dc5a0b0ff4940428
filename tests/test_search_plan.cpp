// The plan of a search and its time: the candidates of a step as the plan
// counts them against the search's own walk, against counts worked out by
// hand, and against the planned count of the progress calls; the time
// estimate's rule for threads; the estimate of a fit.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "boolsplit_fit.h"
#include "search/search_control.h"
#include "search/search_walk.h"
#include "search/small_routines.h"
#include "search/step_count.h"
#include "support/fit_host.h"

namespace {

using boolsplit_test::Data;
using boolsplit_test::defaults;
using boolsplit_test::Fit;
using boolsplit_test::run;

struct Shape {
  int32_t nv;
  int32_t max_terms;
  std::vector<int32_t> sizes;
};

std::string about(const Shape& s) {
  std::string t = "nv " + std::to_string(s.nv) + " sizes";
  for (int32_t v : s.sizes) t += " " + std::to_string(v);
  return t;
}

// The candidates the search walks in a step (walk_step's shapes, each
// through the ShapeWalk the engines score from), counted one by one.
int64_t walked(const Shape& s, bool later) {
  std::vector<int32_t> mxsize = s.sizes;
  boolsplit::SearchArgs args{};
  args.mxterm = s.max_terms;
  args.mxsize = mxsize.data();
  const int32_t nvars = later ? s.nv + 1 : s.nv;
  int32_t k = 1;
  int32_t shape[boolsplit::kMaxTerms] = {1};
  int32_t limits[boolsplit::kMaxTerms] = {1};
  int32_t sizes[boolsplit::kMaxShape] = {1};
  if (args.mxterm >= 2) boolsplit::reachable_sizes(args, nvars, sizes);
  int32_t members[boolsplit::kMaxMembers];
  int64_t count = 0;
  do {
    boolsplit::ShapeWalk walk;
    walk.begin(later, nvars, k, shape);
    while (walk.next(members)) ++count;
  } while (boolsplit::advance_shape(k, args.mxterm, shape, sizes, limits));
  return count;
}

boolsplit_fit_options options_of(const Shape& s) {
  boolsplit_fit_options o = defaults();
  o.max_terms = s.max_terms;
  o.max_sizes_count = static_cast<int32_t>(s.sizes.size());
  for (size_t i = 0; i < s.sizes.size(); ++i) o.max_sizes[i] = s.sizes[i];
  return o;
}

TEST(SearchPlan, CountsWorkedOutByHand) {
  struct Case {
    Shape shape;
    double first_sets, first_scorings, later_sets, later_scorings;
  };
  const Case cases[] = {
      // (1), (1,1), (2,1) over 4: 4 + 6 + 6 x 2 (the single outside the
      // pair); over 5 holding variable 5: 1 + 4 + (10 x 3 - 12)
      {{4, 2, {2, 1}}, 22, 4 + 2 * 18, 23, 46},
      // the default shape over 10: 10 + 45 + 45 x 8 + 120 x 7; over 11:
      // 11 + 55 + 55 x 9 + 165 x 8 = 1881, less the 1255 without variable 11
      {{10, 2, {3, 1}}, 1255, 10 + 2 * 1245, 626, 1252},
      // single variables: the derived one alone in later steps
      {{5, 1, {1}}, 5, 5, 1, 2},
      // sizes beyond the variables: (3,1) over 2 walks (1), (1,1), (2,1)
      // (nothing outside the pair); later, over 3 holding 3: {3}; {1,3},
      // {2,3}; {12}{3}, {13}{2}, {23}{1}
      {{2, 2, {3, 1}}, 3, 2 + 2 * 1, 6, 12},
      // three terms: (1), (1,1), (2,1), (2,2), (1,1,1), (2,1,1), (2,2,1)
      // over 4 = 4 + 6 + 12 + 15 + 4 + 6 + 12 (two overlapping pairs leave
      // one single, disjoint pairs none); over 5 less over 4:
      // 1 + 4 + 18 + 30 + 6 + 24 + (15 x 1 + 30 x 2 - 12)
      {{4, 3, {2, 2, 1}}, 59, 4 + 2 * 55, 146, 292},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(about(c.shape));
    const boolsplit_fit_options o = options_of(c.shape);
    boolsplit_plan plan{};
    ASSERT_EQ(FIT(boolsplit_fit_plan)(c.shape.nv, &o, &plan), 1);
    EXPECT_EQ(plan.first_step_sets, c.first_sets);
    EXPECT_EQ(plan.first_step_scorings, c.first_scorings);
    EXPECT_EQ(plan.later_step_sets, c.later_sets);
    EXPECT_EQ(plan.later_step_scorings, c.later_scorings);
    EXPECT_EQ(plan.exact, 1);
    EXPECT_EQ(plan.first_step_sets, walked(c.shape, false));
    EXPECT_EQ(plan.later_step_sets, walked(c.shape, true));
  }
}

// The closed forms and the walk of the terms before the last run, against
// the search's walk on shapes of every kind.
TEST(SearchPlan, CountsAreTheCandidatesTheSearchWalks) {
  const Shape shapes[] = {
      {12, 2, {3, 1}},       {30, 2, {2, 1}},       {9, 2, {4, 4}},
      {7, 3, {3, 1, 1}},     {9, 3, {2, 2, 1}},     {8, 3, {3, 2, 1}},
      {7, 4, {3, 3, 2, 1}},  {6, 4, {2, 2, 2, 1}},  {6, 3, {3, 2, 2}},
      {5, 5, {2, 2, 2, 2, 1}}, {11, 3, {4, 2, 1}}, {3, 4, {3, 3, 3, 3}},
      {7, 4, {3, 2, 1, 1}},  {7, 4, {3, 3, 2, 2}},  {14, 3, {3, 3, 1}},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(about(s));
    for (bool later : {false, true}) {
      const boolsplit::StepCount c = boolsplit::count_step(s.max_terms, s.sizes.data(), s.nv, later);
      EXPECT_TRUE(c.exact);
      EXPECT_EQ(c.candidates, walked(s, later)) << (later ? "later step" : "step 1");
    }
  }
}

// Three or more terms before the last run, too many to walk: the rank
// rule's bound, said to be one, and no smaller than the count.
TEST(SearchPlan, TooManyTermsToWalkGiveTheBound) {
  const int32_t sizes[] = {3, 3, 3, 1};
  const boolsplit::StepCount c = boolsplit::count_step(4, sizes, 100, false);
  EXPECT_FALSE(c.exact);
  const long double triples = 161700.0L * 161699 * 161698 / 6;  // C(C(100,3), 3)
  EXPECT_GE(c.candidates, triples * 100);
  boolsplit_fit_options o = defaults();
  o.max_terms = 4;
  o.max_sizes_count = 4;
  std::memcpy(o.max_sizes, sizes, sizeof sizes);
  boolsplit_plan plan{};
  ASSERT_EQ(FIT(boolsplit_fit_plan)(100, &o, &plan), 1);
  EXPECT_EQ(plan.exact, 0);
  EXPECT_EQ(plan.first_step_sets, static_cast<double>(c.candidates));
}

struct Planned {
  int calls = 0;
  int32_t step = 0;
  int64_t planned = -1;
  bool stop = false;
};

int32_t note_planned(void* user, int32_t step, int64_t, int64_t planned) {
  auto* p = static_cast<Planned*>(user);
  ++p->calls;
  p->step = step;
  p->planned = planned;
  return p->stop ? 1 : 0;
}

// The planned count of both engines' progress calls (SearchControl) is the
// plan's, in step 1 and in later steps.
TEST(SearchPlan, ProgressCallsPlanThePlansCandidates) {
  const Shape shapes[] = {{4, 2, {2, 1}}, {10, 2, {3, 1}}, {4, 3, {2, 2, 1}}, {2, 2, {3, 1}}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(about(s));
    const boolsplit_fit_options o = options_of(s);
    boolsplit_plan plan{};
    ASSERT_EQ(FIT(boolsplit_fit_plan)(s.nv, &o, &plan), 1);
    std::vector<int32_t> mxsize(o.max_sizes, o.max_sizes + s.max_terms);
    boolsplit::SearchArgs args{};
    args.mxterm = s.max_terms;
    args.mxsize = mxsize.data();
    Planned seen;
    boolsplit::SearchOptions options;
    options.progress = note_planned;
    options.progress_user = &seen;
    boolsplit::SearchControl control(options);
    for (int32_t step : {1, 2}) {
      EXPECT_TRUE(control.begin_shape(args, step, step == 1 ? s.nv : s.nv + 1));
      // a call comes at most every 100 ms
      std::this_thread::sleep_for(std::chrono::milliseconds(110));
      control.report(step, 0);
      ASSERT_EQ(seen.step, step);
      EXPECT_EQ(seen.planned, step == 1 ? plan.first_step_sets : plan.later_step_sets);
    }
  }
}

// Planted regression data: y rises with x1 AND x2, or x3.
Data planted(int32_t n, int32_t nv, uint32_t seed) {
  Data d;
  d.n = n;
  d.nv = nv;
  d.x.assign(size_t(n) * nv, 0);
  d.y.resize(size_t(n));
  std::mt19937 rng(seed);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < nv; ++j) d.at(i, j) = static_cast<int8_t>(rng() % 2);
    d.y[i] = ((d.at(i, 0) && d.at(i, 1)) || d.at(i, 2) ? 2.0 : 0.0) + (rng() % 100) / 50.0;
  }
  return d;
}

// The fit's search itself, stopped at its first progress call (a search of
// some seconds: the first call comes after 100 ms), plans the plan's count.
TEST(SearchPlan, TheFitsSearchReportsThePlansCount) {
  for (int32_t threads : {1, 3}) {
    SCOPED_TRACE(threads);
    Data d = planted(6000, 60, 4);
    boolsplit_fit_options o = defaults();
    o.threads = threads;
    Planned seen;
    seen.stop = true;
    o.progress = note_planned;
    o.progress_user = &seen;
    int32_t status = -1;
    const boolsplit_test::Fit fit = boolsplit_test::run(d, o, &status);
    EXPECT_EQ(status, BOOLSPLIT_STATUS_CANCELLED);
    ASSERT_EQ(seen.calls, 1);
    boolsplit_plan plan{};
    ASSERT_EQ(FIT(boolsplit_fit_plan)(d.nv, &o, &plan), 1);
    EXPECT_EQ(seen.step, 1);
    EXPECT_EQ(seen.planned, plan.first_step_sets);
  }
}

TEST(SearchPlan, TheTimeScalesWithTheSearchsThreads) {
  const boolsplit_plan plan{1000.0, 2000.0, 50.0, 100.0, 1};
  const int32_t cores = FIT(boolsplit_hardware_threads)();
  struct Case {
    int32_t threads, runs_on;
  };
  const Case cases[] = {{1, 1}, {2, 2}, {8, 8}, {0, cores}, {100000, BOOLSPLIT_MAX_THREADS}};
  double one_fast = 0, one_slow = 0;
  FIT(boolsplit_plan_seconds)(&plan, 500.0, 1, &one_fast, &one_slow);
  // step 1 and one later step; step 1 and ten
  EXPECT_DOUBLE_EQ(one_fast, (2000.0 + 100.0) / 500.0);
  EXPECT_DOUBLE_EQ(one_slow, (2000.0 + 10 * 100.0) / 500.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threads);
    EXPECT_EQ(FIT(boolsplit_search_threads)(c.threads), c.runs_on);
    double fast = -1, slow = -1;
    FIT(boolsplit_plan_seconds)(&plan, 500.0, c.threads, &fast, &slow);
    EXPECT_DOUBLE_EQ(fast * c.runs_on, one_fast);
    EXPECT_DOUBLE_EQ(slow * c.runs_on, one_slow);
    // twice the rate, half the time
    double faster = -1;
    FIT(boolsplit_plan_seconds)(&plan, 1000.0, c.threads, &faster, nullptr);
    EXPECT_DOUBLE_EQ(2 * faster, fast);
  }
  for (double rate : {0.0, -1.0, double(NAN), double(INFINITY)}) {
    double fast = -1, slow = -1;
    FIT(boolsplit_plan_seconds)(&plan, rate, 4, &fast, &slow);
    EXPECT_EQ(fast, 0.0) << rate;
    EXPECT_EQ(slow, 0.0) << rate;
  }
}

TEST(SearchPlan, TheEstimateMeasuresTheFitsSearch) {
  for (bool survival : {false, true}) {
    SCOPED_TRACE(survival);
    Data d = planted(800, 12, 9);
    boolsplit_fit_options o = defaults(survival);
    if (survival) {
      d.survival = true;
      d.event.assign(size_t(d.n), 1.0);
      for (int32_t i = 0; i < d.n; i += 5) d.event[i] = 0.0;
    }
    o.threads = 2;
    const boolsplit_fit_data view = d.view();
    boolsplit_estimate e{};
    char text[200] = "unchanged";
    ASSERT_EQ(FIT(boolsplit_fit_estimate)(&view, &o, &e, text, sizeof text), 0) << text;
    boolsplit_plan plan{};
    FIT(boolsplit_fit_plan)(d.nv, &o, &plan);
    EXPECT_EQ(e.plan.first_step_sets, plan.first_step_sets);
    EXPECT_EQ(e.plan.first_step_scorings, plan.first_step_scorings);
    EXPECT_EQ(e.plan.later_step_sets, plan.later_step_sets);
    EXPECT_EQ(e.plan.later_step_scorings, plan.later_step_scorings);
    EXPECT_EQ(e.plan.exact, 1);
    EXPECT_EQ(e.threads, 2);
    EXPECT_GT(e.timed_passes, 0);
    EXPECT_GT(e.timed_seconds, 0.0);
    EXPECT_DOUBLE_EQ(e.passes_per_second, e.timed_passes / e.timed_seconds);
    double fast = 0, slow = 0;
    FIT(boolsplit_plan_seconds)(&plan, e.passes_per_second, 2, &fast, &slow);
    EXPECT_EQ(e.fastest_seconds, fast);
    EXPECT_EQ(e.slowest_seconds, slow);
    EXPECT_LT(e.fastest_seconds, e.slowest_seconds);
  }
}

TEST(SearchPlan, TheEstimateRefusesWhatTheFitRefuses) {
  Data d = planted(50, 4, 2);
  const boolsplit_fit_data view = d.view();
  boolsplit_fit_options o = defaults();
  o.threads = -1;
  boolsplit_estimate e{};
  e.threads = 99;
  char text[200] = "";
  EXPECT_EQ(FIT(boolsplit_fit_estimate)(&view, &o, &e, text, sizeof text), 5);
  EXPECT_NE(std::string(text).find("threads"), std::string::npos) << text;
  EXPECT_EQ(e.threads, 0);
  o = defaults();
  d.y[3] = INFINITY;
  const boolsplit_fit_data bad = d.view();
  EXPECT_EQ(FIT(boolsplit_fit_estimate)(&bad, &o, &e, text, sizeof text), 5);
  EXPECT_NE(std::string(text).find("row 3"), std::string::npos) << text;
  EXPECT_EQ(FIT(boolsplit_fit_estimate)(nullptr, &o, &e, nullptr, 0), 5);
  EXPECT_EQ(FIT(boolsplit_fit_estimate)(&view, nullptr, &e, nullptr, 0), 5);
  EXPECT_EQ(FIT(boolsplit_fit_estimate)(&view, &o, nullptr, text, sizeof text), 5);
  // data the fit refuses row by row: the estimate refuses them with the
  // fit's own text
  struct Case {
    const char* what;
    void (*change)(Data&);
  };
  const Case cases[] = {
      {"a negative weight",
       [](Data& b) {
         b.wt.assign(size_t(b.n), 1);
         b.wt[7] = -3;
       }},
      {"weights past 2^31 - 1",
       [](Data& b) { b.wt.assign(size_t(b.n), 1 << 30); }},
      {"a predictor value of 2", [](Data& b) { b.at(4, 1) = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data b = planted(50, 4, 2);
    c.change(b);
    int32_t status = -1;
    const Fit refused = run(b, defaults(), &status);
    ASSERT_EQ(status, 5);
    const boolsplit_fit_data v = b.view();
    char why[400] = "";
    e = boolsplit_estimate{};
    EXPECT_EQ(FIT(boolsplit_fit_estimate)(&v, &o, &e, why, sizeof why), 5);
    EXPECT_STREQ(why, FIT(boolsplit_fit_message)(refused.get()));
    EXPECT_EQ(e.timed_passes, 0);
  }
  // the caller's cancel flag, set before: no measure
  int32_t cancel = 1;
  o.cancel = &cancel;
  d.y[3] = 1.0;
  const boolsplit_fit_data good = d.view();
  EXPECT_EQ(FIT(boolsplit_fit_estimate)(&good, &o, &e, text, sizeof text), BOOLSPLIT_STATUS_CANCELLED);
  EXPECT_EQ(e.timed_passes, 0);
}

}  // namespace
