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
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "boolsplit.h"
#include "driver/search_engine.h"
#include "support/search_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
// The frame test below asks for an allocation that cannot succeed.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
constexpr int kDefaultCases = 40;
#else
constexpr int kDefaultCases = 160;
#endif

namespace {

using boolsplit_test::Search;

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return (v != nullptr && *v != '\0') ? std::atoi(v) : fallback;
}

void run_engine(Search& s, const boolsplit::SearchEngine& engine,
                const boolsplit::SearchOptions& options = {}) {
  s.prepare_outputs();
  boolsplit::search_with_engine(engine, options, nullptr, s.x.data(), s.y.data(), s.wt.data(),
                                &s.n, &s.nv, &s.nwork, s.lst1.data(), s.lst0.data(),
                                s.hx.data(), s.hy.data(), &s.ichos, &s.pen, &s.ierr, &s.ncand,
                                &s.mxterm, s.mxsize.data(), &s.best, s.hist.data(), &s.binw,
                                &s.texp, &s.isurv);
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Empty when every output agrees, else the outputs that differ.
std::string differences(const Search& ref, const Search& fast) {
  std::ostringstream d;
  if (ref.ierr != fast.ierr) d << " ierr " << ref.ierr << "/" << fast.ierr;
  if (ref.ncand != fast.ncand) d << " ncand " << ref.ncand << "/" << fast.ncand;
  if (ref.ichos != fast.ichos) d << " ichos " << ref.ichos << "/" << fast.ichos;
  if (!same_bits(ref.best, fast.best)) d << " best " << ref.best << "/" << fast.best;
  if (!same_bits(ref.pen, fast.pen)) d << " pen " << ref.pen << "/" << fast.pen;
  if (!same_bits(ref.binw, fast.binw)) d << " binw " << ref.binw << "/" << fast.binw;
  if (ref.lst1 != fast.lst1) d << " lst1";
  if (ref.lst0 != fast.lst0) d << " lst0";
  if (ref.hist != fast.hist) d << " hist";
  if (!same_bits(ref.hx, fast.hx)) d << " hx";
  if (!same_bits(ref.hy, fast.hy)) d << " hy";
  return d.str();
}

// Term-set walks of the search's first step, counted with parti_, to keep
// each random search within the reference engine's reach.
int64_t first_step_candidates(int32_t nv, int32_t mxterm, const std::vector<int32_t>& mxsize,
                              int64_t stop_at) {
  int64_t count = 0;
  int32_t k = 1;
  std::vector<int32_t> shape(100, 0), limits(100, 0);
  shape[0] = limits[0] = 1;
  std::vector<int32_t> mem(10000);
  std::vector<int32_t> maxsize = mxsize;
  for (;;) {
    int32_t start = 1, exhausted = 0, reduced = 1, nvar = nv;
    while (count < stop_at) {
      parti_(&nvar, &k, shape.data(), mem.data(), &start, &exhausted, &reduced);
      if (exhausted != 0) break;
      ++count;
    }
    if (count >= stop_at) return count;
    int32_t more = 0;
    windup_(&more, &k, &mxterm, shape.data(), maxsize.data(), limits.data());
    if (more == 0) return count;
  }
}

struct Shape {
  int32_t mxterm;
  std::vector<int32_t> mxsize;
};

const std::vector<Shape> kShapes = {
    {1, {1}},       {2, {1, 1}},       {2, {2, 1}},       {2, {2, 2}},
    {2, {3, 1}},    {2, {3, 3}},       {3, {1, 1, 1}},    {3, {2, 1, 1}},
    {3, {2, 2, 2}}, {3, {3, 2, 1}},    {4, {1, 1, 1, 1}}, {4, {2, 1, 1, 1}},
    {4, {2, 2, 1, 1}}, {4, {2, 2, 2, 2}}};

// One random search; `budget` bounds candidates x observations.
Search random_search(uint32_t seed, std::string& about) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto chance = [&](int per_100) { return pick(0, 99) < per_100; };

  const Shape& shape = kShapes[pick(0, static_cast<int>(kShapes.size()) - 1)];
  int32_t nv = pick(0, 30);
  int64_t candidates = 0;
  for (;;) {
    candidates = first_step_candidates(nv, shape.mxterm, shape.mxsize, 6001);
    if (candidates <= 6000 || nv == 0) break;
    nv = nv * 2 / 3;
  }
  constexpr int64_t kBudget = 1500000;  // candidates x observations per search
  const int64_t most_n = std::min<int64_t>(5000, kBudget / std::max<int64_t>(candidates, 1));
  int32_t n = 0;
  switch (pick(0, 9)) {
    case 0: n = pick(0, 2); break;
    case 1: n = pick(3, 20); break;
    case 2: n = static_cast<int32_t>(most_n); break;
    default: n = pick(3, static_cast<int>(std::max<int64_t>(most_n, 3)));
  }

  Search s;
  s.resize(n, nv);
  s.mxterm = shape.mxterm;
  s.mxsize = shape.mxsize;
  s.isurv = chance(50) ? 1 : 0;
  const int missing = chance(35) ? pick(1, 12) : 0;  // per 100 values
  const bool odd_values = chance(8);
  std::vector<int> p1(std::max(nv, 1));
  for (auto& p : p1) p = pick(15, 85);
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= nv; ++j) {
      int32_t v = pick(0, 99) < p1[j - 1] ? 1 : 0;
      if (pick(0, 99) < missing) v = -1;
      if (odd_values && pick(0, 199) == 0) v = chance(50) ? 2 : -4;
      s.at(i, j) = v;
    }
  // a planted expression of up to two terms of up to two variables
  std::vector<std::vector<int32_t>> planted;
  if (nv >= 1) {
    for (int t = pick(1, 2); t > 0; --t) {
      std::vector<int32_t> term;
      for (int m = pick(1, 2); m > 0; --m) term.push_back(pick(1, nv));
      planted.push_back(term);
    }
  }
  auto holds = [&](int32_t i) {
    for (const auto& term : planted) {
      bool all = true;
      for (int32_t v : term) all = all && s.at(i, v) == 1;
      if (all) return true;
    }
    return false;
  };
  const int weights = pick(0, 5);
  const bool ties = chance(40);
  const float effect = static_cast<float>(pick(0, 4));
  std::normal_distribution<float> noise(0.0f, 1.0f);
  for (int32_t i = 1; i <= n; ++i) {
    int32_t w = 1;
    if (weights == 1) w = pick(0, 3);
    if (weights == 2) w = chance(10) ? 2000000000 : pick(1, 5);
    if (weights == 3) w = pick(-2, 4);
    s.wt[i - 1] = w;
    float y;
    if (s.isurv != 0) {
      const float rate = holds(i) ? 1.0f + effect : 1.0f;
      y = -std::log(std::uniform_real_distribution<float>(0.01f, 1.0f)(rng)) * 10.0f / rate;
      if (ties) y = std::floor(y);
      if (chance(3)) y = 0.0f;
      if (chance(3)) y = -1.0f;
      s.at(i, nv + 1) = chance(25) ? 0 : 1;
    } else {
      y = (holds(i) ? effect : 0.0f) + noise(rng);
      if (ties) y = std::round(y * 2.0f) / 2.0f;
      if (chance(5)) y = -std::fabs(y) - 0.5f;
    }
    s.y[i - 1] = y;
  }
  if (s.isurv == 0 && n > 0 && chance(4)) s.y[pick(0, n - 1)] = std::numeric_limits<float>::quiet_NaN();
  const float texps[] = {0.0f, 1.0f, 2.0f};
  s.texp = texps[pick(0, 2)];
  switch (pick(0, 9)) {
    case 0: s.pen = 0.0f; break;
    case 1: case 2: s.pen = static_cast<float>(pick(1, 30)) / 100.0f; break;
    case 3: s.pen = static_cast<float>(pick(1, 1000)); break;  // often status 2
    default: s.pen = -1.0f;
  }
  std::ostringstream a;
  a << "seed " << seed << ": n " << n << " nv " << nv << " mxterm " << s.mxterm << " mxsize";
  for (int32_t m : s.mxsize) a << " " << m;
  a << (s.isurv ? " survival" : " regression") << " missing " << missing << " weights "
    << weights << " texp " << s.texp << " pen " << s.pen;
  about = a.str();
  return s;
}

