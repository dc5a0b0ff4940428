// exchng_ and copy_term_list: copy of a term list.
// Inputs: n (term count), sizes (n), mem (the members). Outputs: nout,
// totout (total members, the sum of the sizes), sizesout (n), memout
// (totout). n <= 0: nout = n, totout = 0 and nothing else is written;
// members are copied only when the total is above 0. A total beyond the
// 32-bit range is clamped to that range. Work arrays: none.
#include <algorithm>

#include "boolsplit.h"
#include "core/capacity.h"
#include "driver/small_routines.h"

namespace boolsplit {

int32_t copy_term_list(int32_t count, const int32_t* sizes, const int32_t* mem,
                       int32_t& count_out, int32_t* sizes_out, int32_t* mem_out) {
  count_out = count;
  if (count <= 0) return 0;
  int64_t total = 0;
  for (int32_t t = 0; t < count; ++t) total += sizes[t];
  const int32_t copied =
      static_cast<int32_t>(std::clamp<int64_t>(total, -kInt32Max - 1, kInt32Max));
  std::copy(sizes, sizes + count, sizes_out);
  if (copied > 0) std::copy(mem, mem + copied, mem_out);
  return copied;
}

}  // namespace boolsplit

extern "C" BOOLSPLIT_API void exchng_(int32_t* n, int32_t* sizes, int32_t* mem, int32_t* nout,
                                      int32_t* totout, int32_t* sizesout, int32_t* memout) {
  *totout = boolsplit::copy_term_list(*n, sizes, mem, *nout, sizesout, memout);
}
