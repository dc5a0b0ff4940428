// Which columns of the CSV play which part, and the checked, converted data
// that the search receives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boolsplit_model.h"
#include "csv_table.h"

namespace boolsplit_cli {

enum class Mode { regression, survival };

// The column names given on the command line; empty means "not given".
struct ColumnRoles {
  std::string response;                 // regression
  std::string time, event;              // survival
  std::string weight;                   // optional
  std::vector<std::string> predictors;  // empty: every other column
};

// The data as dolum_ takes it.
struct SearchData {
  Mode mode = Mode::regression;
  std::string file;
  std::string response_name;  // the response, or the time column
  std::string event_name;     // survival only
  std::string weight_name;    // empty when every weight is 1
  std::vector<std::string> predictors;  // in matrix column order
  int32_t n = 0;
  int32_t nv = 0;
  std::vector<int32_t> x;   // n x nv column-major, then the event column (survival)
  std::vector<double> response;  // response or time as read, NaN when missing
  std::vector<float> y;          // the response as the search takes it (boolsplit_prepare_response)
  boolsplit_response scaling{};  // shift and factor from response to y
  std::vector<int32_t> wt;       // weights
  int64_t total_weight = 0;
};

// Resolves the roles against the header and converts every field. Throws
// UsageError for contradictory roles and InputError (file, line, column)
// for unknown or repeated column names and for bad values: a predictor
// other than 0, 1 or missing (empty, NA, .), a non-numeric response or
// time (empty, NA, . and NaN mean missing: the row takes no part), a
// negative time, a missing or non-numeric weight, an event other than 0
// or 1, a negative or non-integer weight, weights whose total does not fit
// 32 bits. Throws UsageError for data that cannot be searched (no usable
// rows, one, no events).
SearchData select_columns(const CsvTable& table, const ColumnRoles& roles);

}  // namespace boolsplit_cli
