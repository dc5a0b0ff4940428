// Independent jobs side by side (job_pool.h): a lock hands the jobs out
// in order, the calling thread waits, reports and watches the cancel
// flag; without a thread of its own the calling thread runs the jobs.
//
// Inputs:  a JobRun.
// Outputs: the run's status; whatever the jobs write.
// Work:    the threads (std::thread), one lock and its condition.
#include "api/job_pool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "search/search_engine.h"

namespace boolsplit {
namespace {

class Jobs {
 public:
  explicit Jobs(const JobRun& run) : run_(run) {}

  int32_t go(int32_t* failed, int32_t* done) {
    if (run_.count > 0) start(job_threads(run_.threads, run_.count));
    if (failed != nullptr) *failed = failed_job_;
    if (done != nullptr) *done = done_;
    if (failure_ != 0) return failure_;
    return done_ == run_.count ? 0 : 7;
  }

 private:
  void start(int32_t threads) {
    std::vector<std::thread> pool;
    try {
      for (int32_t t = 0; t < threads; ++t) pool.emplace_back([this, t] { serve(t, false); });
    } catch (const std::system_error&) {
      // fewer threads than asked: those that started do the work
    }
    if (pool.empty()) {
      if (run_.report && run_.report(0)) stop();
      serve(0, true);
    } else {
      watch(static_cast<int32_t>(pool.size()));
      for (std::thread& t : pool) t.join();
    }
    if (!stopped() && run_.report) run_.report(done_);
  }

  bool stopped() const { return __atomic_load_n(&stop_, __ATOMIC_RELAXED) != 0; }
  void stop() { __atomic_store_n(&stop_, 1, __ATOMIC_RELAXED); }
  bool cancel_set() const {
    return run_.cancel != nullptr && __atomic_load_n(run_.cancel, __ATOMIC_RELAXED) != 0;
  }

  // A thread's loop; inline: the calling thread's own, reporting between jobs.
  void serve(int32_t worker, bool inline_run) {
    for (;;) {
      int32_t job = 0;
      bool claimed = true;
      {
        std::lock_guard<std::mutex> hold(lock_);
        if (next_ >= run_.count || stopped()) break;
        job = next_++;
        try {
          if (run_.claim) run_.claim(job, worker);
        } catch (...) {  // memory ran out
          claimed = false;
        }
      }
      int32_t status = 6;
      try {
        if (claimed) status = run_.work(job, worker, &stop_);
      } catch (...) {  // memory ran out
        status = 6;
      }
      int32_t done = 0;
      {
        std::lock_guard<std::mutex> hold(lock_);
        if (status == 0) {
          done = ++done_;
          if (run_.report_each) ended_.notify_all();
        } else if (status != 7) {
          if (failure_ == 0 || job < failed_job_) {
            failure_ = status;
            failed_job_ = job;
          }
          stop();
          heard_.notify_all();
        }
      }
      if (!inline_run && status == 0 && run_.report_each && run_.report) {
        // the calling thread reports this job before the thread takes another
        std::unique_lock<std::mutex> hold(lock_);
        heard_.wait(hold, [&] { return reported_ >= done || stopped(); });
      }
      if (inline_run && status == 0 && done < run_.count && run_.report && run_.report(done)) {
        stop();
      }
      if (inline_run && cancel_set()) stop();
    }
    std::lock_guard<std::mutex> hold(lock_);
    ++finished_;
    ended_.notify_all();
  }

  // The calling thread while the pool works: a report about ten times a
  // second, and with report_each as jobs complete.
  void watch(int32_t threads) {
    if (run_.report && run_.report(0)) stop();
    int32_t seen = 0;
    for (;;) {
      int32_t done = 0;
      {
        std::unique_lock<std::mutex> hold(lock_);
        ended_.wait_for(hold, std::chrono::milliseconds(100),
                        [&] { return finished_ == threads || (run_.report_each && done_ != seen); });
        if (finished_ == threads) return;
        done = seen = done_;
      }
      if (run_.report && run_.report(done)) stop();
      if (cancel_set()) stop();
      {
        std::lock_guard<std::mutex> hold(lock_);
        reported_ = std::max(reported_, done);
      }
      heard_.notify_all();
    }
  }

  const JobRun& run_;
  std::mutex lock_;
  std::condition_variable ended_;  // a job completed or a thread ended
  std::condition_variable heard_;  // the calling thread reported, or the run stopped
  int32_t next_ = 0;
  int32_t done_ = 0;
  int32_t reported_ = 0;  // the jobs completed that the calling thread has reported
  int32_t finished_ = 0;
  int32_t failure_ = 0;
  int32_t failed_job_ = -1;
  int32_t stop_ = 0;  // read by the searches through the cancel flag
};

}  // namespace

int32_t job_threads(int32_t threads, int32_t count) {
  return std::max(1, std::min(engine_threads(threads), count));
}

int32_t run_jobs(const JobRun& run, int32_t* failed, int32_t* done) {
  Jobs jobs(run);
  return jobs.go(failed, done);
}

}  // namespace boolsplit
