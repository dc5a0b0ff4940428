// Independent jobs side by side on one pool of threads: the searches of a
// validation run (validation_run.h) and of the fit's bootstrap and
// held-out effect (fit/fit_jobs.h). The jobs are handed out in job order,
// whatever must follow that order runs under the pool's lock, and every
// job writes its own results by its number, so what the jobs produce does
// not depend on the threads or their timing.
#pragma once

#include <cstdint>
#include <functional>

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
  // Report as each job completes too (else only as above). A thread that
  // completed a job then waits for that report before it takes another,
  // so a stop asked at the report of the k-th job completed (the report's
  // answer or the cancel flag set in it) lets no job start after it: the
  // run ends with at most k + threads - 1 jobs completed.
  bool report_each = false;
  const int32_t* cancel = nullptr;  // another thread's flag: nonzero stops the run
};

// The threads run_jobs starts for count jobs when asked for threads (0:
// one per core).
int32_t job_threads(int32_t threads, int32_t count);

// Runs the jobs; returns 0 when every job completed, 7 when the run was
// stopped before, or the status of the failed job of the lowest number
// (its number in *failed when failed is not NULL). *done (when not NULL)
// receives the jobs completed.
int32_t run_jobs(const JobRun& run, int32_t* failed, int32_t* done = nullptr);

}  // namespace boolsplit
