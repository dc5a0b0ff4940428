// A host's data in the compact form of the search interface: int8
// predictors (n x nv, column-major; -1 missing), float responses, int8
// events in survival, optional weights, viewed as a boolsplit_data.
#pragma once

#include <cstdint>
#include <vector>

#include "boolsplit_search.h"

namespace boolsplit_test {

struct HostData {
  int32_t n = 0, nv = 0;
  bool survival = false;
  std::vector<int8_t> x, event;
  std::vector<float> y;
  std::vector<int32_t> wt;  // empty: no weights given

  int8_t& at(int32_t i, int32_t j) { return x[static_cast<size_t>(j) * n + i]; }
  int8_t at(int32_t i, int32_t j) const { return x[static_cast<size_t>(j) * n + i]; }

  boolsplit_data view() const {
    boolsplit_data d{};
    d.n = n;
    d.nv = nv;
    d.x = x.data();
    d.y = y.data();
    d.event = survival ? event.data() : nullptr;
    d.weights = wt.empty() ? nullptr : wt.data();
    return d;
  }

  // Row i inserted again right after itself.
  HostData with_copy(int32_t row) const {
    HostData c = *this;
    c.n = n + 1;
    c.x.clear();
    for (int32_t j = 0; j < nv; ++j) {
      for (int32_t i = 0; i < n; ++i) {
        c.x.push_back(at(i, j));
        if (i == row) c.x.push_back(at(i, j));
      }
    }
    c.y.insert(c.y.begin() + row, y[row]);
    if (survival) c.event.insert(c.event.begin() + row, event[row]);
    if (!wt.empty()) c.wt.insert(c.wt.begin() + row, wt[row]);
    return c;
  }
};

}  // namespace boolsplit_test
