// hull_(sizes[npts], scores[npts], npts, hullx, hully, nhull, hullidx),
// the three hull arrays with npts entries (none for npts <= 0). Sizes
// increase, or now and then do not. Checked: nothing outside the arrays
// is touched, the inputs as passed; nhull = 0 and nothing written for
// npts <= 0; otherwise 1 <= nhull <= npts, the first hull point is point
// 1, the indices increase, every hull point repeats its point's size and
// score, the entries after nhull are untouched, and with increasing sizes
// the hull's scores rise.
#include "fuzz_support.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const int32_t npts_v = std::min(in.integer(-1, 22), 40);
  const int32_t pts = std::max(npts_v, 0);
  const bool increasing = in.byte() % 8 != 0;
  std::vector<int32_t> sizes_v(pts);
  std::vector<float> scores_v(pts);
  int32_t x = in.integer(-3, 3);
  for (int32_t i = 0; i < pts; ++i) {
    if (increasing) {
      sizes_v[i] = x;
      x = x >= kIntMax - 100 ? kIntMax : x + in.bounded(1, 3);
    } else {
      sizes_v[i] = in.integer(-2, 6);
    }
    scores_v[i] = in.real();
  }

  Guarded<int32_t> sizes(sizes_v), hullidx(pts, -9);
  Guarded<float> scores(scores_v), hullx(pts, -9.0f), hully(pts, -9.0f);
  Scalar<int32_t> npts(npts_v), nhull(-9);
  hull_(sizes.data(), scores.data(), npts.p(), hullx.data(), hully.data(), nhull.p(),
        hullidx.data());
  check_all(sizes, hullidx, scores, hullx, hully, npts, nhull);
  FUZZ_CHECK(sizes.same_as(sizes_v) && scores.same_as(scores_v) && npts.get() == npts_v);
  const int32_t h = nhull.get();
  if (npts_v <= 0) {
    FUZZ_CHECK(h == 0);
    return 0;
  }
  FUZZ_CHECK(h >= 1 && h <= npts_v);
  FUZZ_CHECK(hullidx[0] == 1);
  for (int32_t i = 0; i < h; ++i) {
    const int32_t idx = hullidx[i];
    FUZZ_CHECK(idx >= 1 && idx <= npts_v);
    if (i > 0) FUZZ_CHECK(idx > hullidx[i - 1]);
    FUZZ_CHECK(same_bits(hullx[i], static_cast<float>(sizes_v[idx - 1])));
    FUZZ_CHECK(same_bits(hully[i], scores_v[idx - 1]));
    if (i > 0 && increasing) FUZZ_CHECK(hully[i] > hully[i - 1]);
  }
  for (int32_t i = h; i < pts; ++i)
    FUZZ_CHECK(hullidx[i] == -9 && hullx[i] == -9.0f && hully[i] == -9.0f);
  return 0;
}
