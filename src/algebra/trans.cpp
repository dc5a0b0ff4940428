// trans_: the transposition of a term list: the list, in disjunctive form
// and reduced, that is true exactly where the input is false. One term per
// choice of one member from every input term, the choices made like an
// odometer (last place fastest), with a reduction after every appended term
// so the result never holds more than kMaxTerms terms.
//
// Inputs:  n              input term count (at most kMaxTerms)
//          sizes[n]       input term sizes, each at least 1
//          mem[total]     input members; raised by 1 while the call runs and
//                         restored on every exit
//          total          input member count, the sum of the sizes (at most
//                         kMaxMembers)
// Outputs: nout, sizesout[kMaxTerms], memout[kMaxMembers], totout
//                         the transposition, members in the input's numbering
//          status         0 done; 1 refused input (count or members beyond
//                         the capacities, a size below 1, sizes beyond total;
//                         output set empty), more than kMaxChoices choices
//                         (memout[1..n] the first choice, totout = n, nout
//                         and sizesout untouched) or a capacity reached
//                         while building; 3 no input terms (placeholder
//                         term of the member 0); 10 from the reduction.
//                         Whenever a failure writes nout, it is at most
//                         kMaxTerms and totout (at most kMaxMembers) is the
//                         sum of the sizes.
// Work:    a choice vector of kMaxTerms places; the reduction's scratch
//          (wk1_..wk4_ for trans_).
#include <cstdint>

#include "algebra/reduce.h"
#include "algebra/term_algebra.h"
#include "boolsplit.h"
#include "core/capacity.h"

namespace boolsplit {
namespace {

constexpr int32_t kFailed = 1;
constexpr int32_t kNoTerms = 3;

// Adds `by` to each of the first `count` members, wrapping like unsigned
// arithmetic so that raising and lowering restore every value exactly.
void shift_members(int32_t* mem, int32_t count, int32_t by) {
  for (int32_t i = 0; i < count; ++i) {
    mem[i] = static_cast<int32_t>(static_cast<uint32_t>(mem[i]) + static_cast<uint32_t>(by));
  }
}

// Input the choice vector and the capacities can hold, and whose sizes
// name no member beyond the member count given.
bool acceptable(int32_t n, const int32_t* sizes, int32_t total) {
  if (n > kMaxTerms || total > kMaxMembers) return false;
  int64_t described = 0;
  for (int32_t t = 0; t < n; ++t) {
    if (sizes[t] < 1) return false;
    described += sizes[t];
  }
  return described <= total;
}

// Reduction of the output; a failed one leaves a consistent list whose
// total it did not write, so the total is taken from the sizes.
int32_t reduce_output(const AlgebraScratch& wk, int32_t* nout, int32_t* sizesout, int32_t* memout,
                      int32_t* totout) {
  int32_t status = 0;
  reduce_list(wk, nout, sizesout, memout, totout, &status);
  if (status != 0) *totout = sum_of_sizes(*nout, sizesout);
  return status;
}

// The transposition of an accepted input whose members are raised; returns
// the status.
int32_t transpose(const AlgebraScratch& wk, int32_t n, const int32_t* sizes, const int32_t* mem, int32_t* nout,
                  int32_t* sizesout, int32_t* memout, int32_t* totout) {
  if (n == 1 && sizes[0] == 1) {
    *nout = 1;
    sizesout[0] = 1;
    memout[0] = mem[0];
    *totout = 1;
    return 0;
  }
  if (n <= 0) {
    *nout = 1;
    sizesout[0] = 1;
    memout[0] = 1;  // the member 0 once lowered
    *totout = 1;
    return kNoTerms;
  }

  // First choice, and the number of choices, stopped once past the limit.
  int32_t choice[kMaxTerms];
  int32_t start[kMaxTerms];
  int64_t choices = 1;
  for (int32_t t = 0, at = 0; t < n; at += sizes[t], ++t) {
    choice[t] = 1;
    start[t] = at;
    memout[t] = mem[at];
    if (choices <= kMaxChoices) choices *= sizes[t];
  }
  *totout = n;
  if (choices > kMaxChoices) return kFailed;

  *nout = 1;
  sizesout[0] = n;
  int64_t appended = 0;
  int32_t j = n;  // place being advanced, counted from 1
  for (;;) {
    while (j > 0 && choice[j - 1] == sizes[j - 1]) --j;
    if (j == 0) return reduce_output(wk, nout, sizesout, memout, totout);
    ++choice[j - 1];
    for (int32_t t = j; t < n; ++t) choice[t] = 1;

    if (*totout > kMaxMembers - n || *nout == kMaxTerms) return kFailed;
    int32_t* term = memout + *totout;
    for (int32_t t = 0; t < n; ++t) term[t] = mem[start[t] + choice[t] - 1];
    *totout += n;
    sizesout[*nout] = n;
    ++*nout;

    const int32_t status = reduce_output(wk, nout, sizesout, memout, totout);
    if (status != 0) return status;
    if (++appended > choices) return kFailed;  // more choices than the product: a fault
    j = n;
  }
}

}  // namespace

void transpose_list(const AlgebraScratch& wk, int32_t* n, int32_t* sizes, int32_t* mem,
                    int32_t* total, int32_t* nout, int32_t* sizesout, int32_t* memout,
                    int32_t* totout, int32_t* status) {
  const int32_t terms = *n;
  const int32_t members = *total;
  if (!acceptable(terms, sizes, members)) {
    *nout = 0;
    *totout = 0;
    *status = kFailed;
    return;
  }
  shift_members(mem, members, 1);
  const int32_t result = transpose(wk, terms, sizes, mem, nout, sizesout, memout, totout);
  shift_members(mem, members, -1);
  shift_members(memout, *totout, -1);
  *status = result;
}

}  // namespace boolsplit

extern "C" BOOLSPLIT_API void trans_(int32_t* n, int32_t* sizes, int32_t* mem, int32_t* total,
                                     int32_t* nout, int32_t* sizesout, int32_t* memout,
                                     int32_t* totout, int32_t* status) {
  boolsplit::transpose_list(boolsplit::shared_algebra_blocks(), n, sizes, mem, total, nout,
                            sizesout, memout, totout, status);
}
