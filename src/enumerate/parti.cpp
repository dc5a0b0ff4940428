// parti_: the term-set enumerator. One call hands out the next term set of
// a shape (a walk), in the lexicographic order of rank tuples (the last
// term fastest).
// Inputs: N (members from 1..N), T (1..10 terms), shape (T sizes), walk
// (1 reduced, 0 full). In-out: mem (room for the sum of the sizes; holds
// the current term set between calls), start (nonzero on the first call of
// a walk; set to 0). Output: exhausted (set to 1 when the walk has no
// further term set; never set to 0).
// Work arrays: the shared block partix_ (equal-size flags, last ranks,
// term offsets, current ranks) and the walk plan beside it; a search walks
// with its own pair (next_term_set).
//
// Reduced walk: within a run of equal sizes the ranks increase, and no
// term may lie inside an earlier one (the containment rule of embed_).
// Full walk: every rank tuple. Each call unranks only the term that
// advances and the terms after it; counts are formed on the first call.
//
// The first call reports exhaustion at once for T outside 1..10, a walk
// flag other than 0 or 1, a size below 1 or above N, a negative N, a
// member total or a count C(N, s) beyond 32 bits, an increasing shape
// (reduced walk), a run longer than its number of combinations, or when no
// rank tuple is admissible. A later call reports it when the walk is over
// or when N, T, the shape or the walk flag differ from the first call's.
#include <algorithm>

#include "boolsplit.h"
#include "core/capacity.h"
#include "enumerate/binomial.h"
#include "enumerate/containment.h"
#include "enumerate/term_set_walk.h"
#include "enumerate/unrank.h"

namespace boolsplit {
namespace {

// One walk: the state of parti_ (partix_ and the plan of its first call),
// or of a search's own enumerator.
struct Walk {
  boolsplit_partix& ix;
  WalkPlan& plan;

  void place(int32_t* mem, int32_t j) {
    unrank_combination(plan.nvar, plan.sizes[j], ix.rank[j], plan.first_count[j],
                       mem + plan.offsets[j]);
  }

  bool breaks_containment(const int32_t* mem, int32_t j) {
    return contained_in_earlier(mem, plan.offsets, plan.sizes, j, plan.run_start[j]);
  }

  // Rank of a term that starts again: 1, or one above the term before it
  // when it continues a run.
  int32_t restart_rank(int32_t m) {
    if (ix.equal_size[m] == 0) return 1;
    const int32_t before = ix.rank[m - 1];
    return before < kInt32Max ? before + 1 : before;
  }

  // The last term at or before p whose rank is below its last rank, or -1.
  int32_t last_movable(int32_t p) {
    while (p >= 0 && ix.rank[p] >= ix.last_rank[p]) --p;
    return p;
  }

  bool advance_reduced(int32_t* mem, int32_t p) {
    for (;;) {
      const int32_t j = last_movable(p);
      if (j < 0) return false;
      ++ix.rank[j];
      place(mem, j);
      if (breaks_containment(mem, j)) {
        p = j;
        continue;
      }
      p = -1;
      for (int32_t m = j + 1; m < plan.terms; ++m) {
        ix.rank[m] = restart_rank(m);
        place(mem, m);
        if (breaks_containment(mem, m)) {
          p = m;
          break;
        }
      }
      if (p < 0) return true;
    }
  }

  bool advance_full(int32_t* mem) {
    const int32_t j = last_movable(plan.terms - 1);
    if (j < 0) return false;
    ++ix.rank[j];
    place(mem, j);
    for (int32_t m = j + 1; m < plan.terms; ++m) {
      ix.rank[m] = 1;
      place(mem, m);
    }
    return true;
  }

  // C(N, s) for a size of the walk, or -1 when the size cannot be drawn from
  // N variables or the count leaves the 32-bit range.
  int64_t walk_count(int32_t nvar, int32_t s) {
    if (nvar < 0 || s > nvar) return -1;
    const int64_t count = binomial_capped(nvar, s);
    return count > kInt32Max ? -1 : count;
  }

