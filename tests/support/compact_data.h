// A search of the fixture (support/search_fixture.h) in the form of the
// search interface: the predictors and event indicators as int8, and the
// options of the same search.
#pragma once

#include <cstdint>
#include <vector>

#include "boolsplit_search.h"
#include "support/search_fixture.h"

namespace boolsplit_test {

struct CompactData {
  std::vector<int8_t> x, event;
  boolsplit_data data{};

  explicit CompactData(const Search& s) {
    const long cells = static_cast<long>(s.n) * s.nv;
    x.assign(s.x.begin(), s.x.begin() + cells);
    if (s.isurv != 0) event.assign(s.x.begin() + cells, s.x.end());
    data.n = s.n;
    data.nv = s.nv;
    data.x = x.data();
    data.y = s.y.data();
    data.event = s.isurv != 0 ? event.data() : nullptr;
    data.weights = s.wt.data();
  }
};

// The options of the search; `defaults` is boolsplit_options_default as
// the caller reaches it (linked, or looked up in the shared library).
inline boolsplit_options options_of(const Search& s, int32_t threads,
                                    void (*defaults)(boolsplit_options*)) {
  boolsplit_options o;
  defaults(&o);
  o.survival = s.isurv;
  o.max_terms = s.mxterm;
  for (int32_t i = 0; i < s.mxterm && i < BOOLSPLIT_MAX_SHAPE; ++i) o.max_sizes[i] = s.mxsize[i];
  o.penalty = s.pen;
  o.balance = s.texp;
  o.threads = threads;
  o.min_group = s.min_group;
  o.min_events = s.min_events;
  return o;
}

}  // namespace boolsplit_test
