// Small data sets for the scoring tests: observations in row form (the
// unused pad positions of every row hold a poison value that no routine
// may read as data), term lists built from their terms, and the row stride
// set in both copies of dims_ (the static library's and the loaded one's).
#pragma once

#include <cstdint>
#include <vector>

#include "boolsplit.h"
#include "core/capacity.h"
#include "support/host_library.h"

namespace scoring_test {

constexpr int32_t kPoison = 7;

struct Data {
  explicit Data(int32_t nvars) : nv(nvars) {}

  int32_t stride() const { return nv + boolsplit::kRowPad; }
  int32_t n() const { return static_cast<int32_t>(y.size()); }

  // One observation: its predictor values (nv of them), response or time,
  // weight and event indicator.
  void add(const std::vector<int32_t>& values, float response, int32_t weight = 1,
           int32_t ev = 1) {
    for (int32_t j = 0; j < stride(); ++j) xr.push_back(j < nv ? values.at(j) : kPoison);
    y.push_back(response);
    wt.push_back(weight);
    event.push_back(ev);
  }

  int32_t nv;
  std::vector<int32_t> xr;
  std::vector<float> y;
  std::vector<int32_t> wt;
  std::vector<int32_t> event;
};

struct TermList {
  std::vector<int32_t> sizes;
  std::vector<int32_t> members;
  int32_t count = 0;
};

inline TermList terms(const std::vector<std::vector<int32_t>>& list) {
  TermList t;
  for (const auto& term : list) {
    t.sizes.push_back(static_cast<int32_t>(term.size()));
    t.members.insert(t.members.end(), term.begin(), term.end());
  }
  t.count = static_cast<int32_t>(t.sizes.size());
  // Room for one member so that data() is never null.
  t.members.reserve(1);
  t.sizes.reserve(1);
  return t;
}

inline void set_stride(int32_t s) {
  dims_[0] = s;
  boolsplit_test::HostLibrary::instance().block<int32_t>("dims_")[0] = s;
}

}  // namespace scoring_test
