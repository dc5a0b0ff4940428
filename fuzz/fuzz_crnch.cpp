// crnch_(xr, y[n], n, emem, ecount, esizes[ecount], tmem, tcount,
// tsizes[tcount], lit, wt[n], spare, ewss, ewg, twss, twg, iterm,
// esum[ecount + 1], tsum[tcount + 1], essq[ecount + 1], tssq[tcount + 1],
// nexp, ntrn, tss, necnt, ntcnt, score). Counts run past 99 (the limit of
// crnch_'s own count arrays). Checked: nothing outside the stated extents
// is touched and the inputs are as passed; a count outside 0 to 99 gives
// score 0; an empty group gives score 0; with weights of at least 0 the
// group counts are at least 0 and together at most the total weight.
#include "fuzz_support.h"
#include "scoring_data.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const ScoringData d = decode_data(in, 40, false);
  const bool long_lists = in.byte() % 8 == 0;
  const ScoringList e = decode_list(in, -2, long_lists ? 104 : 8, d.stride);
  const ScoringList t = decode_list(in, -2, long_lists ? 104 : 8, d.stride);
  const int32_t lit_v = in.integer(0, 1);
  const int32_t iterm_v = in.integer(0, 1);

  Guarded<int32_t> xr(d.xr), wt(d.wt), emem(e.mem), esizes(e.sizes), tmem(t.mem),
      tsizes(t.sizes);
  Guarded<float> y(d.y);
  Scalar<int32_t> n(d.n), ecount(e.count), tcount(t.count), lit(lit_v), iterm(iterm_v),
      spare(1);
  Guarded<double> esum(int64_t{e.count} + 1, -5.0), essq(int64_t{e.count} + 1, -5.0);
  Guarded<double> tsum(int64_t{t.count} + 1, -5.0), tssq(int64_t{t.count} + 1, -5.0);
  Scalar<double> ewss(-5.0), ewg(-5.0), twss(-5.0), twg(-5.0), tss(-5.0);
  Scalar<int32_t> nexp(-5), ntrn(-5), necnt(-5), ntcnt(-5);
  Scalar<float> score(-5.0f);
  dims_[0] = d.stride;
  crnch_(xr.data(), y.data(), n.p(), emem.data(), ecount.p(), esizes.data(), tmem.data(),
         tcount.p(), tsizes.data(), lit.p(), wt.data(), spare.p(), ewss.p(), ewg.p(), twss.p(),
         twg.p(), iterm.p(), esum.data(), tsum.data(), essq.data(), tssq.data(), nexp.p(),
         ntrn.p(), tss.p(), necnt.p(), ntcnt.p(), score.p());
  check_all(xr, wt, emem, esizes, tmem, tsizes, y, n, ecount, tcount, lit, iterm, spare);
  check_all(esum, essq, tsum, tssq, ewss, ewg, twss, twg, tss, nexp, ntrn, necnt, ntcnt, score);

  FUZZ_CHECK(dims_[0] == d.stride);
  FUZZ_CHECK(xr.same_as(d.xr) && wt.same_as(d.wt) && y.same_as(d.y));
  FUZZ_CHECK(emem.same_as(e.mem) && esizes.same_as(e.sizes));
  FUZZ_CHECK(tmem.same_as(t.mem) && tsizes.same_as(t.sizes));
  const bool scored = e.count >= 0 && e.count <= 99 && t.count >= 0 && t.count <= 99;
  if (!scored) {
    FUZZ_CHECK(score.get() == 0.0f);
    return 0;
  }
  if (nexp.get() == 0 || ntrn.get() == 0) FUZZ_CHECK(score.get() == 0.0f);
  if (d.weights_non_negative) {
    FUZZ_CHECK(nexp.get() >= 0 && ntrn.get() >= 0);
    FUZZ_CHECK(int64_t{nexp.get()} + ntrn.get() <= d.weight_total);
  }
  return 0;
}
