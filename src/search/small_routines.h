// The rules of the small exported routines as internal C++ functions, so
// that dolum_ and the exported wrappers (idpart_, hull_, windup_, exchng_,
// outtoa_) share one implementation. Arrays are plain pointers to the first
// element (position 1 of the exported routines).
#pragma once

#include <cstdint>

namespace boolsplit {

// Upper convex hull of the points (sizes[i], scores[i]), i = 0..npts-1
// (sizes increasing). Writes, for hull point h = 0, 1, ..., hullx[h] (its
// size as a float), hully[h] (its score) and hullidx[h] (its 1-based index
// among the points); returns the number of hull points. npts <= 0: returns
// 0 and writes nothing; npts = 1: point 1 alone. At most npts points are
// written. Slopes are formed in double precision; a later point is chosen
// when its slope exceeds the running one (starting at 0) by more than the
// float 1e-20, and a point whose size is not above the current hull
// point's is passed over.
int32_t upper_hull(const int32_t* sizes, const float* scores, int32_t npts, float* hullx,
                   float* hully, int32_t* hullidx);

// The shape advance. k: term count (in-out), kmax: largest term count,
// shape and limits: k entries (in-out, room for kmax), maxsize: the largest
// size of each position. Returns true when a next shape exists (false
// leaves everything unchanged). k < 1 has no positions and goes straight
// to the next term count; a position at 2147483647 counts as at its limit.
bool advance_shape(int32_t& k, int32_t kmax, int32_t* shape, const int32_t* maxsize,
                   int32_t* limits);

// Copy of a term list: count <= 0 copies only the count and gives total
// 0; otherwise sizes and (when the total is positive) members are copied.
// Returns the total number of members (2147483647 when the sum of the
// sizes is beyond 32 bits).
int32_t copy_term_list(int32_t count, const int32_t* sizes, const int32_t* mem,
                       int32_t& count_out, int32_t* sizes_out, int32_t* mem_out);

// Output-list form of a list in shifted numbering: lst[0] = 0, then each
// term's members - 1 followed by 0. Returns the number of positions
// written (1 for a list with no terms). A term of size below 1 gives only
// its 0.
int32_t write_output_list(int32_t* lst, int32_t count, const int32_t* sizes, const int32_t* mem);

}  // namespace boolsplit
