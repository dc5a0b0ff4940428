// The units of a validation run (validation_units.h): the expansion of
// the rows by their weights and the copies the permutations and the folds
// search.
//
// Inputs:  boolsplit_data; units to copy from.
// Outputs: Units.
// Work:    the units' arrays.
#include "api/validation_units.h"

#include "core/capacity.h"

namespace boolsplit {
namespace validation {

boolsplit_data Units::view() const {
  boolsplit_data d{};
  d.n = n;
  d.nv = nv;
  d.x = x.empty() ? nullptr : x.data();
  d.y = y.empty() ? nullptr : y.data();
  d.event = survival ? event.data() : nullptr;
  d.weights = wt.empty() ? nullptr : wt.data();
  return d;
}

void Units::resize(int32_t count) {
  n = count;
  x.resize(static_cast<size_t>(count) * static_cast<size_t>(nv));
  y.resize(static_cast<size_t>(count));
  if (survival) event.resize(static_cast<size_t>(count));
  if (!wt.empty()) wt.resize(static_cast<size_t>(count));
  row.resize(static_cast<size_t>(count));
}

int64_t Units::total_weight() const {
  int64_t total = 0;
  for (int32_t i = 0; i < n; ++i) total += weight(i);
  return total;
}

void Units::take_row(int32_t i, const Units& src, int32_t from) {
  for (int64_t j = 0; j < nv; ++j) x[j * n + i] = src.x[j * src.n + from];
  if (!wt.empty()) wt[static_cast<size_t>(i)] = src.weight(from);
  row[static_cast<size_t>(i)] = src.row[static_cast<size_t>(from)];
  take_response(i, src, from);
}

void Units::take_response(int32_t i, const Units& src, int32_t from) {
  y[i] = src.y[from];
  if (survival) event[i] = src.event[from];
}

std::string weights_problem(const boolsplit_data& d) {
  if (d.weights == nullptr) return "";
  int64_t total = 0;
  for (int64_t i = 0; i < d.n; ++i) {
    if (d.weights[i] < 0) {
      return "weights must not be negative (row " + std::to_string(i + 1) + " has " +
             std::to_string(d.weights[i]) + ")";
    }
    total += d.weights[i];
    if (total > kInt32Max) {
      return "the weights add up to more than " + std::to_string(kInt32Max) +
             " units, the most a search takes";
    }
  }
  return "";
}

Units expand(const boolsplit_data& d, bool survival, bool copies) {
  Units u;
  u.nv = d.nv;
  u.survival = survival;
  int64_t total = 0;
  bool unit_weights = true;
  for (int64_t i = 0; i < d.n; ++i) {
    const int32_t w = d.weights != nullptr ? d.weights[i] : 1;
    total += copies ? w : (w > 0 ? 1 : 0);
    unit_weights = unit_weights && w <= 1;
  }
  if (!copies && !unit_weights) u.wt.assign(1, 0);  // sized by resize
  u.resize(static_cast<int32_t>(total));
  int32_t k = 0;
  for (int64_t i = 0; i < d.n; ++i) {
    const int32_t w = d.weights != nullptr ? d.weights[i] : 1;
    const int32_t count = copies ? w : (w > 0 ? 1 : 0);
    for (int32_t c = 0; c < count; ++c, ++k) {
      for (int64_t j = 0; j < d.nv; ++j) u.x[j * u.n + k] = d.x[j * d.n + i];
      u.y[k] = d.y[i];
      if (survival) u.event[k] = d.event[i];
      if (!u.wt.empty()) u.wt[static_cast<size_t>(k)] = w;
      u.row[static_cast<size_t>(k)] = static_cast<int32_t>(i);
    }
  }
  return u;
}

}  // namespace validation
}  // namespace boolsplit
