// The permutation test (permutation_test.h): the r-th permutation is the
// r-th shuffle of the identity by one generator, unit i then takes the
// response of unit perm[i], and the statistic of each search is its
// penalised best, as the whole-data search's.
//
// Inputs:  units, seeding state, the run's jobs.
// Outputs: the permuted statistics and the test's summary fields.
// Work:    a permutation and the permuted responses per thread, a sorted
//          copy of the statistics for the quantiles.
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
// floor(h) + 1 (from 0), h = (count - 1) p. A statistic may be -infinity
// (a search without the size the statistic takes) or +infinity: between
// equal values, or from an infinite one, the quantile is that value (the
// limit of the interpolation), never the NaN of inf - inf.
double quantile(const std::vector<float>& sorted, double p) {
  if (sorted.empty()) return std::numeric_limits<double>::quiet_NaN();
  const double h = (static_cast<double>(sorted.size()) - 1.0) * p;
  const size_t lo = static_cast<size_t>(std::floor(h));
  const size_t hi = std::min(lo + 1, sorted.size() - 1);
  const double frac = h - static_cast<double>(lo);
  const double a = sorted[lo], b = sorted[hi];
  if (frac == 0.0 || a == b) return a;
  if (std::isinf(a)) return a;  // -infinity (sorted: b is larger)
  if (std::isinf(b)) return b;  // +infinity
  return a + frac * (b - a);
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

PermutationJobs::PermutationJobs(boolsplit_validation& v, const Units& units,
                                 uint64_t& seeding, int32_t workers, bool raw)
    : v_(v), units_(units), rng_(seeding), count_(v.summary.permutations) {
  if (count_ == 0) return;
  if (raw) size_best_.assign(static_cast<size_t>(count_) * BOOLSPLIT_MAX_MODEL, 0.0f);
  lanes_.resize(static_cast<size_t>(std::max(workers, 1)));
  v_.permuted.assign(static_cast<size_t>(count_), 0.0f);
  status_.assign(static_cast<size_t>(count_), 0);
  size_reached_.assign(static_cast<size_t>(count_), 0);
  failures_.resize(static_cast<size_t>(count_));
}

void PermutationJobs::claim(int32_t job, int32_t worker) {
  std::vector<int32_t>& perm = lanes_[static_cast<size_t>(worker)].perm;
  perm.resize(static_cast<size_t>(units_.n));
  while (shuffled_ <= job) {
    for (int32_t i = 0; i < units_.n; ++i) perm[static_cast<size_t>(i)] = i;
    rng_.shuffle(perm);
    ++shuffled_;
  }
}

int32_t PermutationJobs::work(int32_t job, int32_t worker, Runner::Job& hold) {
  Lane& lane = lanes_[static_cast<size_t>(worker)];
  const size_t n = static_cast<size_t>(units_.n);
  lane.y.resize(n);
  if (units_.survival) lane.event.resize(n);
  // unit i takes the response of unit perm[i]
  for (size_t i = 0; i < n; ++i) {
    const size_t from = static_cast<size_t>(lane.perm[i]);
    lane.y[i] = units_.y[from];
    if (units_.survival) lane.event[i] = units_.event[from];
  }
  boolsplit_data d = units_.view();
  d.y = lane.y.data();
  if (units_.survival) d.event = lane.event.data();
  SearchHandle h;
  const int32_t status = hold.search(d, &h.r);
  if (status == BOOLSPLIT_STATUS_CANCELLED) return status;
  const size_t at = static_cast<size_t>(job);
  if (!completed(status) && status != 2) {
    failures_[at] = std::string("a permuted search failed: ") + boolsplit_result_message(h.r);
    return status;
  }
  status_[at] = static_cast<int8_t>(status);
  const boolsplit_validation_summary& s = v_.summary;
  float size_best[BOOLSPLIT_MAX_MODEL];
  v_.permuted[at] = search_statistic(s, h.r, status, size_best);
  uint32_t reached = 0;
  for (int32_t k = 0; k < BOOLSPLIT_MAX_MODEL; ++k) {
    if (!std::isnan(size_best[k]) && size_best[k] >= s.size_statistic[k]) reached |= 1u << k;
  }
  size_reached_[at] = reached;
  if (!size_best_.empty()) std::copy(size_best, size_best + BOOLSPLIT_MAX_MODEL, &size_best_[at * BOOLSPLIT_MAX_MODEL]);
  return 0;
}

void PermutationJobs::record(int32_t job, RecordWriter& out) const {
  const size_t at = static_cast<size_t>(job);
  out.put(v_.permuted[at]);
  for (int32_t k = 0; k < BOOLSPLIT_MAX_MODEL; ++k) out.put(size_best_[at * BOOLSPLIT_MAX_MODEL + k]);
  out.put_text(failures_[at]);
}

bool PermutationJobs::take(int32_t job, int32_t status, RecordReader& in) {
  if (job < 0 || job >= count_) return false;
  const size_t at = static_cast<size_t>(job);
  float statistic = 0.0f;
  float size_best[BOOLSPLIT_MAX_MODEL];
  if (!in.get(statistic)) return false;
  for (float& x : size_best) {
    if (!in.get(x)) return false;
  }
  if (!in.get_text(failures_[at])) return false;
  status_[at] = static_cast<int8_t>(status);
  v_.permuted[at] = statistic;
  uint32_t reached = 0;
  for (int32_t k = 0; k < BOOLSPLIT_MAX_MODEL; ++k) {
    if (!std::isnan(size_best[k]) && size_best[k] >= v_.summary.size_statistic[k]) reached |= 1u << k;
  }
  size_reached_[at] = reached;
  return true;
}

std::string PermutationJobs::failure(int32_t job) const {
  return failures_[static_cast<size_t>(job)];
}

void PermutationJobs::finish() {
  boolsplit_validation_summary& s = v_.summary;
  const int32_t count = count_;
  if (count == 0) return;
  for (int32_t r = 0; r < count; ++r) {
    const size_t at = static_cast<size_t>(r);
    if (status_[at] != 2) s.search_status = worse(s.search_status, status_[at]);
    if (v_.permuted[at] >= s.statistic) ++s.exceed;
    for (int32_t k = 0; k < BOOLSPLIT_MAX_MODEL; ++k) {
      if ((size_reached_[at] >> k) & 1u) ++s.size_exceed[k];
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
  std::vector<float> sorted = v_.permuted;
  std::sort(sorted.begin(), sorted.end());
  for (int32_t q = 0; q < BOOLSPLIT_QUANTILES; ++q) {
    s.quantile_prob[q] = kQuantileProbs[q];
    s.quantile[q] = quantile(sorted, kQuantileProbs[q]);
  }
}

}  // namespace validation
}  // namespace boolsplit
