// The permutation test of a validation run: R whole searches of the units
// with the responses permuted against the fixed predictors, and the
// search-adjusted p-value of the whole-data statistic among them.
//
// Inputs:  the units, the run's runner, the SplitMix64 state seeding the
//          permutations, the observed statistic (v.summary.statistic).
// Outputs: v.permuted, and in v.summary exceed, p_value, the quantiles and
//          the worst search status.
// Work:    one permuted copy of the units and the permutation.
#pragma once

#include <cstdint>

#include "api/validation_run.h"
#include "api/validation_units.h"

namespace boolsplit {
namespace validation {

// The statistic of a search of status `status` by the summary's
// statistic_kind and statistic_size, and its best score of every size
// (NaN where absent).
float search_statistic(const boolsplit_validation_summary& s, const boolsplit_result* r,
                       int32_t status, float* size_best);

// Runs v.summary.permutations searches; returns 0, or the status that
// ended the run (7 cancelled, or a failed search's status, with v's
// message set).
int32_t permutation_test(boolsplit_validation& v, const Units& units, Runner& runner,
                         uint64_t& seeding);

}  // namespace validation
}  // namespace boolsplit
