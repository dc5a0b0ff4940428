// Independent jobs of a fit (the searches of the bootstrap's resamples and
// of the held-out effect's folds) side by side on threads of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "boolsplit_search.h"

namespace boolsplit {

struct JobRun {
  int32_t count = 0;    // jobs 0..count-1
  int32_t threads = 0;  // 0: one per core; never more than the jobs
  // Runs under one lock as the jobs are given out, in job order: whatever
  // must follow that order (a generator's draws) belongs here. worker is
  // the thread's number, 0..threads-1.
  std::function<void(int32_t job, int32_t worker)> claim;
  // The job itself, outside the lock: 0 when it completed, 7 when it saw
  // *stop set and gave up, any other status when it failed (the run then
  // stops).
  std::function<int32_t(int32_t job, int32_t worker, const int32_t* stop)> work;
  // On the calling thread as the run starts, about ten times a second and
  // after the last job, with the jobs completed: true stops the run. May
  // be empty.
  std::function<bool(int32_t done)> report;
  const int32_t* cancel = nullptr;  // another thread's flag: nonzero stops the run
};

// The threads run_jobs starts for count jobs when asked for threads (0:
// one per core).
int32_t job_threads(int32_t threads, int32_t count);

// Runs the jobs; returns 0 when every job completed, 7 when the run was
// stopped before, or the status of the failed job of the lowest number
// (its number in *failed when failed is not NULL).
int32_t run_jobs(const JobRun& run, int32_t* failed);

struct ResultFree {
  void operator()(boolsplit_result* r) const { boolsplit_result_free(r); }
};
using SearchResult = std::unique_ptr<boolsplit_result, ResultFree>;

// The search of one job: the options on one thread (the jobs share the
// threads), without the host's progress, stopped by the run's flag.
inline int32_t job_search(const boolsplit_data& data, const boolsplit_options& options,
                          const int32_t* stop, SearchResult& result) {
  boolsplit_options o = options;
  o.threads = 1;
  o.progress = nullptr;
  o.progress_user = nullptr;
  o.cancel = stop;
  boolsplit_result* raw = nullptr;
  const int32_t status = boolsplit_search(&data, &o, &raw);
  result.reset(raw);
  return status;
}

}  // namespace boolsplit
