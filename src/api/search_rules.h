// What the search routines and the validation run check alike: which
// statuses completed a search, and what makes the data or options of a
// search unusable before any work.
#pragma once

#include <cstdint>
#include <string>

#include "boolsplit_search.h"

namespace boolsplit {

// A search that wrote its results (statuses 0, 1, 3 and 4).
inline bool completed(int32_t status) {
  return status == 0 || status == 1 || status == 3 || status == 4;
}

// Why the data or options cannot be searched at all, in words; "" when
// they can.
std::string data_problem(const boolsplit_data* d, const boolsplit_options* o);

}  // namespace boolsplit
