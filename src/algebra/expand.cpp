// expand_: replaces the derived variables of a term list by their stored
// definitions, multiplying out (a term holding v becomes one term per term
// of v's definition: the other members, then that definition term), and
// reduces the result. A pass replaces only the first substitutable member
// of each term; passes repeat until one substitutes nothing, 22
// substituting passes at most.
//
// Inputs:  n              input term count (at most kMaxTerms)
//          sizes[n]       input term sizes (a size below 1 is an empty term)
//          mem[]          input members, at most kMaxMembers in all
//          defcnt[10], defsize[10 x 100], defmem[10 x 10000]
//                         the definitions: column s has defcnt(s) terms, term
//                         t of size defsize(s + 10(t-1)), member m (counted
//                         over the column) at defmem(s + 10(m-1))
//          othcnt, othsize, othmem  the other definition set, never read
//          map[]          indexed by member value (members 1 and up, the
//                         caller sizing it): 1..10 names the definition
//                         column of a derived variable, anything else an
//                         ordinary one
// Outputs: nout, sizesout[kMaxTerms], memout[kMaxMembers], totout
//                         the expanded list (on failure a consistent list
//                         within the capacities, totout its member count)
//          status         0 done; 1 more than kMaxTerms input terms or
//                         kMaxMembers input members (nothing written), an
//                         output beyond a capacity, or the pass budget
//                         spent; 10 from the reduction
// Work:    wk1[kMaxTerms], wk2[kMaxMembers]  the list a pass reads;
//          the reduction's wk1..wk4 between passes (the shared blocks
//          wk1_..wk4_ for expand_, a search's own arrays inside a search).
#include <algorithm>
#include <cstdint>

#include "algebra/reduce.h"
#include "algebra/term_algebra.h"
#include "boolsplit.h"
#include "algebra/definition_columns.h"
#include "core/capacity.h"

namespace boolsplit {
namespace {

constexpr int32_t kSubstitutingPasses = 22;
constexpr int32_t kFailed = 1;

enum class Pass { kNothingSubstituted, kSubstituted, kOverCapacity };

// The pass output, built in the caller's arrays.
class Output {
 public:
  Output(int32_t* sizes, int32_t* members) : sizes_(sizes), members_(members) {}

  bool has_room(int32_t terms, int32_t members) const {
    return terms <= kMaxTerms - count_ && members <= kMaxMembers - total_;
  }
  int32_t* next_member() { return members_ + total_; }
  void close_term(int32_t size) {
    sizes_[count_++] = size;
    total_ += size;
  }
  int32_t count() const { return count_; }
  int32_t total() const { return total_; }

