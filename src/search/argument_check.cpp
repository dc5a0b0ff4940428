// Parameter check of dolum_, made before anything is allocated or written.
//
// Inputs: n, nv, nwork, mxterm (scalars) and mxsize(1..mxterm).
// Returns false (status 5 for the caller) when
//   - nv is negative (the row stride nv + 10 and the column offsets of the
//     data would step backwards);
//   - mxterm is above 10 (the enumerator holds 10 terms);
//   - mxterm >= 2 and some mxsize(i) is below 1 or mxsize(i+1) > mxsize(i);
//   - n >= 1, nv >= 1 and nwork < (n-1)(nv+10) + nv;
//   - nv + 10 does not fit in 32 bits;
//   - for N = nv + 1 and a term size s the walk can reach, s x C(N, s)
//     exceeds 2147483647 (the enumerator's 32-bit counts would wrap).
#include "search/argument_check.h"

#include <algorithm>
#include <string>

#include "core/capacity.h"

namespace boolsplit {

int64_t size_times_binomial(int64_t N, int64_t s) {
  constexpr int64_t kCap = int64_t{1} << 62;
  if (s <= 0) return 0;
  if (s > N) return 0;
  // C(N - s + i, i) grows with i; stop as soon as it passes 2^31.
  int64_t v = 1;
  for (int64_t i = 1; i <= s; ++i) {
    v = v * (N - s + i) / i;
    if (v > kInt32Max) return kCap;
  }
  return (v > kCap / s) ? kCap : v * s;
}

static bool shape_limits_ok(int32_t mxterm, const int32_t* mxsize) {
  if (mxterm > kMaxShape) return false;
  if (mxterm < 2) return true;
  for (int32_t i = 0; i < mxterm; ++i) {
    if (mxsize[i] < 1) return false;
    if (i + 1 < mxterm && mxsize[i + 1] > mxsize[i]) return false;
  }
  return true;
}

static bool counts_fit(int32_t nv, int32_t mxterm, const int32_t* mxsize) {
  const int64_t N = int64_t{nv} + 1;
  const int64_t largest = (mxterm >= 2) ? std::min<int64_t>(mxsize[0], N) : 1;
  for (int64_t s = 1; s <= largest; ++s) {
    if (size_times_binomial(N, s) > kInt32Max) return false;
  }
  return true;
}

// The most predictors whose counts fit for these term sizes.
static int64_t most_predictors(int32_t mxterm, const int32_t* mxsize) {
  int64_t lo = 0, hi = kInt32Max - kRowPad;  // counts_fit(lo) holds
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo + 1) / 2;
    if (counts_fit(static_cast<int32_t>(mid), mxterm, mxsize)) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

std::string argument_problem(int32_t n, int32_t nv, const int32_t* nwork, int32_t mxterm,
                             const int32_t* mxsize) {
  if (mxterm > kMaxShape) {
    return "at most " + std::to_string(kMaxShape) + " terms in a candidate, not " +
           std::to_string(mxterm);
  }
  if (!shape_limits_ok(mxterm, mxsize)) {
    return "the largest term sizes must be at least 1 and must not increase from one term to "
           "the next";
  }
  if (n < 0 || nv < 0) return "the numbers of observations and predictors must not be negative";
  if (int64_t{nv} + kRowPad > kInt32Max) return "too many predictors";
  if (nwork != nullptr && n >= 1 && nv >= 1) {
    const int64_t need = (int64_t{n} - 1) * (int64_t{nv} + kRowPad) + nv;
    if (int64_t{*nwork} < need) {
      return "nwork must be at least (n - 1)(nv + 10) + nv = " + std::to_string(need);
    }
  }
  if (!counts_fit(nv, mxterm, mxsize)) {
    const int32_t first = mxterm >= 2 ? mxsize[0] : 1;
    return "at most " + std::to_string(most_predictors(mxterm, mxsize)) +
           " predictors with a first term size of " + std::to_string(first) + ", not " +
           std::to_string(nv);
  }
  return "";
}

bool search_arguments_ok(int32_t n, int32_t nv, int32_t nwork, int32_t mxterm,
                         const int32_t* mxsize) {
  if (!shape_limits_ok(mxterm, mxsize)) return false;
  if (nv < 0) return false;
  if (int64_t{nv} + kRowPad > kInt32Max) return false;
  if (n >= 1 && nv >= 1) {
    const int64_t need = (int64_t{n} - 1) * (int64_t{nv} + kRowPad) + nv;
    if (int64_t{nwork} < need) return false;
  }
  return counts_fit(nv, mxterm, mxsize);
}

}  // namespace boolsplit
