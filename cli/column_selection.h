// Which columns of the CSV play which part, and the checked, converted data
// that the search receives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The data as the fit takes them (boolsplit_fit_data).
struct SearchData {
  Mode mode = Mode::regression;
  std::string file;
  std::string response_name;  // the response, or the time column
  std::string event_name;     // survival only
  std::string weight_name;    // empty when every weight is 1
  std::vector<std::string> predictors;  // in matrix column order
  int32_t n = 0;
  int32_t nv = 0;
  std::vector<int8_t> x;         // n x nv column-major: 0, 1 or -1 (missing)
  std::vector<double> response;  // response or time as read, NaN when missing
  std::vector<double> event;     // survival: 1 event, 0 censored
  std::vector<int32_t> wt;       // weights
  int64_t response_column = -1;  // the response's (or time's) column of the file
};

// A predictor's field (spaces and tabs around it ignored) as 1 (also TRUE,
// true), 0 (also FALSE, false) or -1 (missing: empty, NA or .); nothing for
// any other text.
std::optional<int8_t> predictor_code(std::string_view field);
// The values predictor_code takes, in words, for messages.
constexpr const char* kPredictorValues = "0, 1 or missing (empty, NA or .)";

// Resolves the roles against the header and converts every field. Throws
// UsageError for contradictory roles and InputError (file, line, column)
// for unknown or repeated column names and for bad values: a predictor
// other than 0, 1 (FALSE, TRUE) or missing (empty, NA, .), a non-numeric response or
// time (empty, NA, . and NaN mean missing: the row takes no part), a
// negative time, a missing or non-numeric weight, an event other than 0
// or 1, a negative or non-integer weight, weights whose total does not fit
// 32 bits. Whether the data can be searched is the library's to say.
SearchData select_columns(const CsvTable& table, const ColumnRoles& roles);

// After the fit refused the data (input_status: its
// boolsplit_prepare_response status): throws InputError at the row and
// column of the first value the library refuses, when it names one.
void locate_refused_response(const CsvTable& table, const SearchData& data,
                             int32_t input_status);

}  // namespace boolsplit_cli
