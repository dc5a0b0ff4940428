// The validation run through the shared library, as a host calls it: the
// permutation test and the cross-validation on planted data, the
// p-values on null data, the same results for any thread count, a weight
// as copies of its row, the held-out scores against a direct computation,
// the size table, progress and cancellation (a callback that throws, a
// flag another thread sets), refused arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "boolsplit_validation.h"
#include "support/host_data.h"
#include "support/host_library.h"
#include "support/search_fixture.h"

namespace {

using boolsplit_test::HostLibrary;
using boolsplit_test::terms_of;

// The library's routines as pointers, each typed by decltype from its declaration in the header,
// so a changed signature there reaches the calls in these tests at compile time.
struct Api {
  decltype(&boolsplit_options_default) options_default;
  decltype(&boolsplit_validation_options_default) validation_default;
  decltype(&boolsplit_validate) validate;
  decltype(&boolsplit_validation_free) free;
  decltype(&boolsplit_validation_summary_get) summary;
  decltype(&boolsplit_validation_permuted) permuted;
  decltype(&boolsplit_validation_fold_score) fold_score;
  decltype(&boolsplit_validation_folds) folds;
  decltype(&boolsplit_validation_search) search;
  decltype(&boolsplit_validation_message) message;
  decltype(&boolsplit_size_row_get) size_row;
  decltype(&boolsplit_result_model) model;
  decltype(&boolsplit_result_summary) result_summary;
  decltype(&boolsplit_search) plain_search;
  decltype(&boolsplit_result_free) result_free;
  decltype(&boolsplit_validation_row_folds) row_folds;
  decltype(&boolsplit_validation_unit_rows) unit_rows;
  decltype(&boolsplit_validation_fold_value) fold_value;
  decltype(&boolsplit_validation_status_two_text) status_two_text;

  static const Api& get() {
    // The lookups run once, at the first use, and the language makes that first use safe across
    // threads.
    static const Api api = [] {
      const HostLibrary& lib = HostLibrary::instance();
      // The fields start without a value, so a field added to Api needs its BIND line below before
      // a test may call it.
      Api a;
// One identifier gives both the type and the symbol's text, so the two cannot drift apart.
#define BIND(field, name) a.field = lib.routine<decltype(name)>(#name)
      BIND(options_default, boolsplit_options_default);
      BIND(validation_default, boolsplit_validation_options_default);
      BIND(validate, boolsplit_validate);
      BIND(free, boolsplit_validation_free);
      BIND(summary, boolsplit_validation_summary_get);
      BIND(permuted, boolsplit_validation_permuted);
      BIND(fold_score, boolsplit_validation_fold_score);
      BIND(folds, boolsplit_validation_folds);
      BIND(search, boolsplit_validation_search);
      BIND(message, boolsplit_validation_message);
      BIND(size_row, boolsplit_size_row_get);
      BIND(model, boolsplit_result_model);
      BIND(result_summary, boolsplit_result_summary);
      BIND(plain_search, boolsplit_search);
      BIND(result_free, boolsplit_result_free);
      BIND(row_folds, boolsplit_validation_row_folds);
      BIND(unit_rows, boolsplit_validation_unit_rows);
      BIND(fold_value, boolsplit_validation_fold_value);
      BIND(status_two_text, boolsplit_validation_status_two_text);
#undef BIND
      return a;
    }();
    return api;
  }
};

using Data = boolsplit_test::HostData;

// Random 0/1 predictors; the response (or the hazard) shifted where
// (x1 AND x2) OR x3 holds, by `effect` (0: no association).
Data planted(uint32_t seed, int32_t n, int32_t nv, double effect, bool survival) {
  // The seed fixes the whole data set. A row's predictors are drawn before its response, so
  // changing the number or order of draws gives every later row other values and moves the results
  // the tests expect.
  std::mt19937 rng(seed);
  Data d;
  d.n = n;
  d.nv = nv;
  d.survival = survival;
  d.x.resize(static_cast<size_t>(n) * nv);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < nv; ++j) d.at(i, j) = static_cast<int8_t>(rng() % 2);
    // With fair 0/1 predictors this holds for 1/2 + 1/2 x 1/4 = 5/8 of the rows on average.
    const bool truth = (d.at(i, 0) == 1 && d.at(i, 1) == 1) || d.at(i, 2) == 1;
    if (survival) {
      const double rate = truth ? std::exp(effect) : 1.0;
      // An exponential time by inverting its distribution. The draw is below 1, so the logarithm
      // never sees 0. An effect of 2 multiplies the hazard by exp(2), about 7.4, and shortens the
      // times as much; an effect of 0 leaves a rate of 1 in both groups.
      d.y.push_back(static_cast<float>(-std::log(1.0 - unit(rng)) / rate));
      // About a quarter of the rows are censored, independently of the predictors and the time.
      d.event.push_back(unit(rng) < 0.75 ? 1 : 0);
    } else {
      // The noise spans less than 1, so an effect of 3 puts the groups at 5 to 6 and 8 to 9 with
      // no overlap.
      d.y.push_back(static_cast<float>(5.0 + (truth ? effect : 0.0) + unit(rng)));
    }
  }
  return d;
}

boolsplit_options search_options(const Data& d, int32_t threads) {
  boolsplit_options o;
  Api::get().options_default(&o);
  o.survival = d.survival ? 1 : 0;
  // One term of two variables and one of a single variable: just room for the planted (x1 AND x2)
  // OR x3.
  o.max_terms = 2;
  o.max_sizes[0] = 2;
  o.max_sizes[1] = 1;
  o.threads = threads;
  return o;
}

// Sets the counts and the seed and leaves the rest at the library's defaults, which tests change
// afterwards where they need to.
boolsplit_validation_options run_options(int32_t permutations, int32_t folds, uint64_t seed) {
  boolsplit_validation_options v;
  Api::get().validation_default(&v);
  v.permutations = permutations;
  v.folds = folds;
  v.seed = seed;
  return v;
}

// Everything a run returns, for comparisons.
struct RunOutput {
  int32_t status = -1;
  std::string message;
  boolsplit_validation_summary summary{};
  std::vector<float> permuted;
  std::vector<int32_t> folds;
  std::vector<double> fold_scores;  // NaN where a size is absent
  std::vector<int32_t> final1, final0;
  boolsplit_summary whole{};
};

