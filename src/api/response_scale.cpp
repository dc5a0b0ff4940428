// The response as the search receives it.
//
// Inputs: y (n doubles, caller's units, NaN missing), wt (n), event (n,
// survival), survival.
// Outputs: out (n floats for dolum_), the shift, the power-of-two factor
// and the counts of boolsplit_response; a status naming data that cannot
// be searched.
// Work: none.
//
// The shift. A regression response is shifted to a minimum of 0 (the
// lowest value of a row with a weight), so that the floats hold its
// differences rather than its offset.
//
// The factor. A regression score is a between-group sum of squares per
// unit of weight, at most the response's weighted variance V, and it is
// formed in 32-bit floats; the hull takes a slope rise of 1e-20 as real.
// With V in [2^-40, 2^80] (and every value below 2^100) both are far away
// and the factor is 1. Otherwise the factor 2^k brings V to about 2^20. A
// power of two scales every float exactly, so the search is the search
// of the same data in other units, and every score is the caller's score
// times 4^k. Survival scores depend on the order of the times only: the
// factor is 1 unless the largest time lies beyond 2^±100, and the scores
// are unchanged.
#include <cmath>

#include "boolsplit_model.h"

namespace boolsplit {
namespace {

constexpr int kHighestValueExponent = 100;  // values stay below 2^100
constexpr int kVarianceLow = -40;
constexpr int kVarianceHigh = 80;
constexpr int kVarianceTarget = 20;

bool present(double v) { return !std::isnan(v); }

// Exponent e with 2^(e-1) <= v < 2^e, for v > 0.
int binary_exponent(double v) { return std::ilogb(v) + 1; }

// variance_exp: ilogb of the variance; has_variance false for 0.
int regression_exponent(bool has_variance, int variance_exp, double highest) {
  int k = 0;
  if (has_variance && (variance_exp < kVarianceLow || variance_exp > kVarianceHigh)) {
    k = (kVarianceTarget - variance_exp) / 2;
  }
  if (highest > 0.0) {
    const int room = kHighestValueExponent - binary_exponent(highest);
    if (k > room || (!has_variance && room < 0)) k = room;
  }
  return k;
}

int survival_exponent(double highest) {
  if (!(highest > 0.0)) return 0;
  const int e = binary_exponent(highest);
  if (e <= kHighestValueExponent && e >= -kHighestValueExponent) return 0;
  return kVarianceTarget - e;
}

}  // namespace
}  // namespace boolsplit

extern "C" BOOLSPLIT_API int32_t boolsplit_prepare_response(int32_t n, const double* y,
                                                            const int32_t* wt,
                                                            const int32_t* event,
                                                            int32_t survival, float* out,
                                                            boolsplit_response* info) {
  using namespace boolsplit;
  if (info == nullptr) return BOOLSPLIT_INPUT_BAD_ARGUMENT;
  *info = boolsplit_response{0.0, 1.0, 1.0, 0, 0, 0, -1};
  if (n < 0 || (n > 0 && (y == nullptr || wt == nullptr || out == nullptr)) ||
      (survival != 0 && n > 0 && event == nullptr)) {
    return BOOLSPLIT_INPUT_BAD_ARGUMENT;
  }
  double lowest = INFINITY;
  double events = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    const double v = y[i];
    if (wt[i] < 0) return BOOLSPLIT_INPUT_BAD_ARGUMENT;
    if (!present(v)) {
      info->missing += 1;
      continue;
    }
    if (std::isinf(v) || (survival != 0 && v < 0.0)) {
      info->first_bad = i;
      return std::isinf(v) ? BOOLSPLIT_INPUT_NOT_FINITE : BOOLSPLIT_INPUT_NEGATIVE_TIME;
    }
    if (v < 0.0) info->negative += 1;
    if (wt[i] == 0) continue;
    info->usable += 1;
    if (v < lowest) lowest = v;
    if (survival != 0 && event[i] == 1) events += wt[i];
  }
  if (info->usable == 0) return BOOLSPLIT_INPUT_NO_ROWS;
  if (info->usable == 1) return BOOLSPLIT_INPUT_ONE_ROW;
  if (survival != 0 && events == 0.0) return BOOLSPLIT_INPUT_NO_EVENTS;

  // Regression: shifted so that the lowest usable value is 0. The scores
  // do not depend on a shift, but the floats do: y + 1e9 keeps in 32 bits
  // no difference below 64, y - min keeps them all. A shifted value beyond
  // the doubles is refused.
  const double shift = survival == 0 ? lowest : 0.0;
  double weight = 0.0, highest = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    if (!present(y[i])) continue;
    const double v = y[i] - shift;
    if (std::isinf(v)) {
      info->first_bad = i;
      return BOOLSPLIT_INPUT_NOT_FINITE;
    }
    if (wt[i] == 0) continue;
    weight += wt[i];
    if (v > highest) highest = v;
  }
  int k;
  if (survival != 0) {
    k = survival_exponent(highest);
  } else {
    // The values are brought near 1 first (divided by 2^e) so that no square
    // overflows: V = 4^e x variance of (v / 2^e).
    const int e = highest > 0.0 ? binary_exponent(highest) : 0;
    double sum = 0.0;
    for (int64_t i = 0; i < n; ++i) {
      if (present(y[i]) && wt[i] != 0) sum += wt[i] * std::ldexp(y[i] - shift, -e);
    }
    const double mean = sum / weight;
    double ss = 0.0;
    for (int64_t i = 0; i < n; ++i) {
      if (!present(y[i]) || wt[i] == 0) continue;
      const double d = std::ldexp(y[i] - shift, -e) - mean;
      ss += wt[i] * d * d;
    }
    // The variance itself may not fit a double: its exponent does.
    const double scaled_variance = ss / weight;
    const bool has_variance = scaled_variance > 0.0;
    const int variance_exp = has_variance ? std::ilogb(scaled_variance) + 2 * e : 0;
    k = regression_exponent(has_variance, variance_exp, highest);
  }
  info->shift = shift;
  info->factor = std::ldexp(1.0, k);
  info->score_factor = survival != 0 ? 1.0 : std::ldexp(1.0, 2 * k);
  // A row of weight 0 takes no part; its value beyond the floats is
  // written as missing, so that no engine meets an infinity.
  for (int64_t i = 0; i < n; ++i) {
    const float v = present(y[i]) ? static_cast<float>(std::ldexp(y[i] - shift, k)) : -1.0f;
    out[i] = std::isfinite(v) ? v : -1.0f;
  }
  return BOOLSPLIT_INPUT_OK;
}
