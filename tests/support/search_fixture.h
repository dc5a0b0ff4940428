// A search as a host sets it up: the data, the limits and every output
// buffer of dolum_, pre-filled with a recognisable value so that outputs a
// call must leave alone can be checked. run_host() calls dolum_ through the
// loaded shared library; run_with(engine) calls an internal engine on the
// same arguments (tests compare engines).
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "boolsplit.h"
#include "support/host_library.h"

namespace boolsplit_test {

constexpr int32_t kFillInt = -7;
constexpr float kFillFloat = -7.0f;

struct Search {
  // inputs
  int32_t n = 0, nv = 0;
  std::vector<int32_t> x;  // n x nv column-major (+ event column)
  std::vector<float> y;
  std::vector<int32_t> wt;
  int32_t mxterm = 1;
  std::vector<int32_t> mxsize = {1};
  float texp = 0.0f;
  int32_t isurv = 0;
  float pen = -1.0f;
  // the floors of boolsplit_search (dolum_ has none: run_host ignores them)
  int32_t min_group = 0, min_events = 0;

  // outputs
  int32_t nwork = 0;
  std::vector<int32_t> lst1, lst0, hist;
  std::vector<float> hx, hy;
  int32_t ichos = 0, ierr = kFillInt, ncand = kFillInt;
  float best = kFillFloat, binw = kFillFloat;

  // Predictor j (1-based) of observation i (1-based).
  int32_t& at(int32_t i, int32_t j) { return x[size_t(i - 1) + size_t(n) * (j - 1)]; }

  void resize(int32_t n_obs, int32_t n_pred) {
    n = n_obs;
    nv = n_pred;
    x.assign(size_t(std::max(n, 0)) * (std::max(nv, 0) + 1), 0);
    y.assign(std::max(n, 0), 0.0f);
    wt.assign(std::max(n, 0), 1);
  }

  void prepare_outputs() {
    nwork = (n >= 1 && nv >= 1) ? (n - 1) * (nv + 10) + nv : 0;
    lst1.assign(BOOLSPLIT_LIST_LEN, kFillInt);
    lst0.assign(BOOLSPLIT_LIST_LEN, kFillInt);
    hist.assign(BOOLSPLIT_HIST_LEN, kFillInt);
    hx.assign(20, kFillFloat);
    hy.assign(20, kFillFloat);
    ierr = ncand = kFillInt;
    best = binw = kFillFloat;
  }

  void run_host() {
    prepare_outputs();
    HOST_ROUTINE(dolum_)(x.data(), y.data(), wt.data(), &n, &nv, &nwork, lst1.data(),
                         lst0.data(), hx.data(), hy.data(), &ichos, &pen, &ierr, &ncand,
                         &mxterm, mxsize.data(), &best, hist.data(), &binw, &texp, &isurv);
  }

  // Number of hull points written (hx keeps the fill value after the last).
  int32_t hull_points() const {
    int32_t h = 0;
    while (h < 20 && hx[h] != kFillFloat) ++h;
    return h;
  }

  int64_t histogram_total() const {
    int64_t total = 0;
    for (int32_t v : hist) total += v;
    return total;
  }
};

// The terms of an output list as sets, order ignored.
inline std::multiset<std::multiset<int32_t>> terms_of(const std::vector<int32_t>& lst) {
  std::multiset<std::multiset<int32_t>> terms;
  std::multiset<int32_t> term;
  size_t pos = 1;
  // A list is 0, then terms each closed by 0; it ends where a 0 follows a 0
  // or the fill value begins.
  while (pos < lst.size() && lst[pos] != kFillInt) {
    if (lst[pos] == 0) {
      if (term.empty()) break;
      terms.insert(term);
      term.clear();
    } else {
      term.insert(lst[pos]);
    }
    ++pos;
  }
  return terms;
}

using Terms = std::multiset<std::multiset<int32_t>>;

}  // namespace boolsplit_test