// Runs a validation, copies out whatever the handle offers and frees it, so the tests compare
// plain values. It is used for refused and cancelled runs as well, so each getter is read
// according to the status.
RunOutput run(const Data& d, const boolsplit_options& o, const boolsplit_validation_options& v) {
  const Api& api = Api::get();
  RunOutput out;
  boolsplit_validation* h = nullptr;
  const boolsplit_data data = d.view();
  out.status = api.validate(&data, &o, &v, &h);
  // A handle is expected even when the run fails, because the message that says why is read from
  // it.
  EXPECT_NE(h, nullptr);
  out.message = api.message(h);
  api.summary(h, &out.summary);
  // One of the refused cases asks for -1 permutations, which would become a huge size without the
  // max.
  out.permuted.resize(static_cast<size_t>(std::max(v.permutations, 0)));
  // The getter returns how many statistics it copied: all of them after a completed run, none
  // otherwise.
  EXPECT_EQ(api.permuted(h, out.permuted.data(), v.permutations),
            out.status == 0 ? v.permutations : 0);
  if (out.status == 0 && v.folds > 0) {
    // There is one entry per unit, not per row: a row of weight 3 fills three of them.
    out.folds.resize(static_cast<size_t>(out.summary.units));
    EXPECT_EQ(api.folds(h, out.folds.data()), 1);
    for (int32_t f = 1; f <= v.folds; ++f) {
      for (int32_t s = 1; s <= BOOLSPLIT_MAX_MODEL; ++s) {
        // The value stays NaN when the fold has no model of this size, which keeps an absent score
        // apart from a score of 0.
        double x = std::nan("");
        api.fold_score(h, f, s, &x);
        out.fold_scores.push_back(x);
      }
    }
  }
  // The whole-data search is read while the validation handle is alive and is not freed by itself;
  // freeing the handle comes last.
  if (const boolsplit_result* whole = api.search(h)) {
    api.result_summary(whole, &out.whole);
    out.final1.assign(BOOLSPLIT_LIST_LEN, boolsplit_test::kFillInt);
    out.final0.assign(BOOLSPLIT_LIST_LEN, boolsplit_test::kFillInt);
    // A chosen size of 0 means no split. There is no model to fetch then, and both lists keep
    // their fill.
    if (out.summary.chosen_size > 0) {
      api.model(whole, out.summary.chosen_size, out.final1.data(), out.final0.data(), nullptr);
    }
  }
  api.free(h);
  return out;
}

// A completed run's handle (free it with Api::free), or nullptr.
boolsplit_validation* completed_run(const Data& d, const boolsplit_validation_options& v) {
  // For tests that call the getters themselves. On failure it records the message, frees the
  // handle and returns nullptr, so a caller has to check before use and has nothing to clean up.
  const Api& api = Api::get();
  const boolsplit_data data = d.view();
  const boolsplit_options o = search_options(d, 2);
  boolsplit_validation* h = nullptr;
  const int32_t status = api.validate(&data, &o, &v, &h);
  EXPECT_EQ(status, 0) << api.message(h);
  if (status == 0) return h;
  api.free(h);
  return nullptr;
}

