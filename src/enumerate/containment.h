// The containment rule of embed_ and parti_.
#pragma once

#include <cstdint>

namespace boolsplit {

// True when one of the terms 0..earlier-1 holds every member of term
// `term`. Term t has sizes[t] members at mem[offsets[t]] onwards. Each
// earlier term is first put to the range pre-test (the first member of
// `term` above the last member of t, or its last below t's first, rules t
// out); a member repeated in `term` needs one occurrence in t. A term of
// size below 1 is empty: contained in any earlier term, and containing
// none but an empty one.
bool contained_in_earlier(const int32_t* mem, const int32_t* offsets, const int32_t* sizes,
                          int32_t term, int32_t earlier);

}  // namespace boolsplit
