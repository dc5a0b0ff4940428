// The units of a validation run (validation_units.h): the expansion of
// the rows by their weights and the copies the permutations and the folds
// search.
//
// Inputs:  boolsplit_data; units to copy from.
// Outputs: Units.
// Work:    the units' arrays.
#include "api/validation_units.h"

#include <unistd.h>

#include <algorithm>

#include <cmath>
#include <cstdio>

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
  if (d.weights == nullptr) return "";  // each weight 0 or more: data_problem
  int64_t total = 0;
  for (int64_t i = 0; i < d.n; ++i) {
    total += d.weights[i];
    if (total > kInt32Max) {
      return "the weights add up to more than " + std::to_string(kInt32Max) +
             " units, the most a search takes";
    }
  }
  return "";
}

int64_t bytes_per_unit(int32_t nv, bool survival) {
  const int64_t columns = std::max<int64_t>(nv, 0);
  const int64_t unit = columns + 4 + 4 + 4 + (survival ? 1 : 0);  // x, y, row, the run's row
  const int64_t search = 4 * (columns + kRowPad) + 4 * 4;  // row form, weights, events, order, times
  return unit + search;
}

int64_t physical_memory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return 0;
  const int64_t bytes = int64_t{pages} * int64_t{page};
  return bytes > 0 ? bytes : 0;
}

namespace {

// Bytes in GB with two significant digits at most ("150 GB", "0.5 GB").
std::string gigabytes(double bytes) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2g GB", bytes / 1e9);
  return buffer;
}

}  // namespace

std::string memory_problem(const boolsplit_data& d, bool survival, bool copies, int64_t memory) {
  if (d.weights == nullptr || memory <= 0) return "";
  int64_t units = 0;
  for (int64_t i = 0; i < d.n; ++i) units += d.weights[i];
  // Without copies the run keeps the row of every unit of weight (the
  // run's unit rows) and nothing else per unit.
  const int64_t per_unit = copies ? bytes_per_unit(d.nv, survival) : 4;
  const int64_t most = memory / per_unit;
  if (units <= most) return "";
  const std::string need = gigabytes(static_cast<double>(units) * static_cast<double>(per_unit)) +
                           " or more; this machine's memory (" +
                           gigabytes(static_cast<double>(memory)) + ") holds at most " +
                           std::to_string(most) + " units of these data (" +
                           std::to_string(per_unit) + " bytes each)";
  if (!copies) {
    return "the weights add up to " + std::to_string(units) + " units, whose rows need " + need;
  }
  return "the weights as copies expand to " + std::to_string(units) + " units, which need " +
         need + "; give the weights as weights of their rows (weights_as_copies 0) or fewer copies";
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
