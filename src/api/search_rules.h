// What the search routines and the validation run check alike: which
// statuses completed a search, what makes the data or options of a
// search unusable before any work, and the words for a callback that
// threw.
#pragma once

#include <cstdint>
#include <string>

#include "boolsplit_search.h"

namespace boolsplit {

// A search that wrote its results (statuses 0, 1, 3 and 4).
inline bool completed(int32_t status) {
  return status == 0 || status == 1 || status == 3 || status == 4;
}

// The message of a search or run stopped because the host's progress
// callback threw (status 7, as a cancellation: the results are gone).
constexpr const char* kProgressThrewMessage =
    "the progress callback threw an exception; callbacks must not throw";

// Why the data or options cannot be searched at all, in words; "" when
// they can.
std::string data_problem(const boolsplit_data* d, const boolsplit_options* o);

}  // namespace boolsplit
