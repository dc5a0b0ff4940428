// `boolsplit predict MODEL.json DATA.csv`: the group of every row of a CSV
// under the model of a saved `search --json` report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace boolsplit_cli {

struct PredictLine {
  std::string model_path;          // the JSON report ("-": standard input)
  std::string data_path;           // the CSV ("-": standard input)
  std::optional<int32_t> size;     // a size of the report's models; none: the chosen model
  std::string output_path;         // empty: standard output
};

// Classifies the rows and writes the groups as CSV (a header "group,reason",
// then one line per data row: 1, 0, or an empty group with the library's
// reason). Throws InputError or UsageError for a bad report, data or path,
// OutputError when the output file cannot be written. Returns the exit
// status (0, or 1 when standard output fails).
int run_predict(const PredictLine& line);

}  // namespace boolsplit_cli
