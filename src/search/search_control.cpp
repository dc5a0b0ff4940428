// The cancel flag and the progress calls of a search (see search_control.h).
//
// Inputs:  the options; the frame's mxterm and mxsize.
// Outputs: the progress calls; the stop request.
// Work:    the count of a step's candidates (step_count.h), the plan's.
#include "search/search_control.h"

#include "search/step_count.h"

namespace boolsplit {

SearchControl::SearchControl(const SearchOptions& options)
    : progress_(options.progress),
      user_(options.progress_user),
      cancel_(options.cancel),
      last_(std::chrono::steady_clock::now()) {
  if (options.stop_after_seconds > 0.0) {
    timed_ = true;
    deadline_ = last_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(options.stop_after_seconds));
  }
}

bool SearchControl::begin_shape(const SearchArgs& args, int32_t step, int32_t nvars) {
  if (step == planned_step_) return false;
  planned_step_ = step;
  planned_ = 0;
  if (progress_ == nullptr) return true;
  // later steps walk nv + 1 variables, the last the derived one
  const bool later = step >= 2;
  planned_ = count_as_int64(
      count_step(args.mxterm, args.mxsize, later ? nvars - 1 : nvars, later).candidates);
  return true;
}

void SearchControl::report(int32_t step, int64_t done) {
  if (progress_ == nullptr) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  if (progress_(user_, step, done, planned_) != 0) request_stop();
}

}  // namespace boolsplit
