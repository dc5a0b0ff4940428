// The bitset scoring pieces against the literal routines on random data:
// slot bitsets plus ordered group sums against dtaloo_ and crnch_, and the
// log-rank walk against logrnk_, with missing and odd data values, zero,
// large and negative weights, negative, zero and NaN responses, tied and
// zero times, every pass in each of the vector lanes, on every kernel
// variant the machine runs (the others are reported as skipped), and the
// walk also on survival data built for its edge cases, with the events it
// counts for the floors; its quotients against the division. Floats are
// compared bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "boolsplit.h"
#include "core/capacity.h"
#include "core/work_arena.h"
#include "scoring/literal_scores.h"
#include "scoring/logrank_walk.h"
#include "scoring/observation_bitsets.h"
#include "scoring/ordered_group_sums.h"
#include "scoring/score_filter.h"
#include "scoring/simd_dispatch.h"
#include "scoring/weighted_count.h"

namespace {

// The rows split_slots gathers for a pass (large: kept out of the stack).
boolsplit::SplitScratch split_scratch;

using boolsplit::kLanes;

template <class T>
bool same_bits(T a, T b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Random data in row form; the ten pad positions of a row hold `pad`.
struct Data {
  int32_t n = 0, nv = 0;
  std::vector<int32_t> rowform, wt, event;
  std::vector<float> y;
  int32_t stride() const { return nv + boolsplit::kRowPad; }
};

Data random_data(std::mt19937& rng, bool survival) {
  Data d;
  d.n = std::uniform_int_distribution<int32_t>(0, 300)(rng);
  d.nv = std::uniform_int_distribution<int32_t>(1, 8)(rng);
  const int missing_per_100 = rng() % 2 == 0 ? 0 : 10;
  const int odd_per_100 = rng() % 4 == 0 ? 3 : 0;  // values other than 0, 1, -1
  const int32_t pad = rng() % 2 == 0 ? 0 : 7;
  const int weights = static_cast<int>(rng() % 4);
  const bool ties = rng() % 2 == 0;
  d.rowform.assign(static_cast<size_t>(d.n) * d.stride(), pad);
  for (int32_t i = 0; i < d.n; ++i) {
    for (int32_t j = 0; j < d.nv; ++j) {
      const int r = static_cast<int>(rng() % 100);
      int32_t v = static_cast<int32_t>(rng() & 1u);
      if (r < missing_per_100) v = -1;
      else if (r < missing_per_100 + odd_per_100) v = (rng() % 2 == 0) ? 2 : -5;
      d.rowform[static_cast<size_t>(i) * d.stride() + j] = v;
    }
    int32_t w = 1;
    if (weights == 1) w = static_cast<int32_t>(rng() % 4);
    if (weights == 2) w = static_cast<int32_t>(rng() % 7) - 2;
    if (weights == 3) w = rng() % 5 == 0 ? 2000000000 : static_cast<int32_t>(rng() % 3);
    d.wt.push_back(w);
    float y = std::uniform_real_distribution<float>(-1.0f, 20.0f)(rng);
    if (ties) y = std::floor(y / 3.0f);
    if (rng() % 50 == 0) y = 0.0f;
    if (rng() % 50 == 0) y = -0.0f;
    if (!survival && rng() % 200 == 0) y = std::numeric_limits<float>::quiet_NaN();
    d.y.push_back(y);
    d.event.push_back(rng() % 3 == 0 ? 0 : (rng() % 20 == 0 ? 2 : 1));
  }
  return d;
}

struct List {
  std::vector<int32_t> sizes, members;
  int32_t count = 0;
  boolsplit::ScoredList scored() const {
    return {members.data(), sizes.data(), count};
  }
};

// Up to 4 terms of 1..3 members from 1..nv+1 (nv+1: the pad column), now
// and then no terms at all.
List random_list(std::mt19937& rng, int32_t nv) {
  List l;
  l.count = static_cast<int32_t>(rng() % 5);
  std::uniform_int_distribution<int32_t> var(1, nv + 1);
  for (int32_t t = 0; t < l.count; ++t) {
    const int32_t size = 1 + static_cast<int32_t>(rng() % 3);
    l.sizes.push_back(size);
    for (int32_t k = 0; k < size; ++k) l.members.push_back(var(rng));
  }
  l.sizes.reserve(1);
  l.members.reserve(1);
  return l;
}

// The engine's storage for one search, from one block.
struct Work {
  std::vector<unsigned char> block;
  boolsplit::WorkArena arena;
  explicit Work(int64_t bytes) : block(static_cast<size_t>(bytes)), arena(block.data(), bytes) {}
};

using boolsplit::KernelVariant;

// Each variant forced in turn; a variant the machine does not run is
// skipped, never stood in for by another.
class EveryKernel : public ::testing::TestWithParam<KernelVariant> {
 protected:
  void SetUp() override {
    if (!boolsplit::machine_runs(GetParam())) {
      GTEST_SKIP() << "this machine does not run the "
                   << boolsplit::kernel_variant_name(GetParam()) << " kernels";
    }
    ASSERT_EQ(kernels().variant(), GetParam());
  }
  boolsplit::KernelChoice kernels() const { return boolsplit::KernelChoice::at_most(GetParam()); }
};

TEST_P(EveryKernel, GroupSumsMatchDtalooAndCrnch) {
  std::mt19937 rng(404);
  for (int rep = 0; rep < 400; ++rep) {
    Data d = random_data(rng, false);
    dims_[0] = d.stride();
    std::vector<int32_t> slot_obs(std::max(d.n, 1));
    const int32_t slots = boolsplit::regression_slot_order(d.y.data(), d.wt.data(), d.n,
                                                           slot_obs.data());
    Work work(int64_t{1} << 22);
    boolsplit::ObservationBitsets bits;
    bits.take_storage(work.arena, slots, d.nv + 1);
    boolsplit::RegressionSlots reg;
    reg.take_storage(work.arena, slots);
    build_observation_bitsets(bits, d.rowform.data(), d.stride(), slot_obs.data());
    build_regression_slots(reg, d.y.data(), d.wt.data(), slot_obs.data());

    List expr[kLanes], trans[kLanes];
    int32_t lit[kLanes];
    std::vector<uint64_t> groups(2 * kLanes * std::max(bits.words, 1));
    const uint64_t* eg[kLanes];
    const uint64_t* tg[kLanes];
    for (int j = 0; j < kLanes; ++j) {
      expr[j] = random_list(rng, d.nv);
      trans[j] = random_list(rng, d.nv);
      lit[j] = static_cast<int32_t>(rng() & 1u);
      uint64_t* e = groups.data() + (2 * j) * std::max(bits.words, 1);
      uint64_t* t = e + std::max(bits.words, 1);
      const boolsplit::ScoredList ts = trans[j].scored();
      ASSERT_TRUE(split_slots(bits, expr[j].scored(), &ts, lit[j], e, t, split_scratch));
      eg[j] = e;
      tg[j] = t;
    }
    boolsplit::SplitTally tally[kLanes];
    tally_split_lanes(reg, eg, tg, tally, kernels());

    for (int j = 0; j < kLanes; ++j) {
      // dtaloo_'s group slots
      List& e = expr[j];
      List& t = trans[j];
      std::vector<int32_t> ecnt(e.count + 1), tcnt(t.count + 1);
      std::vector<double> esum(e.count + 1), essq(e.count + 1), tsum(t.count + 1),
          tssq(t.count + 1);
      int32_t one = 1, zero = 0;
      dtaloo_(d.rowform.data(), d.y.data(), &d.n, e.members.data(), &e.count, e.sizes.data(),
              t.members.data(), &t.count, t.sizes.data(), &lit[j], d.wt.data(), &one,
              ecnt.data(), esum.data(), essq.data(), tcnt.data(), tsum.data(), tssq.data(),
              &zero);
      const auto clamp = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
      };
      ASSERT_EQ(clamp(tally[j].expr.count), ecnt[e.count]) << rep << " lane " << j;
      ASSERT_EQ(clamp(tally[j].trans.count), tcnt[t.count]) << rep << " lane " << j;
      ASSERT_TRUE(same_bits(tally[j].expr.sum, esum[e.count])) << rep << " lane " << j;
      ASSERT_TRUE(same_bits(tally[j].expr.ssq, essq[e.count])) << rep << " lane " << j;
      ASSERT_TRUE(same_bits(tally[j].trans.sum, tsum[t.count])) << rep << " lane " << j;
      ASSERT_TRUE(same_bits(tally[j].trans.ssq, tssq[t.count])) << rep << " lane " << j;

      // crnch_'s score and counts
      double ewss = 0, ewg = 0, twss = 0, twg = 0, tss = 0;
      int32_t nexp = 0, ntrn = 0, necnt = 0, ntcnt = 0;
      float score = 0.0f;
      crnch_(d.rowform.data(), d.y.data(), &d.n, e.members.data(), &e.count, e.sizes.data(),
             t.members.data(), &t.count, t.sizes.data(), &lit[j], d.wt.data(), &one, &ewss,
             &ewg, &twss, &twg, &zero, esum.data(), tsum.data(), essq.data(), tssq.data(),
             &nexp, &ntrn, &tss, &necnt, &ntcnt, &score);
      int32_t fast_nexp = -1, fast_ntrn = -1;
      const float fast = boolsplit::sum_of_squares_score(tally[j], fast_nexp, fast_ntrn);
      ASSERT_TRUE(same_bits(fast, score)) << rep << " lane " << j << ": " << fast << " vs " << score;
      ASSERT_EQ(fast_nexp, nexp);
      ASSERT_EQ(fast_ntrn, ntrn);
    }
  }
}

// The walk of one batch on the data against logrnk_ (group weights,
// score, and the events that entered its sums, which the floors read),
// lane j scoring expr[j] with literal value lit[j]; then a batch of
// `fewer` passes, which must give the same first results and write none
// past them (the sanitizer builds catch a write past the array's end).
void expect_walk_matches_logrnk(Data& d, List* expr, const int32_t* lit,
                                boolsplit::KernelChoice kernels, int32_t fewer,
                                const std::string& what) {
  dims_[0] = d.stride();
  std::vector<int32_t> order(std::max(d.n, 1));
  std::vector<float> times(std::max(d.n, 1));
  // logrnk_'s own sort, as its first call of a search makes it
  {
    List e;
    int32_t one_lit = 1, one = 1, ng0 = 0, ng1 = 0, isort = 0;
    float score = 0;
    logrnk_(d.rowform.data(), d.y.data(), d.event.data(), &d.n, e.members.data(), &e.count,
            e.sizes.data(), &one_lit, d.wt.data(), &one, &ng0, &ng1, &score, &isort,
            order.data(), times.data());
  }
  std::vector<int32_t> slot_obs(std::max(d.n, 1));
  const int32_t slots = boolsplit::logrank_slot_order(order.data(), times.data(), d.wt.data(),
                                                      d.n, slot_obs.data());
  Work work(int64_t{1} << 22);
  boolsplit::ObservationBitsets bits;
  bits.take_storage(work.arena, slots, d.nv + 1);
  boolsplit::LogRankSlots walk;
  walk.take_storage(work.arena, slots);
  build_observation_bitsets(bits, d.rowform.data(), d.stride(), slot_obs.data());
  build_logrank_slots(walk, order.data(), times.data(), d.wt.data(), d.event.data(), d.n);
  ASSERT_TRUE(walk.exact) << what;

  const int64_t words = std::max(bits.words, 1);
  std::vector<uint64_t> groups(2 * kLanes * words);
  const uint64_t* g1[kLanes];
  const uint64_t* g0[kLanes];
  for (int j = 0; j < kLanes; ++j) {
    uint64_t* value_lit = groups.data() + 2 * j * words;
    uint64_t* value_other = value_lit + words;
    ASSERT_TRUE(split_slots(bits, expr[j].scored(), nullptr, lit[j], value_lit, value_other,
                            split_scratch));
    g1[j] = lit[j] == 1 ? value_lit : value_other;
    g0[j] = lit[j] == 1 ? value_other : value_lit;
  }
  boolsplit::LogRankResult result[kLanes];
  logrank_lanes(walk, g1, g0, kLanes, result, kernels);
  for (int j = 0; j < kLanes; ++j) {
    List& e = expr[j];
    int32_t one = 1, ng0 = -1, ng1 = -1, isort = 1, lane_lit = lit[j];
    float score = -1;
    double counted[2] = {-1.0, -1.0};
    boolsplit::logrank_split(d.stride(), d.rowform.data(), d.y.data(), d.event.data(), &d.n,
                             e.members.data(), &e.count, e.sizes.data(), &lane_lit,
                             d.wt.data(), &one, &ng0, &ng1, &score, &isort, order.data(),
                             times.data(), counted);
    ASSERT_EQ(result[j].ng0, ng0) << what << " lane " << j;
    ASSERT_EQ(result[j].ng1, ng1) << what << " lane " << j;
    ASSERT_TRUE(same_bits(result[j].score, score))
        << what << " lane " << j << ": " << result[j].score << " vs " << score;
    ASSERT_EQ(result[j].events0, boolsplit::clamp_to_int32(static_cast<int64_t>(counted[0])))
        << what << " lane " << j;
    ASSERT_EQ(result[j].events1, boolsplit::clamp_to_int32(static_cast<int64_t>(counted[1])))
        << what << " lane " << j;
  }
  std::vector<boolsplit::LogRankResult> first(fewer);
  logrank_lanes(walk, g1, g0, fewer, first.data(), kernels);
  for (int j = 0; j < fewer; ++j) {
    ASSERT_EQ(first[j].ng0, result[j].ng0) << what << " lane " << j << " of " << fewer;
    ASSERT_EQ(first[j].ng1, result[j].ng1) << what << " lane " << j << " of " << fewer;
    ASSERT_EQ(first[j].events1, result[j].events1) << what << " lane " << j << " of " << fewer;
    ASSERT_TRUE(same_bits(first[j].score, result[j].score)) << what << " lane " << j;
  }
}

// The order-free filter against the ordered kernels: on random data (the
// responses also scaled over many orders of magnitude, large weights among
// them, now and then an infinite one) and random passes, the filter's
// counts are the ordered kernel's, and the float score the ordered sums
// give lies in the filter's interval whenever it gives one (that float
// bit for bit when the interval says it is exact). The wider split_slots
// writes the baseline's groups word for word.
TEST_P(EveryKernel, TheFilterIntervalHoldsTheOrderedScore) {
  std::mt19937 rng(505);
  int64_t bounded = 0, narrow = 0, unbounded = 0;
  for (int rep = 0; rep < 400; ++rep) {
    Data d = random_data(rng, false);
    const float scales[] = {1.0f, 1e-30f, 1e-6f, 3e5f, 1e18f, 1e30f};
    const float scale = scales[rng() % 6];
    for (float& y : d.y) y *= scale;
    if (rep % 40 == 7 && d.n > 0) d.y[rng() % d.n] = std::numeric_limits<float>::infinity();
    std::vector<int32_t> slot_obs(std::max(d.n, 1));
    const int32_t slots = boolsplit::regression_slot_order(d.y.data(), d.wt.data(), d.n,
                                                           slot_obs.data());
    Work work(int64_t{1} << 22);
    boolsplit::ObservationBitsets bits;
    bits.take_storage(work.arena, slots, d.nv + 1);
    boolsplit::RegressionSlots reg;
    reg.take_storage(work.arena, slots);
    boolsplit::FilterPlanes planes;
    planes.take_storage(work.arena, slots);
    build_observation_bitsets(bits, d.rowform.data(), d.stride(), slot_obs.data());
    build_regression_slots(reg, d.y.data(), d.wt.data(), slot_obs.data());
    build_filter_planes(planes, reg);

    const int32_t words = std::max(bits.words, 1);
    std::vector<uint64_t> groups(2 * kLanes * words), baseline(2 * words);
    const uint64_t* eg[kLanes];
    const uint64_t* tg[kLanes];
    for (int j = 0; j < kLanes; ++j) {
      const List expr = random_list(rng, d.nv);
      const List trans = random_list(rng, d.nv);
      const int32_t lit = static_cast<int32_t>(rng() & 1u);
      uint64_t* e = groups.data() + (2 * j) * words;
      uint64_t* t = e + words;
      const boolsplit::ScoredList ts = trans.scored();
      const boolsplit::ScoredList* tp = rng() % 4 == 0 ? nullptr : &ts;
      ASSERT_TRUE(split_slots(bits, expr.scored(), tp, lit, e, t, split_scratch, kernels()));
      ASSERT_TRUE(split_slots(bits, expr.scored(), tp, lit, baseline.data(),
                              baseline.data() + words, split_scratch));
      ASSERT_TRUE(std::equal(baseline.begin(), baseline.end(), e)) << rep << " lane " << j;
      eg[j] = e;
      tg[j] = t;
    }
    boolsplit::SplitTally tally[kLanes];
    tally_split_lanes(reg, eg, tg, tally, kernels());
    boolsplit::GridTally grid[kLanes];
    const bool skip[kLanes] = {};
    grid_tally_lanes(reg, planes, eg, tg, skip, kLanes, grid, kernels());
    for (int j = 0; j < kLanes; ++j) {
      ASSERT_EQ(grid[j].count[0], tally[j].expr.count) << rep << " lane " << j;
      ASSERT_EQ(grid[j].count[1], tally[j].trans.count) << rep << " lane " << j;
      int32_t nexp = 0, ntrn = 0;
      const float score = boolsplit::sum_of_squares_score(tally[j], nexp, ntrn);
      boolsplit::ScoreInterval in;
      if (!score_interval(planes, grid[j], in)) {
        ++unbounded;
        continue;
      }
      ++bounded;
      ASSERT_EQ(in.nexp, nexp);
      ASSERT_EQ(in.ntrn, ntrn);
      ASSERT_TRUE(in.lo <= score && score <= in.hi)
          << rep << " lane " << j << ": " << score << " outside [" << in.lo << ", " << in.hi
          << "], scale " << scale;
      if (in.exact) {
        ASSERT_TRUE(same_bits(in.lo, score)) << rep << " lane " << j;
      }
      if (std::isfinite(score) && in.hi - in.lo <= 1e-5f * std::fabs(score) + 1e-30f) ++narrow;
    }
  }
  // Most passes get an interval, most of those a narrow one; groups with
  // infinite or NaN responses, or of sizes past float's range, get none.
  EXPECT_GT(bounded, 2 * unbounded);
  EXPECT_GT(narrow, bounded / 2);
  EXPECT_GT(unbounded, 0);
}

TEST_P(EveryKernel, LogRankWalkMatchesLogrnk) {
  std::mt19937 rng(505);
  for (int rep = 0; rep < 400; ++rep) {
    Data d = random_data(rng, true);
    List expr[kLanes];
    int32_t lit[kLanes];
    for (int j = 0; j < kLanes; ++j) {
      expr[j] = random_list(rng, d.nv);
      lit[j] = static_cast<int32_t>(rng() & 1u);
    }
    expect_walk_matches_logrnk(d, expr, lit, kernels(), 1 + rep % (kLanes - 1),
                               "rep " + std::to_string(rep));
    if (HasFatalFailure()) return;
  }
}

// Survival data built to meet the walk's edge cases: the data of each
// case on one batch of every kind of pass (no terms, single members, AND
// and OR of two, the pad column), with unit weights (the counting walk
// where the machine has it) and otherwise.
TEST_P(EveryKernel, LogRankWalkEdgeCasesMatchLogrnk) {
  // per observation i of n: time, event indicator, weight, x1, x2
  struct Row {
    float time;
    int32_t event, weight, x1, x2;
  };
  struct Case {
    const char* what;
    int32_t n;
    Row (*row)(int32_t i, int32_t n);
  };
  const Case cases[] = {
      {"n 1 with an event", 1, [](int32_t, int32_t) { return Row{3.0f, 1, 1, 1, 0}; }},
      {"n 1 censored", 1, [](int32_t, int32_t) { return Row{3.0f, 0, 1, 0, 1}; }},
      {"n 2 tied events", 2, [](int32_t i, int32_t) { return Row{5.0f, 1, 1, i, 1 - i}; }},
      {"n 2 distinct", 2,
       [](int32_t i, int32_t) { return Row{float(i + 1), 1 - i, 1, i, i}; }},
      {"all censored", 70,
       [](int32_t i, int32_t) { return Row{float(i % 9 + 1), 0, 1, i % 2, i % 3 == 0}; }},
      {"every time tied", 130,
       [](int32_t i, int32_t) { return Row{2.5f, i % 3 != 0, 1, i % 2, i % 5 == 0}; }},
      {"few distinct times", 201,
       [](int32_t i, int32_t) { return Row{float(i % 4 + 1), i % 7 != 0, 1, i % 2, i % 3 == 1}; }},
      {"events only at the shortest time", 97,
       [](int32_t i, int32_t) {
         return Row{i < 10 ? 0.5f : float(i), i < 10, 1, i % 2, i % 4 == 0};
       }},
      {"events at time 0 and the shortest times", 90,
       [](int32_t i, int32_t) {
         return Row{i < 5 ? 0.0f : (i < 12 ? 1.0f : float(i)), i % 3 != 2, 1, i % 2, i < 40};
       }},
      {"groups empty at the long times", 150,
       [](int32_t i, int32_t n) {
         // x1 = 1 only at the short times, x2 = 1 only at the long ones
         return Row{float(i + 1), i % 4 != 3, 1, i < n / 3, i >= n / 2};
       }},
      {"n one word", 64,
       [](int32_t i, int32_t) { return Row{float((i * 37) % 64), i % 5 != 0, 1, i % 2, i % 3 == 0}; }},
      {"n one word less one", 63,
       [](int32_t i, int32_t) { return Row{float((i * 17) % 63) + 0.25f, i % 5 != 0, 1, i % 2, i % 3 == 0}; }},
      {"n one word and one", 65,
       [](int32_t i, int32_t) { return Row{float((i * 29) % 65), i % 5 != 1, 1, i % 2, i % 3 == 0}; }},
      {"ties across words", 300,
       [](int32_t i, int32_t) { return Row{float(i / 50), i % 6 != 0, 1, (i / 3) % 2, i % 7 < 3}; }},
      {"zero weights among unit ones", 150,
       [](int32_t i, int32_t) { return Row{float(i % 40), i % 4 != 0, i % 3 == 0 ? 0 : 1, i % 2, i % 5 < 2}; }},
      {"negative times and odd event values", 120,
       [](int32_t i, int32_t) {
         return Row{i % 11 == 0 ? -1.0f : float(i % 30), i % 13 == 0 ? 2 : i % 3 != 0, 1, i % 2, i % 3 == 0};
       }},
      {"missing predictor values", 140,
       [](int32_t i, int32_t) {
         return Row{float(i % 50), i % 4 != 0, 1, i % 9 == 0 ? -1 : i % 2, i % 3 == 0};
       }},
      {"large weights", 100,
       [](int32_t i, int32_t) {
         return Row{float(i % 25), i % 3 != 0, i % 7 == 0 ? 2000000000 : 1, i % 2, i % 3 == 0};
       }},
      {"weights 0 to 3", 180,
       [](int32_t i, int32_t) { return Row{float(i % 45), i % 4 != 0, i % 4, i % 2, i % 5 < 2}; }},
  };
  // the passes of the batch: members 1, 2 and the pad column 3
  auto list = [](std::vector<int32_t> sizes, std::vector<int32_t> members) {
    List l;
    l.count = static_cast<int32_t>(sizes.size());
    l.sizes = sizes;
    l.members = members;
    l.sizes.reserve(1);
    l.members.reserve(1);
    return l;
  };
  List expr[kLanes] = {list({}, {}),         list({1}, {1}),      list({1}, {2}),
                       list({2}, {1, 2}),    list({1, 1}, {1, 2}), list({1}, {3}),
                       list({1}, {1}),       list({2}, {2, 1})};
  const int32_t lit[kLanes] = {1, 1, 0, 1, 0, 1, 0, 0};
  for (const Case& c : cases) {
    Data d;
    d.n = c.n;
    d.nv = 2;
    d.rowform.assign(static_cast<size_t>(d.n) * d.stride(), 0);
    for (int32_t i = 0; i < d.n; ++i) {
      const Row r = c.row(i, d.n);
      d.y.push_back(r.time);
      d.event.push_back(r.event);
      d.wt.push_back(r.weight);
      d.rowform[static_cast<size_t>(i) * d.stride()] = r.x1;
      d.rowform[static_cast<size_t>(i) * d.stride() + 1] = r.x2;
    }
    for (int32_t fewer : {1, kLanes - 1}) {
      expect_walk_matches_logrnk(d, expr, lit, kernels(), fewer, c.what);
      if (HasFatalFailure()) return;
    }
  }
}

// The walk's quotients of whole numbers are the correctly rounded ones:
// every x / b for b up to 600 and x up to 2 b, and random pairs up to the
// walk's bounds (x < 2^52, b < 2^50), against the division.
TEST(LogRankWalk, QuotientsOfWholeNumbersAreCorrectlyRounded) {
  std::vector<double> x, b;
  for (int32_t divisor = 1; divisor <= 600; ++divisor) {
    for (int32_t dividend = 0; dividend <= 2 * divisor; ++dividend) {
      x.push_back(dividend);
      b.push_back(divisor);
    }
  }
  std::mt19937_64 rng(77);
  for (int i = 0; i < 200000; ++i) {
    const int bits_b = 1 + static_cast<int>(rng() % 50);
    const int bits_x = 1 + static_cast<int>(rng() % 52);
    const uint64_t divisor = std::max<uint64_t>(1, rng() >> (64 - bits_b));
    b.push_back(static_cast<double>(divisor));
    x.push_back(static_cast<double>(rng() >> (64 - bits_x)));
  }
  for (const double far : {1125899906842623.0, 1125899906842621.0, 562949953421313.0}) {
    for (const double top : {4503599627370495.0, 4503599627370494.0, 1.0, 0.0}) {
      x.push_back(top);
      b.push_back(far);
    }
  }
  while (x.size() % kLanes != 0) {
    x.push_back(1.0);
    b.push_back(3.0);
  }
  double y[kLanes], q[kLanes];
  for (size_t at = 0; at < x.size(); at += kLanes) {
    for (int j = 0; j < kLanes; ++j) y[j] = 1.0 / b[at + j];
    boolsplit::exact_quotients(&x[at], &b[at], y, q);
    for (int j = 0; j < kLanes; ++j) {
      ASSERT_TRUE(same_bits(q[j], x[at + j] / b[at + j]))
          << x[at + j] << " / " << b[at + j] << ": " << q[j];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, EveryKernel,
                         ::testing::Values(KernelVariant::baseline, KernelVariant::avx2,
                                           KernelVariant::avx512),
                         [](const auto& info) {
                           return std::string(boolsplit::kernel_variant_name(info.param));
                         });

// The choice of kernels: never wider than asked, exactly what was asked
// wherever the machine runs it, the baseline when that is requested, and
// only ever a variant the machine runs, whatever value it is given.
TEST(KernelDispatch, ChoosesTheWidestVariantTheMachineRunsUpToTheOneAsked) {
  const KernelVariant widest_run = boolsplit::machine_runs(KernelVariant::avx512)
                                       ? KernelVariant::avx512
                                       : boolsplit::machine_runs(KernelVariant::avx2)
                                             ? KernelVariant::avx2
                                             : KernelVariant::baseline;
  EXPECT_TRUE(boolsplit::machine_runs(KernelVariant::baseline));
  struct Case {
    KernelVariant asked;
    KernelVariant chosen;
  };
  const KernelVariant avx2_or_less = boolsplit::machine_runs(KernelVariant::avx2)
                                         ? KernelVariant::avx2
                                         : KernelVariant::baseline;
  for (const Case& c : {Case{KernelVariant::baseline, KernelVariant::baseline},
                        Case{KernelVariant::avx2, avx2_or_less},
                        Case{KernelVariant::avx512, widest_run},
                        Case{static_cast<KernelVariant>(-1), KernelVariant::baseline},
                        Case{static_cast<KernelVariant>(99), widest_run}}) {
    const KernelVariant got = boolsplit::KernelChoice::at_most(c.asked).variant();
    EXPECT_EQ(got, c.chosen) << "asked " << static_cast<int>(c.asked);
    EXPECT_TRUE(boolsplit::machine_runs(got));
  }
  EXPECT_EQ(boolsplit::KernelChoice::automatic(false).variant(), widest_run);
  EXPECT_EQ(boolsplit::KernelChoice::automatic(true).variant(), KernelVariant::baseline);
  EXPECT_EQ(boolsplit::KernelChoice::automatic(true, KernelVariant::avx512).variant(),
            KernelVariant::baseline);
  EXPECT_EQ(boolsplit::KernelChoice::automatic(false, KernelVariant::avx2).variant(),
            avx2_or_less);
  EXPECT_EQ(boolsplit::KernelChoice().variant(), KernelVariant::baseline);
}

#if defined(__x86_64__)
// The processor and system probe agrees with the compiler's own (which
// also asks the system which register state it saves).
TEST(KernelDispatch, TheProbeAgreesWithTheCompilersFeatureTest) {
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") &&
                     __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
  EXPECT_EQ(boolsplit::machine_runs(KernelVariant::avx2), avx2);
  EXPECT_EQ(boolsplit::machine_runs(KernelVariant::avx512), avx512);
  EXPECT_EQ(boolsplit::machine_counts_lane_bits(),
            avx512 && __builtin_cpu_supports("avx512vpopcntdq"));
}
#endif

// A member outside the variables that have bitsets is refused, not read.
TEST(SplitSlots, RefusesMembersWithoutBitsets) {
  Work work(1 << 16);
  boolsplit::ObservationBitsets bits;
  bits.take_storage(work.arena, 3, 2);
  const std::vector<int32_t> rowform(3 * 12, 1);
  const std::vector<int32_t> slot_obs = {0, 1, 2};
  build_observation_bitsets(bits, rowform.data(), 12, slot_obs.data());
  uint64_t first = 7, second = 7;
  for (int32_t member : {0, 3, -1}) {
    const int32_t sizes[] = {1};
    const int32_t members[] = {member};
    EXPECT_FALSE(split_slots(bits, {members, sizes, 1}, nullptr, 1, &first, &second, split_scratch));
    EXPECT_EQ(first, 7u);
  }
  const int32_t sizes[] = {1};
  const int32_t members[] = {2};
  EXPECT_TRUE(split_slots(bits, {members, sizes, 1}, nullptr, 1, &first, &second, split_scratch));
  EXPECT_EQ(first, 7u);  // all three slots satisfy x2 = 1
  EXPECT_EQ(second, 0u);
}

}  // namespace