bool same_bytes(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// Equal bit for bit: summary, permuted statistics, folds and fold scores.
void expect_same_run(const RunOutput& a, const RunOutput& b, const std::string& what) {
  // The message, final0 and the whole-data summary are not compared, so a difference in those
  // alone would pass.
  EXPECT_EQ(a.status, b.status) << what;
  EXPECT_TRUE(same_bytes(&a.summary, &b.summary, sizeof a.summary)) << what;
  EXPECT_EQ(a.permuted, b.permuted) << what;
  EXPECT_EQ(a.folds, b.folds) << what;
  ASSERT_EQ(a.fold_scores.size(), b.fold_scores.size()) << what;
  // Compared as bytes because absent sizes are NaN, and NaN is unequal to itself under ==.
  EXPECT_TRUE(same_bytes(a.fold_scores.data(), b.fold_scores.data(),
                         a.fold_scores.size() * sizeof(double)))
      << what;
  EXPECT_EQ(a.final1, b.final1) << what;
}

// The statistic of a size no search reaches is -infinity in every search:
// the quantiles of the permuted statistics are -infinity too (never the
// NaN of -inf - -inf), and the p-value is 1.
TEST(Validation, QuantilesOfStatisticsWithoutTheirSize) {
  const Data d = planted(7, 160, 6, 3.0, false);
  boolsplit_validation_options v = run_options(9, 0, 5);
  v.statistic = BOOLSPLIT_STATISTIC_SIZE;
  // Terms of at most 2 and 1 variables do not reach a model of this size, neither in the data as
  // given nor in any permutation.
  v.statistic_size = BOOLSPLIT_MAX_MODEL;
  const RunOutput r = run(d, search_options(d, 2), v);
  ASSERT_EQ(r.status, 0) << r.message;
  EXPECT_EQ(r.summary.statistic, -INFINITY);
  for (float p : r.permuted) EXPECT_EQ(p, -INFINITY);
  for (double q : r.summary.quantile) EXPECT_EQ(q, -INFINITY);
  // All 9 permuted statistics equal the observed one, and a tie counts against it: (9 + 1) / (9 +
  // 1) = 1.
  EXPECT_EQ(r.summary.p_value, 1.0);
  // statistics that reach their size: finite quantiles, rising
  v.statistic_size = 1;
  const RunOutput one = run(d, search_options(d, 2), v);
  ASSERT_EQ(one.status, 0) << one.message;
  for (int32_t q = 0; q < BOOLSPLIT_QUANTILES; ++q) {
    EXPECT_TRUE(std::isfinite(one.summary.quantile[q])) << q;
    if (q > 0) {
      EXPECT_LE(one.summary.quantile[q - 1], one.summary.quantile[q]);
    }
  }
}

TEST(Validation, PlantedDataGiveTheSmallestPValueAndKeepThePlantedSize) {
  for (bool survival : {false, true}) {
    // Survival gets more rows and a smaller effect. The seed and sizes are tuned together with the
    // exact model expected below, so changing one of them can change the chosen size.
    const Data d = planted(7, survival ? 300 : 160, 6, survival ? 2.0 : 3.0, survival);
    const RunOutput r = run(d, search_options(d, 2), run_options(19, 5, 2024));
    ASSERT_EQ(r.status, 0) << r.message;
    const auto& s = r.summary;
    EXPECT_EQ(s.exceed, 0) << survival;
    // No permuted statistic reaches the observed one, so p is (0 + 1) / (19 + 1), the least that
    // 19 permutations can give.
    EXPECT_DOUBLE_EQ(s.p_value, 1.0 / 20.0);
    for (float p : r.permuted) EXPECT_LT(p, s.statistic);
    EXPECT_LT(s.quantile[4], s.statistic);
    // (x1 AND x2) OR x3: two terms, and two in the complement
    EXPECT_EQ(s.chosen_size, 3) << survival;
    EXPECT_EQ(terms_of(r.final1), (boolsplit_test::Terms{{1, 2}, {3}})) << survival;
    // The score rows begin at size 1, so index 2 is size 3. The gain rows begin at size 0, the
    // model without a split, and are therefore one longer.
    EXPECT_EQ(s.cv[2].folds, 5);
    EXPECT_GT(s.cv[2].mean, s.cv[0].mean + 2 * s.cv[0].std_error) << survival;
    // The one-standard-error line of each column is its best candidate's
    // mean minus that standard error, and the chosen size is the smallest
    // candidate reaching it.
    struct Column {
      // Lets one loop check both columns, although their first sizes differ.
      const boolsplit_cv_row* rows;
      int32_t count, best, chosen;
      double line;
    };
    for (const Column& c : {Column{s.gain, 21, s.gain_best_size, s.gain_chosen_size,
                                   s.gain_one_se_line},
                            Column{s.cv, 20, s.score_best_size, s.score_chosen_size,
                                   s.score_one_se_line}}) {
      // The first row's size turns a size into an index: the best size 3 is row 3 of the gains and
      // row 2 of the scores.
      const int32_t first = c.rows[0].size;
      const boolsplit_cv_row& best = c.rows[c.best - first];
      EXPECT_EQ(c.line, best.mean - best.std_error) << survival;
      int32_t smallest = -1;
      for (int32_t i = 0; i < c.count && smallest < 0; ++i) {
        // The rows rise in size, so the first hit is the smallest. Only sizes with a value in all
        // 5 folds are candidates. With a best mean of 2.0 and a standard error of 0.3 the line is
        // 1.7, and a smaller size with mean 1.75 would be taken.
        if (c.rows[i].folds == 5 && c.rows[i].mean >= c.line) smallest = c.rows[i].size;
      }
      EXPECT_EQ(c.chosen, smallest) << survival;
    }
  }
}

TEST(Validation, NullDataGiveRoughlyUniformPValues) {
  // P(p <= 0.1) = 2/20 for R = 19 when the responses are exchangeable.
  for (bool survival : {false, true}) {
    const int32_t sets = 150;
    int32_t small = 0, large = 0;
    for (int32_t k = 0; k < sets; ++k) {
      // Each set has its own data seed and its own run seed. The p-values are thus separate draws,
      // yet the counts below come out the same at every run of the test.
      const Data d = planted(1000 + static_cast<uint32_t>(k), 30, 4, 0.0, survival);
      boolsplit_options o = search_options(d, 1);
      o.max_terms = 1;
      const RunOutput r = run(d, o, run_options(19, 0, 77 + static_cast<uint64_t>(k)));
      ASSERT_EQ(r.status, 0) << r.message;
      // The p-values are multiples of 1/20, and the small allowance keeps 2/20 inside the bound
      // however it is rounded.
      if (r.summary.p_value <= 0.1 + 1e-12) ++small;
      // Ten of the twenty possible values, 11/20 to 20/20, lie above 0.5, which gives the 75 of
      // 150 expected below.
      if (r.summary.p_value > 0.5) ++large;
    }
    // expected 15 of 150 (sd 3.7): within about 3 standard deviations
    EXPECT_GE(small, 4) << survival;
    EXPECT_LE(small, 26) << survival;
    EXPECT_GE(large, 55) << survival;  // expected 75 (sd 6.1)
  }
}

// The run with one thread is the reference, and the others have to match it bit for bit. That
// holds only if no random draw or sum depends on which thread does the work or on the order in
// which they finish.
TEST(Validation, TheSameSeedGivesTheSameResultsForEveryThreadCount) {
  for (bool survival : {false, true}) {
    const Data d = planted(21, 120, 7, 0.6, survival);
    const boolsplit_validation_options v = run_options(9, 4, 99);
    const RunOutput one = run(d, search_options(d, 1), v);
    ASSERT_EQ(one.status, 0) << one.message;
    for (int32_t threads : {3, 0}) {
      expect_same_run(one, run(d, search_options(d, threads), v),
                      "threads " + std::to_string(threads));
    }
    // another seed: other permutations and folds
    const RunOutput other = run(d, search_options(d, 2), run_options(9, 4, 100));
    EXPECT_NE(one.permuted, other.permuted);
    EXPECT_NE(one.folds, other.folds);
    // more permutations begin with the same ones, and the folds stay
    const RunOutput more = run(d, search_options(d, 2), run_options(12, 4, 99));
    // The first 9 of 12 statistics equal those of the run with 9, so a permutation depends on the
    // seed and its own number and not on how many are asked for.
    EXPECT_TRUE(std::equal(one.permuted.begin(), one.permuted.end(), more.permuted.begin()));
    EXPECT_EQ(one.folds, more.folds);
  }
}

TEST(Validation, WithWeightsAsCopiesAWeightIsThatManyCopiesOfTheRow) {
  for (bool survival : {false, true}) {
    Data d = planted(31, 60, 5, 1.0, survival);
    d.wt.assign(static_cast<size_t>(d.n), 1);
    // The weights add up to 58 x 1 + 2 + 0 = 60, the number of units expected below.
    d.wt[10] = 2;
    d.wt[40] = 0;
    // The copy of row 10 goes in as row 11 and moves the later rows down by one, so the row of
    // weight 0 is now 41 instead of 40.
    Data copies = d.with_copy(10);
    copies.wt[10] = copies.wt[11] = 1;
    copies.wt[41] = 0;
    boolsplit_validation_options v = run_options(9, 3, 5);
    v.weights_as_copies = 1;
    const RunOutput weighted = run(d, search_options(d, 2), v);
    ASSERT_EQ(weighted.status, 0) << weighted.message;
    EXPECT_EQ(weighted.summary.units, 60);
    expect_same_run(weighted, run(copies, search_options(copies, 2), v), "copies");
    // a row of weight 0 takes no part at all
    Data without = d;
    without.wt[40] = 7;
    const RunOutput heavier = run(without, search_options(d, 2), v);
    // Giving row 40 a weight of 7 adds seven units to the 60.
    EXPECT_EQ(heavier.summary.units, 67);
    EXPECT_NE(weighted.permuted, heavier.permuted);
  }
}

// Repeats the work of one fold by hand: read the dealing, search the other rows with the same
// options, split the held-out rows by each model found and compare the scores.
TEST(Validation, HeldOutScoresAreThoseOfTheModelOnTheFold) {
  // Regression without missing values: the model's two groups on the
  // held-out units, and their between-group sum of squares per unit.
  const Data d = planted(41, 90, 5, 1.5, false);
  const Api& api = Api::get();
  const boolsplit_options o = search_options(d, 2);
  boolsplit_validation* h = completed_run(d, run_options(0, 3, 8));
  ASSERT_NE(h, nullptr);
  std::vector<int32_t> fold(static_cast<size_t>(d.n));
  ASSERT_EQ(api.folds(h, fold.data()), 1);
  for (int32_t f = 1; f <= 3; ++f) {
    int32_t held = 0;
    for (int32_t g : fold) held += g == f;
    // 90 units over 3 folds leave no remainder, so each fold holds exactly 30.
    EXPECT_EQ(held, 30);  // dealt in turn
  }
  // the training search of fold 1, repeated by hand
  std::vector<int32_t> train;
  for (int32_t i = 0; i < d.n; ++i) if (fold[static_cast<size_t>(i)] != 1) train.push_back(i);
  Data t;
  t.n = static_cast<int32_t>(train.size());
  t.nv = d.nv;
  // The predictors are stored one variable after the other, so the loop over variables has to be
  // the outer one.
  for (int32_t j = 0; j < d.nv; ++j) for (int32_t i : train) t.x.push_back(d.at(i, j));
  for (int32_t i : train) t.y.push_back(d.y[static_cast<size_t>(i)]);
  boolsplit_result* r = nullptr;
  const boolsplit_data td = t.view();
  // A status of 0 or 1 leaves models that can be read; anything higher ends the test here.
  ASSERT_LE(api.plain_search(&td, &o, &r), 1);
  int32_t checked = 0;
  for (int32_t size = 1; size <= BOOLSPLIT_MAX_MODEL; ++size) {
    std::vector<int32_t> l1(BOOLSPLIT_LIST_LEN, boolsplit_test::kFillInt);
    double score = -1.0;
    const int32_t found = api.fold_score(h, 1, size, &score);
    // The fold has a score for exactly those sizes of which the training search has a model.
    ASSERT_EQ(found, api.model(r, size, l1.data(), nullptr, nullptr)) << size;
    if (found == 0) continue;
    double w[2] = {0, 0}, sum[2] = {0, 0}, all = 0, ss = 0;
    for (int32_t i = 0; i < d.n; ++i) {
      if (fold[static_cast<size_t>(i)] != 1) continue;
      bool holds = false;
      for (const auto& term : terms_of(l1)) {
        // A term holds when all its variables are 1, and the model holds when any of its terms
        // does. The lists number the variables from 1, hence m - 1.
        bool every = true;
        for (int32_t m : term) every = every && d.at(i, m - 1) == 1;
        holds = holds || every;
      }
      w[holds] += 1;
      sum[holds] += d.y[static_cast<size_t>(i)];
      all += d.y[static_cast<size_t>(i)];
    }
    const double mean = all / (w[0] + w[1]);
    for (int g = 0; g < 2; ++g) {
      // An empty group is left out because its mean would divide by 0.
      if (w[g] > 0) ss += w[g] * (sum[g] / w[g] - mean) * (sum[g] / w[g] - mean);
    }
    // Two groups of 15 with means 5 and 7 have the overall mean 6, so the sum of squares is 30 and
    // the score 30 / 30 = 1. A model that puts all held-out rows on one side separates nothing and
    // scores 0.
    const double expected = w[0] > 0 && w[1] > 0 ? ss / (w[0] + w[1]) : 0.0;
    EXPECT_NEAR(score, expected, 1e-4 * (1 + expected)) << size;
    ++checked;
  }
  // Keeps the test from passing with hardly any size compared.
  EXPECT_GE(checked, 3);
  // This result came from a search of the test's own, so it needs its own free besides that of the
  // validation handle.
  api.result_free(r);
  api.free(h);
}

TEST(Validation, SurvivalFoldsShareTheEventsEvenly) {
  // 103 rows do not divide by 4, so the folds must differ: three of 26 and one of 25 is the
  // evenest split.
  const Data d = planted(51, 103, 4, 1.0, true);
  const RunOutput r = run(d, search_options(d, 2), run_options(0, 4, 3));
  ASSERT_EQ(r.status, 0) << r.message;
  std::vector<int32_t> events(4, 0), units(4, 0);
  for (int32_t i = 0; i < d.n; ++i) {
    const int32_t f = r.folds[static_cast<size_t>(i)];
    ASSERT_GE(f, 1);
    ASSERT_LE(f, 4);
    units[static_cast<size_t>(f - 1)] += 1;
    events[static_cast<size_t>(f - 1)] += d.event[static_cast<size_t>(i)];
  }
  for (int32_t f = 0; f < 4; ++f) {
    // If no fold is more than 1 below the largest, no two folds differ by more than 1. Events and
    // units each have to meet this.
    EXPECT_LE(*std::max_element(events.begin(), events.end()) - events[static_cast<size_t>(f)], 1);
    EXPECT_LE(*std::max_element(units.begin(), units.end()) - units[static_cast<size_t>(f)], 1);
  }
}

TEST(Validation, TheSizeTableFollowsTheWholeDataSearch) {
  const Data d = planted(61, 120, 6, 2.0, false);
  const Api& api = Api::get();
  // Without permutations and folds the run consists of the whole-data search alone.
  boolsplit_validation* h = completed_run(d, run_options(0, 0, 1));
  ASSERT_NE(h, nullptr);
  const boolsplit_result* whole = api.search(h);
  boolsplit_summary s;
  api.result_summary(whole, &s);
  int32_t rows = 0, hull = 0;
  for (int32_t size = 1; size <= BOOLSPLIT_MAX_MODEL; ++size) {
    boolsplit_size_row row;
    // The fill of -5 shows whether the getter wrote to the lists of a size it does not have.
    std::vector<int32_t> l1(BOOLSPLIT_LIST_LEN, -5), l0(BOOLSPLIT_LIST_LEN, -5);
    if (api.size_row(whole, size, &row, l1.data(), l0.data()) == 0) {
      EXPECT_EQ(l1[0], -5) << "nothing written for an absent size";
      continue;
    }
    ++rows;
    hull += row.on_hull;
    EXPECT_EQ(row.size, size);
    EXPECT_EQ(row.chosen, size == s.chosen_size);
    // Each step in size costs one penalty, so a model of size 3 loses three of them.
    EXPECT_FLOAT_EQ(row.penalised, row.score - s.penalty * size);
    // A model and its complement together have one term more than the size. (x1 AND x2) OR x3 has
    // two, its complement (not x1 and not x3) or (not x2 and not x3) has two, and 2 + 2 = 3 + 1.
    EXPECT_EQ(terms_of(l1).size() + terms_of(l0).size(), static_cast<size_t>(size) + 1);
    if (row.chosen) {
      float best = 0;
      // Asked for size 0, the getter gives the best penalised score, which has to be that of the
      // chosen row.
      api.model(whole, 0, nullptr, nullptr, &best);
      EXPECT_FLOAT_EQ(row.penalised, best);
    }
  }
  EXPECT_EQ(hull, s.hull_points);
  // At least one size has a model that lies below the hull, so the on_hull flags are seen both set
  // and clear.
  EXPECT_GT(rows, hull);
  boolsplit_size_row row;
  EXPECT_EQ(api.size_row(whole, 0, &row, nullptr, nullptr), 0);
  EXPECT_EQ(api.size_row(nullptr, 1, &row, nullptr, nullptr), 0);
  api.free(h);
}

// Records each call and can ask the run to stop. The default of -1 matches no search, so such a
// run goes to its end.
struct Progress {
  std::vector<double> shares;
  std::vector<int32_t> searches;
  int32_t stop_after = -1;  // stop when this search reports
  static int32_t call(void* user, int32_t search, int32_t total, double share) {
    Progress* p = static_cast<Progress*>(user);
    p->shares.push_back(share);
    p->searches.push_back(search);
    // One whole-data search, 6 permuted and 3 training searches. A test using this callback
    // therefore has to ask for 6 permutations and 3 folds.
    EXPECT_EQ(total, 1 + 6 + 3);
    return search == p->stop_after ? 1 : 0;
  }
};

TEST(Validation, ProgressCoversTheRunAndCancellingStopsIt) {
  const Data d = planted(71, 80, 5, 1.0, false);
  boolsplit_validation_options v = run_options(6, 3, 4);
  Progress p;
  v.progress = &Progress::call;
  v.progress_user = &p;
  const RunOutput done = run(d, search_options(d, 2), v);
  ASSERT_EQ(done.status, 0);
  EXPECT_EQ(done.summary.searches, 10);
  ASSERT_FALSE(p.shares.empty());
  // The share may repeat from one call to the next but must not fall, even though two threads work
  // on the run.
  EXPECT_TRUE(std::is_sorted(p.shares.begin(), p.shares.end()));
  EXPECT_DOUBLE_EQ(p.shares.back(), 1.0);
  EXPECT_EQ(p.searches.back(), 10);

  Progress stopper;
  // Search 1 is the whole-data one and 2 to 7 are permuted, so this stops the run among the
  // permutations.
  stopper.stop_after = 3;
  v.progress_user = &stopper;
  const RunOutput stopped = run(d, search_options(d, 2), v);
  EXPECT_EQ(stopped.status, BOOLSPLIT_STATUS_CANCELLED);
  EXPECT_NE(stopped.message.find("cancelled"), std::string::npos);
  EXPECT_EQ(stopper.searches.back(), 3);
  // A cancelled run reports no p-value from the permutations it did finish; the field stays 0.
  EXPECT_EQ(stopped.summary.p_value, 0.0);

  // The flag is set before the run starts, so it has to be noticed without any progress call.
  const int32_t flag = 1;
  boolsplit_options o = search_options(d, 2);
  o.cancel = &flag;
  EXPECT_EQ(run(d, o, run_options(6, 3, 4)).status, BOOLSPLIT_STATUS_CANCELLED);
}

// A run's progress callback that throws when search `at` reports, and
// counts the calls after that.
struct Thrower {
  int32_t at = 1;
  bool threw = false;
  int32_t calls_after = 0;
  static int32_t call(void* user, int32_t search, int32_t, double) {
    Thrower* t = static_cast<Thrower*>(user);
    if (t->threw) {
      ++t->calls_after;
    } else if (search >= t->at) {
      // Noted before the throw, since nothing after it in this function runs. A further call would
      // then be counted instead of throwing again.
      t->threw = true;
      throw std::runtime_error("the host's callback failed");
    }
    return 0;
  }
};

TEST(Validation, AProgressCallbackThatThrowsStopsTheRunAndSaysWhy) {
  // the whole-data search, a permuted search, the last training search
  const Data d = planted(73, 80, 5, 1.0, false);
  // With 6 permutations and 3 folds there are 10 searches, so 10 is the last one.
  for (int32_t at : {1, 4, 10}) {
    boolsplit_validation_options v = run_options(6, 3, 4);
    Thrower t;
    t.at = at;
    v.progress = &Thrower::call;
    v.progress_user = &t;
    const RunOutput r = run(d, search_options(d, 2), v);
    EXPECT_EQ(r.status, BOOLSPLIT_STATUS_CANCELLED) << at;
    EXPECT_EQ(r.message, "the progress callback threw an exception; callbacks must not throw")
        << at;
    // the searches finished when it threw: the one it named, or the one
    // before when it was called while that search ran (the first call,
    // as the whole-data search starts, finds none finished)
    if (at == 1) {
      EXPECT_EQ(r.summary.searches, 0);
    } else {
      EXPECT_GE(r.summary.searches, at - 1) << at;
      EXPECT_LE(r.summary.searches, at) << at;
    }
    EXPECT_TRUE(t.threw);
    EXPECT_EQ(t.calls_after, 0) << at;
  }
}

// The host's side of a cancellation from another thread: the run's
// callback, after the whole-data search, lets the host thread know and
// waits until it has set the flag. Only relaxed atomics pass between the
// two threads, so nothing orders the host's store before the run's read of
// the flag but the atomicity of both.
struct FlagHost {
  // flag is the run's cancel flag and is written by the host thread; asked goes the other way and
  // tells that thread when to write. Both are read and written with atomic operations while the
  // two threads run.
  int32_t flag = 0;
  int32_t asked = 0;
  static int32_t call(void* user, int32_t search, int32_t searches, double share) {
    FlagHost* h = static_cast<FlagHost*>(user);
    // With 4 permutations and 2 folds there are 7 searches, so this is the call with share 1/7,
    // when search 1 is complete. Waiting at an earlier call of search 1 would stop the run before
    // that search had finished.
    if (search == 1 && share == 1.0 / searches) {
      __atomic_store_n(&h->asked, 1, __ATOMIC_RELAXED);
      while (__atomic_load_n(&h->flag, __ATOMIC_RELAXED) == 0) std::this_thread::yield();
    }
    return 0;
  }
};

TEST(Validation, AHostThreadSettingTheCancelFlagStopsTheRun) {
  const Data d = planted(75, 60, 4, 1.0, false);
  FlagHost host;
  boolsplit_options o = search_options(d, 2);
  o.cancel = &host.flag;
  boolsplit_validation_options v = run_options(4, 2, 6);
  v.progress = &FlagHost::call;
  v.progress_user = &host;
  // The thread waits to be asked, so the flag cannot be set before the whole-data search is done.
  // The callback in turn holds the run until the flag is set, so the count of finished searches
  // below is exact.
  std::thread setter([&host] {
    while (__atomic_load_n(&host.asked, __ATOMIC_RELAXED) == 0) std::this_thread::yield();
    __atomic_store_n(&host.flag, 1, __ATOMIC_RELAXED);
  });
  const RunOutput r = run(d, o, v);
  // The thread uses host by reference and has to end before host goes out of scope.
  setter.join();
  EXPECT_EQ(r.status, BOOLSPLIT_STATUS_CANCELLED);
  EXPECT_EQ(r.message, "the run was cancelled");
  // The whole-data search counts as finished, and no permuted search is completed after the flag
  // is set.
  EXPECT_EQ(r.summary.searches, 1);
}

TEST(Validation, BadArgumentsGetAStatusAndAMessage) {
  const Api& api = Api::get();
  Data d = planted(81, 20, 3, 1.0, false);
  const boolsplit_options o = search_options(d, 1);
  const boolsplit_validation_options v = run_options(5, 2, 1);
  struct Case {
    const char* what;
    Data data;
    boolsplit_options options;
    boolsplit_validation_options run;
    const char* message;
  };
  std::vector<Case> cases;
  // Each case starts from a fresh copy of valid arguments and changes only what it is named for,
  // so a refusal can be traced to that change.
  auto add = [&](const char* what, auto change, const char* message) {
    Case c{what, d, o, v, message};
    change(c);
    cases.push_back(c);
  };
  add("negative weight", [](Case& c) { c.data.wt.assign(20, 1); c.data.wt[4] = -1; },
      "weight -1 in row 4 (from 0) is negative");
  // 20 weights of 2^30 sum to about 2.1e10, far past the largest 32-bit integer, though each one
  // alone fits.
  add("weights too large", [](Case& c) { c.data.wt.assign(20, 1 << 30); }, "add up to more");
  add("negative permutations", [](Case& c) { c.run.permutations = -1; }, "permutations");
  add("one fold", [](Case& c) { c.run.folds = 1; }, "folds must be 0");
  add("more folds than units", [](Case& c) { c.run.folds = 21; }, "more folds (21)");
  add("no events", [](Case& c) { c.options.survival = 1; }, "no event indicators");
  add("eleven terms", [](Case& c) { c.options.max_terms = 11; },
      "max_terms must be from 1 to 10, not 11");
  // 20 rows over 11 folds give nine folds of 2 and two of 1, so fold 10 is the first that is too
  // small.
  add("a fold of one row", [](Case& c) { c.run.folds = 11; }, "held-out fold 10 of 11 holds 1 rows");
  // Two events cannot reach three folds, so one fold is left without any, however they are dealt.
  add("a fold without an event",
      [](Case& c) {
        c.options.survival = 1;
        c.data.survival = true;
        c.data.event.assign(20, 0);
        c.data.event[3] = c.data.event[9] = 1;
        c.run.folds = 3;
      },
      "and 0 events");
  add("negative repeats", [](Case& c) { c.run.cv_repeats = -1; }, "repeats");
  add("criterion 2", [](Case& c) { c.run.cv_criterion = 2; }, "criterion");
  add("statistic 3", [](Case& c) { c.run.statistic = 3; }, "statistic must be");
  add("statistic of size 0", [](Case& c) { c.run.statistic = 1; }, "size of the statistic");
  add("copies 2", [](Case& c) { c.run.weights_as_copies = 2; }, "weights_as_copies");
  for (const Case& c : cases) {
    const RunOutput r = run(c.data, c.options, c.run);
    EXPECT_EQ(r.status, 5) << c.what;
    // Only a telling part of the message is looked for, so its wording may change around that
    // part.
    EXPECT_NE(r.message.find(c.message), std::string::npos) << c.what << ": " << r.message;
    EXPECT_EQ(r.summary.status, 5);
    EXPECT_EQ(r.summary.p_value, 0.0);
  }
  const boolsplit_data data = d.view();
  boolsplit_validation* h = nullptr;
  // With a place for the handle, even missing data leave a handle that carries the message and has
  // to be freed.
  EXPECT_EQ(api.validate(nullptr, &o, &v, &h), 5);
  EXPECT_NE(std::string(api.message(h)).find("no data"), std::string::npos);
  api.free(h);
  EXPECT_EQ(api.validate(&data, nullptr, &v, &h), 5);
  api.free(h);
  // Without a place for the handle the status is all the caller gets.
  EXPECT_EQ(api.validate(&data, &o, nullptr, nullptr), 5);
  // The getters take a null handle and answer with null, 0 or a message that is not empty.
  EXPECT_EQ(api.search(nullptr), nullptr);
  EXPECT_EQ(api.summary(nullptr, nullptr), 0);
  EXPECT_STRNE(api.message(nullptr), "");
  // a penalty too large for the whole data: the test of its statistic,
  // with the message saying what the penalty did
  boolsplit_options heavy = o;
  // The penalty outweighs any score here. The run still counts as completed with status 0, and
  // whole_status 2 tells of the whole-data search apart from it.
  heavy.penalty = 1e6f;
  const RunOutput r = run(d, heavy, v);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.summary.whole_status, 2);
  EXPECT_NE(r.message.find("penalty"), std::string::npos);
}

