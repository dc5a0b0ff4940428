// The floors of the search (min_group, min_events of boolsplit_options and
// the fit): a planted group of four extreme rows is found without a floor
// and never with one, at the boundary of each floor (weights, not rows;
// events at time 0 do not count); every best of every size holds the
// floors, by the groups the rows fall in; floors that no best falls below
// change nothing but the count of passes meeting them (the histogram keeps
// every pass); the automatic penalty comes from the best single predictor
// that meets them; no pass meeting them gives no split and the fit's
// message; the fit's validation run searches under them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "boolsplit_fit.h"
#include "boolsplit_model.h"
#include "boolsplit_search.h"

namespace {

constexpr int32_t kPlantedColumn = 5;  // x6, from 0

// Data as the search takes them, and as the fit takes them.
struct Table {
  int32_t n = 0, nv = 0;
  bool survival = false;
  std::vector<int8_t> x, event;  // x: n x nv column-major
  std::vector<float> y;
  std::vector<int32_t> wt;

  int8_t& at(int32_t i, int32_t j) { return x[size_t(j) * n + i]; }
  int8_t at(int32_t i, int32_t j) const { return x[size_t(j) * n + i]; }
  boolsplit_data data() const {
    return boolsplit_data{n, nv, x.data(), y.data(), survival ? event.data() : nullptr,
                          wt.data()};
  }
};

// 120 rows, x1..x5 at random, x1 with a moderate effect; x6 is 1 on the
// first `planted` rows alone, whose responses are extreme (12 against
// about 0 to 1), or whose times are the first deaths (time 1, the others
// 2 or later). The first `time0` of them die at time 0 instead.
Table planted_group(bool survival, int32_t planted = 4, int32_t planted_weight = 1,
                    int32_t time0 = 0) {
  Table t;
  t.n = 120;
  t.nv = 6;
  t.survival = survival;
  t.x.assign(size_t(t.n) * t.nv, 0);
  t.y.resize(size_t(t.n));
  t.event.assign(size_t(t.n), 1);
  t.wt.assign(size_t(t.n), 1);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int32_t i = 0; i < t.n; ++i) {
    for (int32_t j = 0; j < 5; ++j) t.at(i, j) = u(rng) < 0.5 ? 1 : 0;
    const bool in_planted = i < planted;
    t.at(i, kPlantedColumn) = in_planted ? 1 : 0;
    if (in_planted) t.wt[size_t(i)] = planted_weight;
    if (survival) {
      const double rate = t.at(i, 0) == 1 ? 2.0 : 1.0;
      t.y[size_t(i)] = in_planted ? 1.0f : float(2.0 + std::floor(-std::log(u(rng)) * 40.0 / rate));
      if (i < time0) t.y[size_t(i)] = 0.0f;
      t.event[size_t(i)] = in_planted || u(rng) < 0.8 ? 1 : 0;
    } else {
      t.y[size_t(i)] = in_planted ? 12.0f : float(t.at(i, 0) + u(rng));
    }
  }
  return t;
}

boolsplit_options options(const Table& t, int32_t min_group, int32_t min_events,
                          int32_t threads = 1) {
  boolsplit_options o;
  boolsplit_options_default(&o);
  o.survival = t.survival ? 1 : 0;
  o.threads = threads;
  o.min_group = min_group;
  o.min_events = min_events;
  return o;
}

struct ResultFree {
  void operator()(boolsplit_result* r) const { boolsplit_result_free(r); }
};
using Result = std::unique_ptr<boolsplit_result, ResultFree>;

Result search(const Table& t, const boolsplit_options& o, int32_t expect_status = 0) {
  const boolsplit_data d = t.data();
  boolsplit_result* r = nullptr;
  EXPECT_EQ(boolsplit_search(&d, &o, &r), expect_status) << boolsplit_result_message(r);
  return Result(r);
}

// What one group of a model holds: its weight and the weight of its
// events at times other than 0 (the events the log-rank sums count).
struct Held {
  int64_t weight = 0, events = 0;
};

// The groups (value 0, value 1) of the rows under a model's lists.
std::vector<int32_t> groups_of(const Table& t, const std::vector<int32_t>& l1,
                               const std::vector<int32_t>& l0) {
  std::vector<int32_t> x(t.x.begin(), t.x.end()), codes(size_t(t.n));
  EXPECT_EQ(boolsplit_classify_rows(t.n, t.nv, x.data(), t.y.data(), t.wt.data(), l1.data(),
                                    l0.data(), BOOLSPLIT_LIST_LEN, codes.data()),
            0);
  return codes;
}

