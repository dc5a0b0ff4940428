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

#include "api/search_result.h"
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

// The smallest pi in [0, 1] with f(pi) >= target for f rising in pi, by
// bisection.
template <class F>
double solve(F f, double target) {
  double lo = 0.0, hi = 1.0;
  for (int i = 0; i < 100; ++i) {
    const double mid = 0.5 * (lo + hi);
    (f(mid) >= target ? hi : lo) = mid;
  }
  return 0.5 * (lo + hi);
}

// P(X <= x) for X binomial(n, pi), summed from the log pmf.
double binomial_cdf(int32_t x, int32_t n, double pi) {
  if (x < 0) return 0.0;
  if (x >= n) return 1.0;
  if (pi <= 0.0) return 1.0;
  if (pi >= 1.0) return 0.0;
  const double lp = std::log(pi), lq = std::log1p(-pi);
  const double ln = std::lgamma(n + 1.0);
  double sum = 0.0;
  for (int32_t i = 0; i <= x; ++i) {
    sum += std::exp(ln - std::lgamma(i + 1.0) - std::lgamma(n - i + 1.0) + i * lp + (n - i) * lq);
  }
  return std::min(sum, 1.0);
}

}  // namespace

float search_statistic(const boolsplit_validation_summary& s, const boolsplit_result* r,
                       int32_t status, float* size_best) {
  boolsplit_summary sum;
  boolsplit_result_summary(r, &sum);
  for (int32_t size = 1; size <= BOOLSPLIT_MAX_MODEL; ++size) {
    float score = 0.0f;
    size_best[size - 1] = status != 2 && boolsplit_result_model(r, size, nullptr, nullptr, &score) != 0
                              ? score
                              : std::numeric_limits<float>::quiet_NaN();
  }
  switch (s.statistic_kind) {
    case BOOLSPLIT_STATISTIC_SIZE: {
      const float x = size_best[s.statistic_size - 1];
      return std::isnan(x) ? -std::numeric_limits<float>::infinity() : x;
    }
    case BOOLSPLIT_STATISTIC_CHOSEN:
      if (status == 2) return r != nullptr ? r->single_best : 0.0f;  // the best single score
      return sum.chosen_size > 0 ? size_best[sum.chosen_size - 1] : 0.0f;
    default:
      return sum.best;
  }
}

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
    if (!completed(status) && status != 2) {
      return finish(v, status,
                    std::string("a permuted search failed: ") + boolsplit_result_message(h.r));
    }
    if (status != 2) s.search_status = worse(s.search_status, status);
    float size_best[BOOLSPLIT_MAX_MODEL];
    const float statistic = search_statistic(s, h.r, status, size_best);
    v.permuted.push_back(statistic);
    if (statistic >= s.statistic) ++s.exceed;
    for (int32_t k = 0; k < BOOLSPLIT_MAX_MODEL; ++k) {
      if (!std::isnan(size_best[k]) && size_best[k] >= s.size_statistic[k]) ++s.size_exceed[k];
    }
  }
  s.p_value = (1.0 + s.exceed) / (static_cast<double>(count) + 1.0);
  for (int32_t k = 0; k < BOOLSPLIT_MAX_MODEL; ++k) {
    s.size_p_value[k] = std::isnan(s.size_statistic[k])
                            ? std::numeric_limits<double>::quiet_NaN()
                            : (1.0 + s.size_exceed[k]) / (static_cast<double>(count) + 1.0);
  }
  // exact 95 % limits of P(permuted >= observed) from exceed of count
  const int32_t x = s.exceed;
  s.p_low = x == 0 ? 0.0
                   : solve([&](double pi) { return 1.0 - binomial_cdf(x - 1, count, pi); }, 0.025);
  s.p_high = x == count
                 ? 1.0
                 : solve([&](double pi) { return 1.0 - binomial_cdf(x, count, pi); }, 0.975);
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
