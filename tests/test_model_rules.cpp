// The front ends' shared rules (boolsplit_model.h) as a host calls them
// through the shared library: the groups of a model reproduce the score
// the search reported, with missing values in both modes; a change of the
// response's unit by 1e-18, 1e-12 or 1e18 keeps the model and scales the
// scores; negative responses are values; data that cannot be searched is
// named; the output lists, the Kaplan-Meier median and curve, the texts, the
// penalised score and the penalty rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "boolsplit_model.h"
#include "support/search_fixture.h"

namespace {

using boolsplit_test::HostLibrary;
using boolsplit_test::Search;

// decltype takes the signature from the header and #name the symbol to look up, so the call goes
// through the loaded library and a changed prototype is picked up on compiling.
#define MODEL_ROUTINE(name) (HostLibrary::instance().routine<decltype(name)>(#name))

// Random predictors with a share of missing values; the response (or the
// hazard) follows (x1 AND x2) OR x3, with noise.
struct Data {
  // planted fills this struct by position, so the order of the members matters. x is column-major:
  // predictor j of row i, both counted from 0, is at j x n + i.
  int32_t n, nv;
  bool survival;
  std::vector<int32_t> x;  // n x nv, then the event column
  std::vector<double> y;   // caller's units
  std::vector<int32_t> wt, event;
};

// The seed fixes the data, and each draw moves the generator on: adding or reordering a draw
// changes the data after it in the tests that call this function.
Data planted(int32_t n, int32_t nv, bool survival, uint32_t seed, double missing_share) {
  Data d{n, nv, survival, {}, {}, {}, {}};
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  d.x.assign(size_t(n) * (nv + 1), 0);
  d.y.resize(n);
  d.wt.assign(n, 1);
  d.event.assign(n, 0);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < nv; ++j) d.x[size_t(j) * n + i] = u(rng) < 0.5 ? 1 : 0;
    auto v = [&](int32_t j) { return d.x[size_t(j) * n + i]; };
    // Taken from the complete values, before the loop at the end of the row blanks some of them,
    // so a missing value hides a predictor but does not alter the response.
    const bool high = (v(0) == 1 && v(1) == 1) || v(2) == 1;
    if (survival) {
      // Exponential times with mean 20 in the high group and 60 in the other, rounded down and
      // raised by 1: 34.7 becomes 35. Whole numbers make ties likely, and no time is below 1.
      d.y[i] = std::floor(-std::log(u(rng)) * (high ? 20.0 : 60.0)) + 1.0;
      d.event[i] = u(rng) < 0.8 ? 1 : 0;
      // The search reads the events from the column after the predictors, the shared rules from
      // the separate array; both must hold the same values.
      d.x[size_t(nv) * n + i] = d.event[i];
    } else {
      d.y[i] = (high ? 3.0 : 1.0) + u(rng);
    }
    d.wt[i] = 1 + int32_t(u(rng) * 3);
    for (int32_t j = 0; j < nv; ++j) {
      if (u(rng) < missing_share) d.x[size_t(j) * n + i] = -1;
    }
  }
  return d;
}

struct SearchRun {
  Search s;
  boolsplit_response info{};
  int32_t input_status = -1;
  std::vector<int32_t> group;
  boolsplit_groups table{};

  // The score of the chosen hull point, in the caller's units.
  double chosen_score() const {
    // The hull is searched for the point whose size, stored as a float in hx, equals ichos.
    // Dividing by score_factor undoes the scaling of the response; without it the score could not
    // be compared with the table's, which is built from the caller's values.
    for (int32_t h = 0; h < s.hull_points(); ++h) {
      if (int32_t(s.hx[h]) == s.ichos) return s.hy[h] / info.score_factor;
    }
    // A comparison with NaN is false, so a choice that is not on the hull fails the tolerance
    // checks.
    return NAN;
  }
};

