// The cross-validation of the model size: the units dealt into K folds
// (M times), the search of each fold's training units, the best expression
// of every model size scored on the held-out fold (the score and the gain),
// and the tables of sizes with the chosen size (the one-standard-error
// rule or the best mean).
//
// Inputs:  the units, the run's runner, the SplitMix64 state seeding the
//          folds, v.summary.folds, cv_repeats, cv_criterion and best_mean.
// Outputs: v.fold_of, v.row_folds, v.fold_scores, v.fold_gains, and in
//          v.summary the cv and gain tables, cv_sizes, the best and chosen
//          sizes, chosen_count and the worst search status.
// Work:    one training copy of the units and one held-out fold in row
//          form at a time.
#pragma once

#include <cstdint>
#include <string>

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

// Runs cv_repeats x folds training searches on the folds dealt (none when
// folds is 0); returns 0, or the status that ended the run (7 cancelled,
// or a failed search's status, with v's message set).
int32_t cross_validation(boolsplit_validation& v, const Units& units, Runner& runner);

}  // namespace validation
}  // namespace boolsplit
