// Direct expansion of derived variables (see direct_expansion.h).
//
// Inputs:  n, sizes[n], mem[]   the list (at most kMaxTerms terms and
//                               kMaxMembers members)
//          defcnt[10], defsize[10 x 100], defmem[10 x 10000], map[]
// Outputs: nout, sizesout[kMaxTerms], memout[kMaxMembers], totout
// Work:    the current list a pass reads (the caller's PassList).
#include "algebra/direct_expansion.h"

#include <algorithm>
#include <cstdint>

#include "algebra/direct_reduction.h"
#include "algebra/definition_columns.h"
#include "core/capacity.h"

namespace boolsplit {
namespace {

constexpr int32_t kSubstitutingPasses = 22;

// Some member of the list would be replaced by a definition.
bool substitutes_any(const int32_t* members, int32_t total, const DefinitionColumns& defs,
                     const int32_t* map) {
  for (int32_t i = 0; i < total; ++i) {
    if (column_for(members[i], map, defs) != 0) return true;
  }
  return false;
}

enum class Pass { kNothingSubstituted, kSubstituted, kOverCapacity };

// One pass over the current list, the output in nout/sizesout/memout.
Pass substitute_once(const PassList& cur, const DefinitionColumns& defs, const int32_t* map,
                     int32_t& nout, int32_t* sizesout, int32_t* memout, int32_t& totout) {
  Pass pass = Pass::kNothingSubstituted;
  int32_t count = 0;
  int32_t total = 0;
  const int32_t* term = cur.members;
  for (int32_t i = 0; i < cur.count; term += cur.sizes[i], ++i) {
    const int32_t g = cur.sizes[i];
    int32_t j = 0;
    int32_t s = 0;
    while (j < g && (s = column_for(term[j], map, defs)) == 0) ++j;
    if (s == 0) {
      if (count >= kMaxTerms || g > kMaxMembers - total) return Pass::kOverCapacity;
      std::copy(term, term + g, memout + total);
      sizesout[count++] = g;
      total += g;
      continue;
    }
    const int32_t terms = std::max(defs.count(s), 0);
    if (terms > kMaxTerms - count) return Pass::kOverCapacity;
    int32_t next_def_member = 1;
    for (int32_t u = 1; u <= defs.count(s); ++u) {
      const int32_t def_size = std::max(defs.size(s, u), 0);
      if (def_size > kMaxMembers || count >= kMaxTerms ||
          g - 1 + def_size > kMaxMembers - total)
        return Pass::kOverCapacity;
      int32_t* to = memout + total;
      to = std::copy(term, term + j, to);
      to = std::copy(term + j + 1, term + g, to);
      for (int32_t m = 0; m < def_size; ++m) *to++ = defs.member(s, next_def_member + m);
      next_def_member += def_size;
      sizesout[count++] = g - 1 + def_size;
      total += g - 1 + def_size;
    }
    pass = Pass::kSubstituted;
  }
  nout = count;
  totout = total;
  return pass;
}

// The input as the first current list (sizes below 1 as empty terms);
// false beyond the member capacity.
bool copy_input(int32_t n, const int32_t* sizes, const int32_t* mem, PassList& cur) {
  int64_t members = 0;
  for (int32_t t = 0; t < n; ++t) members += std::max(sizes[t], 0);
  if (members > kMaxMembers) return false;
  for (int32_t t = 0; t < n; ++t) cur.sizes[t] = std::max(sizes[t], 0);
  std::copy_n(mem, members, cur.members);
  cur.count = n;
  return true;
}

}  // namespace

bool expand_direct(int32_t n, const int32_t* sizes, const int32_t* mem, const int32_t* defcnt,
                   const int32_t* defsize, const int32_t* defmem, const int32_t* map,
                   int32_t& nout, int32_t* sizesout, int32_t* memout, int32_t& totout,
                   PassList& cur) {
  if (n <= 0) {
    nout = 0;
    totout = 0;
    return true;
  }
  if (n > kMaxTerms || !copy_input(n, sizes, mem, cur)) return false;

  const DefinitionColumns defs{defcnt, defsize, defmem};
  for (int32_t spent = 0;;) {
    const Pass pass = substitute_once(cur, defs, map, nout, sizesout, memout, totout);
    if (pass == Pass::kOverCapacity) return false;
    if (!reduce_direct(nout, sizesout, memout, totout)) return false;
    if (pass == Pass::kNothingSubstituted) return true;
    // expand_'s exit on a first member 1 (never met in shifted numbering)
    if (nout >= 1 && totout >= 1 && memout[0] == 1) return true;
    if (++spent == kSubstitutingPasses) return false;
    if (nout == 0) return true;
    // A next pass that finds nothing to substitute copies the reduced list
    // and reduces it again, which leaves it as it is.
    if (!substitutes_any(memout, totout, defs, map)) return true;
    cur.count = nout;
    std::copy_n(sizesout, nout, cur.sizes);
    std::copy_n(memout, totout, cur.members);
  }
}

}  // namespace boolsplit
