// The progress of a running search on standard error, when it is a
// terminal: the step, the share of the step's candidates scored, the time
// elapsed and an estimate of the time the step still needs, on one line
// rewritten in place and cleared when the search ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace boolsplit_cli {

class SearchProgress {
 public:
  // Shows progress only when `enabled` and standard error is a terminal.
  explicit SearchProgress(bool enabled);
  ~SearchProgress();
  SearchProgress(const SearchProgress&) = delete;
  SearchProgress& operator=(const SearchProgress&) = delete;

  bool shown() const { return shown_; }

  // The library's progress callback (boolsplit_progress_fn); `self` is the
  // SearchProgress. Called on the thread that runs the search; never
  // cancels (the cancel flag does).
  static int32_t report(void* self, int32_t step, int64_t done, int64_t planned);

  // Clears the line, if one was written; safe to call twice.
  void clear();

 private:
  void show(int32_t step, int64_t done, int64_t planned);

  using Clock = std::chrono::steady_clock;
  bool shown_ = false;
  bool written_ = false;
  Clock::time_point start_;
  Clock::time_point step_start_;
  int32_t step_ = 0;
};

// The progress of a validation run (or the bootstrap) on standard error, when it is a
// terminal and `enabled`: the search of the run and the run's share done,
// in the format of the search's line, with the time left (from the share
// done and the time elapsed, once measured for half a second), rewritten
// at most ten times a second and cleared when the run ends.
class RunProgress {
 public:
  // `what` names the run and its unit ("validating: search").
  explicit RunProgress(bool enabled, const char* what = "validating: search");
  ~RunProgress();
  RunProgress(const RunProgress&) = delete;
  RunProgress& operator=(const RunProgress&) = delete;

  bool shown() const { return shown_; }

  // The library's callback (boolsplit_run_progress_fn); never cancels.
  static int32_t report(void* self, int32_t search, int32_t searches, double share);

 private:
  using Clock = std::chrono::steady_clock;
  bool shown_ = false;
  bool written_ = false;
  bool started_ = false;
  const char* what_;
  Clock::time_point start_{};
  Clock::time_point last_{};
};

// Seconds for people: "8.4 s", "42 s", "3 min 05 s", "2 h 07 min".
std::string format_duration(double seconds);

}  // namespace boolsplit_cli
