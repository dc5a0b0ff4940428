// embed_: is the last term of a list contained in an earlier one?
// Inputs: T (term T is tested against terms 1..T-1), sizes (T), an unused
// argument, mem (members of all terms), offsets (T; term t occupies
// positions offsets(t)+1..offsets(t)+sizes(t) of mem). Returns 1 when an
// earlier term holds every member of term T (range pre-test first), else
// 0; 0 for T <= 1. A term of size below 1 counts as empty (see
// contained_in_earlier). Work arrays: none.
#include "boolsplit.h"
#include "enumerate/containment.h"

extern "C" BOOLSPLIT_API int32_t embed_(int32_t* t, int32_t* sizes, int32_t* /*unused*/,
                                        int32_t* mem, int32_t* offsets) {
  const int32_t terms = *t;
  if (terms <= 1) return 0;
  return boolsplit::contained_in_earlier(mem, offsets, sizes, terms - 1, terms - 1) ? 1 : 0;
}
