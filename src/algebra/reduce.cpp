// reduce_: brings a term list into reduced form, in place: no member twice
// in a term, no term that holds all the members of another term. Survivors
// keep their order; nothing is sorted.
//
// Inputs:  count          term count (at most kMaxTerms)
//          sizes[count]   term sizes, each at least 1
//          mem[total]     members, the terms one after another, where
//                         total = sum of the sizes (at most kMaxMembers)
// Outputs: count, sizes, mem  the reduced list
//          total          its member count (written on status 0 only)
//          status         0 done; 1 more than kMaxTerms terms, a size below
//                         1 or more than kMaxMembers members (list
//                         untouched); 10 pass limit (list partly reduced,
//                         consistent)
// Work:    wk1[count], wk2[total]  the list as it stood before a rebuild
//          wk3[count], wk4[total]  removal marks of terms and members
//          (the shared blocks wk1_ to wk4_ for reduce_; a search's own
//          arrays inside a search)
//
// One pass removes the first repeated member or absorbed term that a fixed
// scan meets; the next pass scans again from the start. 100 passes at most.
#include <algorithm>

#include "algebra/reduce.h"
#include "boolsplit.h"
#include "core/capacity.h"

namespace boolsplit {
namespace {

constexpr int32_t kPassBudget = 100;
constexpr int32_t kPassLimit = 10;

// Every size at least 1 and their sum within the member capacity; the sum
// goes to *members.
bool sizes_fit(int32_t count, const int32_t* sizes, int32_t* members) {
  int32_t sum = 0;
  for (int32_t t = 0; t < count; ++t) {
    if (sizes[t] < 1 || sizes[t] > kMaxMembers - sum) return false;
    sum += sizes[t];
  }
  *members = sum;
  return true;
}

bool occurs_in(int32_t value, const int32_t* term, int32_t size) {
  for (int32_t i = 0; i < size; ++i) {
    if (term[i] == value) return true;
  }
  return false;
}

// Every member of a occurs in b; a member repeated in a needs one in b.
bool covered_by(const int32_t* a, int32_t size_a, const int32_t* b, int32_t size_b) {
  for (int32_t i = 0; i < size_a; ++i) {
    if (!occurs_in(a[i], b, size_b)) return false;
  }
  return true;
}

// Position in the term of the first repeat met with the earlier member
// varying slowest, or -1.
int32_t first_repeat(const int32_t* term, int32_t size) {
  for (int32_t p = 0; p + 1 < size; ++p) {
    for (int32_t q = p + 1; q < size; ++q) {
      if (term[q] == term[p]) return q;
    }
  }
  return -1;
}

// The scan of one pass: term j against every term k, j slowest; k == j
// looks for a repeat inside j, k != j asks whether j absorbs k. The first
// hit is marked in wk3 (term) or wk4 (member); false when none.
bool mark_first_removal(const AlgebraScratch& wk, int32_t count, const int32_t* sizes,
                        const int32_t* mem, const int32_t* start) {
  for (int32_t j = 0; j < count; ++j) {
    const int32_t* term_j = mem + start[j];
    for (int32_t k = 0; k < count; ++k) {
      if (k == j) {
        const int32_t q = first_repeat(term_j, sizes[j]);
        if (q >= 0) {
          wk.wk4[start[j] + q] = 1;
          return true;
        }
      } else if (covered_by(term_j, sizes[j], mem + start[k], sizes[k])) {
        wk.wk3[k] = 1;
        return true;
      }
    }
  }
  return false;
}

// Writes the unmarked terms and members of the copy in wk1/wk2 back to
// the caller's arrays; returns the new member count.
int32_t rebuild(const AlgebraScratch& wk, int32_t* count, int32_t* sizes, int32_t* mem) {
  const int32_t old_count = *count;
  int32_t from = 0;
  int32_t written = 0;
  int32_t kept = 0;
  for (int32_t t = 0; t < old_count; ++t) {
    const int32_t size = wk.wk1[t];
    if (wk.wk3[t] == 0) {
      int32_t size_now = 0;
      for (int32_t i = from; i < from + size; ++i) {
        if (wk.wk4[i] == 0) mem[written + size_now++] = wk.wk2[i];
      }
      sizes[kept++] = size_now;
      written += size_now;
    }
    from += size;
  }
  *count = kept;
  return written;
}

}  // namespace

void reduce_list(const AlgebraScratch& wk, int32_t* count, int32_t* sizes, int32_t* mem,
                 int32_t* total, int32_t* status) {
  *status = 0;
  if (*count == 1 && sizes[0] == 1) {
    *total = 1;
    return;
  }
  if (*count > kMaxTerms) {
    *status = 1;
    return;
  }
  if (*count <= 0) {
    *count = 0;
    *total = 0;
    return;
  }
  int32_t members = 0;
  if (!sizes_fit(*count, sizes, &members)) {
    *status = 1;
    return;
  }

  int32_t start[kMaxTerms];
  for (int32_t pass = 1;; ++pass) {
    const int32_t terms = *count;
    std::fill_n(wk.wk3, terms, 0);
    std::fill_n(wk.wk4, members, 0);
    for (int32_t t = 0, at = 0; t < terms; at += sizes[t], ++t) start[t] = at;

    const bool removed = mark_first_removal(wk, terms, sizes, mem, start);
    std::copy_n(sizes, terms, wk.wk1);
    std::copy_n(mem, members, wk.wk2);
    if (!removed) {
      *total = members;
      return;
    }
    members = rebuild(wk, count, sizes, mem);
    if (pass == kPassBudget) {
      *status = kPassLimit;
      return;
    }
  }
}

}  // namespace boolsplit

// The term algebra's shared scratch blocks (reduce_, trans_, expand_).
extern "C" {
BOOLSPLIT_API int32_t wk1_[100];
BOOLSPLIT_API int32_t wk2_[10000];
BOOLSPLIT_API int32_t wk3_[100];
BOOLSPLIT_API int32_t wk4_[10000];
}

boolsplit::AlgebraScratch boolsplit::shared_algebra_blocks() {
  return AlgebraScratch{wk1_, wk2_, wk3_, wk4_};
}

extern "C" BOOLSPLIT_API void reduce_(int32_t* count, int32_t* sizes, int32_t* mem,
                                      int32_t* total, int32_t* status) {
  boolsplit::reduce_list(boolsplit::shared_algebra_blocks(), count, sizes, mem, total, status);
}