std::vector<Held> held(const Table& t, const std::vector<int32_t>& codes) {
  std::vector<Held> h(2);
  for (int32_t i = 0; i < t.n; ++i) {
    const int32_t g = codes[size_t(i)];
    if (g != BOOLSPLIT_GROUP_0 && g != BOOLSPLIT_GROUP_1) continue;
    Held& into = h[g == BOOLSPLIT_GROUP_1 ? 1 : 0];
    into.weight += t.wt[size_t(i)];
    if (t.survival && t.event[size_t(i)] == 1 && t.y[size_t(i)] != 0.0f) into.events += t.wt[size_t(i)];
  }
  return h;
}

// The best expression of `size` as output lists (-1 after them); false
// when there is none.
bool model_lists(const boolsplit_result* r, int32_t size, std::vector<int32_t>& l1,
                 std::vector<int32_t>& l0) {
  l1.assign(BOOLSPLIT_LIST_LEN, -1);
  l0.assign(BOOLSPLIT_LIST_LEN, -1);
  return boolsplit_result_model(r, size, l1.data(), l0.data(), nullptr) == 1;
}

// The planted rows make one group of the model, every other row the other.
bool isolates_planted(const Table& t, const std::vector<int32_t>& codes) {
  const int32_t planted_group = codes[0];
  for (int32_t i = 0; i < t.n; ++i) {
    if ((codes[size_t(i)] == planted_group) != (t.at(i, kPlantedColumn) == 1)) return false;
  }
  return planted_group == BOOLSPLIT_GROUP_0 || planted_group == BOOLSPLIT_GROUP_1;
}

TEST(Floors, APlantedGroupOfFourRowsIsFoundOnlyBelowTheFloors) {
  struct Case {
    const char* about;
    bool survival;
    int32_t planted_weight, time0;
    int32_t min_group, min_events;
    bool found;
  };
  const Case cases[] = {
      {"regression, no floor", false, 1, 0, 0, 0, true},
      {"regression, a floor of the group's weight", false, 1, 0, 4, 0, true},
      {"regression, a floor above it", false, 1, 0, 5, 0, false},
      {"regression: weights count, not rows", false, 3, 0, 12, 0, true},
      {"regression: a floor above the weight of four rows of 3", false, 3, 0, 13, 0, false},
      {"regression: the events floor is not read", false, 1, 0, 0, 1000, true},
      {"survival, no floor", true, 1, 0, 0, 0, true},
      {"survival, a group floor of the group's weight", true, 1, 0, 4, 0, true},
      {"survival, a group floor above it", true, 1, 0, 5, 0, false},
      {"survival, an events floor of its events", true, 1, 0, 0, 4, true},
      {"survival, an events floor above them", true, 1, 0, 0, 5, false},
      {"survival: weighted events", true, 2, 0, 0, 8, true},
      {"survival: weighted events above the floor", true, 2, 0, 0, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.about);
    const Table t = planted_group(c.survival, 4, c.planted_weight, c.time0);
    const Result r = search(t, options(t, c.min_group, c.min_events));
    boolsplit_summary s;
    ASSERT_EQ(boolsplit_result_summary(r.get(), &s), 1);
    ASSERT_GE(s.chosen_size, 1);  // a split is found either way
    std::vector<int32_t> l1, l0;
    ASSERT_TRUE(model_lists(r.get(), 1, l1, l0));
    EXPECT_EQ(isolates_planted(t, groups_of(t, l1, l0)), c.found);
    // every best of every size (the chosen model among them) holds the floors
    const int32_t min_events = c.survival ? c.min_events : 0;
    for (int32_t size = 1; size <= BOOLSPLIT_MAX_MODEL; ++size) {
      if (!model_lists(r.get(), size, l1, l0)) continue;
      for (const Held& h : held(t, groups_of(t, l1, l0))) {
        EXPECT_GE(h.weight, c.min_group) << "size " << size;
        EXPECT_GE(h.events, min_events) << "size " << size;
      }
    }
    const int64_t meeting = boolsplit_result_floor_passes(r.get());
    if (c.min_group == 0 && min_events == 0) {
      EXPECT_EQ(meeting, s.candidates);
    } else {
      EXPECT_GT(meeting, 0);
      EXPECT_LT(meeting, s.candidates);
    }
  }
}

