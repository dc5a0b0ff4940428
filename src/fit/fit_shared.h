// A fit whose validation run is shared by the processes of a job (the MPI
// launcher, cli/mpi): boolsplit_fit_run with the run's permuted and
// training searches spread over the processes of share
// (api/validation_run.h), rank 0 holding the results.
#pragma once

#include <cstdint>

#include "api/validation_run.h"
#include "boolsplit_fit.h"

namespace boolsplit {

// boolsplit_fit_run, the validation run through share (NULL: this process
// alone).
int32_t fit_run_shared(const boolsplit_fit_data* data, const boolsplit_fit_options* options,
                       validation::RunShare* share, boolsplit_fit** fit);

}  // namespace boolsplit
