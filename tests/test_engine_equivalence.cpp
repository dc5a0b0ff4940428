// The fast engine against the reference engine on random whole searches:
// every output of dolum_ (lists, hull, scores, histogram, counts, status,
// floats bit for bit, outputs a search must leave alone included) is the
// same. The searches cover both criteria, missing and odd data values,
// zero, large and negative weights, negative, zero, tied and NaN
// responses, texp 0, 1 and 2, automatic and given penalties (status 2
// among them), mxterm 1 to 4 with several mxsize shapes, nv 0 to 30 and n
// 0 to 5000, each kept small enough for the reference engine.
//
// BOOLSPLIT_EQUIV_CASES=<count> runs that many random searches (longer
// runs by hand); BOOLSPLIT_EQUIV_SEED=<seed> starts them elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "boolsplit.h"
#include "search/search_engine.h"
#include "support/random_searches.h"

#if defined(__SANITIZE_ADDRESS__)
// The frame test below asks for an allocation that cannot succeed.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
constexpr int kDefaultCases = 40;
#elif defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }
constexpr int kDefaultCases = 40;
#else
constexpr int kDefaultCases = 160;
#endif

namespace {

using boolsplit_test::Search;
using boolsplit_test::differences;
using boolsplit_test::env_int;
using boolsplit_test::random_search;


// The search's floors are the fixture's (none unless a test sets them).
void run_engine(Search& s, const boolsplit::SearchEngine& engine,
                const boolsplit::SearchOptions& options = {}) {
  s.prepare_outputs();
  boolsplit::search_with_engine(engine, options, nullptr, s.x.data(), s.y.data(), s.wt.data(),
                                &s.n, &s.nv, &s.nwork, s.lst1.data(), s.lst0.data(),
                                s.hx.data(), s.hy.data(), &s.ichos, &s.pen, &s.ierr, &s.ncand,
                                &s.mxterm, s.mxsize.data(), &s.best, s.hist.data(), &s.binw,
                                &s.texp, &s.isurv, boolsplit::Floors{s.min_group, s.min_events});
}

// Runs the random searches of one configuration of the fast engine (with
// random floors: `floors`).
void compare_random_searches(uint32_t first_seed, int cases,
                             const boolsplit::SearchOptions& options = {}, bool floors = false) {
  int statuses[7] = {0, 0, 0, 0, 0, 0, 0};
  int floors_changed = 0;
  for (int c = 0; c < cases; ++c) {
    std::string about;
    const uint32_t seed = first_seed + static_cast<uint32_t>(c);
    Search ref = random_search(seed, about);
    Search free_of_floors = ref;
    if (floors) boolsplit_test::pick_floors(ref, seed, about);
    Search fast = ref;
    run_engine(ref, boolsplit::run_reference_search, options);
    run_engine(fast, boolsplit::single_thread_engine(), options);
    ASSERT_EQ(differences(ref, fast), "") << about;
    if (ref.ierr >= 0 && ref.ierr <= 6) ++statuses[ref.ierr];
    if (floors) {
      run_engine(free_of_floors, boolsplit::single_thread_engine(), options);
      if (!differences(ref, free_of_floors).empty()) ++floors_changed;
    }
  }
  // The random searches reach the ends they are meant to reach (and the
  // floors change many of them).
  if (cases >= 30) {
    EXPECT_GT(statuses[0], 0);
    EXPECT_GT(statuses[2], 0);
    if (floors) {
      EXPECT_GT(floors_changed, cases / 8);
    }
  }
}

uint32_t first_seed() { return static_cast<uint32_t>(env_int("BOOLSPLIT_EQUIV_SEED", 1)); }
int cases() { return env_int("BOOLSPLIT_EQUIV_CASES", kDefaultCases); }

TEST(EngineEquivalence, RandomSearches) { compare_random_searches(first_seed(), cases()); }

// The same searches with the kernels' baseline variant, and with every
// third pass scored by the literal routines beside the vector lanes.
TEST(EngineEquivalence, RandomSearchesOnTheBaselineKernels) {
  boolsplit::SearchOptions options;
  options.baseline_kernels = true;
  compare_random_searches(first_seed() + 100000, std::max(cases() / 4, 1), options);
}

using boolsplit::KernelVariant;

// Each kernel variant the machine runs, forced in turn (one it does not
// run is reported as skipped): on random searches of both modes the fast
// engine, and the parallel engine on three threads, give the reference
// engine's outputs and those of the baseline kernels, bit for bit.
class EveryKernelVariant : public ::testing::TestWithParam<KernelVariant> {
 protected:
  void SetUp() override {
    if (!boolsplit::machine_runs(GetParam())) {
      GTEST_SKIP() << "this machine does not run the "
                   << boolsplit::kernel_variant_name(GetParam()) << " kernels";
    }
  }
};

TEST_P(EveryKernelVariant, RandomSearchesMatchTheReferenceAndTheBaselineKernels) {
  boolsplit::SearchOptions forced;
  forced.widest_kernels = GetParam();
  ASSERT_EQ(forced.kernels().variant(), GetParam());
  boolsplit::SearchOptions baseline;
  baseline.baseline_kernels = true;
  ASSERT_EQ(baseline.kernels().variant(), KernelVariant::baseline);
  boolsplit::SearchOptions forced_parallel = forced;
  forced_parallel.threads = 3;
  int modes[2] = {0, 0};
  const int count = std::max(cases() / 4, 2);
  for (int c = 0; c < count; ++c) {
    std::string about;
    Search ref = random_search(first_seed() + 700000 + static_cast<uint32_t>(c), about);
    Search base = ref, fast = ref, parallel = ref;
    run_engine(ref, boolsplit::run_reference_search);
    run_engine(base, boolsplit::single_thread_engine(), baseline);
    run_engine(fast, boolsplit::single_thread_engine(), forced);
    run_engine(parallel, boolsplit::parallel_engine(), forced_parallel);
    ASSERT_EQ(differences(ref, fast), "") << about;
    ASSERT_EQ(differences(base, fast), "") << about;
    ASSERT_EQ(differences(ref, parallel), "") << about;
    ++modes[ref.isurv != 0 ? 1 : 0];
  }
  if (count >= 10) {
    EXPECT_GT(modes[0], 0) << "no regression search";
    EXPECT_GT(modes[1], 0) << "no survival search";
  }
}

// Survival searches of unit weights, where the AVX-512 kernels count the
// groups' bits instead of walking every slot: distinct and tied times,
// heavy censoring, events at time 0 and negative times, missing values
// (passes with and without screened slots in one batch), n around one
// word and n of 1 and 2; every output as the reference engine's, and as
// the parallel engine's on three threads.
TEST_P(EveryKernelVariant, UnitWeightSurvivalSearchesMatchTheReference) {
  struct Case {
    const char* what;
    int32_t n;
    int ties;        // times rounded to 1 / ties (0: distinct)
    int censored;    // per 100
    int missing;     // per 100 predictor values
    bool zero_times;
  };
  const Case cases[] = {
      {"distinct times", 301, 0, 20, 0, false},  {"tied times", 250, 1, 30, 0, false},
      {"mostly censored", 200, 0, 90, 0, false}, {"all censored", 90, 0, 100, 0, false},
      {"times 0 and negative", 140, 2, 20, 0, true}, {"missing values", 220, 0, 20, 6, false},
      {"one word", 64, 0, 20, 0, false},         {"one word and one", 65, 1, 25, 0, false},
      {"n 1", 1, 0, 0, 0, false},                {"n 2", 2, 0, 0, 0, false},
  };
  boolsplit::SearchOptions forced;
  forced.widest_kernels = GetParam();
  boolsplit::SearchOptions forced_parallel = forced;
  forced_parallel.threads = 3;
  std::mt19937 rng(8080);
  for (const Case& c : cases) {
    Search s;
    const int32_t nv = 6;
    s.resize(c.n, nv);
    s.isurv = 1;
    s.mxterm = 2;
    s.mxsize = {2, 1};
    for (int32_t i = 1; i <= c.n; ++i) {
      for (int32_t j = 1; j <= nv; ++j) {
        int32_t v = static_cast<int32_t>(rng() % 2);
        if (static_cast<int>(rng() % 100) < c.missing) v = -1;
        s.at(i, j) = v;
      }
      const bool planted = s.at(i, 1) == 1 && s.at(i, 2) == 1;
      float t = -std::log(std::uniform_real_distribution<float>(0.01f, 1.0f)(rng)) *
                (planted ? 4.0f : 10.0f);
      if (c.ties > 0) t = std::floor(t * static_cast<float>(c.ties)) / static_cast<float>(c.ties);
      if (c.zero_times && rng() % 10 == 0) t = rng() % 2 == 0 ? 0.0f : -1.0f;
      s.y[i - 1] = t;
      s.wt[i - 1] = 1;
      s.at(i, nv + 1) = static_cast<int>(rng() % 100) < c.censored ? 0 : 1;
    }
    Search ref = s, fast = s, parallel = s;
    run_engine(ref, boolsplit::run_reference_search);
    run_engine(fast, boolsplit::single_thread_engine(), forced);
    run_engine(parallel, boolsplit::parallel_engine(), forced_parallel);
    EXPECT_EQ(differences(ref, fast), "") << c.what;
    EXPECT_EQ(differences(ref, parallel), "") << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, EveryKernelVariant,
                         ::testing::Values(KernelVariant::baseline, KernelVariant::avx2,
                                           KernelVariant::avx512),
                         [](const auto& info) {
                           return std::string(boolsplit::kernel_variant_name(info.param));
                         });

TEST(EngineEquivalence, RandomSearchesWithLiteralScoringMixedIn) {
  boolsplit::SearchOptions options;
  options.literal_scoring_every = 3;
  compare_random_searches(first_seed() + 200000, std::max(cases() / 4, 1), options);
}

// Under floors on the groups' weight and events, the vector lanes and the
// literal routines count what the reference engine counts.
TEST(EngineEquivalence, RandomSearchesUnderFloors) {
  compare_random_searches(first_seed() + 300000, std::max(cases() / 2, 1), {}, true);
  boolsplit::SearchOptions literal;
  literal.literal_scoring_every = 2;
  compare_random_searches(first_seed() + 400000, std::max(cases() / 4, 1), literal, true);
}

// Stand-ins for the term algebra that fail on some inputs and otherwise do
// the real work. They decide by the list they are given, as the real
// routines do, so both engines meet the same failures.
void trans_failing_on_two_terms(int32_t* n, int32_t* sz, int32_t* mem, int32_t* tot,
                                int32_t* no, int32_t* so, int32_t* mo, int32_t* to,
                                int32_t* status) {
  trans_(n, sz, mem, tot, no, so, mo, to, status);
  // two terms whose members add up to a multiple of 5
  if (*n == 2 && *tot >= 2 && (mem[0] + mem[*tot - 1]) % 5 == 0) *status = 1;
}
void expand_failing_on_three_members(int32_t* a1, int32_t* a2, int32_t* a3, int32_t* a4,
                                     int32_t* a5, int32_t* a6, int32_t* a7, int32_t* a8,
                                     int32_t* a9, int32_t* a10, int32_t* a11, int32_t* a12,
                                     int32_t* a13, int32_t* a14, int32_t* status) {
  expand_(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, status);
  int32_t total = 0;
  for (int32_t t = 0; t < *a1; ++t) total += a2[t];
  if (total == 3 && a3[0] % 3 == 0) *status = 1;
}

// Both engines with failing stand-ins: every output (statuses 3 and 4
// included) agrees.
TEST(EngineEquivalence, RandomSearchesWithFailingTermAlgebra) {
  struct Case {
    boolsplit::TransposeRoutine trans;
    boolsplit::ExpandRoutine expand;
    int32_t status;
  };
  for (const Case& c : {Case{trans_failing_on_two_terms, nullptr, 3},
                        Case{nullptr, expand_failing_on_three_members, 4}}) {
    boolsplit::SearchOptions options;
    options.trans_stand_in = c.trans;
    options.expand_stand_in = c.expand;
    int reached = 0;
    for (int i = 0; i < std::max(cases() / 4, 8); ++i) {
      std::string about;
      Search ref = random_search(first_seed() + 300000 + static_cast<uint32_t>(i), about);
      ref.pen = -1.0f;  // past the first step
      Search fast = ref;
      run_engine(ref, boolsplit::run_reference_search, options);
      run_engine(fast, boolsplit::single_thread_engine(), options);
      ASSERT_EQ(differences(ref, fast), "") << about;
      reached += (ref.ierr == c.status) ? 1 : 0;
    }
    EXPECT_GT(reached, 0) << "status " << c.status << " never reached";
  }
}

// Searches chosen for their ends: the step limit (status 1), a given
// penalty too large (status 2), and the edges of n and nv.
TEST(EngineEquivalence, SearchesThatReachEveryEnd) {
  std::vector<Search> searches;
  {
    // each observation is 1 in exactly one predictor: every step adds one
    // more predictor to the OR until the step limit
    Search s;
    const int32_t nv = 14, per = 3, zeros = 30;
    s.resize(nv * per + zeros, nv);
    for (int32_t j = 1; j <= nv; ++j)
      for (int32_t r = 0; r < per; ++r) {
        s.at((j - 1) * per + r + 1, j) = 1;
        s.y[(j - 1) * per + r] = 1.0f;
      }
    s.mxterm = 2;
    s.mxsize = {1, 1};
    s.pen = 0.0f;
    searches.push_back(s);
    s.isurv = 1;
    for (int32_t i = 1; i <= s.n; ++i) {
      s.y[i - 1] = s.y[i - 1] > 0.0f ? 1.0f + float(i % 5) : 10.0f + float(i % 7);
      s.at(i, nv + 1) = 1;
    }
    searches.push_back(s);
  }
  for (auto [n, nv] : {std::pair{0, 0}, std::pair{0, 4}, std::pair{1, 3}, std::pair{6, 0},
                       std::pair{2, 2}}) {
    for (int32_t isurv : {0, 1}) {
      Search s;
      s.resize(n, nv);
      for (int32_t i = 1; i <= n; ++i) {
        for (int32_t j = 1; j <= nv; ++j) s.at(i, j) = (i + j) % 2;
        s.y[i - 1] = float(i);
        s.at(i, nv + 1) = 1;
      }
      s.isurv = isurv;
      s.mxterm = 2;
      s.mxsize = {2, 2};
      searches.push_back(s);
      s.pen = 5.0f;
      searches.push_back(s);
    }
  }
  // Many predictors: term sets beyond one word (70), and beyond what the
  // direct term algebra holds, which leaves them to trans_ and expand_ (260).
  for (int32_t nv : {70, 260}) {
    Search s;
    s.resize(30, nv);
    std::mt19937 rng(static_cast<uint32_t>(nv));
    for (int32_t i = 1; i <= s.n; ++i) {
      for (int32_t j = 1; j <= nv; ++j) s.at(i, j) = static_cast<int32_t>(rng() & 1u);
      s.y[i - 1] = float(s.at(i, nv) + s.at(i, nv - 1)) + float(i % 3);
    }
    s.mxterm = 2;
    s.mxsize = {1, 1};
    searches.push_back(s);
  }
  int32_t seen[7] = {0, 0, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < searches.size(); ++i) {
    Search ref = searches[i];
    Search fast = searches[i];
    run_engine(ref, boolsplit::run_reference_search);
    run_engine(fast, boolsplit::single_thread_engine());
    EXPECT_EQ(differences(ref, fast), "") << "search " << i;
    if (ref.ierr >= 0 && ref.ierr <= 6) ++seen[ref.ierr];
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);
}

// Survival data whose rows come in descending order of time (ties
// among them): the fast engine sorts the times its own way, the literal
// routine with its quicksort; the statistics agree bit for bit.
TEST(EngineEquivalence, SurvivalRowsInDescendingOrderOfTime) {
  int tried = 0;
  for (uint32_t seed = 1; tried < 12 && seed < 400; ++seed) {
    std::string about;
    Search s = random_search(first_seed() + 600000 + seed, about);
    if (s.isurv == 0 || s.n < 20) continue;
    ++tried;
    std::vector<int32_t> order(static_cast<size_t>(s.n));
    for (int32_t i = 0; i < s.n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      return std::floor(s.y[a]) > std::floor(s.y[b]);
    });
    Search sorted = s;
    for (int32_t i = 0; i < s.n; ++i) {
      sorted.y[i] = std::floor(s.y[order[i]]);
      sorted.wt[i] = s.wt[order[i]];
      for (int32_t j = 1; j <= s.nv + 1; ++j) sorted.at(i + 1, j) = s.at(order[i] + 1, j);
    }
    Search ref = sorted;
    run_engine(ref, boolsplit::run_reference_search);
    run_engine(sorted, boolsplit::single_thread_engine());
    EXPECT_EQ(differences(ref, sorted), "") << about;
  }
  EXPECT_EQ(tried, 12);
}

// The order-free filter of the sum-of-squares passes (score_filter.h).
// Every pass it decides is recorded from the top of its interval instead
// of its exact value, so these tests compare every output with the
// reference engine's, filter on and off, and read the search's counts of
// how its passes were scored.
struct Counted {
  boolsplit::FilterCounts counts;
  // passes the filter saw
  int64_t filtered() const { return counts.decided + counts.undecided + counts.fallback; }
  double ordered_share() const {
    return static_cast<double>(counts.ordered) / static_cast<double>(std::max<int64_t>(counts.lanes, 1));
  }
};

Counted run_counted(Search& s, const boolsplit::SearchEngine& engine,
                    boolsplit::SearchOptions options = {}) {
  Counted c;
  options.filter_counts = &c.counts;
  run_engine(s, engine, options);
  return c;
}

// Random searches of both modes (missing values, weights, the balance
// exponent, every penalty kind): the filter on one thread and on three,
// and the ordered kernels alone, give the reference outputs. Survival
// passes never reach the filter: all of them are scored by the log-rank
// walk (or the literal routine). The share of regression passes the
// ordered kernel scored is reported.
TEST(OrderFreeFilter, RandomSearchesGiveTheReferenceOutputsWithTheFilterOnAndOff) {
  boolsplit::SearchOptions off;
  off.order_free_filter = false;
  boolsplit::SearchOptions threads;
  threads.threads = 3;
  Counted regression;
  int survival_searches = 0;
  for (int c = 0; c < std::max(cases() / 2, 4); ++c) {
    std::string about;
    Search ref = random_search(first_seed() + 800000 + static_cast<uint32_t>(c), about);
    Search on = ref, plain = ref, parallel = ref;
    run_engine(ref, boolsplit::run_reference_search);
    const Counted with = run_counted(on, boolsplit::single_thread_engine());
    const Counted without = run_counted(plain, boolsplit::single_thread_engine(), off);
    run_counted(parallel, boolsplit::parallel_engine(), threads);
    ASSERT_EQ(differences(ref, on), "") << about;
    ASSERT_EQ(differences(ref, plain), "") << about;
    ASSERT_EQ(differences(ref, parallel), "") << about;
    EXPECT_EQ(without.filtered(), 0) << about;
    if (ref.isurv != 0) {
      ++survival_searches;
      EXPECT_EQ(with.filtered(), 0) << about;
      EXPECT_EQ(with.counts.ordered, without.counts.ordered) << about;
    } else {
      regression.counts.add(with.counts);
      EXPECT_LE(with.counts.ordered, without.counts.ordered) << about;
    }
  }
  ASSERT_GT(regression.filtered(), 0);
  EXPECT_GT(survival_searches, 0);
  EXPECT_GT(regression.counts.decided, 0);
  EXPECT_LT(regression.ordered_share(), 1.0);
  std::printf("[ filter   ] random regression searches: %lld vector passes, the filter decided "
              "%lld, left %lld, could not bound %lld; ordered kernel %.4f of the passes\n",
              static_cast<long long>(regression.counts.lanes),
              static_cast<long long>(regression.counts.decided),
              static_cast<long long>(regression.counts.undecided),
              static_cast<long long>(regression.counts.fallback), regression.ordered_share());
}

// A planted regression search: the filter decides nearly every pass and
// the ordered kernel scores a small share of them.
TEST(OrderFreeFilter, APlainSearchLeavesFewPassesToTheOrderedKernel) {
  Search s;
  s.resize(1500, 12);
  std::mt19937 rng(12);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  for (int32_t i = 1; i <= s.n; ++i) {
    for (int32_t j = 1; j <= s.nv; ++j) s.at(i, j) = static_cast<int32_t>(rng() & 1u);
    s.y[i - 1] = float((s.at(i, 1) & s.at(i, 2)) | s.at(i, 3)) + noise(rng);
  }
  s.mxterm = 2;
  s.mxsize = {2, 2};
  Search ref = s;
  run_engine(ref, boolsplit::run_reference_search);
  const Counted c = run_counted(s, boolsplit::single_thread_engine());
  ASSERT_EQ(differences(ref, s), "");
  ASSERT_GT(c.filtered(), 0);
  std::printf("[ filter   ] plain search: %lld vector passes, ordered kernel %.4f of them\n",
              static_cast<long long>(c.counts.lanes), c.ordered_share());
  EXPECT_EQ(c.counts.fallback, 0);
  EXPECT_LT(c.ordered_share(), 0.2);
}

// Searches made to defeat the filter, each a row of the table: passes that
// tie the bests (copies of predictors), scores that all sit on the first
// bin edge with no bin width (a constant response), responses the bound
// cannot cover (NaN, infinite, or so large with large weights that the
// within-group sum leaves float's range). The ordered kernel (or the
// fallback) takes some of their passes, and every output stays the
// reference engine's, on one thread and on four.
TEST(OrderFreeFilter, SearchesThatForceTheOrderedKernel) {
  struct Case {
    const char* name;
    void (*make)(Search& s, std::mt19937& rng);
    bool fallback;  // passes the filter cannot bound at all
  };
  const Case cases_table[] = {
      {"copied predictors tie the bests",
       [](Search& s, std::mt19937& rng) {
         for (int32_t i = 1; i <= s.n; ++i) {
           for (int32_t j = 1; j <= s.nv; j += 2) {
             s.at(i, j) = static_cast<int32_t>(rng() & 1u);
             if (j + 1 <= s.nv) s.at(i, j + 1) = s.at(i, j);
           }
           s.y[i - 1] = float(s.at(i, 1) + s.at(i, 3)) + float(rng() % 3);
         }
       },
       false},
      {"a constant response leaves no bin width",
       [](Search& s, std::mt19937&) {
         for (float& y : s.y) y = 2.5f;
       },
       false},
      {"a NaN response",
       [](Search& s, std::mt19937&) { s.y[s.n / 2] = std::numeric_limits<float>::quiet_NaN(); },
       true},
      {"an infinite response",
       [](Search& s, std::mt19937&) { s.y[3] = std::numeric_limits<float>::infinity(); }, true},
      {"huge responses with large weights",
       [](Search& s, std::mt19937& rng) {
         for (int32_t i = 0; i < s.n; ++i) {
           s.y[i] *= 1e30f;
           s.wt[i] = (rng() % 4 == 0) ? 2000000000 : 1;
         }
       },
       true},
  };
  boolsplit::SearchOptions four;
  four.threads = 4;
  for (const Case& c : cases_table) {
    Search s;
    s.resize(400, 8);
    std::mt19937 rng(31);
    for (int32_t i = 1; i <= s.n; ++i) {
      for (int32_t j = 1; j <= s.nv; ++j) s.at(i, j) = static_cast<int32_t>(rng() & 1u);
      s.y[i - 1] = float(s.at(i, 1) | s.at(i, 2)) + float(rng() % 100) / 50.0f;
    }
    s.mxterm = 2;
    s.mxsize = {2, 1};
    c.make(s, rng);
    Search ref = s, parallel = s;
    run_engine(ref, boolsplit::run_reference_search);
    const Counted one = run_counted(s, boolsplit::single_thread_engine());
    run_counted(parallel, boolsplit::parallel_engine(), four);
    ASSERT_EQ(differences(ref, s), "") << c.name;
    ASSERT_EQ(differences(ref, parallel), "") << c.name;
    ASSERT_GT(one.filtered(), 0) << c.name;
    EXPECT_GT(one.counts.undecided + one.counts.fallback, 0) << c.name;
    if (c.fallback) {
      EXPECT_GT(one.counts.fallback, 0) << c.name;
    }
    EXPECT_GT(one.counts.ordered, 0) << c.name;
    std::printf("[ filter   ] %s: %lld vector passes, undecided %lld, not bounded %lld, ordered "
                "kernel %.4f of them\n",
                c.name, static_cast<long long>(one.counts.lanes),
                static_cast<long long>(one.counts.undecided),
                static_cast<long long>(one.counts.fallback), one.ordered_share());
  }
}

// The frame gives the engine its work area or, when that cannot be had,
// status 6 with every other output as passed.
TEST(FastEngineFrame, AWorkAreaThatCannotBeAllocatedGivesStatus6) {
  Search s;
  s.resize(20, 3);
  for (int32_t i = 1; i <= s.n; ++i) {
    s.at(i, 1) = i % 2;
    s.y[i - 1] = float(i % 3);
  }
  const boolsplit::SearchEngine greedy(
      boolsplit::run_single_thread_search,
      [](const boolsplit::SearchArgs&) { return int64_t{1} << 62; });
  run_engine(s, greedy);
  EXPECT_EQ(s.ierr, 6);
  EXPECT_EQ(s.ncand, boolsplit_test::kFillInt);
  EXPECT_EQ(s.best, boolsplit_test::kFillFloat);
  EXPECT_EQ(s.binw, boolsplit_test::kFillFloat);
  for (int32_t v : s.hist) ASSERT_EQ(v, boolsplit_test::kFillInt);
  for (int32_t v : s.lst1) ASSERT_EQ(v, boolsplit_test::kFillInt);
  EXPECT_EQ(s.hull_points(), 0);
}

// Without the work area the fast engine runs the reference search.
TEST(FastEngineFrame, WithoutItsWorkAreaTheSearchIsStillTheReference) {
  std::string about;
  Search ref = random_search(77, about);
  Search bare = ref;
  run_engine(ref, boolsplit::run_reference_search);
  run_engine(bare, boolsplit::run_single_thread_search);
  EXPECT_EQ(differences(ref, bare), "") << about;
}

// dolum_ itself, called as a host calls it, gives the reference engine's
// outputs.
TEST(FastEngineFrame, DolumGivesTheReferenceOutputs) {
  for (uint32_t seed : {5u, 6u, 7u, 8u}) {
    std::string about;
    Search ref = random_search(first_seed() + 400000 + seed, about);
    Search host = ref;
    run_engine(ref, boolsplit::run_reference_search);
    host.run_host();
    EXPECT_EQ(differences(ref, host), "") << about;
  }
}

}  // namespace