// Runs the random searches of one configuration of the fast engine.
void compare_random_searches(uint32_t first_seed, int cases,
                             const boolsplit::SearchOptions& options = {}) {
  int statuses[7] = {0, 0, 0, 0, 0, 0, 0};
  for (int c = 0; c < cases; ++c) {
    std::string about;
    Search ref = random_search(first_seed + static_cast<uint32_t>(c), about);
    Search fast = ref;
    run_engine(ref, boolsplit::run_reference_search, options);
    run_engine(fast, boolsplit::fast_engine(), options);
    ASSERT_EQ(differences(ref, fast), "") << about;
    if (ref.ierr >= 0 && ref.ierr <= 6) ++statuses[ref.ierr];
  }
  // The random searches reach the ends they are meant to reach.
  if (cases >= 30) {
    EXPECT_GT(statuses[0], 0);
    EXPECT_GT(statuses[2], 0);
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

TEST(EngineEquivalence, RandomSearchesWithLiteralScoringMixedIn) {
  boolsplit::SearchOptions options;
  options.literal_scoring_every = 3;
  compare_random_searches(first_seed() + 200000, std::max(cases() / 4, 1), options);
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
      run_engine(fast, boolsplit::fast_engine(), options);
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
    run_engine(fast, boolsplit::fast_engine());
    EXPECT_EQ(differences(ref, fast), "") << "search " << i;
    if (ref.ierr >= 0 && ref.ierr <= 6) ++seen[ref.ierr];
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);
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
      boolsplit::run_fast_search,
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
  run_engine(bare, boolsplit::run_fast_search);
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
