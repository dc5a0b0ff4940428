// The searches of a validation run (validation_run.h): each batch of
// searches on the pool (api/job_pool.h), every search through
// boolsplit_search (or the run's hook) with a progress callback of its
// thread's slot in place of the search options' one; the calling thread
// sums the slots into the run's share done and calls the host.
//
// Inputs:  the search options (threads, cancel flag), the validation
//          options (progress), the jobs of each batch.
// Outputs: the batch statuses; the progress calls.
// Work:    a slot per thread of the batch.
#include "api/validation_run.h"

#include <algorithm>
#include <cmath>

#include "api/job_pool.h"
#include "api/search_rules.h"
#include "search/search_engine.h"
#include "search/thread_rule.h"

namespace boolsplit {
namespace validation {

int32_t finish(boolsplit_validation& v, int32_t status, const std::string& message) {
  v.message = message;
  v.summary.status = status;
  return v.status = status;
}

ThreadSplit split_threads(const boolsplit_data& data, const boolsplit_options& options,
                          int32_t count) {
  const int32_t threads = engine_threads(options.threads);
  ThreadSplit split;
  split.workers = std::max(1, std::min(threads, count));
  split.each = std::max(1, threads / split.workers);
  if (options.threads <= 0 && split.each > 1) {
    split.each = search_threads(data.n, data.nv, options.max_terms, options.max_sizes, split.each);
  }
  return split;
}

Runner::Runner(const boolsplit_options& o, const boolsplit_validation_options& v,
               int32_t searches, const SearchHook& hook)
    : options_(o), v_(v), hook_(hook), searches_(searches) {}

int32_t Runner::Job::search(const boolsplit_data& data, boolsplit_result** result) {
  *result = nullptr;
  // a flag set before the search starts: nothing is searched
  if (__atomic_load_n(stop_, __ATOMIC_RELAXED) != 0 || runner_->flag_set()) {
    return BOOLSPLIT_STATUS_CANCELLED;
  }
  Slot& slot = runner_->slots_[worker_];
  slot.runner = runner_;
  slot.stop = stop_;
  slot.within.store(0.0, std::memory_order_relaxed);
  boolsplit_options o = runner_->options_;
  o.threads = runner_->each_;
  o.progress = &Runner::inner_progress;
  o.progress_user = &slot;
  o.cancel = stop_;
  const SearchHook& hook = runner_->hook_;
  const int32_t status = hook.search != nullptr ? hook.search(hook.user, index_, &data, &o, result)
                                                : boolsplit_search(&data, &o, result);
  slot.within.store(0.0, std::memory_order_relaxed);
  return status;
}

int32_t Runner::run(int32_t count, const ThreadSplit& split,
                    const std::function<void(int32_t, int32_t)>& claim,
                    const std::function<int32_t(int32_t, int32_t, Job&)>& work, int32_t* failed) {
  if (failed != nullptr) *failed = -1;
  if (count <= 0) return 0;
  if (halted_) return BOOLSPLIT_STATUS_CANCELLED;
  const int32_t workers = job_threads(split.workers, count);
  slots_.reset(new Slot[static_cast<size_t>(workers)]);
  slot_count_ = workers;
  each_ = split.each;
  const int32_t first = done_;
  JobRun pool;
  pool.count = count;
  pool.threads = workers;
  pool.cancel = options_.cancel;
  pool.claim = claim;
  pool.work = [&](int32_t job, int32_t worker, const int32_t* stop) -> int32_t {
    Job hold;
    hold.runner_ = this;
    hold.index_ = first + job;
    hold.worker_ = worker;
    hold.stop_ = stop;
    return work(job, worker, hold);
  };
  pool.report = [this](int32_t done) { return report(done); };
  pool.report_each = true;  // the host hears of every search finished
  int32_t done = 0;
  int32_t status = run_jobs(pool, failed, &done);
  done_ = first + done;
  slots_.reset();
  slot_count_ = 0;
  if (status == 0 && (halted_ || flag_set())) status = BOOLSPLIT_STATUS_CANCELLED;
  if (status != 0 && status != BOOLSPLIT_STATUS_CANCELLED && halted_) {
    // a search failing as the host stopped the run: the host's stop first
    status = BOOLSPLIT_STATUS_CANCELLED;
  }
  return status;
}

void Runner::credit(int32_t count) {
  if (count <= 0) return;
  done_ += count;
  report(0);
}

const char* Runner::stop_message() const {
  return threw_ ? kProgressThrewMessage : "the run was cancelled";
}

// An atomic read, as the engine reads the flag: the host writes it from
// another thread while the run goes on.
bool Runner::flag_set() const {
  return options_.cancel != nullptr && __atomic_load_n(options_.cancel, __ATOMIC_RELAXED) != 0;
}

// On a search's thread. Share of the current search: step s at f of its
// candidates stands at 1 - 2^-(s-1) (1 - f/2), rising towards 1 however
// many steps it takes. The pool's stop flag and the host's cancel flag
// stop the search.
int32_t Runner::inner_progress(void* user, int32_t step, int64_t done, int64_t planned) {
  Slot* slot = static_cast<Slot*>(user);
  const double f = planned > 0 ? std::min(1.0, static_cast<double>(done) / planned) : 0.0;
  const double within = 1.0 - std::ldexp(1.0 - f / 2.0, -(std::max(step, 1) - 1));
  if (within > slot->within.load(std::memory_order_relaxed)) {
    slot->within.store(within, std::memory_order_relaxed);
  }
  return slot->runner->flag_set() || __atomic_load_n(slot->stop, __ATOMIC_RELAXED) != 0 ? 1 : 0;
}

// On the calling thread. After searches finished, a call for each of
// them (search = its count); between, a call naming the next to finish.
// The share adds the shares of the searches under way and never goes
// down.
bool Runner::report(int32_t batch_done) {
  if (halted_) return true;
  if (v_.progress == nullptr) return false;
  const int32_t finished = done_ + batch_done;
  double running = 0.0;
  for (int32_t s = 0; s < slot_count_; ++s) running += slots_[s].within.load(std::memory_order_relaxed);
  running = std::min(running, static_cast<double>(searches_ - finished));
  const double share = std::min((finished + running) / searches_, 1.0);
  // finished_now: the searches the host knows to have finished at this call
  const auto call = [&](int32_t search, double at, int32_t finished_now) {
    last_share_ = std::max(last_share_, at);
    try {
      halted_ = v_.progress(v_.progress_user, search, searches_, last_share_) != 0;
    } catch (...) {
      threw_ = true;
      halted_ = true;
    }
    if (halted_) stopped_at_ = finished_now;
    return halted_;
  };
  if (reported_ >= finished) return call(std::min(finished + 1, searches_), share, finished);
  while (reported_ < finished) {
    ++reported_;
    const double at = reported_ == finished ? share : static_cast<double>(reported_) / searches_;
    if (call(reported_, at, reported_)) return true;
  }
  return false;
}

}  // namespace validation
}  // namespace boolsplit
