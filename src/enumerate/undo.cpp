// undo_: the combination of size k from 1..N with rank r.
// Inputs: N, k, r, pos. Output: mem(pos..pos+k-1), the members in
// ascending order; no other position is written. A rank below 1 gives
// rank 1, a rank above C(N, k) the last combination (N-k+1, ..., N).
// Nothing is written when k < 1, when k > N (no combination exists) or
// when pos < 1 (no such position). Work arrays: none.
#include "boolsplit.h"
#include "enumerate/binomial.h"
#include "enumerate/unrank.h"

extern "C" BOOLSPLIT_API void undo_(int32_t* nvar, int32_t* k, int32_t* r, int32_t* mem,
                                    int32_t* pos) {
  const int32_t n = *nvar;
  const int32_t size = *k;
  if (size < 1 || size > n || *pos < 1) return;
  const int64_t first_count = boolsplit::binomial_capped(int64_t{n} - 1, int64_t{size} - 1);
  boolsplit::unrank_combination(n, size, *r, first_count, mem + (*pos - 1));
}