// Weights as copies that expand to 2e9 units (3 TB of units and search
// arrays with 300 predictors) are refused before any unit is made: status
// 6 with the units and what the machine's memory holds, and at once.
TEST(ValidationWeights, CopiesBeyondTheMemoryAreRefusedBeforeAnyIsMade) {
  Data d = planted(91, 20, 300, 1.0, false);
  // 20 x 100000000 = 2000000000 still fits a 32-bit integer, so the refusal comes from the memory
  // needed and not from the limit on the sum of the weights.
  d.wt.assign(20, 100000000);
  boolsplit_options o = search_options(d, 1);
  o.max_terms = 1;
  o.max_sizes[0] = 1;
  boolsplit_validation_options v = run_options(2, 0, 1);
  v.weights_as_copies = 1;
  const RunOutput r = run(d, o, v);
  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(r.summary.status, 6);
  EXPECT_EQ(r.summary.searches, 0);
  EXPECT_NE(r.message.find("the weights as copies expand to 2000000000 units"), std::string::npos)
      << r.message;
  EXPECT_NE(r.message.find("holds at most "), std::string::npos) << r.message;
  // 2e9 units of 1568 bytes are about 3.1e12 bytes. The size of a unit depends on the 300
  // predictors, so changing their number changes this text.
  EXPECT_NE(r.message.find(" units of these data (1568 bytes each)"), std::string::npos)
      << r.message;
}

