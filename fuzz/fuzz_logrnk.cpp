// logrnk_(xr, y[n], event[n], n, emem, ecount, esizes[ecount], lit,
// wt[n], imiss, ng0, ng1, score, isort, order[n], times[n]). Three ways of
// calling: a sorting call (isort 0); a sorting call followed by a call
// that reuses the sort with other weights, events and expression; a call
// that reuses an order the host made (a permutation of 1..n, or now and
// then with entries outside 1..n) with times of its own. Checked: nothing
// outside the stated extents is touched; the inputs as passed; after a
// sorting call order is a permutation of 1..n, times(j) = y(order(j)) and,
// without NaN, ascending; a reusing call leaves order and times alone;
// with weights of at least 0 the group weights are at least 0 and
// together at most the total weight, and the score is a number of at
// least 0.
#include <algorithm>
#include <numeric>

#include "fuzz_support.h"
#include "scoring_data.h"

using namespace fuzz;

namespace {

struct Call {
  ScoringList expr;
  int32_t lit, imiss;
};

Call decode_call(Reader& in, int32_t stride) {
  Call c;
  c.expr = decode_list(in, -2, 8, stride);
  c.lit = in.integer(0, 1);
  c.imiss = in.integer(0, 1);
  return c;
}

void run(const ScoringData& d, const Call& c, int32_t isort_v, Guarded<int32_t>& order,
         Guarded<float>& times) {
  Guarded<int32_t> xr(d.xr), wt(d.wt), event(d.event), emem(c.expr.mem),
      esizes(c.expr.sizes);
  Guarded<float> y(d.y);
  Scalar<int32_t> n(d.n), ecount(c.expr.count), lit(c.lit), imiss(c.imiss), isort(isort_v);
  Scalar<int32_t> ng0(-5), ng1(-5);
  Scalar<float> score(-5.0f);
  const auto order_before = order.snapshot();
  const auto times_before = times.snapshot();
  dims_[0] = d.stride;
  logrnk_(xr.data(), y.data(), event.data(), n.p(), emem.data(), ecount.p(), esizes.data(),
          lit.p(), wt.data(), imiss.p(), ng0.p(), ng1.p(), score.p(), isort.p(), order.data(),
          times.data());
  check_all(xr, wt, event, emem, esizes, y, n, ecount, lit, imiss, isort, ng0, ng1, score,
            order, times);

  FUZZ_CHECK(dims_[0] == d.stride);
  FUZZ_CHECK(xr.same_as(d.xr) && wt.same_as(d.wt) && event.same_as(d.event) &&
             y.same_as(d.y));
  FUZZ_CHECK(emem.same_as(c.expr.mem) && esizes.same_as(c.expr.sizes));
  if (isort_v != 0 || d.n <= 0) {
    FUZZ_CHECK(order.same_as(order_before) && times.same_as(times_before));
  } else {
    std::vector<int32_t> perm(order.begin(), order.end());
    std::sort(perm.begin(), perm.end());
    for (int32_t i = 0; i < d.n; ++i) FUZZ_CHECK(perm[i] == i + 1);
    bool nan = false;
    for (int32_t j = 0; j < d.n; ++j) {
      FUZZ_CHECK(same_bits(times[j], d.y[order[j] - 1]));
      nan = nan || times[j] != times[j];
    }
    if (!nan) FUZZ_CHECK(std::is_sorted(times.begin(), times.end()));
  }
  if (d.n <= 0) {
    FUZZ_CHECK(ng0.get() == 0 && ng1.get() == 0 && score.get() == 0.0f);
    return;
  }
  if (d.weights_non_negative) {
    FUZZ_CHECK(ng0.get() >= 0 && ng1.get() >= 0);
    FUZZ_CHECK(int64_t{ng0.get()} + ng1.get() <= d.weight_total);
    FUZZ_CHECK(score.get() >= 0.0f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const uint8_t mode = in.byte() % 3;
  ScoringData d = decode_data(in, 40, true);
  const int64_t rows = std::max(d.n, 0);
  Guarded<int32_t> order(rows, -9);
  Guarded<float> times(rows, -9.0f);
  const Call first = decode_call(in, d.stride);
  if (mode == 2) {
    // The host's own order and times.
    std::vector<int32_t> perm(rows);
    std::iota(perm.begin(), perm.end(), 1);
    for (int64_t i = rows - 1; i > 0; --i) std::swap(perm[i], perm[in.byte() % (i + 1)]);
    const bool garbage = in.byte() % 4 == 0;
    for (int64_t i = 0; i < rows; ++i) {
      // An entry outside 1..n in place of an observation (which then takes
      // no part: the group weights stay within the total).
      int32_t outside = in.integer(-1, 50);
      if (outside >= 1 && outside <= rows) outside += static_cast<int32_t>(rows);
      order[i] = garbage && in.byte() % 4 == 0 ? outside : perm[i];
      times[i] = in.real();
    }
    run(d, first, in.integer(1, 3), order, times);
    return 0;
  }
  run(d, first, 0, order, times);
  if (mode == 1) {
    for (auto& w : d.wt) w = decode_weight(in);
    for (auto& e : d.event) e = in.integer(0, 1);
    d.weight_total = 0;
    d.weights_non_negative = true;
    for (int32_t w : d.wt) {
      d.weight_total += w;
      d.weights_non_negative = d.weights_non_negative && w >= 0;
    }
    run(d, decode_call(in, d.stride), in.integer(1, 3), order, times);
  }
  return 0;
}
