// The command-line tool as a function, so that its launchers share it:
// boolsplit (cli/main.cpp) runs it with the library's own search, and
// boolsplit-mpi (cli/mpi/mpi_main.cpp) on its first process with the
// search shared by the processes of an MPI job.
#pragma once

#include "boolsplit_fit.h"

namespace boolsplit_cli {

// `boolsplit search ...` on argv; `search` is the fit's whole-data search
// (boolsplit_fit_options.search; null: boolsplit_search). Returns the exit
// status (see tool.cpp).
int run_tool(int argc, char** argv, boolsplit_search_fn search);

}  // namespace boolsplit_cli
