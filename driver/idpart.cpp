// idpart_: are term lists A and B the same expression?
// Inputs: lita, na, sizea (na), mema (members of A's terms one after
// another); litb, nb, sizeb (nb), memb. Returns 1 when the literal values
// and term counts agree and every term of A pairs with its own term of B of
// equal size and equal members, repeats counted, order ignored (1 at once
// for counts of 0 or less); else 0. A term count above 100 or a negative
// size gives 0.
// Work arrays: the used flags (via multiset_found) over B's member
// positions, which must lie in 1..10000 (a term of B beyond them never
// pairs); local pairing marks and start positions for B's 100 terms.
#include <cstdint>

#include "boolsplit.h"
#include "core/capacity.h"
#include "driver/multiset_match.h"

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

bool same_terms(int32_t count, const int32_t* sizea, const int32_t* mema, const int32_t* sizeb,
                const int32_t* memb) {
  int64_t starta[kMaxTerms];
  int64_t startb[kMaxTerms];
  if (!term_starts(count, sizea, starta) || !term_starts(count, sizeb, startb)) return false;
  bool paired[kMaxTerms] = {};
  for (int32_t ta = 0; ta < count; ++ta) {
    const int32_t size = sizea[ta];
    bool found = false;
    for (int32_t tb = 0; tb < count && !found; ++tb) {
      if (paired[tb] || sizeb[tb] != size) continue;
      found = multiset_found(mema, starta[ta] + 1, starta[ta] + size, memb, startb[tb] + 1,
                             startb[tb] + size);
      paired[tb] = found;
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace
}  // namespace boolsplit

extern "C" BOOLSPLIT_API int32_t idpart_(int32_t* lita, int32_t* na, int32_t* sizea,
                                         int32_t* mema, int32_t* litb, int32_t* nb,
                                         int32_t* sizeb, int32_t* memb) {
  using namespace boolsplit;
  if (*lita != *litb || *na != *nb) return 0;
  const int32_t count = *na;
  if (count <= 0) return 1;
  if (count > kMaxTerms) return 0;
  return same_terms(count, sizea, mema, sizeb, memb) ? 1 : 0;
}
