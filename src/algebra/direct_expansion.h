// The expansion of expand_ with the direct reduction in place of reduce_'s
// pass-by-pass rescans: the same substituting passes, capacity checks, pass
// budget and early exits, so the list it returns is expand_'s.
#pragma once

#include <cstdint>

#include "algebra/algebra_scratch.h"

namespace boolsplit {

// Expansion of the list (n, sizes, mem) with the definitions (defcnt,
// defsize, defmem, laid out as expand_'s arguments 4 to 6) through the
// derived-variable map. Returns true when expand_ would end with status 0:
// then nout, sizesout[kMaxTerms], memout[kMaxMembers] and totout hold
// exactly expand_'s result. Returns false whenever expand_ would report a
// status or the direct reduction cannot decide; the outputs are then
// unfinished and expand_ itself must be called. The input is never changed.
// Work: the current list of a pass in `scratch`, not wk1_ or wk2_.
bool expand_direct(int32_t n, const int32_t* sizes, const int32_t* mem, const int32_t* defcnt,
                   const int32_t* defsize, const int32_t* defmem, const int32_t* map,
                   int32_t& nout, int32_t* sizesout, int32_t* memout, int32_t& totout,
                   PassList& scratch);

}  // namespace boolsplit