// Six planted deaths, the first two at time 0: the log-rank sums count
// four of them.
TEST(Floors, EventsAtTimeZeroDoNotCount) {
  const Table t = planted_group(true, 6, 1, 2);
  for (const auto& [min_events, found] : {std::pair{4, true}, std::pair{5, false}}) {
    SCOPED_TRACE(min_events);
    const Result r = search(t, options(t, 0, min_events));
    std::vector<int32_t> l1, l0;
    ASSERT_TRUE(model_lists(r.get(), 1, l1, l0));
    EXPECT_EQ(isolates_planted(t, groups_of(t, l1, l0)), found);
  }
}

// Whatever the floors, the outputs are those of one thread: the thread
// counts of one process, on both kinds of data and both floors.
TEST(Floors, EveryThreadCountGivesTheSameOutputs) {
  for (const bool survival : {false, true}) {
    const Table t = planted_group(survival);
    for (const auto& [min_group, min_events] : {std::pair{5, 0}, std::pair{0, 5}, std::pair{9, 3}}) {
      SCOPED_TRACE(std::to_string(survival) + " " + std::to_string(min_group) + " " +
                   std::to_string(min_events));
      const Result one = search(t, options(t, min_group, min_events, 1));
      boolsplit_summary a;
      boolsplit_result_summary(one.get(), &a);
      std::vector<int64_t> ha(BOOLSPLIT_HIST_LEN), hb(BOOLSPLIT_HIST_LEN);
      boolsplit_result_histogram(one.get(), ha.data(), nullptr);
      for (const int32_t threads : {2, 3, 8}) {
        const Result many = search(t, options(t, min_group, min_events, threads));
        boolsplit_summary b;
        boolsplit_result_summary(many.get(), &b);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << threads << " threads";
        boolsplit_result_histogram(many.get(), hb.data(), nullptr);
        EXPECT_EQ(ha, hb) << threads << " threads";
        EXPECT_EQ(boolsplit_result_floor_passes(one.get()), boolsplit_result_floor_passes(many.get()));
        for (int32_t size = 0; size <= BOOLSPLIT_MAX_MODEL; ++size) {
          std::vector<int32_t> a1, a0, b1, b0;
          ASSERT_EQ(model_lists(one.get(), size, a1, a0), model_lists(many.get(), size, b1, b0));
          EXPECT_EQ(a1, b1) << "size " << size << ", " << threads << " threads";
          EXPECT_EQ(a0, b0) << "size " << size << ", " << threads << " threads";
        }
      }
    }
  }
}