SearchRun search(const Data& d, float balance = 0.0f) {
  SearchRun r;
  r.s.resize(d.n, d.nv);
  r.s.x = d.x;
  r.s.wt = d.wt;
  r.s.isurv = d.survival ? 1 : 0;
  r.s.mxterm = 2;
  r.s.mxsize = {2, 1};
  r.s.texp = balance;
  r.input_status = MODEL_ROUTINE(boolsplit_prepare_response)(
      d.n, d.y.data(), d.wt.data(), d.survival ? d.event.data() : nullptr, r.s.isurv,
      r.s.y.data(), &r.info);
  if (r.input_status != BOOLSPLIT_INPUT_OK) return r;
  r.s.run_host();
  r.group.assign(d.n, 99);
  // Rows are classified on the floats the search saw, in which a negative value stands for a
  // missing response, but the table below gets the caller's own values, so its score and means
  // come out in the caller's units. EXPECT is used because ASSERT cannot stand in a function that
  // returns a value.
  EXPECT_EQ(MODEL_ROUTINE(boolsplit_classify_rows)(d.n, d.nv, r.s.x.data(), r.s.y.data(),
                                                   r.s.wt.data(), r.s.lst1.data(),
                                                   r.s.lst0.data(), BOOLSPLIT_LIST_LEN,
                                                   r.group.data()),
            0);
  EXPECT_EQ(MODEL_ROUTINE(boolsplit_group_table)(d.n, r.group.data(), d.y.data(), d.wt.data(),
                                                 d.survival ? d.event.data() : nullptr,
                                                 balance, &r.table),
            0);
  return r;
}

// ---- the groups reproduce the score --------------------------------------

struct ReproduceCase {
  const char* name;
  bool survival;
  uint32_t seed;
  double missing_share;
  float balance;
};

class GroupsReproduceTheScore : public ::testing::TestWithParam<ReproduceCase> {};

TEST_P(GroupsReproduceTheScore, WithMissingValues) {
  const ReproduceCase& c = GetParam();
  const Data d = planted(400, 6, c.survival, c.seed, c.missing_share);
  const SearchRun r = search(d, c.balance);
  ASSERT_EQ(r.s.ierr, 0);
  ASSERT_GE(r.s.ichos, 1);
  const double reported = r.chosen_score();
  // The reported score has been through float, so the two agree only to a relative tolerance: a
  // score of 1000 may differ by 0.02.
  EXPECT_NEAR(r.table.score, reported, 2e-5 * reported) << c.name;
  // Every row is accounted for once; rows of one reason only.
  const boolsplit_groups& t = r.table;
  EXPECT_EQ(t.group[0].rows + t.group[1].rows + t.missing_predictor + t.zero_weight +
                t.missing_response,
            d.n);
  if (c.missing_share > 0) {
    EXPECT_GT(t.missing_predictor, 0);
  }
}

