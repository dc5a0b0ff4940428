// The two groups of the chosen model, described for people: how many rows
// and how much weight each holds, and the mean response (regression) or the
// events and the median survival time (survival); the rows in neither
// group by reason; the score recomputed from the groups. The groups are
// those the search scored (boolsplit_classify_rows).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "column_selection.h"
#include "output_lists.h"
#include "search_call.h"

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
  bool formed = false;              // false without a model
  GroupSummary ones;                // group 1: the expression (lst1) holds
  GroupSummary zeros;               // group 0: the complement (lst0) holds
  int64_t missing_predictor = 0;    // rows in neither group, by reason
  int64_t zero_weight = 0;
  int64_t missing_response = 0;
  double score = 0.0;               // the score recomputed from the two groups
};

// The groups of the model on the data of the search; balance is the
// search's exponent of the (p(1-p))^t weight, applied to the groups' score.
Groups summarise_groups(const SearchOutcome& outcome, const SearchData& data, float balance);

}  // namespace boolsplit_cli
