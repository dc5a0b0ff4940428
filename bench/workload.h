// The workloads of the benchmarks (their data: workload_data.h) and a
// whole search on them with every output kept.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "boolsplit.h"
#include "scoring/logrank_walk.h"
#include "scoring/ordered_group_sums.h"
#include "scoring/sort2.h"
#include "search/search_engine.h"
#include "workload_data.h"

namespace boolsplit_bench {

struct Search {
  int32_t n = 0, nv = 0, nwork = 0, mxterm = 0, isurv = 0;
  std::vector<int32_t> x, wt, mxsize;
  std::vector<float> y;
  std::vector<int32_t> lst1, lst0, hist;
  std::vector<float> hx, hy;
  int32_t ichos = 0, ierr = 0, ncand = 0;
  float pen = -1.0f, best = 0.0f, binw = 0.0f, texp = 0.0f;

  explicit Search(const Workload& w) : n(w.n), nv(w.nv), mxterm(w.mxterm), isurv(w.survival) {
    mxsize = w.mxsize;
    nwork = static_cast<int32_t>(std::min<int64_t>((int64_t{n} - 1) * (nv + 10) + nv, 2147483647));
    workload_data(w, x, y);
    wt.assign(static_cast<size_t>(n), 1);
  }

  // The search on `threads` threads (parallel engine) with kernels no
  // wider than `widest`, the order-free filter on or off; returns its
  // seconds.
  double run(const boolsplit::SearchEngine& engine, int32_t threads = 1,
             boolsplit::KernelVariant widest = boolsplit::kWidestKernelVariant,
             bool filter = true) {
    lst1.assign(BOOLSPLIT_LIST_LEN, 0);
    lst0.assign(BOOLSPLIT_LIST_LEN, 0);
    hist.assign(BOOLSPLIT_HIST_LEN, 0);
    hx.assign(20, 0.0f);
    hy.assign(20, 0.0f);
    ichos = 0;
    pen = -1.0f;
    boolsplit::SearchOptions options;
    options.threads = threads;
    options.widest_kernels = widest;
    options.order_free_filter = filter;
    const auto start = std::chrono::steady_clock::now();
    boolsplit::search_with_engine(engine, options, nullptr, x.data(), y.data(), wt.data(), &n,
                                  &nv, &nwork, lst1.data(), lst0.data(), hx.data(), hy.data(),
                                  &ichos, &pen, &ierr, &ncand, &mxterm, mxsize.data(), &best,
                                  hist.data(), &binw, &texp, &isurv);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  bool same_outputs(const Search& o) const {
    auto bits = [](const std::vector<float>& a, const std::vector<float>& b) {
      return std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    };
    return lst1 == o.lst1 && lst0 == o.lst0 && hist == o.hist && bits(hx, o.hx) &&
           bits(hy, o.hy) && ichos == o.ichos && ierr == o.ierr && ncand == o.ncand &&
           std::memcmp(&pen, &o.pen, 4) == 0 && std::memcmp(&best, &o.best, 4) == 0 &&
           std::memcmp(&binw, &o.binw, 4) == 0;
  }
};

// The slots of a search's data in the scorer's order: in survival mode the
// times sorted as logrnk_'s first call sorts them (the events from the
// workload's column after the predictors), else the regression slots.
struct SlotOrder {
  std::vector<int32_t> slot_obs, order, event;
  std::vector<float> times;
  int32_t slots = 0;

  SlotOrder(const Search& s, bool survival) : slot_obs(static_cast<size_t>(s.n)) {
    if (!survival) {
      slots = boolsplit::regression_slot_order(s.y.data(), s.wt.data(), s.n, slot_obs.data());
      return;
    }
    order.resize(static_cast<size_t>(s.n));
    times = s.y;
    for (int32_t i = 0; i < s.n; ++i) {
      order[i] = i + 1;
      event.push_back(s.x[i + static_cast<size_t>(s.n) * s.nv]);
    }
    boolsplit::sort_keys_with_tags(s.n, times.data(), order.data());
    slots = boolsplit::logrank_slot_order(order.data(), times.data(), s.wt.data(), s.n,
                                          slot_obs.data());
  }
};

}  // namespace boolsplit_bench
