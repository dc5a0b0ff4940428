// idpart_ and same2_: are two term lists the same expression, and is one
// multiset of members found in another?
//
// idpart_ inputs: lita, na, sizea (na), mema (members of A's terms one
// after another); litb, nb, sizeb (nb), memb. Returns 1 when the literal
// values and term counts agree and every term of A pairs with its own term
// of B of equal size and equal members, repeats counted, order ignored (1
// at once for counts of 0 or less); else 0. A term count above 100 or a
// negative size gives 0. B's member positions must lie in 1..10000 (a term
// of B beyond them never pairs).
//
// same2_ inputs: a, a1, a2, b, b1, b2 (1-based positions). Returns 1 when
// every value of A's range, repeats counted, is found among B's range (the
// lengths are not compared; an empty A gives 1), else 0. A non-empty B
// range outside 1..10000 gives 0 and nothing is written; so does a
// non-empty A range that starts below position 1.
//
// Work arrays: the used flags at B's positions (one shared set for the
// exported routines); local pairing marks and start positions for B's 100
// terms.
#include "algebra/identity.h"

#include <algorithm>

#include "boolsplit.h"

namespace boolsplit {
namespace {

// Position before the first member of each term (term t's members are at
// positions starts[t]+1..starts[t]+sizes[t]); false for a negative size.
bool term_starts(int32_t count, const int32_t* sizes, int64_t* starts) {
  int64_t at = 0;
  for (int32_t t = 0; t < count; ++t) {
    if (sizes[t] < 0) return false;
    starts[t] = at;
    at += sizes[t];
  }
  return true;
}

bool same_terms(UsedFlags& used, int32_t count, const int32_t* sizea, const int32_t* mema,
                const int32_t* sizeb, const int32_t* memb) {
  int64_t starta[kMaxTerms];
  int64_t startb[kMaxTerms];
  if (!term_starts(count, sizea, starta) || !term_starts(count, sizeb, startb)) return false;
  bool paired[kMaxTerms] = {};
  for (int32_t ta = 0; ta < count; ++ta) {
    const int32_t size = sizea[ta];
    bool found = false;
    for (int32_t tb = 0; tb < count && !found; ++tb) {
      if (paired[tb] || sizeb[tb] != size) continue;
      found = multiset_found(used, mema, starta[ta] + 1, starta[ta] + size, memb,
                             startb[tb] + 1, startb[tb] + size);
      paired[tb] = found;
    }
    if (!found) return false;
  }
  return true;
}

// The flags of the exported routines: one set for the process.
UsedFlags shared_used_flags;

}  // namespace

bool multiset_found(UsedFlags& used, const int32_t* a, int64_t a_first, int64_t a_last,
                    const int32_t* b, int64_t b_first, int64_t b_last) {
  int32_t* flags = used.mark;
  const bool b_empty = b_first > b_last;
  if (!b_empty && (b_first < 1 || b_last > kMaxMembers)) return false;
  if (a_first <= a_last && a_first < 1) return false;
  if (!b_empty) std::fill(flags + (b_first - 1), flags + b_last, 0);
  for (int64_t i = a_first; i <= a_last; ++i) {
    const int32_t value = a[i - 1];
    int64_t at = b_first;
    while (at <= b_last && (flags[at - 1] != 0 || b[at - 1] != value)) ++at;
    if (at > b_last) return false;
    flags[at - 1] = 1;
  }
  return true;
}

bool same_expression(UsedFlags& used, int32_t lita, int32_t na, const int32_t* sizea,
                     const int32_t* mema, int32_t litb, int32_t nb, const int32_t* sizeb,
                     const int32_t* memb) {
  if (lita != litb || na != nb) return false;
  const int32_t count = na;
  if (count <= 0) return true;
  if (count > kMaxTerms) return false;
  return same_terms(used, count, sizea, mema, sizeb, memb);
}

}  // namespace boolsplit

extern "C" BOOLSPLIT_API int32_t idpart_(int32_t* lita, int32_t* na, int32_t* sizea,
                                         int32_t* mema, int32_t* litb, int32_t* nb,
                                         int32_t* sizeb, int32_t* memb) {
  return boolsplit::same_expression(boolsplit::shared_used_flags, *lita, *na, sizea, mema,
                                    *litb, *nb, sizeb, memb)
             ? 1
             : 0;
}

extern "C" BOOLSPLIT_API int32_t same2_(int32_t* a, int32_t* a1, int32_t* a2, int32_t* b,
                                        int32_t* b1, int32_t* b2) {
  return boolsplit::multiset_found(boolsplit::shared_used_flags, a, *a1, *a2, b, *b1, *b2) ? 1
                                                                                          : 0;
}
