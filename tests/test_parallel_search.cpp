// The parallel engine against dolum_: random whole searches of both modes
// (missing values, weights, every penalty kind, status 2 among them) at
// several thread counts, every output compared bit for bit; progress calls
// and cancellation on one thread, several and the reference fallback;
// dolum_'s engine on the calling thread alone. Run under ThreadSanitizer
// as well (make test-tsan).
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "boolsplit_search.h"
#include "search/process_group.h"
#include "search/search_engine.h"
#include "support/random_searches.h"

namespace {

using boolsplit_test::differences;
using boolsplit_test::env_int;
using boolsplit_test::random_search;
using boolsplit_test::Search;

// The fixture's floors are the search's.
void run_parallel(Search& s, const boolsplit::SearchOptions& options,
                  const boolsplit::SearchEngine& engine = boolsplit::parallel_engine()) {
  s.prepare_outputs();
  boolsplit::search_with_engine(engine, options, nullptr, s.x.data(), s.y.data(), s.wt.data(),
                                &s.n, &s.nv, &s.nwork, s.lst1.data(), s.lst0.data(),
                                s.hx.data(), s.hy.data(), &s.ichos, &s.pen, &s.ierr, &s.ncand,
                                &s.mxterm, s.mxsize.data(), &s.best, s.hist.data(), &s.binw,
                                &s.texp, &s.isurv, boolsplit::Floors{s.min_group, s.min_events});
}

#if defined(__SANITIZE_THREAD__)
constexpr int kDefaultCases = 12;
#else
constexpr int kDefaultCases = 60;
#endif

TEST(ParallelSearch, EveryThreadCountGivesTheOutputsOfDolum) {
  const int cases = env_int("BOOLSPLIT_EQUIV_CASES", kDefaultCases);
  int statuses[8] = {};
  for (int c = 0; c < cases; ++c) {
    std::string about;
    Search host = random_search(700000 + static_cast<uint32_t>(c), about);
    Search base = host;
    host.run_host();
    if (host.ierr >= 0 && host.ierr < 8) ++statuses[host.ierr];
    // 0: the count the work is worth (search/thread_rule.h)
    for (int32_t threads : {1, 2, 3, 7, 16, 0}) {
      Search par = base;
      boolsplit::SearchOptions options;
      options.threads = threads;
      run_parallel(par, options);
      ASSERT_EQ(differences(host, par), "") << about << " threads " << threads;
    }
  }
  if (cases >= 30) {
    EXPECT_GT(statuses[0], 0);
    EXPECT_GT(statuses[2], 0);
  }
}

// The order-free filter in the chunks: each chunk decides its passes by
// the bests merged before it starts, which depend on how the threads run;
// the outputs may not. With the filter on at several thread counts, and
// off, under random floors half the time, every output is the reference
// engine's.
TEST(ParallelSearch, TheFilterGivesTheReferenceOutputsAtEveryThreadCount) {
  const int cases = env_int("BOOLSPLIT_EQUIV_CASES", kDefaultCases) / 2;
  int64_t decided = 0;
  for (int c = 0; c < cases; ++c) {
    std::string about;
    const uint32_t seed = 710000 + static_cast<uint32_t>(c);
    Search ref = random_search(seed, about);
    if (c % 2 == 1) boolsplit_test::pick_floors(ref, seed, about);
    Search base = ref;
    run_parallel(ref, {}, boolsplit::run_reference_search);
    for (int32_t threads : {2, 5, 16}) {
      for (bool filter : {true, false}) {
        if (!filter && threads != 5) continue;
        Search par = base;
        boolsplit::SearchOptions options;
        boolsplit::FilterCounts counts;
        options.threads = threads;
        options.order_free_filter = filter;
        options.filter_counts = &counts;
        run_parallel(par, options);
        ASSERT_EQ(differences(ref, par), "") << about << " threads " << threads
                                             << (filter ? "" : ", no filter");
        if (!filter) {
          EXPECT_EQ(counts.decided + counts.undecided + counts.fallback, 0);
        }
        decided += counts.decided;
      }
    }
  }
  if (cases >= 10) {
    EXPECT_GT(decided, 0);
  }
}

// Under floors the chunks keep only the passes that meet them, and the
// merge gives the reference engine's outputs for every thread count.
TEST(ParallelSearch, EveryThreadCountUnderFloorsGivesTheReferenceOutputs) {
  const int cases = env_int("BOOLSPLIT_EQUIV_CASES", kDefaultCases) / 2;
  for (int c = 0; c < cases; ++c) {
    std::string about;
    const uint32_t seed = 750000 + static_cast<uint32_t>(c);
    Search ref = random_search(seed, about);
    boolsplit_test::pick_floors(ref, seed, about);
    Search base = ref;
    run_parallel(ref, boolsplit::SearchOptions{}, boolsplit::SearchEngine(boolsplit::run_reference_search));
    for (int32_t threads : {1, 2, 3, 7, 16}) {
      Search par = base;
      boolsplit::SearchOptions options;
      options.threads = threads;
      run_parallel(par, options);
      ASSERT_EQ(differences(ref, par), "") << about << " threads " << threads;
    }
  }
}

// Searches of data without a signal run many steps, each expanding its
// candidates by the definitions of the step before; what a thread keeps of
// one candidate's expansions for the next (cleared where a shape or a
// chunk starts) must leave dolum_'s and the reference engine's outputs at
// every thread count.
struct StepLog {
  int32_t steps = 0;
};
// The parallel engine, noting the steps it ran in the options' user data.
void parallel_noting_steps(boolsplit::SearchContext& ctx, const boolsplit::SearchArgs& args,
                           boolsplit::PerCallArrays& arrays) {
  boolsplit::run_parallel_search(ctx, args, arrays);
  static_cast<StepLog*>(ctx.options.progress_user)->steps = ctx.state.step;
}

TEST(ParallelSearch, SearchesOfManyStepsGiveTheReferenceOutputsAtEveryThreadCount) {
  struct Case {
    int32_t n, nv, mxterm;
    std::vector<int32_t> mxsize;
    int32_t isurv;
    uint32_t seed;
  };
  const std::vector<Case> cases = {
      {300, 12, 2, {2, 2}, 0, 11}, {300, 10, 2, {2, 2}, 1, 12},
      {250, 10, 3, {2, 1, 1}, 0, 13}, {200, 8, 2, {3, 2}, 0, 14}};
  int32_t shortest = boolsplit::kMaxSteps;
  for (const Case& c : cases) {
    Search base;
    base.resize(c.n, c.nv);
    base.mxterm = c.mxterm;
    base.mxsize = c.mxsize;
    base.isurv = c.isurv;
    std::mt19937 rng(c.seed);
    std::uniform_real_distribution<float> unit(0.01f, 1.0f);
    for (int32_t i = 1; i <= c.n; ++i) {
      for (int32_t j = 1; j <= c.nv; ++j) base.at(i, j) = static_cast<int32_t>(rng() & 1u);
      base.y[i - 1] = c.isurv != 0 ? -std::log(unit(rng)) : unit(rng);
      if (c.isurv != 0) base.at(i, c.nv + 1) = unit(rng) < 0.2f ? 0 : 1;
    }
    const std::string about = "n " + std::to_string(c.n) + " nv " + std::to_string(c.nv) +
                              " seed " + std::to_string(c.seed);
    Search ref = base;
    run_parallel(ref, boolsplit::SearchOptions{},
                 boolsplit::SearchEngine(boolsplit::run_reference_search));
    Search host = base;
    host.run_host();
    ASSERT_EQ(differences(ref, host), "") << about << " dolum_";
    for (int32_t threads : {1, 2, 7}) {
      Search par = base;
      StepLog log;
      boolsplit::SearchOptions options;
      options.threads = threads;
      options.progress_user = &log;
      run_parallel(par, options,
                   boolsplit::SearchEngine(parallel_noting_steps, boolsplit::fast_search_work_bytes));
      ASSERT_EQ(differences(ref, par), "") << about << " threads " << threads;
      shortest = std::min(shortest, log.steps);
    }
  }
  EXPECT_GE(shortest, 5);  // the data do make every search run long
}

// A search long enough to be stopped: many candidates, and rows enough
// that it lasts several progress intervals even on the widest kernels
// (fewer predictors for the reference engine, which is slower).
Search long_search(int32_t nv = 40) {
  Search s;
  s.resize(4000, nv);
  std::mt19937 rng(3);
  for (int32_t i = 1; i <= s.n; ++i) {
    for (int32_t j = 1; j <= s.nv; ++j) s.at(i, j) = static_cast<int32_t>(rng() % 2);
    s.y[i - 1] = float(s.at(i, 1) + s.at(i, 2) * s.at(i, 3)) + float(rng() % 100) / 50.0f;
  }
  s.mxterm = 2;
  s.mxsize = {2, 2};
  return s;
}

// The ways a search meets the caller's flag and progress calls: the fast
// engine on the calling thread alone, on several threads, and the
// reference engine it falls back to without its work area (as for data
// too sparse for bitsets).
struct Mode {
  const char* what;
  boolsplit::SearchEngine engine;
  int32_t threads;
  int32_t nv;
};
const Mode kModes[] = {
    {"one thread", boolsplit::parallel_engine(), 1, 40},
    {"three threads", boolsplit::parallel_engine(), 3, 40},
    {"the reference fallback", boolsplit::SearchEngine(boolsplit::run_parallel_search), 3, 20},
};

void run_mode(Search& s, const Mode& m, boolsplit::SearchOptions options) {
  s.prepare_outputs();
  options.threads = m.threads;
  boolsplit::search_with_engine(m.engine, options, nullptr, s.x.data(), s.y.data(),
                                s.wt.data(), &s.n, &s.nv, &s.nwork, s.lst1.data(),
                                s.lst0.data(), s.hx.data(), s.hy.data(), &s.ichos, &s.pen,
                                &s.ierr, &s.ncand, &s.mxterm, s.mxsize.data(), &s.best,
                                s.hist.data(), &s.binw, &s.texp, &s.isurv);
}

struct ProgressLog {
  std::thread::id caller;
  bool other_thread = false;
  int calls = 0;
  int stop_after = -1;
  int64_t last_done = -1;
  int32_t last_step = 0;
  bool went_back = false;
  bool beyond_plan = false;
};

int32_t on_progress(void* user, int32_t step, int64_t done, int64_t planned) {
  auto* log = static_cast<ProgressLog*>(user);
  log->other_thread |= std::this_thread::get_id() != log->caller;
  if (step == log->last_step && done < log->last_done) log->went_back = true;
  log->beyond_plan |= done > planned;
  log->last_step = step;
  log->last_done = done;
  ++log->calls;
  return (log->stop_after >= 0 && log->calls > log->stop_after) ? 1 : 0;
}

TEST(ParallelSearch, ProgressIsReportedOnTheCallingThreadAndCanStopTheSearch) {
  for (const Mode& m : kModes) {
    SCOPED_TRACE(m.what);
    Search full = long_search(m.nv);
    ProgressLog log;
    log.caller = std::this_thread::get_id();
    boolsplit::SearchOptions options;
    options.progress = on_progress;
    options.progress_user = &log;
    run_mode(full, m, options);
    ASSERT_LE(full.ierr, 1);
    EXPECT_FALSE(log.other_thread);
    EXPECT_FALSE(log.went_back);
    EXPECT_FALSE(log.beyond_plan);

    // The same search stopped by the callback at its first call (the
    // calls come at most every 100 ms: a run that ends sooner has none).
    Search stopped = long_search(m.nv);
    ProgressLog first;
    first.caller = log.caller;
    first.stop_after = 0;
    options.progress_user = &first;
    run_mode(stopped, m, options);
    EXPECT_LE(first.calls, 1);
    if (first.calls == 1) {
      EXPECT_LT(stopped.ncand, full.ncand);
      // no selection: the lists and the hull keep what the caller put there
      EXPECT_EQ(stopped.lst1[0], boolsplit_test::kFillInt);
      EXPECT_EQ(stopped.hull_points(), 0);
    }
  }
}

TEST(ParallelSearch, AFlagSetByAnotherThreadStopsTheSearch) {
  Search full = long_search();
  boolsplit::SearchOptions options;
  options.threads = 2;
  run_parallel(full, options);

  Search s = long_search();
  int32_t flag = 0;
  options.cancel = &flag;
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    __atomic_store_n(&flag, 1, __ATOMIC_RELAXED);
  });
  run_parallel(s, options);
  setter.join();
  EXPECT_LT(s.ncand, full.ncand);
  EXPECT_EQ(s.lst1[0], boolsplit_test::kFillInt);
}

