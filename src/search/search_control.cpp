// The cancel flag and the progress calls of a search (see search_control.h).
//
// Inputs:  the options; the frame's mxterm and mxsize.
// Outputs: the progress calls; the stop request.
// Work:    a ShapeWalk over the candidates of a step (the plan).
#include "search/search_control.h"

#include "search/search_walk.h"

namespace boolsplit {

SearchControl::SearchControl(const SearchOptions& options)
    : progress_(options.progress),
      user_(options.progress_user),
      cancel_(options.cancel),
      last_(std::chrono::steady_clock::now()) {}

bool SearchControl::begin_shape(const SearchArgs& args, int32_t step, int32_t nvars) {
  if (step == planned_step_) return false;
  planned_step_ = step;
  planned_ = 0;
  if (progress_ == nullptr) return true;
  int32_t k = 1;
  int32_t shape[kMaxTerms] = {1};
  int32_t limits[kMaxTerms] = {1};
  int32_t sizes[kMaxShape] = {1};
  int32_t members[kMaxMembers];
  if (args.mxterm >= 2) reachable_sizes(args, nvars, sizes);
  ShapeWalk walk;
  do {
    walk.begin(step >= 2, nvars, k, shape);
    while (walk.next(members)) {
      // a long count gives way to a stop request (the walk then stops at once)
      if ((++planned_ & 0xFFFF) == 0 && stop_requested()) return true;
    }
  } while (advance_shape(k, args.mxterm, shape, sizes, limits));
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