 private:
  int32_t* sizes_;
  int32_t* members_;
  int32_t count_ = 0;
  int32_t total_ = 0;
};

// Appends one term per term of column s: the term's members except the one
// at position j, then the members of that definition term. A definition
// term of size below 0 is empty.
bool append_substituted(const int32_t* term, int32_t g, int32_t j, int32_t s,
                        const DefinitionColumns& defs, Output& out) {
  int32_t next_def_member = 1;
  for (int32_t u = 1; u <= defs.count(s); ++u) {
    const int32_t def_size = std::max(defs.size(s, u), 0);
    if (def_size > kMaxMembers || !out.has_room(1, g - 1 + def_size)) return false;
    int32_t* to = out.next_member();
    to = std::copy(term, term + j, to);
    to = std::copy(term + j + 1, term + g, to);
    for (int32_t m = 0; m < def_size; ++m) *to++ = defs.member(s, next_def_member + m);
    next_def_member += def_size;
    out.close_term(g - 1 + def_size);
  }
  return true;
}

// One pass over the current list in wk1/wk2 (`terms` terms), the output
// in nout, sizesout, memout and totout (consistent however it ends).
Pass run_pass(const AlgebraScratch& wk, int32_t terms, const DefinitionColumns& defs, const int32_t* map, int32_t* nout,
              int32_t* sizesout, int32_t* memout, int32_t* totout) {
  Output out(sizesout, memout);
  Pass pass = Pass::kNothingSubstituted;
  const int32_t* term = wk.wk2;
  for (int32_t i = 0; i < terms && pass != Pass::kOverCapacity; term += wk.wk1[i], ++i) {
    const int32_t g = wk.wk1[i];
    int32_t j = 0;
    int32_t s = 0;
    while (j < g && (s = column_for(term[j], map, defs)) == 0) ++j;
    if (s == 0) {
      if (!out.has_room(1, g)) {
        pass = Pass::kOverCapacity;
      } else {
        std::copy(term, term + g, out.next_member());
        out.close_term(g);
      }
    } else if (!out.has_room(std::max(defs.count(s), 0), 0)) {
      pass = Pass::kOverCapacity;
    } else {
      pass = append_substituted(term, g, j, s, defs, out) ? Pass::kSubstituted
                                                           : Pass::kOverCapacity;
    }
  }
  *nout = out.count();
  *totout = out.total();
  return pass;
}

// Copies the input into wk1/wk2 as the first current list, sizes below
// 1 as empty terms; false (nothing copied) beyond the member capacity.
bool copy_input(const AlgebraScratch& wk, int32_t n, const int32_t* sizes, const int32_t* mem) {
  int64_t members = 0;
  for (int32_t t = 0; t < n; ++t) members += std::max(sizes[t], 0);
  if (members > kMaxMembers) return false;
  for (int32_t t = 0; t < n; ++t) wk.wk1[t] = std::max(sizes[t], 0);
  std::copy_n(mem, members, wk.wk2);
  return true;
}

}  // namespace

void expand_list(const AlgebraScratch& wk, int32_t* n, int32_t* sizes, int32_t* mem,
                 int32_t* defcnt, int32_t* defsize, int32_t* defmem, int32_t* othcnt,
                 int32_t* othsize, int32_t* othmem, int32_t* map, int32_t* nout,
                 int32_t* sizesout, int32_t* memout, int32_t* totout, int32_t* status) {
  static_cast<void>(othcnt);
  static_cast<void>(othsize);
  static_cast<void>(othmem);
  *status = 0;
  const int32_t terms = *n;
  if (terms <= 0) {
    *nout = 0;
    *totout = 0;
    return;
  }
  if (terms > kMaxTerms || !copy_input(wk, terms, sizes, mem)) {
    *status = kFailed;
    return;
  }

  const DefinitionColumns defs{defcnt, defsize, defmem};
  int32_t current_terms = terms;
  for (int32_t spent = 0;;) {
    const Pass pass = run_pass(wk, current_terms, defs, map, nout, sizesout, memout, totout);
    if (pass == Pass::kOverCapacity) {
      *status = kFailed;
      return;
    }
    int32_t reduced = 0;
    reduce_list(wk, nout, sizesout, memout, totout, &reduced);
    if (reduced != 0) *totout = sum_of_sizes(*nout, sizesout);
    if (pass == Pass::kNothingSubstituted) {
      *status = reduced;
      return;
    }
    // A first member 1 ends the expansion at once, whatever the reduction
    // reported (no shifted member is ever 1, so the search never meets it).
    if (*nout >= 1 && *totout >= 1 && memout[0] == 1) return;
    if (reduced != 0) {
      *status = reduced;
      return;
    }
    if (++spent == kSubstitutingPasses) {
      *status = kFailed;
      return;
    }
    if (*nout == 0) return;
    current_terms = *nout;
    std::copy_n(sizesout, current_terms, wk.wk1);
    std::copy_n(memout, *totout, wk.wk2);
  }
}

}  // namespace boolsplit

extern "C" BOOLSPLIT_API void expand_(int32_t* n, int32_t* sizes, int32_t* mem, int32_t* defcnt,
                                      int32_t* defsize, int32_t* defmem, int32_t* othcnt,
                                      int32_t* othsize, int32_t* othmem, int32_t* map,
                                      int32_t* nout, int32_t* sizesout, int32_t* memout,
                                      int32_t* totout, int32_t* status) {
  boolsplit::expand_list(boolsplit::shared_algebra_blocks(), n, sizes, mem, defcnt, defsize,
                         defmem, othcnt, othsize, othmem, map, nout, sizesout, memout, totout,
                         status);
}