// A flag set before the search: nothing is scored and nothing selected,
// whichever way the search runs.
TEST(ParallelSearch, AFlagSetBeforeTheSearchScoresNothing) {
  for (const Mode& m : kModes) {
    SCOPED_TRACE(m.what);
    Search s = long_search(m.nv);
    const int32_t flag = 1;
    boolsplit::SearchOptions options;
    options.cancel = &flag;
    run_mode(s, m, options);
    EXPECT_EQ(s.ierr, 0);
    EXPECT_EQ(s.ncand, 0);
    EXPECT_EQ(s.lst1[0], boolsplit_test::kFillInt);
    EXPECT_EQ(s.hull_points(), 0);
  }
}

// The threads of this process, as the kernel lists them.
int32_t threads_now() {
  int32_t count = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) count += e->d_name[0] != '.' ? 1 : 0;
    closedir(d);
  }
  return count;
}

// A group that must never be asked anything.
class UntouchedGroup : public boolsplit::ProcessGroup {
 public:
  bool is_root() const override { return touched = true; }
  void serve_shape(const std::function<int64_t()>&,
                   const std::function<void(const std::vector<uint8_t>&)>&,
                   const std::function<void()>&) override {
    touched = true;
  }
  void fail() override { touched = true; }
  int64_t request_chunk() override {
    touched = true;
    return -1;
  }
  void send_result(const std::vector<uint8_t>&) override { touched = true; }
  void broadcast(std::vector<uint8_t>&) override { touched = true; }
  mutable bool touched = false;
};

