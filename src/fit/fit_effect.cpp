// The effect of the two groups of a model (boolsplit_fit.h): the
// difference of weighted means with Welch's interval in regression, the
// hazard ratio of the Cox model of the group with Efron's ties and case
// weights in survival; Student's t distribution for the first.
//
// Inputs:  rows of (response or time, weight, event, group).
// Outputs: a boolsplit_effect.
// Work:    a copy of the rows that take part (sorted by time in survival)
//          and the blocks of tied times.
#include "fit/fit_effect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "boolsplit_model.h"

namespace boolsplit {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
constexpr double kLnSqrtTwoPi = 0.91893853320467274178;  // ln sqrt(2 pi)
constexpr double kNormal975 = 1.959963984540054;          // the normal 0.975 quantile

// ---- Student's t -----------------------------------------------------------
// The library's own log-gamma (std::lgamma writes a global sign in some C
// libraries, and fits run on many threads at once).

// ln Gamma(x) - ((x - 1/2) ln x - x + ln sqrt(2 pi)), Stirling's series, x >= 10.
double stirling_rest(double x) {
  const double r = 1.0 / x, r2 = r * r;
  return r * (1.0 / 12 -
              r2 * (1.0 / 360 -
                    r2 * (1.0 / 1260 -
                          r2 * (1.0 / 1680 -
                                r2 * (1.0 / 1188 - r2 * (691.0 / 360360 - r2 / 156.0))))));
}

// ln Gamma(x), x > 0: the series at x + k >= 10 and the product of the shift.
double log_gamma(double x) {
  double product = 1.0;
  while (x < 10.0) {
    product *= x;
    x += 1.0;
  }
  return (x - 0.5) * std::log(x) - x + kLnSqrtTwoPi + stirling_rest(x) - std::log(product);
}

// ln B(a, b) without the cancellation of three large log-gammas.
double log_beta(double a, double b) {
  const double p = std::min(a, b), q = std::max(a, b);
  if (p >= 10.0) {
    const double rest = stirling_rest(p) + stirling_rest(q) - stirling_rest(p + q);
    return -0.5 * std::log(q) + kLnSqrtTwoPi + rest + (p - 0.5) * std::log(p / (p + q)) +
           q * std::log1p(-p / (p + q));
  }
  if (q >= 10.0) {
    const double rest = stirling_rest(q) - stirling_rest(p + q);
    return log_gamma(p) + rest + p - p * std::log(p + q) + (q - 0.5) * std::log1p(-p / (p + q));
  }
  return log_gamma(p) + log_gamma(q) - log_gamma(p + q);
}

// The continued fraction of the incomplete beta function (modified Lentz).
double beta_fraction(double x, double a, double b) {
  constexpr double kTiny = 1e-300;
  constexpr double kEps = 1e-15;
  constexpr int kMostTerms = 1000000;
  const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
  double c = 1.0, d = 1.0 - qab * x / qap;
  if (std::fabs(d) < kTiny) d = kTiny;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= kMostTerms; ++m) {
    const double m2 = 2.0 * m;
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    h *= d * c;
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    const double step = d * c;
    h *= step;
    if (std::fabs(step - 1.0) < kEps) break;
  }
  return h;
}

// The regularised incomplete beta I_x(a, b), given x, y = 1 - x and their
// logarithms (each worked out where it keeps its digits).
double incomplete_beta(double x, double y, double log_x, double log_y, double a, double b) {
  if (x <= 0.0) return 0.0;
  if (y <= 0.0) return 1.0;
  if (x > (a + 1.0) / (a + b + 2.0)) {
    return 1.0 - incomplete_beta(y, x, log_y, log_x, b, a);
  }
  const double front = std::exp(a * log_x + b * log_y - log_beta(a, b)) / a;
  return front * beta_fraction(x, a, b);
}

// The density of Student's t.
double student_density(double t, double df) {
  return std::exp(-log_beta(df / 2.0, 0.5) - 0.5 * std::log(df) -
                  (df + 1.0) / 2.0 * std::log1p(t * t / df));
}

}  // namespace

