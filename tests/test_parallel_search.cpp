// The parallel engine against dolum_: random whole searches of both modes
// (missing values, weights, every penalty kind, status 2 among them) at
// several thread counts, every output compared bit for bit; progress calls
// and cancellation. Run under ThreadSanitizer as well (make test-tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "search/search_engine.h"
#include "support/random_searches.h"

namespace {

using boolsplit_test::differences;
using boolsplit_test::env_int;
using boolsplit_test::random_search;
using boolsplit_test::Search;

void run_parallel(Search& s, const boolsplit::SearchOptions& options) {
  s.prepare_outputs();
  boolsplit::search_with_engine(boolsplit::parallel_engine(), options, nullptr, s.x.data(),
                                s.y.data(), s.wt.data(), &s.n, &s.nv, &s.nwork, s.lst1.data(),
                                s.lst0.data(), s.hx.data(), s.hy.data(), &s.ichos, &s.pen,
                                &s.ierr, &s.ncand, &s.mxterm, s.mxsize.data(), &s.best,
                                s.hist.data(), &s.binw, &s.texp, &s.isurv);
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
    for (int32_t threads : {1, 2, 3, 7, 16}) {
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

// A search long enough to be stopped: many candidates, and rows enough
// that it lasts several progress intervals even on the widest kernels.
Search long_search() {
  Search s;
  s.resize(4000, 40);
  std::mt19937 rng(3);
  for (int32_t i = 1; i <= s.n; ++i) {
    for (int32_t j = 1; j <= s.nv; ++j) s.at(i, j) = static_cast<int32_t>(rng() % 2);
    s.y[i - 1] = float(s.at(i, 1) + s.at(i, 2) * s.at(i, 3)) + float(rng() % 100) / 50.0f;
  }
  s.mxterm = 2;
  s.mxsize = {2, 2};
  return s;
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
  Search full = long_search();
  ProgressLog log;
  log.caller = std::this_thread::get_id();
  boolsplit::SearchOptions options;
  options.threads = 3;
  options.progress = on_progress;
  options.progress_user = &log;
  run_parallel(full, options);
  ASSERT_LE(full.ierr, 1);
  EXPECT_FALSE(log.other_thread);
  EXPECT_FALSE(log.went_back);
  EXPECT_FALSE(log.beyond_plan);

  // The same search stopped by the callback at its first call.
  Search stopped = long_search();
  ProgressLog first;
  first.caller = log.caller;
  first.stop_after = 0;
  options.progress_user = &first;
  run_parallel(stopped, options);
  if (log.calls > 0) {
    EXPECT_EQ(first.calls, 1);
    EXPECT_LT(stopped.ncand, full.ncand);
    // no selection: the lists and the hull keep what the caller put there
    EXPECT_EQ(stopped.lst1[0], boolsplit_test::kFillInt);
    EXPECT_EQ(stopped.hull_points(), 0);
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

  // A flag set before the search: nothing is scored.
  Search early = long_search();
  run_parallel(early, options);
  EXPECT_EQ(early.ncand, 0);
}

}  // namespace
