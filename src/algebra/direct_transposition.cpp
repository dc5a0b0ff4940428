// Direct transposition (see direct_transposition.h).
//
// Inputs:  n, sizes[n], mem[total], total   the list to transpose
// Outputs: nout, sizesout[kMaxTerms], memout[kMaxMembers], totout
// Work:    the choice vector and term offsets (local, kMaxTerms each).
#include "algebra/direct_transposition.h"

#include <cstdint>

#include "algebra/direct_reduction.h"
#include "core/capacity.h"

namespace boolsplit {
namespace {

// Input that trans_ accepts: the choice vector and the capacities hold it,
// every size is at least 1 and the sizes name no member beyond the total.
bool accepted(int32_t n, const int32_t* sizes, int32_t total) {
  if (n > kMaxTerms || total > kMaxMembers) return false;
  int64_t described = 0;
  for (int32_t t = 0; t < n; ++t) {
    if (sizes[t] < 1) return false;
    described += sizes[t];
  }
  return described <= total;
}

// trans_ appends the products of the choices one by one and reduces after
// each; the reduced form does not depend on the order of removals
// (direct_reduction.h), so when none of those steps can fail, one
// reduction of all products leaves the same list. None can when the
// products fit the capacities and every step stays within the removal
// budget: a step removes at most the repeats of its two newest terms and
// the terms before them. Up to two products trans_ reduces once anyway.
bool few_products(int32_t n, int64_t choices) {
  return choices >= 3 && choices <= kMaxTerms && choices * n <= kMaxMembers &&
         choices + 2 * int64_t{n} <= 99;
}

// Every product of the choices in trans_'s order, then one reduction;
// false when that reduction cannot decide (trans_'s own steps then run).
bool reduce_products_once(int32_t n, const int32_t* sizes, const int32_t* mem, int32_t& nout,
                          int32_t* sizesout, int32_t* memout, int32_t& totout) {
  int32_t choice[kMaxTerms];
  int32_t start[kMaxTerms];
  for (int32_t t = 0, at = 0; t < n; at += sizes[t], ++t) {
    choice[t] = 0;
    start[t] = at;
  }
  int32_t count = 0;
  int32_t* term = memout;
  for (;;) {
    for (int32_t t = 0; t < n; ++t) term[t] = mem[start[t] + choice[t]];
    term += n;
    sizesout[count++] = n;
    int32_t j = n;
    while (j > 0 && choice[j - 1] == sizes[j - 1] - 1) --j;
    if (j == 0) break;
    ++choice[j - 1];
    for (int32_t t = j; t < n; ++t) choice[t] = 0;
  }
  nout = count;
  totout = count * n;
  return reduce_direct(nout, sizesout, memout, totout);
}

}  // namespace

bool transpose_direct(int32_t n, const int32_t* sizes, const int32_t* mem, int32_t total,
                      int32_t& nout, int32_t* sizesout, int32_t* memout, int32_t& totout) {
  if (!accepted(n, sizes, total) || n <= 0) return false;
  if (n == 1 && sizes[0] == 1) {
    nout = 1;
    sizesout[0] = 1;
    memout[0] = mem[0];
    totout = 1;
    return true;
  }

  int32_t choice[kMaxTerms];
  int32_t start[kMaxTerms];
  int64_t choices = 1;
  for (int32_t t = 0, at = 0; t < n; at += sizes[t], ++t) {
    choice[t] = 1;
    start[t] = at;
    if (choices <= kMaxChoices) choices *= sizes[t];
  }
  if (choices > kMaxChoices) return false;
  if (few_products(n, choices) &&
      reduce_products_once(n, sizes, mem, nout, sizesout, memout, totout))
    return true;
  for (int32_t t = 0; t < n; ++t) memout[t] = mem[start[t]];
  totout = n;
  nout = 1;
  sizesout[0] = n;

  int64_t appended = 0;
  int32_t j = n;  // place being advanced, counted from 1
  for (;;) {
    while (j > 0 && choice[j - 1] == sizes[j - 1]) --j;
    // trans_ reduces once more at the end; after an appended term the list
    // is reduced already and that leaves it (and its total) as it is.
    if (j == 0) return appended > 0 || reduce_direct(nout, sizesout, memout, totout);
    ++choice[j - 1];
    for (int32_t t = j; t < n; ++t) choice[t] = 1;

    if (totout > kMaxMembers - n || nout == kMaxTerms) return false;
    int32_t* term = memout + totout;
    for (int32_t t = 0; t < n; ++t) term[t] = mem[start[t] + choice[t] - 1];
    totout += n;
    sizesout[nout] = n;
    ++nout;

    if (!reduce_direct(nout, sizesout, memout, totout)) return false;
    if (++appended > choices) return false;
    j = n;
  }
}

}  // namespace boolsplit
