// Internal interface of sort2_'s algorithm, used by logrnk_ for its
// once-per-search sort of the times.
#pragma once

#include <cstdint>

namespace boolsplit {

// Ascending sort of keys[0..n-1] in place, every move of a key moving the
// tag at the same position with it (the algorithm of sort2_).
void sort_keys_with_tags(int32_t n, float* keys, int32_t* tags);

}  // namespace boolsplit
