// The group table of a model: rows, weight, mean response or events and
// the Kaplan-Meier median of each group, the rows in neither by reason,
// and the score recomputed from the groups alone.
//
// Inputs: the group code of every row (boolsplit_classify_rows), y (n, the
// caller's units), wt (n), event (n, survival).
// Outputs: boolsplit_groups; the median of boolsplit_km_median; the steps
// of boolsplit_km_curve.
// Work: the (time, weight, event, group) rows of a survival table, from
// calloc.
#include <cmath>
#include <cstdlib>

#include "api/buffer.h"
#include "boolsplit_model.h"

namespace boolsplit {
namespace {

struct TimedRow {
  double time;
  int32_t weight;
  int32_t event;
  int32_t group;
};

// A run of rows; none has a NaN time.
struct TimedRows {
  TimedRow* rows;
  int64_t count;
  size_t size() const { return static_cast<size_t>(count); }
  const TimedRow& operator[](size_t i) const { return rows[i]; }
  const TimedRow* begin() const { return rows; }
  const TimedRow* end() const { return rows + count; }
};

int by_time(const void* a, const void* b) {
  const double ta = static_cast<const TimedRow*>(a)->time;
  const double tb = static_cast<const TimedRow*>(b)->time;
  return (ta > tb) - (ta < tb);
}

// Ascending times; the order within a tie does not matter to the sums.
void sort_by_time(TimedRows rows) {
  if (rows.count > 1) std::qsort(rows.rows, rows.size(), sizeof(TimedRow), by_time);
}

// The weighted Kaplan-Meier estimate at each distinct time of rows sorted
// by time: step(time, at_risk, events, leaving, survival) with the weight
// at risk (time at or after it), the weighted events and all the weight
// leaving there, and the estimate just after it; a step returning false
// ends the walk.
template <typename Step>
void km_walk(const TimedRows& rows, Step step) {
  int64_t at_risk = 0;
  for (const auto& r : rows) at_risk += r.weight;
  double survival = 1.0;
  for (size_t i = 0; i < rows.size();) {
    // The rows tied at this time (a NaN time is a tie group of its own).
    size_t j = i;
    int64_t deaths = 0, leaving = 0;
    do {
      leaving += rows[j].weight;
      if (rows[j].event == 1) deaths += rows[j].weight;
      ++j;
    } while (j < rows.size() && rows[j].time == rows[i].time);
    if (deaths > 0 && at_risk > 0) {
      survival *= 1.0 - static_cast<double>(deaths) / static_cast<double>(at_risk);
    }
    if (!step(rows[i].time, at_risk, deaths, leaving, survival)) return;
    at_risk -= leaving;
    i = j;
  }
}

// The print median of survival::survfit: the curve is a step function of
// the distinct times; the median is the first time whose estimate is
// below 1/2 + tol, or the midpoint of that time and the next time of a
// lower estimate when the estimate there equals 1/2 within tol.
bool km_median_sorted(const TimedRows& rows, double& median) {
  constexpr double kTolerance = 1.4901161193847656e-08;  // sqrt of the double epsilon
  bool found = false, midpoint = false;
  double first_time = 0.0, first_value = 0.0;
  km_walk(rows, [&](double t, int64_t, int64_t, int64_t, double survival) {
    if (!found) {
      if (survival < 0.5 + kTolerance) {
        found = true;
        first_time = t;
        first_value = survival;
        if (!(std::fabs(survival - 0.5) < kTolerance)) return false;
      }
    } else if (survival < first_value) {
      median = (first_time + t) / 2.0;
      midpoint = true;
      return false;
    }
    return true;
  });
  if (found && !midpoint) median = first_time;
  return found;
}

// Weighted log-rank chi-square of group 1 against group 0, with the
// search's conventions: weighted counts, no contribution at time 0.
// rows: sorted by time.
double logrank(const TimedRows& rows) {
  double r[2] = {0.0, 0.0};
  for (const auto& row : rows) r[row.group] += row.weight;
  double observed = 0.0, expected = 0.0, variance = 0.0;
  for (size_t i = 0; i < rows.size();) {
    size_t j = i;
    double d[2] = {0.0, 0.0}, leaving[2] = {0.0, 0.0};
    do {
      leaving[rows[j].group] += rows[j].weight;
      if (rows[j].event == 1) d[rows[j].group] += rows[j].weight;
      ++j;
    } while (j < rows.size() && rows[j].time == rows[i].time);
    const double nn = r[0] + r[1];
    const double dd = d[0] + d[1];
    if (rows[i].time != 0.0 && dd > 0.0 && nn >= 1.0) {
      observed += d[1];
      expected += r[1] * dd / nn;
      if (nn > 1.0) variance += (nn - dd) / (nn - 1.0) * (r[1] / nn) * (r[0] / nn) * dd;
    }
    r[0] -= leaving[0];
    r[1] -= leaving[1];
    i = j;
  }
  if (!(variance > 0.0)) return 0.0;
  const double diff = observed - expected;
  return diff * diff / variance;
}

}  // namespace
}  // namespace boolsplit

extern "C" BOOLSPLIT_API int32_t boolsplit_km_median(int32_t n, const double* time,
                                                     const int32_t* wt, const int32_t* event,
                                                     double* median) {
  using namespace boolsplit;
  if (n <= 0 || time == nullptr || wt == nullptr || event == nullptr || median == nullptr) {
    return 0;
  }
  Buffer<TimedRow> buffer(n);
  if (!buffer.ok()) return 0;
  TimedRows rows{buffer.data(), 0};
  for (int64_t i = 0; i < n; ++i) {
    if (wt[i] > 0 && !std::isnan(time[i])) rows.rows[rows.count++] = {time[i], wt[i], event[i], 0};
  }
  sort_by_time(rows);
  return km_median_sorted(rows, *median) ? 1 : 0;
}

