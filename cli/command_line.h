// The command line: `boolsplit search DATA.csv ...` parsed into the column
// roles, the search settings and the output choices.
#pragma once

#include <optional>
#include <string>

#include "column_selection.h"
#include "search_call.h"
#include "validation_call.h"

namespace boolsplit_cli {

// Defaults of the search settings; chosen so that a few thousand rows and
// a few dozen predictors take seconds (see cli/README.md).
constexpr int32_t kDefaultMaxTerms = 2;
constexpr int32_t kDefaultFirstSize = 3;

struct CommandLine {
  std::string data_path;
  ColumnRoles roles;
  SearchSettings settings;
  bool json = false;
  std::string plot_path;  // empty: no plot
  bool quiet = false;     // no search plan, no progress
  ValidationRequest validation;  // --permutations, --cv, --seed
};

// Parses argv. Returns an exit status when the program should stop now
// (0 after --help or --version, 2 after a usage error, the message already
// printed); otherwise fills `out` and returns nothing.
std::optional<int> parse_command_line(int argc, char** argv, CommandLine& out);

// The settings from --max-terms and --max-sizes (either may be absent):
// sizes default to (3, 1, 1, ...), a short list repeats its last size, and
// the term count defaults to the number of sizes given. Throws UsageError.
SearchSettings resolve_shape_limits(std::optional<int32_t> max_terms,
                                    const std::vector<int32_t>& max_sizes);

// The most threads a search runs on (the library runs no more).
constexpr int32_t kMaxThreads = BOOLSPLIT_MAX_THREADS;

// The value of --threads: a whole number from 0 (one thread per core) to
// kMaxThreads. Throws UsageError.
int32_t parse_threads(const std::string& text);

}  // namespace boolsplit_cli
