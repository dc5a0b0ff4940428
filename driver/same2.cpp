// same2_: multiset containment of a(a1..a2) in b(b1..b2).
// Inputs: a, a1, a2, b, b1, b2 (1-based positions). Returns 1 when every
// value of A's range, repeats counted, is found among B's range (the
// lengths are not compared; an empty A gives 1), else 0. B's positions must
// lie in 1..10000 (they index the used flags): a non-empty B range outside
// them gives 0 and nothing is written; so does a non-empty A range that
// starts below position 1.
// Work arrays: the used flags at B's positions (cleared, then marked).
#include "boolsplit.h"
#include "driver/multiset_match.h"

extern "C" BOOLSPLIT_API int32_t same2_(int32_t* a, int32_t* a1, int32_t* a2, int32_t* b,
                                        int32_t* b1, int32_t* b2) {
  return boolsplit::multiset_found(a, *a1, *a2, b, *b1, *b2) ? 1 : 0;
}
