// Direct reduction of a term list (see direct_reduction.h for the rule).
//
// Inputs:  count, sizes[count], mem[sum of sizes]   the list, in place
// Outputs: count, sizes, mem, total   the reduced list (only when decided)
// Work:    the member set of every term (local, kMaxTerms sets), one word
//          per set when every member is below 64.
#include "algebra/direct_reduction.h"

#include "algebra/member_set.h"
#include "core/capacity.h"

namespace boolsplit {
namespace {

// reduce_ ends with status 0 when it needs fewer removals than its pass
// budget of 100.
constexpr int32_t kMostRemovals = 99;

// Every size at least 1, their sum within the member capacity; the
// largest member (or -1 when one is negative) goes to *largest.
bool sizes_fit(int32_t count, const int32_t* sizes, const int32_t* mem, int32_t* largest) {
  int32_t at = 0;
  int32_t top = 0;
  for (int32_t t = 0; t < count; ++t) {
    const int32_t size = sizes[t];
    if (size < 1 || size > kMaxMembers - at) return false;
    for (int32_t i = at; i < at + size; ++i) {
      if (mem[i] < 0) return false;
      if (mem[i] > top) top = mem[i];
    }
    at += size;
  }
  *largest = top;
  return true;
}

// Member sets of all terms; returns the number of repeated members.
template <class Set>
int32_t collect_sets(int32_t count, const int32_t* sizes, const int32_t* mem, Set* sets) {
  int32_t repeats = 0;
  for (int32_t t = 0, at = 0; t < count; at += sizes[t], ++t) {
    Set set{};
    for (const int32_t* m = mem + at; m != mem + at + sizes[t]; ++m) {
      if (set.has(*m)) {
        ++repeats;
      } else {
        set.add(*m);
      }
    }
    sets[t] = set;
  }
  return repeats;
}

// Term k goes when another term's set lies inside its own: strictly, or
// equal and earlier. Returns the number of terms that go.
template <class Set>
int32_t mark_absorbed(int32_t count, const Set* sets, bool* absorbed) {
  int32_t removed = 0;
  for (int32_t k = 0; k < count; ++k) {
    absorbed[k] = false;
    for (int32_t j = 0; j < count; ++j) {
      if (j == k || !sets[j].within(sets[k])) continue;
      if (j < k || !(sets[j] == sets[k])) {
        absorbed[k] = true;
        ++removed;
        break;
      }
    }
  }
  return removed;
}

// Writes the surviving terms, each without its repeats, back in place
// (writing never overtakes reading); returns the new member count.
template <class Set>
int32_t compact(int32_t& count, int32_t* sizes, int32_t* mem, const bool* absorbed) {
  int32_t from = 0;
  int32_t to = 0;
  int32_t kept = 0;
  const int32_t terms = count;
  for (int32_t t = 0; t < terms; ++t) {
    const int32_t size = sizes[t];
    if (!absorbed[t]) {
      Set seen{};
      const int32_t begin = to;
      for (int32_t i = from; i < from + size; ++i) {
        const int32_t m = mem[i];
        if (seen.has(m)) continue;
        seen.add(m);
        mem[to++] = m;
      }
      sizes[kept++] = to - begin;
    }
    from += size;
  }
  count = kept;
  return to;
}

template <class Set>
bool reduce_with(int32_t& count, int32_t* sizes, int32_t* mem, int32_t& total) {
  Set sets[kMaxTerms];
  const int32_t repeats = collect_sets(count, sizes, mem, sets);
  if (repeats > kMostRemovals) return false;
  bool absorbed[kMaxTerms];
  if (repeats + mark_absorbed(count, sets, absorbed) > kMostRemovals) return false;
  total = compact<Set>(count, sizes, mem, absorbed);
  return true;
}

}  // namespace

bool reduce_direct(int32_t& count, int32_t* sizes, int32_t* mem, int32_t& total) {
  if (count == 1 && sizes[0] == 1) {
    total = 1;
    return true;
  }
  if (count > kMaxTerms) return false;
  if (count <= 0) {
    count = 0;
    total = 0;
    return true;
  }
  int32_t largest = 0;
  if (!sizes_fit(count, sizes, mem, &largest)) return false;
  if (largest <= MemberBits<1>::kLargest) return reduce_with<MemberBits<1>>(count, sizes, mem, total);
  if (largest <= MemberSet::kLargest) return reduce_with<MemberSet>(count, sizes, mem, total);
  return false;
}

}  // namespace boolsplit
