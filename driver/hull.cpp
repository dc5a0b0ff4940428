// hull_ and upper_hull: upper convex hull of points (size, score).
// Inputs: sizes (npts integers, increasing), scores (npts floats), npts.
// Outputs: hullx, hully, hullidx (one entry per hull point: the size as a
// float, the score, the 1-based point index) and their number (nhull).
// npts <= 0: no hull point and nothing written.
// Work arrays: none.
//
// From the current hull point c the later points j are scanned in order
// with a running slope starting at 0; j is chosen when its slope
// (y(j) - y(c)) / (x(j) - x(c)), formed in double precision, exceeds the
// running slope by more than the float 1e-20, so of equal slopes the first
// is chosen and a slope of 0 or less never is. No choice ends the hull.
// A point whose size is not above the current one's is passed over.
#include "boolsplit.h"
#include "driver/small_routines.h"

namespace boolsplit {
namespace {

constexpr double kSlopeRise = static_cast<double>(1e-20f);

// The point after `current` that continues the hull, or -1.
int32_t next_hull_point(const int32_t* sizes, const float* scores, int32_t npts,
                        int32_t current) {
  const double xc = static_cast<double>(sizes[current]);
  const double yc = static_cast<double>(scores[current]);
  double running = 0.0;
  int32_t chosen = -1;
  for (int32_t j = current + 1; j < npts; ++j) {
    const double dx = static_cast<double>(sizes[j]) - xc;
    if (!(dx > 0.0)) continue;
    const double slope = (static_cast<double>(scores[j]) - yc) / dx;
    if (slope - running > kSlopeRise) {
      chosen = j;
      running = slope;
    }
  }
  return chosen;
}

}  // namespace

int32_t upper_hull(const int32_t* sizes, const float* scores, int32_t npts, float* hullx,
                   float* hully, int32_t* hullidx) {
  int32_t count = 0;
  for (int32_t c = (npts > 0) ? 0 : -1; c >= 0; c = next_hull_point(sizes, scores, npts, c)) {
    hullx[count] = static_cast<float>(sizes[c]);
    hully[count] = scores[c];
    hullidx[count] = c + 1;
    ++count;
  }
  return count;
}

}  // namespace boolsplit

extern "C" BOOLSPLIT_API void hull_(int32_t* sizes, float* scores, int32_t* npts, float* hullx,
                                    float* hully, int32_t* nhull, int32_t* hullidx) {
  *nhull = boolsplit::upper_hull(sizes, scores, *npts, hullx, hully, hullidx);
}
