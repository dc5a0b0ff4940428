// The unranking rule of undo_ and parti_: a combination from its rank.
#pragma once

#include <cstdint>

namespace boolsplit {

// Writes the combination of size k from 1..nvar with the given rank
// (lexicographic, 1-based) to out[0..k-1], ascending. Needs
// 1 <= k <= nvar and first_count = binomial_capped(nvar - 1, k - 1), the
// number of combinations that begin with 1 (parti_ forms it once per walk).
// A rank below 1 gives rank 1 and a rank above C(nvar, k) the last
// combination: members always stay within 1..nvar.
void unrank_combination(int32_t nvar, int32_t k, int32_t rank, int64_t first_count,
                        int32_t* out);

}  // namespace boolsplit
