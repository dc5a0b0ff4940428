// Group summaries of the chosen model.
//
// Inputs: both forms of the model and the SearchData (x, y, wt over n rows).
// Returns: Groups (rows, weight, mean or events, Kaplan-Meier curve and
// median of each group).
// Work: the (time, weight, event) triples of each group in survival mode.
#include "group_summary.h"

#include <algorithm>
#include <vector>

namespace boolsplit_cli {
namespace {

struct TimedRow {
  float time;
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

// The median is the first event time at which the estimate falls to one
// half or below.
std::optional<double> km_median(const std::vector<KmStep>& curve) {
  for (const auto& step : curve) {
    if (step.events > 0 && step.survival <= 0.5) return step.time;
  }
  return std::nullopt;
}

}  // namespace

int64_t at_risk(const std::vector<KmStep>& km, double t) {
  for (const auto& step : km) {
    if (step.time >= t) return step.at_risk;
  }
  return 0;
}

FormValue form_value(const Terms& terms, int32_t literal, const SearchData& data, int32_t i) {
  bool undetermined = false;
  for (const auto& term : terms) {
    bool falsified = false, missing = false;
    for (int32_t m : term) {
      const int32_t v = (m >= 1 && m <= data.nv) ? data.value(i, m - 1) : -1;
      if (v == 1 - literal) {
        falsified = true;
        break;
      }
      if (v == -1) missing = true;
    }
    if (falsified) continue;
    if (!missing) return FormValue::is_true;
    undetermined = true;
  }
  return undetermined ? FormValue::undetermined : FormValue::is_false;
}

Groups summarise_groups(const ModelForms& forms, const SearchData& data) {
  Groups g;
  double sum_ones = 0, sum_zeros = 0;
  std::vector<TimedRow> timed_ones, timed_zeros;
  const bool survival = data.mode == Mode::survival;
  for (int32_t i = 0; i < data.n; ++i) {
    const int32_t w = data.wt[static_cast<size_t>(i)];
    const float y = data.y[static_cast<size_t>(i)];
    if (w == 0 || y < 0.0f) {
      ++g.left_out;
      continue;
    }
    GroupSummary* group = nullptr;
    if (form_value(forms.ones, 1, data, i) == FormValue::is_true) {
      group = &g.ones;
      sum_ones += static_cast<double>(w) * y;
      if (survival) timed_ones.push_back({y, w, data.event(i)});
    } else if (form_value(forms.zeros, 0, data, i) == FormValue::is_true) {
      group = &g.zeros;
      sum_zeros += static_cast<double>(w) * y;
      if (survival) timed_zeros.push_back({y, w, data.event(i)});
    } else {
      ++g.unclassified;
      continue;
    }
    ++group->rows;
    group->weight += w;
    if (survival && data.event(i) == 1) group->events += w;
  }
  if (g.ones.weight > 0) g.ones.mean = sum_ones / static_cast<double>(g.ones.weight);
  if (g.zeros.weight > 0) g.zeros.mean = sum_zeros / static_cast<double>(g.zeros.weight);
  if (survival) {
    g.ones.km = km_curve(std::move(timed_ones));
    g.zeros.km = km_curve(std::move(timed_zeros));
    g.ones.median = km_median(g.ones.km);
    g.zeros.median = km_median(g.zeros.km);
  }
  return g;
}

}  // namespace boolsplit_cli
