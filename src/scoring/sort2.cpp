// sort2_: ascending sort of float keys carrying integer tags. Quicksort
// with a median-of-three pivot and an explicit stack of pending ranges;
// ranges of at most 7 elements are finished by straight insertion. The
// order in which equal keys end up is a fixed consequence of these steps.
// Inputs: n, keys (n), tags (n). Outputs: keys ascending, tags moved with
// them. Work arrays: the stack of pending ranges (local, fixed).
#include "scoring/sort2.h"

#include <utility>

#include "boolsplit.h"

namespace boolsplit {
namespace {

// Ranges of at most this many elements beyond the first are insertion
// sorted (r - l < 7).
constexpr int64_t kInsertionSpan = 7;

// The larger part is pushed and the smaller one (at most half of the
// range) continued with, so the range split for the p-th pending entry has
// at most n/2^(p-1) elements and at least 8: p <= 28 for any 32-bit n.
constexpr int kStackRanges = 64;

class KeyedArray {
 public:
  KeyedArray(float* keys, int32_t* tags) : keys_(keys), tags_(tags) {}

  // Positions are counted from 1.
  float key(int64_t i) const { return keys_[i - 1]; }
  void exchange(int64_t a, int64_t b) {
    std::swap(keys_[a - 1], keys_[b - 1]);
    std::swap(tags_[a - 1], tags_[b - 1]);
  }
  void move(int64_t from, int64_t to) {
    keys_[to - 1] = keys_[from - 1];
    tags_[to - 1] = tags_[from - 1];
  }
  void put(int64_t i, float key, int32_t tag) {
    keys_[i - 1] = key;
    tags_[i - 1] = tag;
  }
  int32_t tag(int64_t i) const { return tags_[i - 1]; }

 private:
  float* keys_;
  int32_t* tags_;
};

// Straight insertion of l+1..r; the scan for the place of a key may run
// below l, down to position 1.
void insertion_sort(KeyedArray& s, int64_t l, int64_t r) {
  for (int64_t j = l + 1; j <= r; ++j) {
    const float a = s.key(j);
    const int32_t at = s.tag(j);
    int64_t i = j - 1;
    for (; i >= 1 && s.key(i) > a; --i) s.move(i, i + 1);
    s.put(i + 1, a, at);
  }
}

// Partitions [l, r] (at least 8 elements) about the median of three;
// returns the final position j of the pivot and the start i of the right
// part, [l, j-1] and [i, r] being the parts still to sort.
std::pair<int64_t, int64_t> partition(KeyedArray& s, int64_t l, int64_t r) {
  const int64_t m = l + (r - l) / 2;
  s.exchange(m, l + 1);
  if (s.key(l + 1) > s.key(r)) s.exchange(l + 1, r);
  if (s.key(l) > s.key(r)) s.exchange(l, r);
  if (s.key(l + 1) > s.key(l)) s.exchange(l + 1, l);
  // Now neither key(l+1) > key(l) nor key(l) > key(r): both scans stop
  // inside [l+1, r], whatever the keys (NaN included).
  const float a = s.key(l);
  const int32_t at = s.tag(l);
  int64_t i = l + 1;
  int64_t j = r;
  for (;;) {
    do ++i; while (s.key(i) < a);
    do --j; while (s.key(j) > a);
    if (j < i) break;
    s.exchange(i, j);
  }
  s.move(j, l);
  s.put(j, a, at);
  return {j, i};
}

}  // namespace

void sort_keys_with_tags(int32_t n, float* keys, int32_t* tags) {
  if (n <= 0) return;
  KeyedArray s(keys, tags);
  int64_t stack[2 * kStackRanges];
  int top = 0;
  int64_t l = 1;
  int64_t r = n;
  for (;;) {
    if (r - l < kInsertionSpan) {
      insertion_sort(s, l, r);
      if (top == 0) return;
      r = stack[--top];
      l = stack[--top];
      continue;
    }
    const auto [j, i] = partition(s, l, r);
    if (r - i + 1 >= j - l) {
      stack[top++] = i;
      stack[top++] = r;
      r = j - 1;
    } else {
      stack[top++] = l;
      stack[top++] = j - 1;
      l = i;
    }
  }
}

}  // namespace boolsplit

extern "C" BOOLSPLIT_API void sort2_(int32_t* n, float* keys, int32_t* tags) {
  boolsplit::sort_keys_with_tags(*n, keys, tags);
}
