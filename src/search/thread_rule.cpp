// The thread count of a search left to the library (thread_rule.h): the
// candidates of the first step counted by the walk every engine takes,
// the count stopping once the work is enough for `most` threads.
//
// Inputs:  n, nv, mxterm, mxsize; the most threads.
// Outputs: the thread count.
// Work:    one ShapeWalk, at most most x kRowVisitsPerThread / n candidates.
#include "search/thread_rule.h"

#include <algorithm>

#include "core/capacity.h"
#include "search/search_walk.h"

namespace boolsplit {

int32_t search_threads(int32_t n, int32_t nv, int32_t mxterm, const int32_t* mxsize,
                       int32_t most) {
  if (most <= 1 || n <= 0 || nv <= 0) return 1;
  const int64_t enough = (int64_t{most} * kRowVisitsPerThread + n - 1) / n;
  int32_t sizes[kMaxShape] = {1};
  int32_t limits[kMaxTerms] = {1};
  int32_t shape[kMaxTerms] = {1};
  int32_t members[kMaxMembers];
  SearchArgs a{};
  int32_t given[kMaxShape] = {1};
  a.mxterm = std::clamp(mxterm, 1, int32_t{kMaxShape});
  for (int32_t i = 0; i < a.mxterm; ++i) given[i] = std::max(mxsize[i], 1);
  a.mxsize = given;
  if (a.mxterm >= 2) reachable_sizes(a, nv, sizes);
  int64_t candidates = 0;
  int32_t k = 1;
  ShapeWalk walk;
  do {
    walk.begin(false, nv, k, shape);
    while (candidates < enough && walk.next(members)) ++candidates;
  } while (candidates < enough && advance_shape(k, a.mxterm, shape, sizes, limits));
  const int64_t visits = candidates * n;
  return static_cast<int32_t>(std::clamp<int64_t>(visits / kRowVisitsPerThread, 1, most));
}

}  // namespace boolsplit
