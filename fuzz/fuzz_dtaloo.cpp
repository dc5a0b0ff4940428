// dtaloo_(xr, y[n], n, emem, ecount, esizes[ecount], tmem, tcount,
// tsizes[tcount], lit, wt[n], spare, ecnt, esum, essq [ecount + 1 each],
// tcnt, tsum, tssq [tcount + 1 each], iterm). Checked: nothing outside the
// result arrays' ecount + 1 and tcount + 1 slots (none for a count below
// 0) is touched; the inputs and dims_ as passed; with iterm 0 the term
// slots stay 0; with weights of at least 0 both group counts are at least
// 0 and together at most the total weight.
#include "fuzz_support.h"
#include "scoring_data.h"

using namespace fuzz;

namespace {

struct Tallies {
  Guarded<int32_t> cnt;
  Guarded<double> sum, ssq;
  explicit Tallies(int32_t count)
      : cnt(int64_t{count} + 1, -5), sum(int64_t{count} + 1, -5.0), ssq(int64_t{count} + 1, -5.0) {}
  void check() const { check_all(cnt, sum, ssq); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const ScoringData d = decode_data(in, 40, false);
  const ScoringList e = decode_list(in, -2, 8, d.stride);
  const ScoringList t = decode_list(in, -2, 8, d.stride);
  const int32_t lit_v = in.integer(0, 1);
  const int32_t iterm_v = in.integer(0, 1);

  Guarded<int32_t> xr(d.xr), wt(d.wt), emem(e.mem), esizes(e.sizes), tmem(t.mem),
      tsizes(t.sizes);
  Guarded<float> y(d.y);
  Scalar<int32_t> n(d.n), ecount(e.count), tcount(t.count), lit(lit_v), iterm(iterm_v),
      spare(1);
  Tallies et(e.count), tt(t.count);
  dims_[0] = d.stride;
  dtaloo_(xr.data(), y.data(), n.p(), emem.data(), ecount.p(), esizes.data(), tmem.data(),
          tcount.p(), tsizes.data(), lit.p(), wt.data(), spare.p(), et.cnt.data(),
          et.sum.data(), et.ssq.data(), tt.cnt.data(), tt.sum.data(), tt.ssq.data(), iterm.p());
  check_all(xr, wt, emem, esizes, tmem, tsizes, y, n, ecount, tcount, lit, iterm, spare);
  et.check();
  tt.check();

  FUZZ_CHECK(dims_[0] == d.stride);
  FUZZ_CHECK(xr.same_as(d.xr) && wt.same_as(d.wt) && y.same_as(d.y));
  FUZZ_CHECK(emem.same_as(e.mem) && esizes.same_as(e.sizes));
  FUZZ_CHECK(tmem.same_as(t.mem) && tsizes.same_as(t.sizes));
  if (e.count < 0 || t.count < 0) return 0;
  if (iterm_v == 0) {
    for (int32_t s = 0; s < e.count; ++s) FUZZ_CHECK(et.cnt[s] == 0 && et.sum[s] == 0.0);
    for (int32_t s = 0; s < t.count; ++s) FUZZ_CHECK(tt.cnt[s] == 0 && tt.sum[s] == 0.0);
  }
  if (d.weights_non_negative) {
    const int32_t eg = et.cnt[e.count], tg = tt.cnt[t.count];
    FUZZ_CHECK(eg >= 0 && tg >= 0);
    FUZZ_CHECK(int64_t{eg} + tg <= d.weight_total);
  }
  return 0;
}
