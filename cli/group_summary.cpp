// Group summaries of the chosen model, by the library's rules.
//
// Inputs: the output lists of the search and the SearchData.
// Returns: Groups (rows, weight, mean or events and median of each group
// from the library's group table, and the Kaplan-Meier curve of each group
// for the plot).
// Work: the group code of every row; the times, weights and events of
// each group and its curve from the library (boolsplit_km_curve) in
// survival mode.
#include "group_summary.h"

#include <cmath>
#include <vector>

#include "boolsplit_model.h"
#include "search_call.h"

namespace boolsplit_cli {
namespace {

// The library's weighted Kaplan-Meier curve of the rows of one group.
std::vector<KmStep> km_curve(const std::vector<double>& time, const std::vector<int32_t>& wt,
                             const std::vector<int32_t>& event) {
  const size_t n = time.size();
  std::vector<double> t(n), survival(n);
  std::vector<int64_t> risk(n), deaths(n), censored(n);
  const int32_t steps = boolsplit_km_curve(static_cast<int32_t>(n), time.data(), wt.data(),
                                           event.data(), t.data(), risk.data(), deaths.data(),
                                           censored.data(), survival.data(),
                                           static_cast<int32_t>(n));
  std::vector<KmStep> curve;
  for (int32_t k = 0; k < steps; ++k) {
    curve.push_back({t[k], risk[k], deaths[k], censored[k], survival[k]});
  }
  return curve;
}

GroupSummary summary_of(const boolsplit_group& g) {
  GroupSummary s;
  s.rows = g.rows;
  s.weight = g.weight;
  s.mean = g.mean;
  s.events = g.events;
  if (!std::isnan(g.median)) s.median = g.median;
  return s;
}

}  // namespace

int64_t at_risk(const std::vector<KmStep>& km, double t) {
  for (const auto& step : km) {
    if (step.time >= t) return step.at_risk;
  }
  return 0;
}

Groups summarise_groups(const SearchOutcome& outcome, const SearchData& data, float balance) {
  Groups g;
  if (!outcome.has_results() || !outcome.split_found) return g;
  std::vector<int32_t> codes(static_cast<size_t>(data.n));
  if (boolsplit_classify_rows(data.n, data.nv, data.x.data(), data.y.data(), data.wt.data(),
                              outcome.lst1.data(), outcome.lst0.data(),
                              static_cast<int32_t>(outcome.lst1.size()), codes.data()) != 0) {
    return g;
  }
  const bool survival = data.mode == Mode::survival;
  const int32_t* events = survival ? data.x.data() + int64_t{data.n} * data.nv : nullptr;
  boolsplit_groups t{};
  if (boolsplit_group_table(data.n, codes.data(), data.response.data(), data.wt.data(), events,
                            balance, &t) != 0) {
    return g;
  }
  g.formed = true;
  g.ones = summary_of(t.group[1]);
  g.zeros = summary_of(t.group[0]);
  g.missing_predictor = t.missing_predictor;
  g.zero_weight = t.zero_weight;
  g.missing_response = t.missing_response;
  g.score = t.score;
  if (survival) {
    std::vector<double> time[2];
    std::vector<int32_t> weight[2], event[2];
    for (size_t i = 0; i < codes.size(); ++i) {
      if (codes[i] == 0 || codes[i] == 1) {
        time[codes[i]].push_back(data.response[i]);
        weight[codes[i]].push_back(data.wt[i]);
        event[codes[i]].push_back(events[i]);
      }
    }
    g.ones.km = km_curve(time[1], weight[1], event[1]);
    g.zeros.km = km_curve(time[0], weight[0], event[0]);
  }
  return g;
}

}  // namespace boolsplit_cli
