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
#include "boolsplit.h"
#include "core/capacity.h"
#include "driver/small_routines.h"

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
