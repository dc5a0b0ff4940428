// The cross-validation of the model size: the units dealt into K folds
// (M times), the search of each fold's training units, the best expression
// of every model size scored on the held-out fold (the score and the gain),
// and the tables of sizes with the chosen size (the one-standard-error
// rule or the best mean).
//
// Inputs:  the units, the SplitMix64 state seeding the folds, v.summary.folds, cv_repeats, cv_criterion and best_mean.
// Outputs: v.fold_of, v.row_folds, v.fold_scores, v.fold_gains, and in
//          v.summary the cv and gain tables, cv_sizes, the best and chosen
//          sizes, chosen_count and the worst search status.
// Work:    per search under way, its training copy of the units and its
//          held-out fold in row form; a status per search.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api/validation_run.h"
#include "api/validation_units.h"

namespace boolsplit {
namespace validation {

// Deals the units into the folds of every repeat (v.fold_of, v.row_folds
// over data_rows rows) before any search; "" or why the folds cannot be
// scored (a held-out fold with fewer than 2 units with a response, or in
// survival no event).
std::string deal_folds(boolsplit_validation& v, const Units& units, int32_t data_rows,
                       uint64_t& seeding);

// The cv_repeats x folds training searches on the folds dealt, as jobs of
// the run's batch (validation_run.h): job r * folds + f - 1 is fold f of
// repeat r + 1; work() searches its training units and writes the fold's
// held-out values at the job's own place in v; finish() sums the tables
// up. None when folds is 0.
class FoldJobs {
 public:
  FoldJobs(boolsplit_validation& v, const Units& units);

  int32_t count() const { return count_; }
  // 0 (completed, or status 2), 7 (stopped) or the failed search's status.
  int32_t work(int32_t job, Runner::Job& hold);
  // Why job `job` failed, in words.
  std::string failure(int32_t job) const;
  // Job `job`'s outcome as another process's record (after work()), and
  // such a record taken in (false when it does not read).
  void record(int32_t job, RecordWriter& out) const;
  bool take(int32_t job, int32_t status, RecordReader& in);
  // The size tables and the choices, and the worst search status, into v.
  void finish();

 private:
  boolsplit_validation& v_;
  const Units& units_;
  int32_t count_ = 0;
  std::vector<int8_t> status_;         // per job
  std::vector<std::string> failures_;  // per job, when it failed
};

}  // namespace validation
}  // namespace boolsplit