double student_upper_tail(double t, double df) {
  if (std::isnan(t) || !(df > 0.0)) return kNaN;
  if (t < 0.0) return 1.0 - student_upper_tail(-t, df);
  if (t == 0.0) return 0.5;
  const double r = t * t / df;  // P(T > t) = I_{1/(1+r)}(df/2, 1/2) / 2
  if (std::isinf(r)) return 0.0;
  const double log_x = -std::log1p(r);
  const double log_y = std::log(r) + log_x;
  return 0.5 * incomplete_beta(1.0 / (1.0 + r), r / (1.0 + r), log_x, log_y, df / 2.0, 0.5);
}

double student_quantile_975(double df) {
  if (!(df > 0.0)) return kNaN;
  const double z = kNormal975;
  const double z2 = z * z;
  // The Cornish-Fisher expansion in 1/df: all but exact for large df, a
  // starting point for the others.
  const double g1 = (z2 + 1.0) * z / 4.0;
  const double g2 = ((5.0 * z2 + 16.0) * z2 + 3.0) * z / 96.0;
  const double g3 = (((3.0 * z2 + 19.0) * z2 + 17.0) * z2 - 15.0) * z / 384.0;
  const double g4 = ((((79.0 * z2 + 776.0) * z2 + 1482.0) * z2 - 1920.0) * z2 - 945.0) * z / 92160.0;
  const double v = 1.0 / df;
  const double expansion = z + v * (g1 + v * (g2 + v * (g3 + v * g4)));
  if (df > 1e5) return expansion;
  // Newton's method on the tail within a bracket that bisection keeps.
  constexpr double kTail = 0.025;
  double lo = z, hi = std::max(expansion, 2.0 * z);
  while (student_upper_tail(hi, df) > kTail) hi *= 2.0;
  double t = std::min(std::max(expansion, lo), hi);
  for (int i = 0; i < 200; ++i) {
    const double g = student_upper_tail(t, df) - kTail;
    if (g > 0.0) {
      lo = t;
    } else {
      hi = t;
    }
    double next = t + g / student_density(t, df);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    const bool settled = std::fabs(next - t) <= 1e-15 * t;
    t = next;
    if (settled || hi - lo <= 1e-15 * hi) break;
  }
  return t;
}

