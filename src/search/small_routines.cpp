// The small exported routines of the search and their internal forms,
// which the search shares with them: windup_ (the shape advance), exchng_
// (copy of a term list), outtoa_ (the output-list form) and outit_.
#include <algorithm>

#include "boolsplit.h"
#include "core/capacity.h"
#include "search/small_routines.h"

// windup_ and advance_shape: the advance from one shape to the next.
// Inputs: kmax (largest term count), maxsize (largest size per position,
// kmax entries). In-out: k (term count), shape and limits (k entries, room
// for kmax). Output: more = 1 when a next shape was made, else 0 (nothing
// changed). Work arrays: none.
//
// Position 1 changes fastest: it is raised while it differs from its
// limit; otherwise the first later position p that differs from its limit
// is raised and positions 1..p all take its new value; when
// every position is at its limit the term count grows by one (while below
// kmax), with limits from maxsize and the shape all ones. A term count
// below 1 has no positions and goes straight to that last case; a position
// at 2147483647 cannot be raised and counts as at its limit.

namespace boolsplit {
namespace {

bool can_raise(int32_t value, int32_t limit) { return value != limit && value < kInt32Max; }

}  // namespace

bool advance_shape(int32_t& k, int32_t kmax, int32_t* shape, const int32_t* maxsize,
                   int32_t* limits) {
  for (int32_t p = 0; p < k; ++p) {
    if (!can_raise(shape[p], limits[p])) continue;
    const int32_t raised = shape[p] + 1;
    for (int32_t q = 0; q <= p; ++q) shape[q] = raised;
    return true;
  }
  if (k >= kmax) return false;
  ++k;
  for (int32_t q = 0; q < k; ++q) {
    limits[q] = maxsize[q];
    shape[q] = 1;
  }
  return true;
}

}  // namespace boolsplit

extern "C" BOOLSPLIT_API void windup_(int32_t* more, int32_t* k, int32_t* kmax, int32_t* shape,
                                      int32_t* maxsize, int32_t* limits) {
  *more = 0;
  *more = boolsplit::advance_shape(*k, *kmax, shape, maxsize, limits) ? 1 : 0;
}

// exchng_ and copy_term_list: copy of a term list.
// Inputs: n (term count), sizes (n), mem (the members). Outputs: nout,
// totout (total members, the sum of the sizes), sizesout (n), memout
// (totout). n <= 0: nout = n, totout = 0 and nothing else is written;
// members are copied only when the total is above 0. A total beyond the
// 32-bit range is clamped to that range. Work arrays: none.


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

// outtoa_ and write_output_list: the output-list form of a term list.
// Inputs: n (term count), sizes (n), mem (members in shifted numbering).
// Outputs: lst (position 1 = 0, then for each term its members - 1 and a
// 0; 1 + n + total positions, nothing after), last (the last position
// written: 1 for a list with no terms), lenfig (3 x total members + 2 x
// terms; 0 with no terms). A term of size below 1 contributes only its 0.
// Work arrays: none.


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

// outit_: returns at once; reads and writes nothing.
extern "C" BOOLSPLIT_API void outit_(void) {}
