// Thread scaling of the parallel engine: whole searches at 1, 2, 4, 8 and
// all cores on the workloads of bench_search and two larger ones, each
// against the one-core engine dolum_ runs, with every output checked to be
// dolum_'s bit for bit.
//
// Workloads (seeded, the same data in every run):
//   W1  n = 1000,    nv = 20, mxterm 2, mxsize (2, 2), regression
//   W2  W1 in survival mode
//   W3  n = 10000,   otherwise W1
//   W4  n = 1000,    nv = 40, mxterm 3, mxsize (2, 1, 1), regression
//   W5  n = 100000,  nv = 40, mxterm 2, mxsize (2, 2), regression
//   W6  n = 1000000, nv = 20, mxterm 2, mxsize (1, 1), survival, the rows
//       in descending order of time
// Each time is the best of `repeats` runs (BOOLSPLIT_BENCH_REPEATS,
// default 3; W5 and W6 once). Prints a table in the README's form:
// seconds, speed-up over dolum_ and speed-up / threads.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "boolsplit.h"
#include "driver/search_engine.h"

namespace {

struct Workload {
  const char* name;
  int32_t n, nv, mxterm;
  std::vector<int32_t> mxsize;
  bool survival;
  bool descending;
  int repeats;
};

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
    std::mt19937 rng(20240611u);
    x.assign(static_cast<size_t>(n) * (nv + 1), 0);
    for (int32_t j = 0; j < nv; ++j)
      for (int32_t i = 0; i < n; ++i) x[i + static_cast<size_t>(n) * j] = (rng() >> 7) & 1;
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::uniform_real_distribution<float> unit(0.001f, 1.0f);
    for (int32_t i = 0; i < n; ++i) {
      const bool planted = (x[i] == 1 && x[i + n] == 1) || x[i + 2 * static_cast<size_t>(n)] == 1;
      if (isurv != 0) {
        y.push_back(-std::log(unit(rng)) * (planted ? 5.0f : 10.0f));
        x[i + static_cast<size_t>(n) * nv] = unit(rng) < 0.2f ? 0 : 1;
      } else {
        y.push_back((planted ? 1.0f : 0.0f) + noise(rng));
      }
      wt.push_back(1);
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

  double run(const boolsplit::SearchEngine& engine, int32_t threads) {
    lst1.assign(BOOLSPLIT_LIST_LEN, 0);
    lst0.assign(BOOLSPLIT_LIST_LEN, 0);
    hist.assign(BOOLSPLIT_HIST_LEN, 0);
    hx.assign(20, 0.0f);
    hy.assign(20, 0.0f);
    ichos = 0;
    pen = -1.0f;
    boolsplit::SearchOptions options;
    options.threads = threads;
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

double best_of(Search& s, const boolsplit::SearchEngine& engine, int32_t threads, int repeats) {
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) best = std::min(best, s.run(engine, threads));
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const char* env = std::getenv("BOOLSPLIT_BENCH_REPEATS");
  const int repeats = env != nullptr ? std::max(1, std::atoi(env)) : 3;
  const int32_t cores = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  const std::vector<Workload> all = {
      {"W1", 1000, 20, 2, {2, 2}, false, false, repeats},
      {"W2", 1000, 20, 2, {2, 2}, true, false, repeats},
      {"W3", 10000, 20, 2, {2, 2}, false, false, repeats},
      {"W4", 1000, 40, 3, {2, 1, 1}, false, false, repeats},
      {"W5", 100000, 40, 2, {2, 2}, false, false, 1},
      {"W6", 1000000, 20, 2, {1, 1}, true, true, 1},
  };
  std::vector<int32_t> counts = {1, 2, 4, 8};
  if (cores > 8) counts.push_back(cores);
  std::printf("| workload | dolum_ s |");
  for (int32_t t : counts) std::printf(" %d thr s (x, x/thr) |", t);
  std::printf("\n|---|---|");
  for (size_t i = 0; i < counts.size(); ++i) std::printf("---|");
  std::printf("\n");
  bool all_same = true;
  for (const Workload& w : all) {
    if (argc > 1 && std::string(argv[1]).find(w.name) == std::string::npos) continue;
    Search base(w);
    const double one = best_of(base, boolsplit::fast_engine(), 1, w.repeats);
    std::printf("| %s | %.3f |", w.name, one);
    std::fflush(stdout);
    for (int32_t t : counts) {
      Search par(w);
      const double secs = best_of(par, boolsplit::parallel_engine(), t, w.repeats);
      const bool same = par.same_outputs(base);
      all_same = all_same && same;
      std::printf(" %.3f (%.2f, %.2f)%s |", secs, one / secs, one / secs / t, same ? "" : " DIFFERS");
      std::fflush(stdout);
    }
    std::printf("\n");
  }
  std::printf("%s\n", all_same ? "every output equals dolum_'s" : "SOME OUTPUTS DIFFER");
  return all_same ? 0 : 1;
}