namespace {

boolsplit_effect empty_effect(bool survival) {
  boolsplit_effect e{};
  e.kind = survival ? BOOLSPLIT_EFFECT_HAZARD_RATIO : BOOLSPLIT_EFFECT_MEAN_DIFFERENCE;
  e.status = BOOLSPLIT_EFFECT_TOO_FEW;
  e.adjusted = 0;
  e.estimate = e.lower = e.upper = e.coefficient = e.std_error = e.statistic = kNaN;
  e.df = survival ? kInf : kNaN;
  e.p_value = kNaN;
  for (int g = 0; g < 2; ++g) e.mean[g] = e.sd[g] = e.log_likelihood[g] = kNaN;
  return e;
}

// ---- regression: Welch ------------------------------------------------------

void welch(const std::vector<EffectRow>& rows, boolsplit_effect& e) {
  // Sums about the first response, so that an offset keeps its digits.
  const double reference = rows.empty() ? 0.0 : rows.front().y;
  double sum[2] = {0.0, 0.0};
  for (const EffectRow& r : rows) {
    e.rows[r.group] += 1;
    e.weight[r.group] += r.weight;
    sum[r.group] += r.weight * (r.y - reference);
  }
  double ss[2] = {0.0, 0.0};
  for (int g = 0; g < 2; ++g) {
    if (e.weight[g] > 0) e.mean[g] = reference + sum[g] / static_cast<double>(e.weight[g]);
  }
  for (const EffectRow& r : rows) {
    const double d = r.y - e.mean[r.group];
    ss[r.group] += r.weight * d * d;
  }
  double v[2] = {0.0, 0.0};  // the variances of the means
  for (int g = 0; g < 2; ++g) {
    const double w = static_cast<double>(e.weight[g]);
    if (e.weight[g] < 2) continue;
    e.sd[g] = std::sqrt(ss[g] / (w - 1.0));
    v[g] = ss[g] / (w - 1.0) / w;
  }
  if (e.weight[0] == 0 || e.weight[1] == 0) return;  // TOO_FEW, no estimate
  e.estimate = e.coefficient = e.mean[1] - e.mean[0];
  if (e.weight[0] < 2 || e.weight[1] < 2) return;  // TOO_FEW
  const double variance = v[0] + v[1];
  if (!(variance > 0.0)) {
    e.status = BOOLSPLIT_EFFECT_NO_SPREAD;
    return;
  }
  const double w0 = static_cast<double>(e.weight[0]), w1 = static_cast<double>(e.weight[1]);
  e.std_error = std::sqrt(variance);
  e.df = variance * variance / (v[1] * v[1] / (w1 - 1.0) + v[0] * v[0] / (w0 - 1.0));
  e.statistic = e.estimate / e.std_error;
  e.p_value = std::min(1.0, 2.0 * student_upper_tail(std::fabs(e.statistic), e.df));
  const double half = student_quantile_975(e.df) * e.std_error;
  e.lower = e.estimate - half;
  e.upper = e.estimate + half;
  e.status = BOOLSPLIT_EFFECT_OK;
}

// ---- survival: the Cox model of the group -------------------------------------

// The rows of one distinct time: the weight there and the weighted events
// of each group, and the number of event rows (Efron's m).
struct TimeBlock {
  double at[2];
  double died[2];
  int64_t event_rows;
  double risk[2];  // the weight at risk: this time or later
};

struct Likelihood {
  double value = 0.0, score = 0.0, information = 0.0;
};

Likelihood partial_likelihood(const std::vector<TimeBlock>& blocks, double beta) {
  Likelihood l;
  const double eb = std::exp(beta);
  for (const TimeBlock& b : blocks) {
    if (b.event_rows == 0) continue;
    const double s0 = b.risk[0] + b.risk[1] * eb;
    const double s1 = b.risk[1] * eb;
    const double e0 = b.died[0] + b.died[1] * eb;
    const double e1 = b.died[1] * eb;
    const double m = static_cast<double>(b.event_rows);
    const double share = (b.died[0] + b.died[1]) / m;
    l.value += b.died[1] * beta;
    l.score += b.died[1];
    for (int64_t k = 0; k < b.event_rows; ++k) {
      const double f = static_cast<double>(k) / m;
      const double d = s0 - f * e0;
      const double frac = (s1 - f * e1) / d;
      l.value -= share * std::log(d);
      l.score -= share * frac;
      l.information += share * frac * (1.0 - frac);
    }
  }
  return l;
}

void cox(std::vector<EffectRow>& rows, boolsplit_effect& e) {
  for (const EffectRow& r : rows) {
    e.rows[r.group] += 1;
    e.weight[r.group] += r.weight;
    if (r.event == 1) e.events[r.group] += r.weight;
  }
  if (e.weight[0] == 0 || e.weight[1] == 0 || e.events[0] + e.events[1] == 0) return;
  std::sort(rows.begin(), rows.end(),
            [](const EffectRow& a, const EffectRow& b) { return a.y < b.y; });
  std::vector<TimeBlock> blocks;
  for (size_t i = 0; i < rows.size();) {
    TimeBlock b{{0.0, 0.0}, {0.0, 0.0}, 0, {0.0, 0.0}};
    size_t j = i;
    for (; j < rows.size() && rows[j].y == rows[i].y; ++j) {
      b.at[rows[j].group] += rows[j].weight;
      if (rows[j].event == 1) {
        b.died[rows[j].group] += rows[j].weight;
        b.event_rows += 1;
      }
    }
    blocks.push_back(b);
    i = j;
  }
  double risk[2] = {0.0, 0.0};
  // Events of one group while the other is at risk decide whether the
  // likelihood has a maximum.
  double against[2] = {0.0, 0.0};  // [g]: events of group g while group 1 - g is at risk
  for (size_t k = blocks.size(); k-- > 0;) {
    TimeBlock& b = blocks[k];
    risk[0] += b.at[0];
    risk[1] += b.at[1];
    b.risk[0] = risk[0];
    b.risk[1] = risk[1];
    for (int g = 0; g < 2; ++g) {
      if (b.risk[1 - g] > 0.0) against[g] += b.died[g];
    }
  }
  if (against[0] == 0.0 && against[1] == 0.0) return;  // no comparison: TOO_FEW
  e.log_likelihood[0] = partial_likelihood(blocks, 0.0).value;
  if (against[0] == 0.0 || against[1] == 0.0) {
    // group 0 never dies while group 1 is at risk: beta rises for ever (and
    // the other way round)
    const bool up = against[0] == 0.0;
    e.status = BOOLSPLIT_EFFECT_UNBOUNDED;
    e.coefficient = up ? kInf : -kInf;
    e.estimate = up ? kInf : 0.0;
    return;
  }
  constexpr int kMostSteps = 100;
  double beta = 0.0;
  Likelihood at = partial_likelihood(blocks, beta);
  bool converged = false;
  int steps = 0;
  for (; steps < kMostSteps; ++steps) {
    const double step = at.score / at.information;
    if (!std::isfinite(step)) break;
    if (std::fabs(step) <= 1e-10 * (1.0 + std::fabs(beta))) {
      converged = true;
      break;
    }
    double next = beta + step;
    Likelihood there = partial_likelihood(blocks, next);
    const double allowance = 1e-12 * (1.0 + std::fabs(at.value));
    for (int h = 0; h < 60 && !(there.value >= at.value - allowance); ++h) {
      next = 0.5 * (next + beta);
      there = partial_likelihood(blocks, next);
    }
    beta = next;
    at = there;
  }
  e.iterations = steps;
  e.coefficient = beta;
  e.estimate = std::exp(beta);
  e.log_likelihood[1] = at.value;
  if (!converged || !(at.information > 0.0)) {
    e.status = BOOLSPLIT_EFFECT_NOT_CONVERGED;
    return;
  }
  e.std_error = 1.0 / std::sqrt(at.information);
  e.statistic = beta / e.std_error;
  e.p_value = std::erfc(std::fabs(e.statistic) / std::sqrt(2.0));
  e.lower = std::exp(beta - kNormal975 * e.std_error);
  e.upper = std::exp(beta + kNormal975 * e.std_error);
  e.status = BOOLSPLIT_EFFECT_OK;
}

}  // namespace