  // Last ranks, equal-size flags and run starts, run by run.
  bool set_reduced_limits(const int32_t* shape) {
    for (int32_t i = 0; i < plan.terms;) {
      const int32_t s = shape[i];
      if (i > 0 && s > shape[i - 1]) return false;
      int32_t end = i;
      while (end + 1 < plan.terms && shape[end + 1] == s) ++end;
      const int64_t count = walk_count(plan.nvar, s);
      if (count < 0) return false;
      for (int32_t q = i; q <= end; ++q) {
        ix.last_rank[q] = static_cast<int32_t>(count - (end - q));
        ix.equal_size[q] = (q > i) ? 1 : 0;
        plan.run_start[q] = i;
      }
      i = end + 1;
    }
    return true;
  }

  bool set_full_limits(const int32_t* shape) {
    for (int32_t j = 0; j < plan.terms; ++j) {
      const int64_t count = walk_count(plan.nvar, shape[j]);
      if (count < 0) return false;
      ix.last_rank[j] = static_cast<int32_t>(count);
      ix.equal_size[j] = 0;
      plan.run_start[j] = 0;
    }
    return true;
  }

  bool initial_ranks() {
    ix.rank[0] = 1;
    for (int32_t m = 1; m < plan.terms; ++m) {
      ix.rank[m] = restart_rank(m);
      if (ix.equal_size[m] != 0 && ix.rank[m] > ix.last_rank[m]) return false;
    }
    return true;
  }

  bool arguments_fit(int32_t terms, const int32_t* shape, int32_t walk) {
    if (terms < 1 || terms > kMaxShape || (walk != 0 && walk != 1)) return false;
    int64_t total = 0;
    for (int32_t j = 0; j < terms; ++j) {
      if (shape[j] < 1) return false;
      total += shape[j];
    }
    return total <= kInt32Max;
  }

  bool begin_walk(int32_t nvar, int32_t terms, const int32_t* shape, int32_t walk, int32_t* mem) {
    if (!arguments_fit(terms, shape, walk)) return false;
    plan.nvar = nvar;
    plan.terms = terms;
    plan.walk = walk;
    int32_t offset = 0;
    for (int32_t j = 0; j < terms; ++j) {
      plan.sizes[j] = shape[j];
      plan.offsets[j] = ix.offset[j] = offset;
      offset += shape[j];
    }
    plan.offsets[terms] = ix.offset[terms] = offset;

    if (!(walk == 1 ? set_reduced_limits(shape) : set_full_limits(shape))) return false;
    for (int32_t j = 0; j < terms; ++j) {
      plan.first_count[j] = binomial_capped(int64_t{nvar} - 1, int64_t{shape[j]} - 1);
    }
    if (!initial_ranks()) return false;
    for (int32_t j = 0; j < terms; ++j) place(mem, j);
    if (walk == 1) {
      for (int32_t m = 1; m < terms; ++m) {
        if (breaks_containment(mem, m)) return advance_reduced(mem, m);
      }
    }
    return true;
  }

  bool same_walk(int32_t nvar, int32_t terms, const int32_t* shape, int32_t walk) {
    if (!plan.active || nvar != plan.nvar || terms != plan.terms || walk != plan.walk) return false;
    return std::equal(plan.sizes, plan.sizes + terms, shape);
  }
};

WalkPlan shared_plan;  // parti_'s plan beside partix_

}  // namespace

void next_term_set(boolsplit_partix& ix, WalkPlan& plan, int32_t nvar, int32_t t,
                   const int32_t* shape, int32_t* mem, int32_t& start, int32_t& exhausted,
                   int32_t walk) {
  Walk w{ix, plan};
  bool more;
  if (start != 0) {
    start = 0;
    plan.active = false;
    more = w.begin_walk(nvar, t, shape, walk, mem);
  } else {
    more = w.same_walk(nvar, t, shape, walk) &&
           (plan.walk == 1 ? w.advance_reduced(mem, plan.terms - 1) : w.advance_full(mem));
  }
  plan.active = more;
  if (!more) exhausted = 1;
}

}  // namespace boolsplit

extern "C" {
BOOLSPLIT_API boolsplit_partix partix_;
}
static_assert(sizeof(boolsplit_partix) == 41 * sizeof(int32_t),
              "partix_ is 41 contiguous integers");

extern "C" BOOLSPLIT_API void parti_(int32_t* nvar, int32_t* t, int32_t* shape, int32_t* mem,
                                     int32_t* start, int32_t* exhausted, int32_t* walk) {
  boolsplit::next_term_set(partix_, boolsplit::shared_plan, *nvar, *t, shape, mem, *start,
                           *exhausted, *walk);
}
