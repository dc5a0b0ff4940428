// The caller's hold on a running search: the cancel flag another thread
// may set and the progress calls on the calling thread, for both engines.
// A search checks stop_requested() every so many candidates (a stopped
// search ends with state.stopped and no selection) and reports its
// progress through report(), which calls the host at most every 100 ms.
//
// Inputs:  the options' cancel flag and progress call; the frame's shape
//          limits (the candidates planned for a step).
// Work:    the count of a step's candidates (count_step, the number the
//          plan of boolsplit_fit_plan gives), once when the step begins
//          and a progress call is given.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "search/search_context.h"
#include "search/search_frame.h"

namespace boolsplit {

class SearchControl {
 public:
  explicit SearchControl(const SearchOptions& options);

  // True once the flag is set or a progress call has asked to stop; from
  // any thread.
  bool stop_requested() {
    if (stop_.load(std::memory_order_relaxed)) return true;
    if (cancel_ != nullptr && __atomic_load_n(cancel_, __ATOMIC_RELAXED) != 0) {
      stop_.store(true, std::memory_order_relaxed);
      return true;
    }
    if (timed_ && std::chrono::steady_clock::now() >= deadline_) {
      stop_.store(true, std::memory_order_relaxed);
      return true;
    }
    return false;
  }
  void request_stop() { stop_.store(true, std::memory_order_relaxed); }

  bool reports_progress() const { return progress_ != nullptr; }

  // Before each shape: true when `step` is a new one, whose candidates
  // over nvars variables are then counted for the progress calls (when
  // there are any). Calling thread.
  bool begin_shape(const SearchArgs& args, int32_t step, int32_t nvars);

  // A progress call with the candidates done in the step, when the last
  // was at least 100 ms ago; a nonzero answer stops the search. Calling
  // thread.
  void report(int32_t step, int64_t done);

 private:
  int32_t (*progress_)(void* user, int32_t step, int64_t done, int64_t planned);
  void* user_;
  const int32_t* cancel_;
  std::atomic<bool> stop_{false};
  bool timed_ = false;  // options.stop_after_seconds: a stop at deadline_
  std::chrono::steady_clock::time_point deadline_;
  int32_t planned_step_ = 0;
  int64_t planned_ = 0;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace boolsplit