boolsplit_effect group_effect(std::vector<EffectRow> rows, bool survival) {
  boolsplit_effect e = empty_effect(survival);
  if (survival) {
    cox(rows, e);
  } else {
    welch(rows, e);
  }
  return e;
}

}  // namespace boolsplit

extern "C" BOOLSPLIT_API int32_t boolsplit_group_effect(int32_t n, const int32_t* group,
                                                        const double* y, const int32_t* wt,
                                                        const int32_t* event,
                                                        boolsplit_effect* effect) {
  if (effect == nullptr || n < 0 || (n > 0 && (group == nullptr || y == nullptr))) {
    return BOOLSPLIT_INPUT_BAD_ARGUMENT;
  }
  for (int32_t i = 0; wt != nullptr && i < n; ++i) {
    if (wt[i] < 0) return BOOLSPLIT_INPUT_BAD_ARGUMENT;
  }
  try {
    std::vector<boolsplit::EffectRow> rows;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t w = wt != nullptr ? wt[i] : 1;
      if ((group[i] != 0 && group[i] != 1) || w == 0 || std::isnan(y[i])) continue;
      rows.push_back({y[i], w, event != nullptr && event[i] == 1 ? 1 : 0, group[i]});
    }
    *effect = boolsplit::group_effect(std::move(rows), event != nullptr);
  } catch (...) {  // memory ran out
    return BOOLSPLIT_INPUT_BAD_ARGUMENT;
  }
  return 0;
}
