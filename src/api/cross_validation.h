// The cross-validation of the model size: the units dealt into K folds,
// the search of each fold's training units, the best expression of every
// model size scored on the held-out fold, and the table of sizes with the
// chosen size (the one-standard-error rule or the best mean).
//
// Inputs:  the units, the run's runner, the SplitMix64 state seeding the
//          folds, v.summary.folds and best_mean.
// Outputs: v.fold_of, v.fold_scores, and in v.summary the cv table,
//          cv_sizes, best_size, chosen_size and the worst search status.
// Work:    one training copy of the units and one held-out fold in row
//          form at a time.
#pragma once

#include <cstdint>

#include "api/validation_run.h"
#include "api/validation_units.h"

namespace boolsplit {
namespace validation {

// Runs v.summary.folds training searches (none when folds is 0); returns
// 0, or the status that ended the run (7 cancelled, or a failed search's
// status, with v's message set).
int32_t cross_validation(boolsplit_validation& v, const Units& units, Runner& runner,
                         uint64_t& seeding);

}  // namespace validation
}  // namespace boolsplit
