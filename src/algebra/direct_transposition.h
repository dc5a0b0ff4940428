// The transposition of trans_ with the direct reduction in place of
// reduce_'s pass-by-pass rescans: the same odometer of choices, the same
// capacity checks, and a reduction after every appended term, so the list
// and every intermediate count are those of trans_.
#pragma once

#include <cstdint>

namespace boolsplit {

// Transposition of the list (n, sizes, mem) with `total` members, in the
// numbering of its input. Returns true when trans_ would end with status 0:
// then nout, sizesout[kMaxTerms], memout[kMaxMembers] and totout hold
// exactly trans_'s result. Returns false whenever trans_ would report a
// status or the direct reduction cannot decide; the outputs are then
// unfinished and trans_ itself must be called. The input is never changed.
bool transpose_direct(int32_t n, const int32_t* sizes, const int32_t* mem, int32_t total,
                      int32_t& nout, int32_t* sizesout, int32_t* memout, int32_t& totout);

}  // namespace boolsplit