// The criterion decides which column sets chosen_size. The tests read the gain and the score
// columns under either one.
boolsplit_validation_options gain_options(int32_t permutations, int32_t folds, uint64_t seed) {
  boolsplit_validation_options v = run_options(permutations, folds, seed);
  v.cv_criterion = BOOLSPLIT_CV_GAIN;
  return v;
}

// Null data with weights 1 to 3: rows with their weights keep the test's
// level (at most 12 of 100 p-values of 0.05 when 5 are expected: a
// binomial tail of 0.001); weights as copies, asked for, reject far more.
TEST(ValidationWeights, RowsKeepTheLevelAndCopiesOnlyWhenAsked) {
  for (bool survival : {false, true}) {
    // Index 0 counts the runs with whole rows and index 1 those with copies, matching the value of
    // copies below.
    int32_t small[2] = {0, 0};
    for (int32_t k = 0; k < 100; ++k) {
      Data d = planted(5000 + static_cast<uint32_t>(k), 60, 4, 0.0, survival);
      // The weights have a generator of their own, and both settings use the same data, weights
      // and run seed, so they differ only in how a weight is treated.
      std::mt19937 rng(static_cast<uint32_t>(k));
      for (int32_t i = 0; i < d.n; ++i) d.wt.push_back(1 + static_cast<int32_t>(rng() % 3));
      boolsplit_options o = search_options(d, 1);
      o.max_terms = 1;
      for (int32_t copies : {0, 1}) {
        boolsplit_validation_options v = run_options(19, 0, 300 + static_cast<uint64_t>(k));
        v.weights_as_copies = copies;
        const RunOutput r = run(d, o, v);
        ASSERT_EQ(r.status, 0) << r.message;
        // With 19 permutations 0.05 is the smallest p-value possible, so this counts the runs in
        // which no permuted statistic reached the observed one.
        if (r.summary.p_value <= 0.05 + 1e-12) ++small[copies];
      }
    }
    EXPECT_LE(small[0], 12) << survival;
    // Copies of a row share its predictors and its response, so treating them as separate units
    // counts one observation up to three times and makes chance patterns look stronger.
    EXPECT_GT(small[1], 12) << survival;  // fails the bound
  }
}

