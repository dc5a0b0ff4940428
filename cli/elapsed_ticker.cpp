// Elapsed-time display on a terminal.
//
// Inputs: whether to show it. Output: "\r  searching ... 12.3 s" on
// standard error every tenth of a second, then the line cleared.
// Work: one thread that only sleeps and writes to standard error (the
// library itself runs in the calling thread).
#include "elapsed_ticker.h"

#include <unistd.h>

#include <cstdio>

namespace boolsplit_cli {

ElapsedTicker::ElapsedTicker(bool enabled) : start_(std::chrono::steady_clock::now()) {
  if (enabled && isatty(STDERR_FILENO) == 1) thread_ = std::thread([this] { run(); });
}

ElapsedTicker::~ElapsedTicker() { stop(); }

void ElapsedTicker::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
}

void ElapsedTicker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; })) {
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::fprintf(stderr, "\r  searching ... %.1f s", s);
    std::fflush(stderr);
  }
}

}  // namespace boolsplit_cli
