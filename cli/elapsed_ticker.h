// Elapsed time on standard error while a search runs, when standard error
// is a terminal: one line rewritten in place, cleared when the search ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace boolsplit_cli {

class ElapsedTicker {
 public:
  // Starts ticking only when `enabled` and standard error is a terminal.
  explicit ElapsedTicker(bool enabled);
  ~ElapsedTicker();
  ElapsedTicker(const ElapsedTicker&) = delete;
  ElapsedTicker& operator=(const ElapsedTicker&) = delete;

  // Stops the ticker and clears its line; safe to call twice.
  void stop();

 private:
  void run();

  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace boolsplit_cli
