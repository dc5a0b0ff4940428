// dtaloo_: the split of the observations into the expression-true and the
// transposition-true group, with the tallies of both.
// Inputs: xr (row-form data, row stride from dims_), y (n), n, the
// expression (emem, ecount, esizes) and transposition (tmem, tcount,
// tsizes) in plain numbering, lit, wt (n), spare (not read), iterm.
// Outputs: ecnt, esum, essq (ecount + 1 each) and tcnt, tsum, tssq
// (tcount + 1 each): term slots 1..count (filled only when iterm is not
// 0), group slot count + 1. Returns nothing. Work arrays: none.
#include "boolsplit.h"
#include "scoring/split_tally.h"

extern "C" BOOLSPLIT_API void dtaloo_(int32_t* xr, float* y, int32_t* n, int32_t* emem,
                                      int32_t* ecount, int32_t* esizes, int32_t* tmem,
                                      int32_t* tcount, int32_t* tsizes, int32_t* lit,
                                      int32_t* wt, int32_t* /*spare*/, int32_t* ecnt,
                                      double* esum, double* essq, int32_t* tcnt,
                                      double* tsum, double* tssq, int32_t* iterm) {
  using namespace boolsplit;
  const ScoredList expr{emem, esizes, *ecount};
  const ScoredList trans{tmem, tsizes, *tcount};
  tally_split(xr, dims_[0], y, *n, expr, trans, *lit, wt, TallyArrays{ecnt, esum, essq},
              TallyArrays{tcnt, tsum, tssq}, *iterm != 0);
}
