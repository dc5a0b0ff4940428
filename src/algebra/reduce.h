// Reduction of a term list in place, shared by the routines of the term
// algebra that reduce between their own steps (transposition, expansion).
#pragma once

#include <cstdint>

#include "algebra/algebra_scratch.h"

namespace boolsplit {

// The body of reduce_ (same arguments, same contract) in the given scratch.
void reduce_list(const AlgebraScratch& wk, int32_t* count, int32_t* sizes, int32_t* mem,
                 int32_t* total, int32_t* status);

// Members that the first `count` sizes describe (count at most kMaxTerms,
// sizes of a list the algebra built, so the sum fits).
inline int32_t sum_of_sizes(int32_t count, const int32_t* sizes) {
  int32_t sum = 0;
  for (int32_t t = 0; t < count; ++t) sum += sizes[t];
  return sum;
}

}  // namespace boolsplit
