// The permutation test (permutation_test.h): the r-th permutation is the
// r-th shuffle of the identity by one generator, unit i then takes the
// response of unit perm[i], and the statistic of each search is its
// penalised best, as the whole-data search's.
//
// Inputs:  units, runner, seeding state.
// Outputs: the permuted statistics and the test's summary fields.
// Work:    the permuted copy of the units, the permutation, a sorted copy
//          of the statistics for the quantiles.
#include "api/permutation_test.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "api/search_rules.h"
#include "api/validation_generator.h"

namespace boolsplit {
namespace validation {
namespace {

constexpr double kQuantileProbs[BOOLSPLIT_QUANTILES] = {0.5, 0.75, 0.9, 0.95, 0.99};

// Linear interpolation between the values of order floor(h) and
// floor(h) + 1 (from 0), h = (count - 1) p.
double quantile(const std::vector<float>& sorted, double p) {
  if (sorted.empty()) return std::numeric_limits<double>::quiet_NaN();
  const double h = (static_cast<double>(sorted.size()) - 1.0) * p;
  const size_t lo = static_cast<size_t>(std::floor(h));
  const size_t hi = std::min(lo + 1, sorted.size() - 1);
  const double frac = h - static_cast<double>(lo);
  return double{sorted[lo]} + frac * (double{sorted[hi]} - double{sorted[lo]});
}

}  // namespace

int32_t permutation_test(boolsplit_validation& v, const Units& units, Runner& runner,
                         uint64_t& seeding) {
  boolsplit_validation_summary& s = v.summary;
  Xoshiro256 rng(seeding);
  const int32_t count = s.permutations;
  if (count == 0) return 0;
  Units permuted = units;
  std::vector<int32_t> perm(static_cast<size_t>(units.n));
  v.permuted.reserve(static_cast<size_t>(count));
  for (int32_t r = 0; r < count; ++r) {
    for (int32_t i = 0; i < units.n; ++i) perm[static_cast<size_t>(i)] = i;
    rng.shuffle(perm);
    for (int32_t i = 0; i < units.n; ++i) {
      permuted.take_response(i, units, perm[static_cast<size_t>(i)]);
    }
    SearchHandle h;
    const int32_t status = runner.run(permuted, &h.r);
    if (status == BOOLSPLIT_STATUS_CANCELLED) return status;
    boolsplit_summary sum;
    boolsplit_result_summary(h.r, &sum);
    if (!completed(status) && status != 2) {
      return finish(v, status,
                    std::string("a permuted search failed: ") + boolsplit_result_message(h.r));
    }
    if (status != 2) s.search_status = worse(s.search_status, status);
    v.permuted.push_back(sum.best);
    if (sum.best >= s.statistic) ++s.exceed;
  }
  s.p_value = (1.0 + s.exceed) / (static_cast<double>(count) + 1.0);
  std::vector<float> sorted = v.permuted;
  std::sort(sorted.begin(), sorted.end());
  for (int32_t q = 0; q < BOOLSPLIT_QUANTILES; ++q) {
    s.quantile_prob[q] = kQuantileProbs[q];
    s.quantile[q] = quantile(sorted, kQuantileProbs[q]);
  }
  return 0;
}

}  // namespace validation
}  // namespace boolsplit
