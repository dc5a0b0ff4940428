// Containment test of one term against earlier terms of a list.
// Inputs: mem (members of all terms), offsets and sizes (one per term),
// term (0-based), earlier (the number of terms before it to test).
// Returns true when an earlier term contains it. Work arrays: none.
#include "enumerate/containment.h"

namespace boolsplit {
namespace {

bool holds(const int32_t* members, int32_t size, int32_t value) {
  for (int32_t i = 0; i < size; ++i) {
    if (members[i] == value) return true;
  }
  return false;
}

bool holds_all(const int32_t* outer, int32_t outer_size, const int32_t* inner,
               int32_t inner_size) {
  for (int32_t i = 0; i < inner_size; ++i) {
    if (!holds(outer, outer_size, inner[i])) return false;
  }
  return true;
}

}  // namespace

bool contained_in_earlier(const int32_t* mem, const int32_t* offsets, const int32_t* sizes,
                          int32_t term, int32_t earlier) {
  if (earlier < 1) return false;
  const int32_t size = sizes[term];
  // An empty term has no first or last member to read.
  if (size < 1) return true;
  const int32_t* inner = mem + offsets[term];
  const int32_t first = inner[0];
  const int32_t last = inner[size - 1];
  for (int32_t t = 0; t < earlier; ++t) {
    const int32_t outer_size = sizes[t];
    if (outer_size < 1) continue;
    const int32_t* outer = mem + offsets[t];
    if (first > outer[outer_size - 1] || last < outer[0]) continue;
    if (holds_all(outer, outer_size, inner, size)) return true;
  }
  return false;
}

}  // namespace boolsplit
