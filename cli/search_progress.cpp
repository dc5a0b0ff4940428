// The progress line.
//
// Inputs: the library's progress calls (step, candidates done, planned:
// the candidates of the plan the tool prints, boolsplit_fit_plan;
// for a validation run the search, the searches and the share done).
// Output: "\r  step 2: 45% of 1,234,567 candidates, 12 s elapsed, about 15 s
// left in this step" or "\r  validating: search 3 of 20, 12.5 % done, 1.2 s
// elapsed, about 8.4 s left" on standard error, then the line cleared.
// Work: none; everything runs on the thread of the search.
#include "search_progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "number_format.h"

namespace boolsplit_cli {
namespace {

// The time a rate is measured before the line shows the time left.
constexpr double kMeasuredSeconds = 0.5;

}  // namespace

SearchProgress::SearchProgress(bool enabled)
    : shown_(enabled && isatty(STDERR_FILENO) == 1), start_(Clock::now()), step_start_(start_) {}

SearchProgress::~SearchProgress() { clear(); }

int32_t SearchProgress::report(void* self, int32_t step, int64_t done, int64_t planned) {
  static_cast<SearchProgress*>(self)->show(step, done, planned);
  return 0;
}

void SearchProgress::show(int32_t step, int64_t done, int64_t planned) {
  const Clock::time_point now = Clock::now();
  if (step != step_) {
    step_ = step;
    step_start_ = now;
  }
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  const double in_step = std::chrono::duration<double>(now - step_start_).count();
  std::string line = "  step " + std::to_string(step) + ": ";
  if (planned > 0) {
    const double share = std::min(1.0, static_cast<double>(done) / static_cast<double>(planned));
    line += std::to_string(static_cast<int>(std::floor(100.0 * share))) + "% of " +
            format_count(static_cast<long double>(planned)) + " candidates, ";
  }
  line += format_duration(elapsed) + " elapsed";
  // The rate of the step so far, once it has been measured for a while.
  if (planned > 0 && done > 0 && done < planned && in_step >= kMeasuredSeconds) {
    const double left = in_step * static_cast<double>(planned - done) / static_cast<double>(done);
    line += ", about " + format_duration(left) + " left in this step";
  }
  std::fprintf(stderr, "\r%s\033[K", line.c_str());
  std::fflush(stderr);
  written_ = true;
}

void SearchProgress::clear() {
  if (!written_) return;
  written_ = false;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
}

RunProgress::RunProgress(bool enabled, const char* what)
    : shown_(enabled && isatty(STDERR_FILENO) == 1), what_(what) {}

RunProgress::~RunProgress() {
  if (!written_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
}

int32_t RunProgress::report(void* self, int32_t search, int32_t searches, double share) {
  auto* p = static_cast<RunProgress*>(self);
  // A run of small searches reports after each of them.
  const Clock::time_point now = Clock::now();
  if (!p->started_) {  // the run starts after the fit's own search
    p->started_ = true;
    p->start_ = now;
  }
  if (search < searches && now - p->last_ < std::chrono::milliseconds(100)) return 0;
  p->last_ = now;
  const double s = std::chrono::duration<double>(now - p->start_).count();
  std::string left;
  // The run's rate so far, once it has been measured for a while.
  if (share > 0.0 && share < 1.0 && s >= kMeasuredSeconds) {
    left = ", about " + format_duration(s * (1.0 - share) / share) + " left";
  }
  std::fprintf(stderr, "\r\033[K  %s %d of %d, %.1f %% done, %s elapsed%s", p->what_, search,
               searches, 100.0 * share, format_duration(s).c_str(), left.c_str());
  std::fflush(stderr);
  p->written_ = true;
  return 0;
}

std::string format_duration(double seconds) {
  if (!(seconds >= 0.0)) seconds = 0.0;
  char text[32];
  if (seconds < 10.0) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else if (seconds < 60.0) {
    std::snprintf(text, sizeof text, "%d s", static_cast<int>(seconds));
  } else if (seconds < 3600.0) {
    const int s = static_cast<int>(seconds);
    std::snprintf(text, sizeof text, "%d min %02d s", s / 60, s % 60);
  } else {
    const long long m = static_cast<long long>(seconds / 60.0);
    std::snprintf(text, sizeof text, "%lld h %02lld min", m / 60, m % 60);
  }
  return text;
}

}  // namespace boolsplit_cli
