// Group summaries of the chosen model, by the library's rules.
//
// Inputs: the output lists of the search and the SearchData.
// Returns: Groups (rows, weight, mean or events and median of each group
// from the library's group table, and the Kaplan-Meier curve of each group
// for the plot).
// Work: the group code of every row; the (time, weight, event) triples of
// each group in survival mode.
#include "group_summary.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "boolsplit_model.h"
#include "search_call.h"

namespace boolsplit_cli {
namespace {

struct TimedRow {
  double time;
  int32_t weight;
  int32_t event;
};

// Weighted Kaplan-Meier estimate at each distinct time.
std::vector<KmStep> km_curve(std::vector<TimedRow> rows) {
  std::sort(rows.begin(), rows.end(), [](const TimedRow& a, const TimedRow& b) { return a.time < b.time; });
  int64_t risk = 0;
  for (const auto& r : rows) risk += r.weight;
  std::vector<KmStep> curve;
  double survival = 1.0;
  for (size_t i = 0; i < rows.size();) {
    size_t j = i;
    int64_t deaths = 0, leaving = 0;
    while (j < rows.size() && rows[j].time == rows[i].time) {
      leaving += rows[j].weight;
      if (rows[j].event == 1) deaths += rows[j].weight;
      ++j;
    }
    if (deaths > 0 && risk > 0) {
      survival *= 1.0 - static_cast<double>(deaths) / static_cast<double>(risk);
    }
    curve.push_back({rows[i].time, risk, deaths, leaving - deaths, survival});
    risk -= leaving;
    i = j;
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
    std::vector<TimedRow> timed[2];
    for (size_t i = 0; i < codes.size(); ++i) {
      if (codes[i] == 0 || codes[i] == 1) {
        timed[codes[i]].push_back({data.response[i], data.wt[i], events[i]});
      }
    }
    g.ones.km = km_curve(std::move(timed[1]));
    g.zeros.km = km_curve(std::move(timed[0]));
  }
  return g;
}

}  // namespace boolsplit_cli
