// The candidates of a step, counted (see step_count.h).
//
// Inputs:  mxterm, mxsize, the variable count.
// Outputs: the counts of the step's candidates and passes.
// Work:    per shape a product of binomial counts, or a walk of the terms
//          before the last run (the enumerator's reduced walk) with the
//          inclusion-exclusion count of the last run's choices for each.
#include "search/step_count.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/capacity.h"
#include "enumerate/binomial.h"
#include "enumerate/term_set_walk.h"
#include "search/small_routines.h"

namespace boolsplit {
namespace {

// Terms before the last run times the subsets of them the count forms for
// each: above this the walk is not made and the count is the bound.
constexpr long double kWalkBudget = 1u << 24;
// The largest term the walk of the terms before the last run takes.
constexpr int32_t kLargestWalkedTerm = 16;

// C(c, L) for a whole c of 0 or more.
long double choose(long double c, int32_t L) {
  long double v = 1;
  for (int32_t i = 1; i <= L; ++i) v = v * (c - L + i) / i;
  return v < 0 ? 0 : v;
}

// C(n, s) as the enumerator counts it, or -1 when the enumerator walks
// nothing of that size (a size above n, or a count beyond 32 bits).
int64_t walk_count(int32_t n, int32_t s) {
  if (s < 1 || s > n) return -1;
  const int64_t c = binomial_capped(n, s);
  return c > kInt32Max ? -1 : c;
}

// The runs of equal sizes of a shape: (size, length), first to last.
struct Runs {
  int32_t count = 0;
  int32_t size[kMaxShape] = {};
  int32_t length[kMaxShape] = {};
};

Runs runs_of(int32_t k, const int32_t* shape) {
  Runs r;
  for (int32_t i = 0; i < k;) {
    int32_t j = i;
    while (j < k && shape[j] == shape[i]) ++j;
    r.size[r.count] = shape[i];
    r.length[r.count] = j - i;
    ++r.count;
    i = j;
  }
  return r;
}

// Members of a sorted term that also lie in another sorted term, into out.
int32_t intersect(const int32_t* a, int32_t na, const int32_t* b, int32_t nb, int32_t* out) {
  int32_t i = 0, j = 0, n = 0;
  while (i < na && j < nb) {
    if (a[i] < b[j]) {
      ++i;
    } else if (b[j] < a[i]) {
      ++j;
    } else {
      out[n++] = a[i];
      ++i;
      ++j;
    }
  }
  return n;
}

// The last run's choices beside the terms before it (m terms of the walk
// in mem, each larger than b): C(b-combinations not inside any of them, L).
long double last_run_choices(const int32_t* mem, const int32_t* sizes, int32_t m, int64_t cb,
                             int32_t b, int32_t L) {
  // inter[S]: the members common to the terms of the subset S
  static_assert(kMaxShape <= 10, "subsets of the terms before the last run fit the table");
  int32_t inter[1 << (kMaxShape - 1)][kLargestWalkedTerm];
  int32_t count[1 << (kMaxShape - 1)];
  int32_t offset[kMaxShape];
  for (int32_t i = 0, o = 0; i < m; ++i) {
    offset[i] = o;
    o += sizes[i];
  }
  long double covered = 0;
  for (int32_t s = 1; s < (1 << m); ++s) {
    const int32_t j = __builtin_ctz(static_cast<unsigned>(s));
    const int32_t rest = s & (s - 1);
    if (rest == 0) {
      count[s] = sizes[j];
      std::copy(mem + offset[j], mem + offset[j] + sizes[j], inter[s]);
    } else {
      count[s] = intersect(inter[rest], count[rest], mem + offset[j], sizes[j], inter[s]);
    }
    const long double inside = choose(count[s], b);
    covered += (__builtin_popcount(static_cast<unsigned>(s)) & 1) ? inside : -inside;
  }
  return choose(static_cast<long double>(cb) - covered, L);
}

// The candidates of one shape over n variables: exactly when it can, else
// the rank rule's bound with exact cleared. 0 when the enumerator walks
// nothing of the shape.
long double shape_count(int32_t n, int32_t k, const int32_t* shape, bool& exact) {
  const Runs r = runs_of(k, shape);
  long double bound = 1;
  for (int32_t i = 0; i < r.count; ++i) {
    if (i > 0 && r.size[i] > r.size[i - 1]) return 0;
    const int64_t c = walk_count(n, r.size[i]);
    if (c < r.length[i]) return 0;  // also c = -1
    bound *= choose(static_cast<long double>(c), r.length[i]);
  }
  const int32_t b = r.size[r.count - 1];
  const int32_t L = r.length[r.count - 1];
  const int64_t cb = walk_count(n, b);
  const int32_t m = k - L;
  if (m == 0) return bound;
  if (m == 1) {
    const long double outside = static_cast<long double>(cb - binomial_capped(shape[0], b));
    return static_cast<long double>(walk_count(n, shape[0])) * choose(outside, L);
  }
  if (m == 2) {
    // pairs of terms of sizes a >= c that share t members, t below c (the
    // second not inside the first; for a = c, distinct), each pair once
    const int32_t a = shape[0], c = shape[1];
    const long double base = static_cast<long double>(cb) - choose(a, b) - choose(c, b);
    long double total = 0;
    for (int32_t t = 0; t < c; ++t) {
      const long double pairs = choose(a, t) * choose(static_cast<long double>(n - a), c - t);
      total += pairs * choose(base + choose(t, b), L);
    }
    total *= static_cast<long double>(walk_count(n, a));
    return a == c ? total / 2 : total;
  }
  const long double prefix_bound = bound / choose(static_cast<long double>(cb), L);
  if (prefix_bound * static_cast<long double>(1 << m) > kWalkBudget ||
      shape[0] > kLargestWalkedTerm) {
    exact = false;
    return bound;
  }
  TermSetWalk walk;
  int32_t mem[kMaxMembers];
  int32_t start = 1, exhausted = 0;
  long double total = 0;
  for (;;) {
    next_term_set(walk, n, m, shape, mem, start, exhausted, 1);
    if (exhausted != 0) break;
    total += last_run_choices(mem, shape, m, cb, b, L);
  }
  return total;
}

}  // namespace

StepCount count_step(int32_t mxterm, const int32_t* mxsize, int32_t nv, bool later) {
  StepCount out;
  const int32_t nvars = later ? nv + 1 : nv;
  if (nv < 1 || mxterm < 1 || mxterm > kMaxShape) return out;
  // the shapes of walk_step (search_walk.h) in its order
  int32_t k = 1;
  int32_t shape[kMaxTerms] = {1};  // room as walk_step gives it
  int32_t limits[kMaxTerms] = {1};
  int32_t sizes[kMaxShape] = {1};
  if (mxterm >= 2) {
    for (int32_t i = 0; i < mxterm; ++i) sizes[i] = std::min(mxsize[i], std::max(nvars, 1));
  }
  do {
    long double c = shape_count(nvars, k, shape, out.exact);
    if (later && c > 0) c -= shape_count(nv, k, shape, out.exact);
    out.candidates += c;
    const bool single = !later && k == 1 && shape[0] == 1;
    out.passes += single ? c : 2 * c;
  } while (advance_shape(k, mxterm, shape, sizes, limits));
  return out;
}

int64_t count_as_int64(long double count) {
  constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
  if (!(count < static_cast<long double>(kLargest))) return kLargest;
  return count < 0 ? 0 : static_cast<int64_t>(count);
}

}  // namespace boolsplit