extern "C" BOOLSPLIT_API int32_t boolsplit_km_curve(int32_t n, const double* time,
                                                    const int32_t* wt, const int32_t* event,
                                                    double* step_time, int64_t* at_risk,
                                                    int64_t* events, int64_t* censored,
                                                    double* survival, int32_t capacity) {
  using namespace boolsplit;
  if (n < 0 || capacity < 0 ||
      (n > 0 && (time == nullptr || wt == nullptr || event == nullptr)) ||
      (capacity > 0 && (step_time == nullptr || at_risk == nullptr || events == nullptr ||
                        censored == nullptr || survival == nullptr))) {
    return BOOLSPLIT_KM_BAD_ARGUMENT;
  }
  if (n == 0) return 0;
  Buffer<TimedRow> buffer(n);
  if (!buffer.ok()) return BOOLSPLIT_KM_NO_MEMORY;
  TimedRows rows{buffer.data(), 0};
  for (int64_t i = 0; i < n; ++i) {
    if (wt[i] < 0) return BOOLSPLIT_KM_BAD_ARGUMENT;
    if (wt[i] > 0 && !std::isnan(time[i])) rows.rows[rows.count++] = {time[i], wt[i], event[i], 0};
  }
  sort_by_time(rows);
  int32_t count = 0;
  bool room = true;
  km_walk(rows, [&](double t, int64_t risk, int64_t deaths, int64_t leaving, double s) {
    if (count == capacity) return room = false;
    step_time[count] = t;
    at_risk[count] = risk;
    events[count] = deaths;
    censored[count] = leaving - deaths;
    survival[count] = s;
    ++count;
    return true;
  });
  return room ? count : BOOLSPLIT_KM_NO_ROOM;
}

extern "C" BOOLSPLIT_API int32_t boolsplit_group_table(int32_t n, const int32_t* group,
                                                       const double* y, const int32_t* wt,
                                                       const int32_t* event, double balance,
                                                       boolsplit_groups* out) {
  using namespace boolsplit;
  if (out == nullptr) return BOOLSPLIT_INPUT_BAD_ARGUMENT;
  *out = boolsplit_groups{};
  for (auto& g : out->group) g.mean = g.median = NAN;
  if (n < 0 || (n > 0 && (group == nullptr || y == nullptr || wt == nullptr))) {
    return BOOLSPLIT_INPUT_BAD_ARGUMENT;
  }
  const bool survival = event != nullptr;
  // Survival: the rows of group 0 from the front of one array, those of
  // group 1 after them, so that the whole array is both groups together.
  Buffer<TimedRow> buffer(survival ? n : 0);
  if (!buffer.ok()) return BOOLSPLIT_INPUT_BAD_ARGUMENT;
  int64_t count[2] = {0, 0};
  for (int64_t i = 0; survival && i < n; ++i) {
    if ((group[i] == 0 || group[i] == 1) && !std::isnan(y[i])) ++count[group[i]];
  }
  TimedRows timed[2] = {{buffer.data(), 0}, {buffer.data() + count[0], 0}};
  // Sums of y - reference, the first grouped response: the means and the
  // score keep their digits when y is far from 0 (y + 1e15).
  double reference = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    if ((group[i] == 0 || group[i] == 1) && !std::isnan(y[i])) {
      reference = y[i];
      break;
    }
  }
  double sum[2] = {0.0, 0.0};
  for (int64_t i = 0; i < n; ++i) {
    const int32_t g = group[i];
    if (g == BOOLSPLIT_NEITHER_MISSING_PREDICTOR) ++out->missing_predictor;
    if (g == BOOLSPLIT_NEITHER_ZERO_WEIGHT) ++out->zero_weight;
    if (g == BOOLSPLIT_NEITHER_MISSING_RESPONSE) ++out->missing_response;
    if (g != 0 && g != 1) continue;
    boolsplit_group& s = out->group[g];
    s.rows += 1;
    s.weight += wt[i];
    sum[g] += wt[i] * (y[i] - reference);
    if (survival) {
      if (event[i] == 1) s.events += wt[i];
      if (event[i] == 1 && !std::isnan(y[i]) && y[i] != 0.0) out->scored_events[g] += wt[i];
      if (!std::isnan(y[i])) timed[g].rows[timed[g].count++] = {y[i], wt[i], event[i], g};
    }
  }
  for (int g = 0; g < 2; ++g) {
    boolsplit_group& s = out->group[g];
    if (s.weight > 0) s.mean = reference + sum[g] / static_cast<double>(s.weight);
    if (survival) {
      sort_by_time(timed[g]);
      double m = 0.0;
      if (km_median_sorted(timed[g], m)) s.median = m;
    }
  }
  if (out->group[0].weight > 0 && out->group[1].weight > 0) {
    const double w0 = static_cast<double>(out->group[0].weight);
    const double w1 = static_cast<double>(out->group[1].weight);
    const double pq = (w0 / (w0 + w1)) * (w1 / (w0 + w1));
    if (survival) {
      const TimedRows both{buffer.data(), count[0] + count[1]};
      sort_by_time(both);
      out->score = logrank(both);
    } else {
      // Between-group sum of squares over the total weight:
      // w0 w1 (m1 - m0)^2 / W^2.
      const double diff = sum[1] / w1 - sum[0] / w0;
      out->score = pq * diff * diff;
    }
    if (balance > 0.0) out->score *= std::pow(pq, balance);
  }
  return 0;
}