// Suffixes of test names may hold only letters, digits and underscores, so the cases are numbered
// from case0, and the readable name appears in the message of the score check.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupsReproduceTheScore,
    ::testing::Values(ReproduceCase{"regression, complete", false, 1, 0.0, 0.0f},
                      ReproduceCase{"regression, 8% missing", false, 2, 0.08, 0.0f},
                      ReproduceCase{"regression, 20% missing", false, 3, 0.2, 0.0f},
                      ReproduceCase{"regression, balance 1", false, 7, 0.1, 1.0f},
                      ReproduceCase{"survival, complete", true, 4, 0.0, 0.0f},
                      ReproduceCase{"survival, 8% missing", true, 5, 0.08, 0.0f},
                      ReproduceCase{"survival, 20% missing", true, 6, 0.2, 0.0f},
                      ReproduceCase{"survival, balance 0.5", true, 8, 0.1, 0.5f}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ClassifyRows, ReasonsComeInTheScoringsOrder) {
  // Model x1 OR x2 (lst1), complement NOT x1 AND NOT x2 (lst0), over 3
  // predictors; x3 is not named, so its missing value changes nothing.
  const std::vector<int32_t> lst1 = {0, 1, 0, 2, 0, -1};
  const std::vector<int32_t> lst0 = {0, 1, 2, 0, -1};
  struct Row {
    int32_t x1, x2, x3, wt;
    float y;
    int32_t expected;
  };
  // Two rows have two reasons each, and both expect the weight's: a weight of 0 outranks a missing
  // predictor and a missing response. No row sets a missing predictor against a missing response,
  // so that order is not fixed here.
  const std::vector<Row> rows = {
      {1, 0, 0, 1, 1.0f, BOOLSPLIT_GROUP_1},
      {0, 0, 1, 1, 1.0f, BOOLSPLIT_GROUP_0},
      {0, 0, -1, 1, 1.0f, BOOLSPLIT_GROUP_0},
      // x1 = 1 decides lst1, but the screen leaves the row out.
      {1, -1, 0, 1, 1.0f, BOOLSPLIT_NEITHER_MISSING_PREDICTOR},
      {-1, 0, 0, 1, 1.0f, BOOLSPLIT_NEITHER_MISSING_PREDICTOR},
      {-1, 0, 0, 0, 1.0f, BOOLSPLIT_NEITHER_ZERO_WEIGHT},
      {1, 0, 0, 1, -1.0f, BOOLSPLIT_NEITHER_MISSING_RESPONSE},
      {1, 0, 0, 1, NAN, BOOLSPLIT_NEITHER_MISSING_RESPONSE},
      {1, 0, 0, 0, -1.0f, BOOLSPLIT_NEITHER_ZERO_WEIGHT},
  };
  const int32_t n = int32_t(rows.size());
  std::vector<int32_t> x(size_t(n) * 3), wt(n), group(n, 99), plain(n, 99);
  std::vector<float> y(n);
  for (int32_t i = 0; i < n; ++i) {
    x[i] = rows[i].x1;
    x[n + i] = rows[i].x2;
    x[2 * n + i] = rows[i].x3;
    wt[i] = rows[i].wt;
    y[i] = rows[i].y;
  }
  auto classify = MODEL_ROUTINE(boolsplit_classify_rows);
  ASSERT_EQ(classify(n, 3, x.data(), y.data(), wt.data(), lst1.data(), lst0.data(),
                     int32_t(lst1.size()), group.data()),
            0);
  // Null response and weights turn the same rows into new data. Reasons that rest on weight or
  // response fall away: row 5, counted from 0, with x1 missing and weight 0, changes from zero
  // weight to missing predictor.
  ASSERT_EQ(classify(n, 3, x.data(), nullptr, nullptr, lst1.data(), lst0.data(),
                     int32_t(lst1.size()), plain.data()),
            0);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(group[i], rows[i].expected) << "row " << i;
    // New data: no weight, no response; only the predictors decide.
    const bool missing = rows[i].x1 == -1 || rows[i].x2 == -1;
    // missing is tested first, so row 3, with x1 = 1 and x2 = -1, does not join group 1 although
    // x1 alone satisfies the model.
    const int32_t expected_plain =
        missing ? BOOLSPLIT_NEITHER_MISSING_PREDICTOR
                : (rows[i].x1 == 1 || rows[i].x2 == 1 ? BOOLSPLIT_GROUP_1 : BOOLSPLIT_GROUP_0);
    EXPECT_EQ(plain[i], expected_plain) << "row " << i;
  }
  EXPECT_STREQ(MODEL_ROUTINE(boolsplit_neither_text)(BOOLSPLIT_NEITHER_MISSING_PREDICTOR),
               "missing a predictor the model names");
  EXPECT_EQ(MODEL_ROUTINE(boolsplit_neither_text)(BOOLSPLIT_GROUP_1), nullptr);
  // A list naming a predictor beyond nv is refused and nothing is written.
  const std::vector<int32_t> bad = {0, 4, 0, -1};
  std::fill(group.begin(), group.end(), 99);
  EXPECT_EQ(classify(n, 3, x.data(), y.data(), wt.data(), bad.data(), lst0.data(), 4,
                     group.data()),
            BOOLSPLIT_LIST_MALFORMED);
  EXPECT_EQ(group[0], 99);
}

// ---- units -------------------------------------------------------------

struct UnitCase {
  // Scores go with the square of the scale: 1e18 multiplies them by 1e36, close to the largest
  // float of about 3.4e38. factor_one says whether the values are expected to go in without a
  // factor, as at 1000 and 0.001.
  double scale;
  bool factor_one;
};

class ResponseUnits : public ::testing::TestWithParam<UnitCase> {};

TEST_P(ResponseUnits, SameModelScoresScaled) {
  const UnitCase& c = GetParam();
  const Data base = planted(300, 6, false, 21, 0.05);
  Data scaled = base;
  for (double& v : scaled.y) v *= c.scale;
  const SearchRun a = search(base);
  const SearchRun b = search(scaled);
  ASSERT_EQ(a.s.ierr, 0);
  ASSERT_EQ(b.s.ierr, 0);
  EXPECT_EQ(b.info.factor == 1.0, c.factor_one);
  EXPECT_EQ(boolsplit_test::terms_of(a.s.lst1), boolsplit_test::terms_of(b.s.lst1));
  EXPECT_EQ(boolsplit_test::terms_of(a.s.lst0), boolsplit_test::terms_of(b.s.lst0));
  EXPECT_EQ(a.s.ichos, b.s.ichos);
  // chosen_score has already divided by each run's own score_factor, so only the change of unit
  // remains: at scale 1000 a score of 50 becomes 50000000, while the mean checked last grows by
  // 1000 alone.
  const double expected = a.chosen_score() * c.scale * c.scale;
  EXPECT_NEAR(b.chosen_score(), expected, 1e-5 * expected);
  EXPECT_NEAR(b.table.score, expected, 1e-5 * expected);
  EXPECT_NEAR(b.table.group[1].mean, a.table.group[1].mean * c.scale,
              1e-9 * std::fabs(a.table.group[1].mean * c.scale));
}