// Mutually exclusive predictors: every candidate that joins two of them
// by AND leaves a group empty, and none of those ever takes a place. A
// group floor of 1 refuses them and changes nothing else: they are
// counted and binned as before.
TEST(Floors, PassesBelowTheFloorsAreCountedAndBinned) {
  for (const bool survival : {false, true}) {
    SCOPED_TRACE(survival);
    Table t = planted_group(survival);
    for (int32_t i = 0; i < t.n; ++i) {
      t.at(i, 3) = i % 3 == 0 ? 1 : 0;
      t.at(i, 4) = i % 3 == 1 ? 1 : 0;
    }
    const Result off = search(t, options(t, 0, 0)), on = search(t, options(t, 1, 0));
    boolsplit_summary a, b;
    boolsplit_result_summary(off.get(), &a);
    boolsplit_result_summary(on.get(), &b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    std::vector<int64_t> ha(BOOLSPLIT_HIST_LEN), hb(BOOLSPLIT_HIST_LEN);
    boolsplit_result_histogram(off.get(), ha.data(), nullptr);
    boolsplit_result_histogram(on.get(), hb.data(), nullptr);
    EXPECT_EQ(ha, hb);
    EXPECT_EQ(boolsplit_result_floor_passes(off.get()), a.candidates);
    EXPECT_LT(boolsplit_result_floor_passes(on.get()), b.candidates);
  }
}

// The automatic penalty: 0.03 x the best single predictor that meets the
// floors, here the best of the data without the planted column.
TEST(Floors, TheAutomaticPenaltyComesFromTheBestSingleThatMeetsThem) {
  for (const bool survival : {false, true}) {
    SCOPED_TRACE(survival);
    const Table t = planted_group(survival);
    std::vector<int32_t> without(t.x.begin(), t.x.begin() + int64_t{t.n} * kPlantedColumn);
    for (int8_t e : t.event) without.push_back(e);
    std::vector<float> y = t.y;
    std::vector<int32_t> wt = t.wt;
    float single = -1.0f;
    ASSERT_EQ(boolsplit_best_single_score(without.data(), y.data(), wt.data(), t.n,
                                          kPlantedColumn, survival ? 1 : 0, &single),
              0);
    const Result floored = search(t, options(t, 5, 0)), free = search(t, options(t, 0, 0));
    boolsplit_summary s, f;
    boolsplit_result_summary(floored.get(), &s);
    boolsplit_result_summary(free.get(), &f);
    EXPECT_EQ(s.penalty, float(double{BOOLSPLIT_AUTO_PENALTY_FACTOR} * double{single}));
    EXPECT_GT(f.penalty, s.penalty);  // the planted column's score is higher
    // a given penalty is too large above half that best single
    boolsplit_options o = options(t, 5, 0);
    o.penalty = single * 0.51f;
    const Result refused = search(t, o, 2);
    o.penalty = single * 0.49f;
    const Result allowed = search(t, o, 0);
  }
}

// No pass meets the floors: no split and no model of any size, the
// passes still counted; the fit says why.
TEST(Floors, NoPassMeetingTheFloorsGivesNoSplitAndTheFitSaysWhy) {
  struct Case {
    const char* about;
    bool survival;
    int32_t min_group, min_events;
    std::string message;
  };
  const Case cases[] = {
      {"the weight", false, 61, 0, "no split leaves at least 61 of weight in each group"},
      {"the weight, events not read", false, 61, 7,
       "no split leaves at least 61 of weight in each group"},
      {"weight and events", true, 61, 5,
       "no split leaves at least 61 of weight and 5 events in each group"},
      {"events", true, 0, 200, "no split leaves at least 200 events in each group"},
      {"one event", true, 200, 1, "no split leaves at least 200 of weight and 1 event in each group"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.about);
    const Table t = planted_group(c.survival);
    const Result r = search(t, options(t, c.min_group, c.min_events));
    boolsplit_summary s;
    boolsplit_result_summary(r.get(), &s);
    EXPECT_EQ(s.chosen_size, 0);
    EXPECT_EQ(boolsplit_result_floor_passes(r.get()), 0);
    for (int32_t size = 1; size <= BOOLSPLIT_MAX_MODEL; ++size) {
      EXPECT_EQ(boolsplit_result_model(r.get(), size, nullptr, nullptr, nullptr), 0) << size;
    }
    EXPECT_GT(s.candidates, 0);

    // the fit on the same data and floors
    std::vector<double> y(t.y.begin(), t.y.end()), event(t.event.begin(), t.event.end());
    const boolsplit_fit_data d{t.n, t.nv, t.x.data(), y.data(), c.survival ? event.data() : nullptr,
                               t.wt.data(), nullptr};
    boolsplit_fit_options o;
    boolsplit_fit_options_default(&o);
    o.survival = c.survival ? 1 : 0;
    o.min_group = c.min_group;
    o.min_events = c.min_events;
    boolsplit_fit* fit = nullptr;
    EXPECT_EQ(boolsplit_fit_run(&d, &o, &fit), 0);
    boolsplit_fit_summary fs;
    boolsplit_fit_summary_get(fit, &fs);
    EXPECT_EQ(fs.split_found, 0);
    EXPECT_EQ(fs.floor_candidates, 0);
    EXPECT_EQ(boolsplit_fit_message(fit), c.message);
    EXPECT_EQ(boolsplit_fit_groups(fit, nullptr), 0);
    boolsplit_fit_free(fit);
  }
}

// The validation run searches under the fit's floors: its whole-data
// statistic is the fit's best, not that of the search without them.
TEST(Floors, TheValidationRunSearchesUnderThem) {
  const Table t = planted_group(false);
  std::vector<double> y(t.y.begin(), t.y.end());
  const boolsplit_fit_data d{t.n, t.nv, t.x.data(), y.data(), nullptr, t.wt.data(), nullptr};
  float statistic[2] = {0.0f, 0.0f};
  for (const int32_t min_group : {0, 5}) {
    boolsplit_fit_options o;
    boolsplit_fit_options_default(&o);
    o.min_group = min_group;
    o.permutations = 4;
    boolsplit_fit* fit = nullptr;
    ASSERT_EQ(boolsplit_fit_run(&d, &o, &fit), 0);
    boolsplit_fit_summary s;
    boolsplit_fit_summary_get(fit, &s);
    boolsplit_validation_summary v;
    ASSERT_EQ(boolsplit_fit_validation_summary(fit, &v), 1);
    EXPECT_EQ(v.statistic, float(s.best)) << min_group;
    statistic[min_group == 0 ? 0 : 1] = v.statistic;
    boolsplit_fit_free(fit);
  }
  EXPECT_GT(statistic[0], statistic[1]);
}

}  // namespace
