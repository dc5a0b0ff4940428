// The state of a validation run: the results object behind the
// boolsplit_validation handle, and the runner that makes the run's
// searches one after another with the run's progress and cancellation.
//
// Inputs:  the search options and the validation options of the run.
// Outputs: the statuses of the searches; the results the parts of the run
//          (permutation_test.h, cross_validation.h) write.
// Work:    one boolsplit_result per search, freed by its SearchHandle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api/validation_units.h"
#include "boolsplit_validation.h"

struct boolsplit_validation {
  int32_t status = 6;
  std::string message;
  boolsplit_validation_summary summary{};
  std::vector<float> permuted;
  std::vector<double> fold_scores;  // repeat then fold, kMaxModel per fold; NaN: size absent
  std::vector<double> fold_gains;   // repeat then fold, sizes 0..kMaxModel; NaN: size absent
  std::vector<int32_t> fold_of;     // per repeat per unit, 1..K
  std::vector<int32_t> row_folds;   // per repeat per row of the data, 1..K (0: weight 0)
  std::vector<int32_t> unit_rows;   // the data's row (from 0) of every unit
  int32_t data_rows = 0;
  boolsplit_result* whole = nullptr;

  ~boolsplit_validation() { boolsplit_result_free(whole); }
};

namespace boolsplit {
namespace validation {

// Ends the run (or a part of it) with status and message; returns status.
int32_t finish(boolsplit_validation& v, int32_t status, const std::string& message);

// The worse of two completed statuses (0, 1, 3, 4): the higher.
inline int32_t worse(int32_t a, int32_t b) { return a > b ? a : b; }

// The run's searches one after another, with the progress of the run.
// The host's progress callback is called on this thread only; an exception
// it throws is caught here and stops the run (status 7, stop_message()).
class Runner {
 public:
  Runner(const boolsplit_options& o, const boolsplit_validation_options& v, int32_t searches);

  // The next search; its status (7 when the run was cancelled). *result
  // receives the search's result (or NULL), the caller's to free.
  int32_t run(const Units& units, boolsplit_result** result);

  int32_t searches_run() const { return index_; }

  // Why run() returned status 7, in words.
  const char* stop_message() const;

 private:
  // The search options' cancel flag, which the host may set from another
  // thread at any time.
  bool flag_set() const;

  static int32_t inner_progress(void* user, int32_t step, int64_t done, int64_t planned);

  // Calls the host; true when it asks to stop (or threw).
  bool report(double within);

  boolsplit_options options_;
  const boolsplit_validation_options& v_;
  int32_t searches_;
  int32_t index_ = 0;
  double last_share_ = 0.0;
  bool stopped_ = false;
  bool threw_ = false;
};

// A search's result, freed when the handle goes out of scope.
struct SearchHandle {
  boolsplit_result* r = nullptr;
  SearchHandle() = default;
  SearchHandle(const SearchHandle&) = delete;
  SearchHandle& operator=(const SearchHandle&) = delete;
  ~SearchHandle() { boolsplit_result_free(r); }
};

}  // namespace validation
}  // namespace boolsplit