INSTANTIATE_TEST_SUITE_P(Scales, ResponseUnits,
                         ::testing::Values(UnitCase{1e18, false}, UnitCase{1e-18, false},
                                           UnitCase{1e-12, false}, UnitCase{1000.0, true},
                                           UnitCase{0.001, true}));

TEST(ResponseUnits, OrdinaryDataReachTheSearchShiftedToZero) {
  const Data d = planted(50, 4, false, 22, 0.0);
  std::vector<float> out(d.n);
  boolsplit_response info{};
  ASSERT_EQ(MODEL_ROUTINE(boolsplit_prepare_response)(d.n, d.y.data(), d.wt.data(), nullptr, 0,
                                                      out.data(), &info),
            BOOLSPLIT_INPUT_OK);
  const double lowest = *std::min_element(d.y.begin(), d.y.end());
  EXPECT_EQ(info.shift, lowest);
  EXPECT_EQ(info.factor, 1.0);
  EXPECT_EQ(info.score_factor, 1.0);
  // Exact equality holds because the subtraction is done in double and rounded once to float.
  // Subtracting two floats would round each value first and could differ in the last place.
  for (int32_t i = 0; i < d.n; ++i) EXPECT_EQ(out[i], static_cast<float>(d.y[i] - lowest));
}

TEST(ResponseUnits, SurvivalTimesBeyondFloatsAreScaledAndScoresKept) {
  Data d = planted(300, 6, true, 23, 0.0);
  const SearchRun a = search(d);
  // Times near 1e200 are far beyond float's limit of about 3.4e38, so they need a factor.
  // Multiplying keeps their order and ties, and log-rank scores depend on nothing else about the
  // times, hence the score_factor of 1 and the exact equality of the scores below.
  for (double& v : d.y) v *= 1e200;
  const SearchRun b = search(d);
  ASSERT_EQ(b.input_status, BOOLSPLIT_INPUT_OK);
  EXPECT_NE(b.info.factor, 1.0);
  EXPECT_EQ(b.info.score_factor, 1.0);
  EXPECT_EQ(boolsplit_test::terms_of(a.s.lst1), boolsplit_test::terms_of(b.s.lst1));
  EXPECT_EQ(a.chosen_score(), b.chosen_score());
  EXPECT_NEAR(b.table.group[0].median, a.table.group[0].median * 1e200,
              1e-9 * b.table.group[0].median);
}

TEST(ResponseUnits, NegativeResponsesAreValuesShiftedToZero) {
  const Data base = planted(300, 6, false, 24, 0.05);
  Data centred = base;
  double mean = 0;
  for (double v : base.y) mean += v / base.n;
  for (double& v : centred.y) v -= mean;
  const SearchRun a = search(base);
  const SearchRun b = search(centred);
  EXPECT_GT(b.info.negative, 0);
  EXPECT_DOUBLE_EQ(b.info.shift, *std::min_element(centred.y.begin(), centred.y.end()));
  // The classifier takes a negative float as a missing response, so this holds only because the
  // lowest value was moved to 0 before the search and the classification.
  EXPECT_EQ(b.table.missing_response, 0);
  EXPECT_EQ(boolsplit_test::terms_of(a.s.lst1), boolsplit_test::terms_of(b.s.lst1));
  EXPECT_NEAR(b.chosen_score(), a.chosen_score(), 1e-5 * a.chosen_score());
  EXPECT_NEAR(b.table.group[1].mean, a.table.group[1].mean - mean, 1e-9);
}

// ---- data that cannot be searched --------------------------------------

