// The multiset containment rule of same2_, which idpart_ applies to every
// pair of terms it tries.
#pragma once

#include <cstdint>

namespace boolsplit {

// True when the values a(a_first..a_last), repeats counted, are all found
// in b(b_first..b_last); positions are 1-based, a range with first > last
// is empty (an empty A is always found). The used flags at B's positions
// are cleared first and mark the matched values. A non-empty B range
// outside positions 1..10000, or a non-empty A range starting below 1,
// gives false and nothing is written.
bool multiset_found(const int32_t* a, int64_t a_first, int64_t a_last, const int32_t* b,
                    int64_t b_first, int64_t b_last);

}  // namespace boolsplit
