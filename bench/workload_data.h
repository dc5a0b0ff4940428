// The data of the benchmarks' workloads, on their own (no library): fixed,
// seeded synthetic data, binary predictors, a planted (x1 and x2) or x3
// that shifts the response or halves the mean survival time, normal noise,
// 20% censored times. bench/workload.h searches them; bench/workload_csv.cpp
// writes them as CSV files for the command-line tool (bench/compare.sh).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace boolsplit_bench {

struct Workload {
  const char* name;
  int32_t n, nv, mxterm;
  std::vector<int32_t> mxsize;
  bool survival;
  bool descending = false;  // rows in descending order of time
  int repeats = 1;          // runs of which a timing takes the best
};

// x: n x (nv + 1) column-major 0/1, the last column the event indicator
// (survival; 0 in regression); y: the responses or times.
inline void workload_data(const Workload& w, std::vector<int32_t>& x, std::vector<float>& y) {
  const int32_t n = w.n, nv = w.nv;
  std::mt19937 rng(20240611u);
  x.assign(static_cast<size_t>(n) * (nv + 1), 0);
  y.clear();
  for (int32_t j = 0; j < nv; ++j)
    for (int32_t i = 0; i < n; ++i) x[i + static_cast<size_t>(n) * j] = (rng() >> 7) & 1;
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::uniform_real_distribution<float> unit(0.001f, 1.0f);
  for (int32_t i = 0; i < n; ++i) {
    const bool planted = (x[i] == 1 && x[i + n] == 1) || x[i + 2 * static_cast<size_t>(n)] == 1;
    if (w.survival) {
      y.push_back(-std::log(unit(rng)) * (planted ? 5.0f : 10.0f));
      x[i + static_cast<size_t>(n) * nv] = unit(rng) < 0.2f ? 0 : 1;
    } else {
      y.push_back((planted ? 1.0f : 0.0f) + noise(rng));
    }
  }
  if (w.descending) {
    // rows reordered by descending time, the predictors with them
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return y[a] > y[b]; });
    std::vector<int32_t> x2(x.size());
    std::vector<float> y2(y.size());
    for (int32_t i = 0; i < n; ++i) {
      y2[i] = y[order[i]];
      for (int32_t j = 0; j <= nv; ++j)
        x2[i + static_cast<size_t>(n) * j] = x[order[i] + static_cast<size_t>(n) * j];
    }
    x.swap(x2);
    y.swap(y2);
  }
}

}  // namespace boolsplit_bench