TEST(PrepareResponse, NamesDataThatCannotBeSearched) {
  struct Case {
    const char* name;
    std::vector<double> y;
    std::vector<int32_t> wt, event;
    int32_t survival, expected;
  };
  const double na = NAN;
  // Only rows with a weight above 0 and a response count: in "one row" the NaN and the weight 0
  // leave a single row, and in "events only at weight 0" the one event belongs to a row that does
  // not count. A negative value is refused as a time but accepted in a regression.
  const std::vector<Case> cases = {
      {"no rows", {}, {}, {}, 0, BOOLSPLIT_INPUT_NO_ROWS},
      {"every weight 0", {1, 2, 3}, {0, 0, 0}, {}, 0, BOOLSPLIT_INPUT_NO_ROWS},
      {"every response missing", {na, na}, {1, 1}, {}, 0, BOOLSPLIT_INPUT_NO_ROWS},
      {"one row", {1, na, 3}, {1, 1, 0}, {}, 0, BOOLSPLIT_INPUT_ONE_ROW},
      {"no events", {1, 2, 3}, {1, 1, 1}, {0, 0, 0}, 1, BOOLSPLIT_INPUT_NO_EVENTS},
      {"events only at weight 0", {1, 2, 3}, {0, 1, 1}, {1, 0, 0}, 1, BOOLSPLIT_INPUT_NO_EVENTS},
      {"negative time", {1, -2, 3}, {1, 1, 1}, {1, 1, 1}, 1, BOOLSPLIT_INPUT_NEGATIVE_TIME},
      {"infinite response", {1, INFINITY, 3}, {1, 1, 1}, {}, 0, BOOLSPLIT_INPUT_NOT_FINITE},
      {"negative weight", {1, 2}, {1, -1}, {}, 0, BOOLSPLIT_INPUT_BAD_ARGUMENT},
      {"constant response", {2, 2, 2}, {1, 1, 1}, {}, 0, BOOLSPLIT_INPUT_OK},
      {"negative regression values", {-1, -2, 3}, {1, 1, 1}, {}, 0, BOOLSPLIT_INPUT_OK},
  };
  for (const Case& c : cases) {
    const int32_t n = int32_t(c.y.size());
    std::vector<float> out(n + 1, 7.0f);
    boolsplit_response info{};
    const int32_t status = MODEL_ROUTINE(boolsplit_prepare_response)(
        n, c.y.data(), c.wt.data(), c.survival ? c.event.data() : nullptr, c.survival,
        out.data(), &info);
    EXPECT_EQ(status, c.expected) << c.name;
    EXPECT_EQ(out[n], 7.0f) << c.name << ": written past the end";
    EXPECT_NE(std::string(MODEL_ROUTINE(boolsplit_input_text)(status)), "unknown input status");
  }
  // A row of weight 0 decides nothing: not the factor, nor an infinity.
  {
    const std::vector<double> y = {1, 2, 3, 1e300};
    const std::vector<int32_t> wt = {1, 1, 1, 0};
    std::vector<float> out(4);
    boolsplit_response info{};
    ASSERT_EQ(MODEL_ROUTINE(boolsplit_prepare_response)(4, y.data(), wt.data(), nullptr, 0,
                                                        out.data(), &info),
              BOOLSPLIT_INPUT_OK);
    EXPECT_EQ(info.factor, 1.0);
    EXPECT_EQ(info.shift, 1.0);
    // 1, 2 and 3 less the shift of 1. The row of weight 0 gets -1, which the classifier reads as a
    // missing response, and not 1e300, which no float can hold.
    EXPECT_EQ(out, (std::vector<float>{0, 1, 2, -1}));
  }
  // The position of the bad value is named.
  const std::vector<double> y = {1, 2, -3};
  const std::vector<int32_t> wt = {1, 1, 1}, ev = {1, 1, 1};
  std::vector<float> out(3);
  boolsplit_response info{};
  MODEL_ROUTINE(boolsplit_prepare_response)(3, y.data(), wt.data(), ev.data(), 1, out.data(),
                                            &info);
  EXPECT_EQ(info.first_bad, 2);
}

TEST(SplitFound, NoneForAConstantResponse) {
  Data d = planted(100, 4, false, 25, 0.0);
  for (double& v : d.y) v = 5.0;
  const SearchRun r = search(d);
  // A constant response is accepted and searched; it is the hull afterwards that shows nothing was
  // separated.
  ASSERT_EQ(r.input_status, BOOLSPLIT_INPUT_OK);
  EXPECT_EQ(MODEL_ROUTINE(boolsplit_split_found)(r.s.hx.data(), r.s.hy.data(), 20), 0);
  const SearchRun planted_run = search(planted(100, 4, false, 25, 0.0));
  EXPECT_EQ(MODEL_ROUTINE(boolsplit_split_found)(planted_run.s.hx.data(),
                                                 planted_run.s.hy.data(), 20),
            1);
  EXPECT_EQ(MODEL_ROUTINE(boolsplit_hull_points)(planted_run.s.hx.data(), 20),
            planted_run.s.hull_points());
}

// ---- output lists --------------------------------------------------------

