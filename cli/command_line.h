// The command line: `boolsplit search DATA.csv ...` parsed into the column
// roles, the fit's options and the output choices, or `boolsplit predict
// MODEL.json DATA.csv ...` into its paths and size.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "boolsplit_fit.h"
#include "column_selection.h"
#include "predict.h"

namespace boolsplit_cli {

struct CommandLine {
  bool predict = false;     // `boolsplit predict`: the fields below are unused
  PredictLine predict_line;
  std::string data_path;
  ColumnRoles roles;
  // Every setting of the analysis: the library's defaults, then what the
  // command line gave (the shape already read by boolsplit_read_max_sizes).
  boolsplit_fit_options options{};
  bool json = false;
  std::string plot_path;  // empty: no plot
  bool quiet = false;     // no search plan, no progress
};

// Parses argv. Returns an exit status when the program should stop now
// (0 after --help or --version, 2 after a usage error, the message already
// printed); otherwise fills `out` and returns nothing.
std::optional<int> parse_command_line(int argc, char** argv, CommandLine& out);

// The shape from --max-terms and --max-sizes (either may be absent: the
// library's defaults) into options, by the library's reading
// (boolsplit_read_max_sizes: a short list goes on with its last size).
// Throws UsageError with the library's reason after the option it
// concerns.
void read_shape(std::optional<int32_t> max_terms, const std::vector<int32_t>& max_sizes,
                boolsplit_fit_options& options);

// The library's checks of the options (boolsplit_fit_check_options) for nv
// predictors. Throws UsageError with the library's reason after the option
// it concerns when the library refuses one of --penalty, --balance,
// --threads, --permutations, --cv, --size (with the folds) and --bootstrap
// on its own; returns the library's
// reason when only the shape with nv predictors is refused, and "" when
// it accepts them.
std::string refusal_of(int32_t nv, const boolsplit_fit_options& options);

}  // namespace boolsplit_cli
