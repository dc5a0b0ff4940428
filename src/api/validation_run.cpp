// The searches of a validation run (validation_run.h): each whole search
// through boolsplit_search with the run's own progress callback in place
// of the search options' one, the run's share done, the host's cancel flag
// and progress answer.
//
// Inputs:  the search options (threads, cancel flag), the validation
//          options (progress), the units of each search.
// Outputs: the search statuses and results; the progress calls.
// Work:    none beyond the searches'.
#include "api/validation_run.h"

#include <algorithm>
#include <cmath>

#include "api/search_rules.h"

namespace boolsplit {
namespace validation {

int32_t finish(boolsplit_validation& v, int32_t status, const std::string& message) {
  v.message = message;
  v.summary.status = status;
  return v.status = status;
}

Runner::Runner(const boolsplit_options& o, const boolsplit_validation_options& v,
               int32_t searches)
    : options_(o), v_(v), searches_(searches) {
  options_.progress = v.progress != nullptr ? &Runner::inner_progress : nullptr;
  options_.progress_user = this;
}

int32_t Runner::run(const Units& units, boolsplit_result** result) {
  ++index_;
  const boolsplit_data d = units.view();
  const int32_t status = boolsplit_search(&d, &options_, result);
  if (status == BOOLSPLIT_STATUS_CANCELLED || stopped_) return BOOLSPLIT_STATUS_CANCELLED;
  if (report(1.0) || flag_set()) return BOOLSPLIT_STATUS_CANCELLED;
  return status;
}

const char* Runner::stop_message() const {
  return threw_ ? kProgressThrewMessage : "the run was cancelled";
}

// An atomic read, as the engine reads the flag: the host writes it from
// another thread while the run goes on.
bool Runner::flag_set() const {
  return options_.cancel != nullptr && __atomic_load_n(options_.cancel, __ATOMIC_RELAXED) != 0;
}

// Share of the current search: step s at f of its candidates stands at
// 1 - 2^-(s-1) (1 - f/2), rising towards 1 however many steps it takes.
int32_t Runner::inner_progress(void* user, int32_t step, int64_t done, int64_t planned) {
  Runner* r = static_cast<Runner*>(user);
  const double f = planned > 0 ? std::min(1.0, static_cast<double>(done) / planned) : 0.0;
  const double within = 1.0 - std::ldexp(1.0 - f / 2.0, -(std::max(step, 1) - 1));
  if (r->report(within)) r->stopped_ = true;
  return r->stopped_ ? 1 : 0;
}

bool Runner::report(double within) {
  if (threw_) return true;
  if (v_.progress == nullptr) return false;
  const double share = (index_ - 1 + within) / searches_;
  last_share_ = std::max(last_share_, std::min(share, 1.0));
  try {
    return v_.progress(v_.progress_user, index_, searches_, last_share_) != 0;
  } catch (...) {
    threw_ = true;
    return true;
  }
}

}  // namespace validation
}  // namespace boolsplit