TEST(ValidationWeights, FoldsDealWholeRowsAndTheGettersSayWhichByRowNumber) {
  Data d = planted(33, 50, 4, 1.0, false);
  d.wt.assign(static_cast<size_t>(d.n), 1);
  // 48 rows of weight 1 and one of weight 3 give 49 rows that take part and 48 + 3 = 51 units; row
  // 20 has no weight and belongs to neither.
  d.wt[5] = 3;
  d.wt[20] = 0;
  const Api& api = Api::get();
  boolsplit_validation* h = completed_run(d, run_options(0, 4, 9));
  ASSERT_NE(h, nullptr);
  boolsplit_validation_summary s;
  api.summary(h, &s);
  EXPECT_EQ(s.rows, 49);
  EXPECT_EQ(s.units, 51);
  std::vector<int32_t> by_row(50), by_unit(51), unit_row(51);
  ASSERT_EQ(api.row_folds(h, 1, by_row.data(), 50), 1);
  // The length has to be that of the whole data, rows of weight 0 included: 49 is refused. So is
  // repeat 2, as this run deals its folds once.
  EXPECT_EQ(api.row_folds(h, 1, by_row.data(), 49), 0);
  EXPECT_EQ(api.row_folds(h, 2, by_row.data(), 50), 0);
  ASSERT_EQ(api.folds(h, by_unit.data()), 1);
  ASSERT_EQ(api.unit_rows(h, unit_row.data()), 1);
  // Folds are numbered from 1, so 0 marks a row that was not dealt.
  EXPECT_EQ(by_row[20], 0);
  for (size_t u = 0; u < 51; ++u) {
    // unit_rows gives the row of each unit, counted from 0. The three units of row 5 must
    // therefore all lie in that row's fold.
    EXPECT_EQ(by_unit[u], by_row[static_cast<size_t>(unit_row[u])]) << u;
  }
  api.free(h);
  // weights as copies: units are dealt, so no fold by row
  boolsplit_validation_options v = run_options(0, 4, 9);
  v.weights_as_copies = 1;
  h = completed_run(d, v);
  ASSERT_NE(h, nullptr);
  // The copies of one row may land in different folds, so the getter returns 0 here.
  EXPECT_EQ(api.row_folds(h, 1, by_row.data(), 50), 0);
  api.free(h);
}

