// The fit's searches beyond the whole data's and the validation run's:
// the bootstrap (boolsplit_fit.h, "the bootstrap") and the training
// searches of the held-out effect. Each search runs on one thread, the
// searches side by side (fit_jobs.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boolsplit_fit.h"
#include "fit/fit_object.h"

namespace boolsplit {

struct BootstrapRequest {
  const boolsplit_data* data = nullptr;  // the whole data's search data, the fit's weights
  const std::vector<uint8_t>* usable = nullptr;  // rows with a weight above 0 and a response
  boolsplit_options options{};           // the whole data's search options
  int32_t resamples = 0;
  uint64_t seed = 1;
  int32_t size = BOOLSPLIT_FIT_SIZE_CHOSEN;  // the rule of the reported model
  const std::vector<std::vector<int32_t>>* reported = nullptr;  // its terms, or NULL
  const std::vector<std::string>* names = nullptr;
  int32_t threads = 0;
  boolsplit_run_progress_fn progress = nullptr;
  void* progress_user = nullptr;
  const int32_t* cancel = nullptr;
};

// The bootstrap: 0 and the table, or the run's status with the reason in
// message.
int32_t run_bootstrap(const BootstrapRequest& request, BootstrapTable& table,
                      std::string& message);

struct HeldOutRequest {
  const boolsplit_data* data = nullptr;  // as the validation run received it
  boolsplit_options options{};           // the validation run's search options
  const boolsplit_validation* validation = nullptr;  // completed, with folds
  int32_t size = 0;                      // the reported model's size
  const double* y = nullptr;             // the caller's responses or times (n)
  const int32_t* event = nullptr;        // survival: n, else NULL
  const std::vector<int32_t>* x32 = nullptr;  // n x nv predictors as int32
  int32_t threads = 0;
  const int32_t* cancel = nullptr;
};

// The held-out effect: 0 and the effect, or the status of the failed
// searches with the reason in message.
int32_t held_out_effect(const HeldOutRequest& request, boolsplit_effect& effect,
                        std::string& message);

// A form's terms in one order: the members of each term ascending, the
// terms by their members.
std::vector<std::vector<int32_t>> sorted_terms(std::vector<std::vector<int32_t>> terms);

}  // namespace boolsplit