TEST(ListTerms, DecodesAndRefuses) {
  struct Case {
    const char* name;
    std::vector<int32_t> lst;
    int32_t nv, max_terms, max_members, expected;
    std::vector<int32_t> sizes, members;
  };
  // A 0 opens the list and closes each term, and -1 ends it: {0, 3, 5, 0, 2, 0, -1, 4} reads as
  // the terms {3, 5} and {2}, and the 4 after the end is ignored. Without a -1 the list ends at
  // its length, two zeros in a row make a term of size 0, and a -1 inside an open term is
  // malformed.
  const std::vector<Case> cases = {
      {"two terms", {0, 3, 5, 0, 2, 0, -1, 4}, 5, 10, 10, 2, {2, 1}, {3, 5, 2}},
      {"no terms", {0, -1}, 5, 10, 10, 0, {}, {}},
      {"ends at len", {0, 1, 0, 2, 0}, 5, 10, 10, 2, {1, 1}, {1, 2}},
      {"an empty term", {0, 0, 1, 0, -1}, 5, 10, 10, 2, {0, 1}, {1}},
      {"not written", {-1, 0}, 5, 10, 10, BOOLSPLIT_LIST_UNWRITTEN, {}, {}},
      {"member beyond nv", {0, 6, 0, -1}, 5, 10, 10, BOOLSPLIT_LIST_MALFORMED, {}, {}},
      {"term not closed", {0, 1, 2, -1}, 5, 10, 10, BOOLSPLIT_LIST_MALFORMED, {}, {}},
      {"too many terms", {0, 1, 0, 2, 0, -1}, 5, 1, 10, BOOLSPLIT_LIST_NO_ROOM, {}, {}},
      {"too many members", {0, 1, 2, 0, -1}, 5, 10, 1, BOOLSPLIT_LIST_NO_ROOM, {}, {}},
  };
  for (const Case& c : cases) {
    // Each buffer has one element beyond the room stated, holding -9; the call may use up to
    // max_terms and max_members elements and must leave that one alone, also when it refuses.
    std::vector<int32_t> sizes(c.max_terms + 1, -9), members(c.max_members + 1, -9);
    const int32_t got = MODEL_ROUTINE(boolsplit_list_terms)(
        c.lst.data(), int32_t(c.lst.size()), c.nv, sizes.data(), c.max_terms, members.data(),
        c.max_members);
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_EQ(sizes[c.max_terms], -9) << c.name;
    EXPECT_EQ(members[c.max_members], -9) << c.name;
    if (got < 0) continue;
    EXPECT_EQ(std::vector<int32_t>(sizes.begin(), sizes.begin() + got), c.sizes) << c.name;
    EXPECT_EQ(std::vector<int32_t>(members.begin(), members.begin() + c.members.size()),
              c.members)
        << c.name;
  }
}

// ---- Kaplan-Meier median -------------------------------------------------

TEST(KaplanMeierMedian, AsSurvfitPrintsIt) {
  struct Case {
    const char* name;
    std::vector<double> time;
    std::vector<int32_t> wt, event;
    int32_t reached;
    double median;
  };
  // 24 events at 1..24: the estimate after 12 is 0.5000000000000001 in
  // double and counts as one half: the midpoint of 12 and 13.
  std::vector<double> t24;
  for (int i = 1; i <= 24; ++i) t24.push_back(i);
  // At one half the median is midway to the next drop, not to the next time: in "half, censored,
  // then a drop" the estimate is 0.5 at 3, nothing falls at 4 and the next event is at 5, which
  // gives 4.0. With no later drop it is the time itself. Below one half it is the time of that
  // step: 3 of 4 dying at 1 leaves 0.25 and gives 1.0.
  const std::vector<Case> cases = {
      {"exact half: midpoint", {1, 2, 3, 4}, {1, 1, 1, 1}, {1, 1, 1, 1}, 1, 2.5},
      {"half plus rounding: midpoint", t24, std::vector<int32_t>(24, 1),
       std::vector<int32_t>(24, 1), 1, 12.5},
      {"below half: that time", {1, 2, 3}, {1, 1, 1}, {1, 1, 1}, 1, 2.0},
      {"half, then censored only", {1, 2, 3, 4}, {1, 1, 1, 1}, {1, 1, 0, 0}, 1, 2.0},
      {"half, censored, then a drop", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1},
       {1, 1, 1, 0, 1, 0}, 1, 4.0},
      {"never half", {1, 2, 3}, {1, 1, 1}, {1, 0, 0}, 0, 0.0},
      {"weights count as rows", {1, 2}, {1, 1}, {1, 1}, 1, 1.5},
      {"weights: 3 of 4 at risk at 1", {1, 2}, {3, 1}, {1, 1}, 1, 1.0},
      {"unsorted, tied", {3, 1, 3, 2}, {1, 1, 1, 1}, {1, 1, 1, 1}, 1, 2.5},
  };
  for (const Case& c : cases) {
    double median = -1;
    const int32_t got = MODEL_ROUTINE(boolsplit_km_median)(
        int32_t(c.time.size()), c.time.data(), c.wt.data(), c.event.data(), &median);
    EXPECT_EQ(got, c.reached) << c.name;
    if (got == 1) {
      EXPECT_DOUBLE_EQ(median, c.median) << c.name;
    }
  }
}

