// outtoa_ and write_output_list: the output-list form of a term list.
// Inputs: n (term count), sizes (n), mem (members in shifted numbering).
// Outputs: lst (position 1 = 0, then for each term its members - 1 and a
// 0; 1 + n + total positions, nothing after), last (the last position
// written: 1 for a list with no terms), lenfig (3 x total members + 2 x
// terms; 0 with no terms). A term of size below 1 contributes only its 0.
// Work arrays: none.
#include <algorithm>

#include "boolsplit.h"
#include "core/capacity.h"
#include "driver/small_routines.h"

namespace boolsplit {
namespace {

// Shifted to plain numbering; the lowest 32-bit value has no predecessor.
int32_t plain(int32_t shifted) { return shifted > INT32_MIN ? shifted - 1 : shifted; }

}  // namespace

int32_t write_output_list(int32_t* lst, int32_t count, const int32_t* sizes, const int32_t* mem) {
  int32_t* out = lst;
  *out++ = 0;
  const int32_t* from = mem;
  for (int32_t t = 0; t < count; ++t) {
    for (int32_t i = 0; i < sizes[t]; ++i) *out++ = plain(*from++);
    *out++ = 0;
  }
  return static_cast<int32_t>(out - lst);
}

}  // namespace boolsplit

extern "C" BOOLSPLIT_API void outtoa_(int32_t* lst, int32_t* n, int32_t* sizes, int32_t* mem,
                                      int32_t* lenfig, int32_t* last) {
  const int32_t count = *n;
  *last = boolsplit::write_output_list(lst, count, sizes, mem);
  int64_t figure = 0;
  for (int32_t t = 0; t < count; ++t) figure += 3 * int64_t{std::max(sizes[t], 0)} + 2;
  *lenfig = static_cast<int32_t>(std::min<int64_t>(figure, boolsplit::kInt32Max));
}