// The gain knows the direction: a split that reverses between the folds
// gains nothing, a planted one gains at its size, null data say "no split".
TEST(ValidationGain, AReversedSplitLosesAndAPlantedOneGains) {
  const Api& api = Api::get();
  Data d = planted(12, 80, 4, 0.0, false);
  // This first run serves only to learn the dealing. The run further down has the same rows, seed
  // and number of folds and relies on getting the same folds although the responses have changed
  // in between.
  boolsplit_validation* h = completed_run(d, gain_options(0, 2, 3));
  ASSERT_NE(h, nullptr);
  std::vector<int32_t> fold(80);
  ASSERT_EQ(api.row_folds(h, 1, fold.data(), 80), 1);
  api.free(h);
  std::mt19937 rng(4);
  for (int32_t i = 0; i < d.n; ++i) {
    const float up = static_cast<float>(d.at(i, 0)) * 3.0f;
    // In fold 1 the response rises by 3 with x1, in the other fold it falls by 3, with noise below
    // 0.5. A model trained on one fold therefore predicts the wrong direction on the other.
    d.y[static_cast<size_t>(i)] = (fold[static_cast<size_t>(i)] == 1 ? up : 3.0f - up) +
                                  static_cast<float>(rng() % 100) / 200.0f;
  }
  boolsplit_options o = search_options(d, 1);
  o.max_terms = 1;
  const RunOutput flipped = run(d, o, gain_options(0, 2, 3));
  ASSERT_EQ(flipped.status, 0) << flipped.message;
  EXPECT_EQ(flipped.summary.gain[1].folds, 2);
  // The gain rows begin at size 0, so index 1 is size 1. The negative mean is below the 0 of the
  // model without a split, and so size 0 is chosen.
  EXPECT_LT(flipped.summary.gain[1].mean, 0.0);
  EXPECT_EQ(flipped.summary.gain_chosen_size, 0);
  EXPECT_EQ(flipped.summary.chosen_size, 0);
  EXPECT_GT(flipped.summary.score_chosen_size, 0);  // the score sees a split
  for (bool survival : {false, true}) {
    const Data p = planted(7, survival ? 300 : 160, 6, survival ? 2.0 : 3.0, survival);
    const RunOutput r = run(p, search_options(p, 2), gain_options(0, 5, 2024));
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.summary.chosen_size, 3) << survival;
    // The gain of the planted size is more than one standard error above 0, so it does not rest on
    // a small excess over no split.
    EXPECT_GT(r.summary.gain[3].mean, r.summary.gain[3].std_error) << survival;
    // The model without a split is the baseline the other gains are measured from, so its own gain
    // is exactly 0.
    EXPECT_EQ(r.summary.gain[0].mean, 0.0);
  }
}

