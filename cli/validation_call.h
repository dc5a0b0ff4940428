// The validation run of the library (boolsplit_validate) on the tool's
// data: the permutation test, the cross-validation of the model size and
// the whole data's best expression of every size, read back for the
// reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boolsplit_validation.h"
#include "column_selection.h"
#include "output_lists.h"
#include "search_call.h"

namespace boolsplit_cli {

// --permutations, --cv, --seed and --cv-best-mean.
struct ValidationRequest {
  int32_t permutations = 0;
  int32_t folds = 0;
  uint64_t seed = 1;
  bool best_mean = false;
  bool wanted() const { return permutations != 0 || folds != 0; }
};

// A row of the whole data's table of the best expression of every size.
struct SizeRow {
  int32_t size = 0;
  double score = 0.0;      // in the units of the response, as every score below
  double penalised = 0.0;
  bool on_hull = false;
  bool chosen = false;
  ModelForms forms;
};

// Every score is the search's divided by the response's score factor (the
// library's floats for ordinary data), the quantiles and the table of the
// summary too.
struct ValidationOutcome {
  int32_t status = -1;
  std::string message;
  boolsplit_validation_summary summary{};
  double statistic = 0.0;          // the whole-data search's penalised best
  std::vector<double> permuted;    // the permuted statistics, in order
  std::vector<SizeRow> sizes;
  ModelForms final_model;          // the whole data's best of the chosen size
  double seconds = 0.0;
};

// Runs the whole validation; the run's progress goes to standard error when
// how.show_progress and standard error is a terminal, and how.cancel stops
// the current search and the run (status 7).
ValidationOutcome run_validation(const SearchData& data, const SearchSettings& settings,
                                 const ValidationRequest& request, const SearchRun& how);

}  // namespace boolsplit_cli