// Ties of events and censored times at one time, weights 2, 1 and 0 (a
// row of weight 0 is no row, also at a time of its own), a NaN time,
// unsorted input: the steps worked by hand.
TEST(KaplanMeierCurve, StepsOfAHandWorkedTable) {
  const double nan = std::nan("");
  // Counted from 0, rows 3 and 7 have weight 0 and row 6 has no time, so 10 of the total weight of
  // 12 takes part. Row 7 is alone at time 4, which therefore gets no step.
  const std::vector<double> time = {3, 1, 3, 3, 2, 5, nan, 4, 3};
  const std::vector<int32_t> wt = {2, 2, 2, 0, 1, 2, 2, 0, 1};
  const std::vector<int32_t> event = {1, 0, 0, 1, 1, 1, 1, 0, 1};
  const int32_t n = int32_t(time.size());
  struct Step {
    double time;
    int64_t at_risk, events, censored;
    double survival;
  };
  // total weight 10; 2 censored at 1; 1 event of 8 at 2; at 3 events of
  // weight 3 and censored of weight 2 among 7; the last 2 die at 5
  const std::vector<Step> expected = {{1, 10, 0, 2, 1.0},
                                      {2, 8, 1, 0, 0.875},
                                      {3, 7, 3, 2, 0.875 * (1.0 - 3.0 / 7.0)},
                                      {5, 2, 2, 0, 0.0}};
  const auto curve = MODEL_ROUTINE(boolsplit_km_curve);
  std::vector<double> t(n, -1), s(n, -1);
  std::vector<int64_t> r(n, -1), d(n, -1), c(n, -1);
  ASSERT_EQ(curve(n, time.data(), wt.data(), event.data(), t.data(), r.data(), d.data(), c.data(),
                  s.data(), n),
            int32_t(expected.size()));
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(t[k], expected[k].time) << k;
    EXPECT_EQ(r[k], expected[k].at_risk) << k;
    EXPECT_EQ(d[k], expected[k].events) << k;
    EXPECT_EQ(c[k], expected[k].censored) << k;
    EXPECT_EQ(s[k], expected[k].survival) << k;  // the same products in the same order
  }
  EXPECT_EQ(t[expected.size()], -1);  // nothing beyond the steps
  // the median walks the same steps: one half at 3, the next drop at 5
  double median = -1;
  // 0.875 x (1 - 3 / 7) is one half up to rounding, and the curve has no step at 4, so the result
  // is (3 + 5) / 2.
  EXPECT_EQ(MODEL_ROUTINE(boolsplit_km_median)(n, time.data(), wt.data(), event.data(), &median), 1);
  EXPECT_EQ(median, 4.0);

  // room for the steps exactly, too little room, no rows, bad arguments
  const int32_t steps = int32_t(expected.size());
  // The room is counted in steps and not in rows: 4 is enough for these 9 rows, and 3 is refused
  // instead of giving a shortened curve.
  EXPECT_EQ(curve(n, time.data(), wt.data(), event.data(), t.data(), r.data(), d.data(), c.data(),
                  s.data(), steps),
            steps);
  EXPECT_EQ(curve(n, time.data(), wt.data(), event.data(), t.data(), r.data(), d.data(), c.data(),
                  s.data(), steps - 1),
            BOOLSPLIT_KM_NO_ROOM);
  EXPECT_EQ(curve(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
  const std::vector<int32_t> zero(n, 0);
  // Null outputs with room 0 are accepted here because no row counts and there is nothing to
  // write; the last call of this test passes a null output with steps to write and is refused.
  EXPECT_EQ(curve(n, time.data(), zero.data(), event.data(), nullptr, nullptr, nullptr, nullptr,
                  nullptr, 0),
            0);
  std::vector<int32_t> negative = wt;
  negative[4] = -1;
  EXPECT_EQ(curve(n, time.data(), negative.data(), event.data(), t.data(), r.data(), d.data(),
                  c.data(), s.data(), n),
            BOOLSPLIT_KM_BAD_ARGUMENT);
  EXPECT_EQ(curve(-1, time.data(), wt.data(), event.data(), t.data(), r.data(), d.data(), c.data(),
                  s.data(), n),
            BOOLSPLIT_KM_BAD_ARGUMENT);
  EXPECT_EQ(curve(n, nullptr, wt.data(), event.data(), t.data(), r.data(), d.data(), c.data(),
                  s.data(), n),
            BOOLSPLIT_KM_BAD_ARGUMENT);
  EXPECT_EQ(curve(n, time.data(), wt.data(), event.data(), nullptr, r.data(), d.data(), c.data(),
                  s.data(), n),
            BOOLSPLIT_KM_BAD_ARGUMENT);
}

// ---- penalty ------------------------------------------------------------

TEST(Penalty, TheMessageNamesTheRealBestSingleScore) {
  const Data d = planted(200, 5, false, 26, 0.0);
  SearchRun automatic = search(d);
  ASSERT_EQ(automatic.s.ierr, 0);
  const float single = automatic.s.hy[0];  // the hull starts with the best single predictor
  float got = -1;
  Search s = automatic.s;
  EXPECT_EQ(MODEL_ROUTINE(boolsplit_best_single_score)(s.x.data(), s.y.data(), s.wt.data(), s.n,
                                                       s.nv, 0, &got),
            0);
  EXPECT_EQ(got, single);
  // A penalty above the best score: the search cannot tell that score.
  Search refused = automatic.s;
  // Three times the score is well above the limit the message states, which is half the score:
  // with a single score of 10 the limit would be 5 and this penalty 30.
  refused.pen = 3.0f * single;
  refused.run_host();
  ASSERT_EQ(refused.ierr, 2);
  char text[400];
  const int32_t length =
      MODEL_ROUTINE(boolsplit_penalty_message)(refused.pen, got, text, int32_t(sizeof text));
  EXPECT_EQ(size_t(length), std::strlen(text));
  char expected_single[64], expected_max[64];
  std::snprintf(expected_single, sizeof expected_single, "scores %.7g", double(single));
  std::snprintf(expected_max, sizeof expected_max, "at most %.7g", double(single) / 2);
  EXPECT_NE(std::strstr(text, expected_single), nullptr) << text;
  EXPECT_NE(std::strstr(text, expected_max), nullptr) << text;
  EXPECT_NE(std::strstr(text, "twice the penalty"), nullptr) << text;
  // Truncated to the room given, always terminated.
  char small[8];
  // The return value is the length of the full text even when it is cut, so a call without a
  // buffer tells how much room is needed, less the terminator. Here 7 characters and the
  // terminator fill the 8 bytes.
  EXPECT_EQ(MODEL_ROUTINE(boolsplit_penalty_message)(1.0, 2.0, small, 8),
            MODEL_ROUTINE(boolsplit_penalty_message)(1.0, 2.0, nullptr, 0));
  EXPECT_EQ(std::strlen(small), 7u);
}

// score - penalty x size in double, rounded once to float: not the float
// arithmetic, which rounds the product first.
TEST(Penalty, PenalisedScoreIsRoundedOnce) {
  struct Case {
    float score, penalty;
    int32_t size;
    float expected;
  };
  // The first case is where the two ways part: 17 x 0.72585 is about 12.339, and floats between 8
  // and 16 lie four times as far apart as those between 2 and 4, the range of the result's
  // magnitude, 2.649. The other cases are exact in float. A penalised score may be negative, as in
  // 0 - 0.25 x 2 = -0.5.
  const Case cases[] = {{9.690406799316406f, 0.7258526086807251f, 17, -2.649087429046631f},
                        {2.5f, 0.5f, 3, 1.0f},
                        {0.0f, 0.25f, 2, -0.5f},
                        {1.5f, 0.0f, 7, 1.5f}};
  for (const Case& c : cases) {
    EXPECT_EQ(MODEL_ROUTINE(boolsplit_penalised_score)(c.score, c.penalty, c.size), c.expected)
        << c.score << " " << c.penalty << " " << c.size;
  }
  // volatile makes the compiler store the product as a float; otherwise it could fuse the
  // multiplication with the subtraction and skip the rounding that the next line depends on.
  const volatile float product = cases[0].penalty * float(cases[0].size);
  EXPECT_NE(cases[0].score - product, cases[0].expected);  // the case tells the two apart
}

// Statuses 0 to 7 have texts and 8 is the first unknown one, so adding a status means moving both
// the loop's bound and the last check.
TEST(StatusTexts, EveryStatusHasItsText) {
  for (int32_t s = 0; s <= 7; ++s) {
    EXPECT_STRNE(MODEL_ROUTINE(boolsplit_status_text)(s), "unknown status") << s;
  }
  EXPECT_STREQ(MODEL_ROUTINE(boolsplit_status_text)(8), "unknown status");
}

}  // namespace