TEST(ValidationGain, NullDataMostlyChooseNoSplit) {
  for (bool survival : {false, true}) {
    int32_t none = 0;
    const uint32_t seeds[] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (uint32_t seed : seeds) {
      const Data d = planted(7000 + seed, 80, 5, 0.0, survival);
      const RunOutput r = run(d, search_options(d, 1), gain_options(0, 5, seed));
      ASSERT_EQ(r.status, 0) << r.message;
      // Counts the data sets for which size 0, no split, is chosen; the bound below is out of
      // these 8.
      none += r.summary.chosen_size == 0;
    }
    // the regression gain pays for overfitting, the survival z does not
    // (mean 0 under no association), so the best of many sizes wins more
    EXPECT_GE(none, survival ? 4 : 7) << survival;
  }
}

TEST(ValidationRepeats, OneRepeatIsTheFoldsOfOldAndTheChoicesAddUp) {
  const Data d = planted(21, 90, 5, 0.8, false);
  const boolsplit_options o = search_options(d, 2);
  boolsplit_validation_options v = run_options(0, 3, 17);
  const RunOutput plain = run(d, o, v);
  // A request for one repeat has to equal the default down to the bit, so runs that never set
  // cv_repeats keep their results.
  v.cv_repeats = 1;
  expect_same_run(plain, run(d, o, v), "one repeat");
  v.cv_repeats = 4;
  v.cv_criterion = BOOLSPLIT_CV_GAIN;
  const Api& api = Api::get();
  boolsplit_validation* h = completed_run(d, v);
  ASSERT_NE(h, nullptr);
  boolsplit_validation_summary s;
  api.summary(h, &s);
  int32_t total = 0;
  // Each repeat chooses one size, no split included, and the tally over the sizes comes to the 4
  // repeats.
  for (int32_t c : s.chosen_count) total += c;
  EXPECT_EQ(total, 4);
  EXPECT_EQ(s.searches, 1 + 4 * 3);
  // Size 0 has a value in every fold of every repeat, 4 x 3 = 12. Larger sizes may be absent from
  // some.
  EXPECT_EQ(s.gain[0].folds, 12);
  // repeat 1 is the dealing of a run without repeats, the others differ
  std::vector<int32_t> first(90), second(90);
  ASSERT_EQ(api.row_folds(h, 1, first.data(), 90), 1);
  ASSERT_EQ(api.row_folds(h, 2, second.data(), 90), 1);
  EXPECT_EQ(first, plain.folds);
  EXPECT_NE(first, second);
  for (int32_t size = 1; size <= BOOLSPLIT_MAX_MODEL; ++size) {
    // Different starting values, so two getters that both wrote nothing could not pass as equal.
    double a = -1, b = -2;
    const int32_t found = api.fold_value(h, BOOLSPLIT_CV_SCORE, 1, 2, size, &a);
    // fold_score takes no repeat and has to agree with repeat 1 of fold_value, here for fold 2.
    EXPECT_EQ(found, api.fold_score(h, 2, size, &b));
    if (found) {
      EXPECT_EQ(a, b);
    }
  }
  api.free(h);
}

TEST(ValidationStatistic, PerSizePValuesAndTheMonteCarloInterval) {
  const Data d = planted(7, 160, 6, 3.0, false);
  boolsplit_validation_options v = run_options(19, 0, 5);
  const RunOutput penalised = run(d, search_options(d, 2), v);
  ASSERT_EQ(penalised.status, 0);
  const auto& s = penalised.summary;
  EXPECT_EQ(s.exceed, 0);
  EXPECT_EQ(s.p_low, 0.0);
  // The upper end solves (1 - p)^19 = 0.025, the chance of seeing no exceedance in 19 draws, which
  // gives about 0.176. It lies well above the p-value of 0.05, as so few permutations leave much
  // open.
  EXPECT_NEAR(s.p_high, 1.0 - std::pow(0.025, 1.0 / 19), 1e-9);  // exceed 0 of 19
  // The columns by size begin at size 1, so index 2 is size 3, the planted one.
  EXPECT_DOUBLE_EQ(s.size_p_value[2], 1.0 / 20);
  EXPECT_EQ(s.size_exceed[0], 0);  // x3 alone beats every permuted single
  // the best of size 3 as the statistic is the size-3 column
  v.statistic = BOOLSPLIT_STATISTIC_SIZE;
  v.statistic_size = 3;
  const RunOutput sized = run(d, search_options(d, 2), v);
  ASSERT_EQ(sized.status, 0);
  // Choosing size 3 as the statistic must only select a column that the penalised run had already
  // worked out, with the same value and the same count of exceedances.
  EXPECT_EQ(sized.summary.statistic, s.size_statistic[2]);
  EXPECT_EQ(sized.summary.exceed, s.size_exceed[2]);
  // the same permutations: the penalised statistics are unchanged
  EXPECT_EQ(sized.summary.size_exceed[0], s.size_exceed[0]);
}

}  // namespace

TEST(ValidationStatistic, WhatAPermutedSearchOfStatusTwoCountsInWords) {
  const Api& api = Api::get();
  struct Case {
    int32_t kind, size;
    const char* text;
  };
  // The size matters only for the statistic of a fixed size, where it enters the text. A kind that
  // does not exist gives an empty text and length 0.
  const Case cases[] = {
      {BOOLSPLIT_STATISTIC_PENALISED, 0,
       "counts its best single score minus the penalty, or 0 when that is below 0"},
      {BOOLSPLIT_STATISTIC_CHOSEN, 0, "counts its best single score"},
      {BOOLSPLIT_STATISTIC_SIZE, 4, "has no model of size 4, so it counts below every statistic"},
      {7, 0, ""},
  };
  for (const Case& c : cases) {
    char text[200];
    // The return value is the length of the full text without its closing zero.
    const int32_t length = api.status_two_text(c.kind, c.size, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.kind;
    EXPECT_EQ(length, static_cast<int32_t>(std::strlen(c.text)));
    // a short buffer is cut and ended, never overrun
    char small[8];
    std::memset(small, 'x', sizeof small);
    // Room for 5 characters holds 4 and the closing zero, yet the full length is returned, so a
    // caller can tell that the text was cut and how much room it needs.
    EXPECT_EQ(api.status_two_text(c.kind, c.size, small, 5), length);
    EXPECT_EQ(std::string(small), std::string(c.text).substr(0, 4));
    // The first character past the stated room has to keep its fill, although the array itself is
    // longer.
    EXPECT_EQ(small[5], 'x');
  }
}
