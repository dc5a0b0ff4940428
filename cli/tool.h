// The command-line tool as a function, so that its launchers share it:
// boolsplit (cli/main.cpp) runs it with the library's own search, and
// boolsplit-mpi (cli/mpi/mpi_main.cpp) on its first process with the
// search shared by the processes of an MPI job.
#pragma once

#include "boolsplit_fit.h"

namespace boolsplit_cli {

// The call that makes a fit: boolsplit_fit_run, or a launcher's own with
// its contract (boolsplit-mpi's shares the validation run's searches).
using FitRunFn = int32_t (*)(const boolsplit_fit_data* data, const boolsplit_fit_options* options,
                             boolsplit_fit** fit);

// `boolsplit search ...` on argv; `search` is the fit's whole-data search
// (boolsplit_fit_options.search; null: boolsplit_search), `fit_run` the
// call of the fit (null: boolsplit_fit_run). Returns the exit status (see
// tool.cpp).
int run_tool(int argc, char** argv, boolsplit_search_fn search, FitRunFn fit_run = nullptr);

}  // namespace boolsplit_cli
