// The two groups of the chosen model, described for people: how many rows
// and how much weight each holds, and the mean response (regression) or the
// events and the median survival time (survival).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "column_selection.h"
#include "output_lists.h"

namespace boolsplit_cli {

// The weighted Kaplan-Meier estimate at one distinct time of a group: the
// weight at risk (time at or after it), the weighted events and censored
// times there, and the estimate just after it.
struct KmStep {
  double time = 0.0;
  int64_t at_risk = 0;
  int64_t events = 0;
  int64_t censored = 0;
  double survival = 1.0;
};

struct GroupSummary {
  int64_t rows = 0;
  int64_t weight = 0;
  double mean = 0.0;             // regression: weighted mean response
  int64_t events = 0;            // survival: weighted events
  std::optional<double> median;  // survival: Kaplan-Meier median, when reached
  std::vector<KmStep> km;        // survival: the Kaplan-Meier curve
};

// The weight at risk of a group at time t: its rows with time t or later.
int64_t at_risk(const std::vector<KmStep>& km, double t);

struct Groups {
  GroupSummary ones;          // rows where the ones form (lst1) is true
  GroupSummary zeros;         // rows where the zeros form (lst0) is true
  int64_t unclassified = 0;   // missing values leave both forms undetermined
  int64_t left_out = 0;       // weight 0, or a response or time below 0
};

// Value of one form for row i: a term is satisfied when every member has
// the form's value, falsified by a member with the other value, and
// undetermined by a missing member otherwise; the form is true when a term
// is satisfied, undetermined when none is but one is undetermined.
enum class FormValue { is_false, is_true, undetermined };
FormValue form_value(const Terms& terms, int32_t literal, const SearchData& data, int32_t i);

// Rows with weight 0 or a negative response or time are left out, as the
// search leaves them out; the others go to the group whose form is true.
Groups summarise_groups(const ModelForms& forms, const SearchData& data);

}  // namespace boolsplit_cli