struct ThreadWatch {
  int32_t before = 0;
  int32_t most = 0;
  int calls = 0;
};

int32_t count_threads(void* user, int32_t, int64_t, int64_t) {
  auto* watch = static_cast<ThreadWatch*>(user);
  watch->most = std::max(watch->most, threads_now());
  ++watch->calls;
  return 0;
}

// dolum_'s engine keeps to the calling thread and this process whatever
// the options ask, and gives dolum_'s outputs.
TEST(ParallelSearch, DolumsEngineStartsNoThreadAndAsksNoGroup) {
  Search host = long_search();
  Search s = host;
  host.run_host();
  UntouchedGroup group;
  ThreadWatch watch;
  watch.before = threads_now();
  ASSERT_GT(watch.before, 0);
  boolsplit::SearchOptions options;
  options.threads = 8;
  options.group = &group;
  options.progress = count_threads;
  options.progress_user = &watch;
  s.prepare_outputs();
  boolsplit::search_with_engine(boolsplit::single_thread_engine(), options, nullptr, s.x.data(),
                                s.y.data(), s.wt.data(), &s.n, &s.nv, &s.nwork, s.lst1.data(),
                                s.lst0.data(), s.hx.data(), s.hy.data(), &s.ichos, &s.pen,
                                &s.ierr, &s.ncand, &s.mxterm, s.mxsize.data(), &s.best,
                                s.hist.data(), &s.binw, &s.texp, &s.isurv);
  EXPECT_EQ(differences(host, s), "");
  EXPECT_FALSE(group.touched);
  if (watch.calls > 0) {
    EXPECT_EQ(watch.most, watch.before);
  }
}

// Very few observations of very many predictors are too sparse for
// bitsets: the re-entrant search runs the reference engine on them, and a
// flag set before the call still ends it at once, cancelled.
TEST(ParallelSearch, TheSearchOfTwoObservationsOfManyPredictorsHonoursTheFlag) {
  const int32_t n = 2, nv = 12000000;
  std::vector<int8_t> x(static_cast<size_t>(n) * nv, 0);
  for (size_t i = 0; i < x.size(); i += 3) x[i] = 1;
  const float y[] = {1.0f, 2.0f};
  const int32_t flag = 1;
  boolsplit_options o;
  boolsplit_options_default(&o);
  o.max_terms = 1;
  o.threads = 2;
  o.cancel = &flag;
  const boolsplit_data d{n, nv, x.data(), y, nullptr, nullptr};
  boolsplit_result* r = nullptr;
  EXPECT_EQ(boolsplit_search(&d, &o, &r), BOOLSPLIT_STATUS_CANCELLED);
  EXPECT_STREQ(boolsplit_result_message(r), "the search was cancelled");
  boolsplit_result_free(r);
}

}  // namespace
