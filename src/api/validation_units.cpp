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
  d.weights = nullptr;
  return d;
}

void Units::resize(int32_t count) {
  n = count;
  x.resize(static_cast<size_t>(count) * static_cast<size_t>(nv));
  y.resize(static_cast<size_t>(count));
  if (survival) event.resize(static_cast<size_t>(count));
}

void Units::take_row(int32_t i, const Units& src, int32_t from) {
  for (int64_t j = 0; j < nv; ++j) x[j * n + i] = src.x[j * src.n + from];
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

Units expand(const boolsplit_data& d, bool survival) {
  Units u;
  u.nv = d.nv;
  u.survival = survival;
  int64_t total = 0;
  for (int64_t i = 0; i < d.n; ++i) total += d.weights != nullptr ? d.weights[i] : 1;
  u.resize(static_cast<int32_t>(total));
  int32_t k = 0;
  for (int64_t i = 0; i < d.n; ++i) {
    const int32_t w = d.weights != nullptr ? d.weights[i] : 1;
    for (int32_t c = 0; c < w; ++c, ++k) {
      for (int64_t j = 0; j < d.nv; ++j) u.x[j * u.n + k] = d.x[j * d.n + i];
      u.y[k] = d.y[i];
      if (survival) u.event[k] = d.event[i];
    }
  }
  return u;
}

}  // namespace validation
}  // namespace boolsplit
