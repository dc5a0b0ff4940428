// The scoring routines crnch_ and logrnk_ with the row stride of the
// row-form data as an argument: the exported routines pass dims_, a search
// passes its own stride, so searches side by side share no block.
#pragma once

#include <cmath>
#include <cstdint>
#include <math.h>

namespace boolsplit {

// crnch_'s arguments, without the unread `spare`.
void crunch_split(int64_t stride, int32_t* xr, float* y, int32_t* n, int32_t* emem,
                  int32_t* ecount, int32_t* esizes, int32_t* tmem, int32_t* tcount,
                  int32_t* tsizes, int32_t* lit, int32_t* wt, double* ewss, double* ewg,
                  double* twss, double* twg, int32_t* iterm, double* esum, double* tsum,
                  double* essq, double* tssq, int32_t* nexp, int32_t* ntrn, double* tss,
                  int32_t* necnt, int32_t* ntcnt, float* score);

// logrnk_'s arguments; counted_events, when given, receives the event
// weight of the value-0 and the value-1 group that entered the sums (the
// events of every time that closed).
void logrank_split(int64_t stride, int32_t* xr, float* y, int32_t* event, int32_t* n,
                   int32_t* emem, int32_t* ecount, int32_t* esizes, int32_t* lit, int32_t* wt,
                   int32_t* imiss, int32_t* ng0, int32_t* ng1, float* score, int32_t* isort,
                   int32_t* order, float* times, double* counted_events = nullptr);

// The balance weight of a score: (p(1-p))^texp times the score, p from the
// two group counts, the power in single precision; texp <= 0 leaves the
// score as it is.
inline double balance_weighted(float score, int32_t count0, int32_t count1, float texp) {
  if (!(texp > 0.0f)) return score;
  const double all = static_cast<double>(count0) + static_cast<double>(count1);
  if (all <= 0.0) return 0.0;
  const double p = static_cast<double>(count1) / all;
  const float pq = static_cast<float>(p * (1.0 - p));
  return double{score} * double{::powf(pq, texp)};
}

}  // namespace boolsplit
