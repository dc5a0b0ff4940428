// crnch_: sum-of-squares score of the split of the observations by an
// expression and its transposition: the weighted between-group sum of
// squares per unit of weight.
// Inputs: arguments 1-12 as dtaloo_ (xr, y, n, emem, ecount, esizes, tmem,
// tcount, tsizes, lit, wt, spare), iterm. Each list may have 0 to 99 terms.
// Outputs: ewss, ewg, twss, twg (divi_'s wsum and wlast of each side; ewg,
// twg unchanged when no visited slot has a positive count), esum, essq
// (ecount + 1 each), tsum, tssq (tcount + 1 each), nexp, ntrn (group
// counts), tss (total sum of squares of both groups), necnt, ntcnt (divi_'s
// nsum of each side), score. Note the order of esum, tsum, essq, tssq.
// Work arrays: the weighted counts of both lists, 100 slots each (local).
// A count outside 0..99 is not scored: score, tss, nexp, ntrn, ewss, twss,
// necnt and ntcnt are 0, and nothing else is written.
#include "boolsplit.h"
#include "core/capacity.h"
#include "scoring/literal_scores.h"
#include "scoring/split_tally.h"
#include "scoring/weighted_count.h"
#include "scoring/within_sums.h"

namespace boolsplit {
namespace {

// A list's count + 1 slots must fit crnch_'s own count arrays (kMaxTerms).
bool fits_count_array(int32_t count) { return count >= 0 && count < kMaxTerms; }

struct SideResult {
  double* wss;
  double* wg;
  int32_t* group_count;
  int32_t* term_count;
};

void write_side(const WithinSums& w, int64_t group_count, const SideResult& out) {
  *out.wss = w.wsum;
  if (w.has_last) *out.wg = w.wlast;
  *out.group_count = clamp_to_int32(group_count);
  *out.term_count = clamp_to_int32(w.nsum);
}

// Between-group sum of squares per unit of weight, from the within sums
// of the two groups (W and B each rounded to a 32-bit float).
float split_score(double tss, double expr_w, double trans_w, int64_t total) {
  const float within = static_cast<float>(expr_w + trans_w);
  const float between = static_cast<float>(tss - static_cast<double>(within));
  return static_cast<float>(static_cast<double>(between) / static_cast<double>(total));
}

}  // namespace

void crunch_split(int64_t stride, int32_t* xr, float* y, int32_t* n, int32_t* emem,
                  int32_t* ecount, int32_t* esizes, int32_t* tmem, int32_t* tcount,
                  int32_t* tsizes, int32_t* lit, int32_t* wt, double* ewss, double* ewg,
                  double* twss, double* twg, int32_t* iterm, double* esum, double* tsum,
                  double* essq, double* tssq, int32_t* nexp, int32_t* ntrn, double* tss,
                  int32_t* necnt, int32_t* ntcnt, float* score) {
  const int32_t ec = *ecount;
  const int32_t tc = *tcount;
  if (!fits_count_array(ec) || !fits_count_array(tc)) {
    *ewss = *twss = *tss = 0.0;
    *nexp = *ntrn = *necnt = *ntcnt = 0;
    *score = 0.0f;
    return;
  }

  int32_t ecnt[kMaxTerms];
  int32_t tcnt[kMaxTerms];
  const bool all_slots = *iterm != 0;
  const GroupCounts groups =
      tally_split(xr, stride, y, *n, ScoredList{emem, esizes, ec}, ScoredList{tmem, tsizes, tc}, *lit,
                  wt, TallyArrays{ecnt, esum, essq}, TallyArrays{tcnt, tsum, tssq}, all_slots);

  const WithinSums ew = within_sums(ec, esum, essq, ecnt, groups.expr, all_slots);
  const WithinSums tw = within_sums(tc, tsum, tssq, tcnt, groups.trans, all_slots);
  write_side(ew, groups.expr, SideResult{ewss, ewg, nexp, necnt});
  write_side(tw, groups.trans, SideResult{twss, twg, ntrn, ntcnt});

  const int64_t total = groups.expr + groups.trans;
  double total_ss = 0.0;
  if (total > 0) {
    const double s = esum[ec] + tsum[tc];
    const double q = essq[ec] + tssq[tc];
    total_ss = q - (s * s) / static_cast<double>(total);
  }
  *tss = total_ss;

  // Both groups non-empty: ew and tw hold W of the two group slots.
  *score = (groups.expr > 0 && groups.trans > 0)
               ? split_score(total_ss, ew.wlast, tw.wlast, total)
               : 0.0f;
}

}  // namespace boolsplit

extern "C" BOOLSPLIT_API void crnch_(int32_t* xr, float* y, int32_t* n, int32_t* emem,
                                     int32_t* ecount, int32_t* esizes, int32_t* tmem,
                                     int32_t* tcount, int32_t* tsizes, int32_t* lit,
                                     int32_t* wt, int32_t* /*spare*/, double* ewss,
                                     double* ewg, double* twss, double* twg, int32_t* iterm,
                                     double* esum, double* tsum, double* essq, double* tssq,
                                     int32_t* nexp, int32_t* ntrn, double* tss, int32_t* necnt,
                                     int32_t* ntcnt, float* score) {
  boolsplit::crunch_split(dims_[0], xr, y, n, emem, ecount, esizes, tmem, tcount,
                          tsizes, lit, wt, ewss, ewg, twss, twg, iterm, esum, tsum, essq, tssq,
                          nexp, ntrn, tss, necnt, ntcnt, score);
}
