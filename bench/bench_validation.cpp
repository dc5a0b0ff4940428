// The validation run at all cores: a permutation test of R permutations
// and a 10-fold cross-validation of the model size, each on W1 and W5, the
// data of bench_threads (seeded, the same in every run):
//   W1  n = 1000,   nv = 20, mxterm 2, mxsize (2, 2), regression
//   W5  n = 100000, nv = 40, mxterm 2, mxsize (2, 2), regression
// R is BOOLSPLIT_BENCH_PERMUTATIONS (default 1000); with fewer, the time of
// 1000 is also given as 1001 x the time per search. BOOLSPLIT_BENCH_WORKLOADS
// (for example "W1") runs only the workloads it names. Prints one line
// per run: searches, seconds, seconds per search, the p-value or the
// chosen size. Then the run's threads side by side: W1's permutations on
// 1 and 8 threads, and a lung-like survival set (n 228, 8 binary
// predictors, 199 permutations and 10 folds, the default search) on 1
// thread and on all cores, each the median of BOOLSPLIT_BENCH_REPEATS
// runs (default 3), with the ratio of the two.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/workload.h"
#include "boolsplit_model.h"
#include "boolsplit_validation.h"

namespace {

struct Workload {
  const char* name;
  int32_t n, nv;
};

// bench_threads' data (bench/workload.h) in the compact form of the
// re-entrant API. The run gets the response as the front ends give it:
// shifted to a minimum of 0 (a negative value is a value, not a missing
// one).
struct Data {
  std::vector<int8_t> x;
  std::vector<float> y;
  boolsplit_data view{};

  explicit Data(const Workload& w) {
    const boolsplit_bench::Search search(boolsplit_bench::Workload{w.name, w.n, w.nv, 2, {2, 2}, false});
    const size_t cells = static_cast<size_t>(w.n) * static_cast<size_t>(w.nv);
    x.assign(search.x.begin(), search.x.begin() + static_cast<std::ptrdiff_t>(cells));
    y.resize(search.y.size());
    const std::vector<double> given(search.y.begin(), search.y.end());
    boolsplit_response info;
    if (boolsplit_prepare_response(w.n, given.data(), search.wt.data(), nullptr, 0, y.data(),
                                   &info) != 0) {
      std::fprintf(stderr, "%s: the response cannot be searched\n", w.name);
      std::exit(1);
    }
    view = boolsplit_data{w.n, w.nv, x.data(), y.data(), nullptr, nullptr};
  }
};

// n 228 rows of 8 binary predictors, exponential times raised where
// (x1 AND x2) OR x3, about 72 % events.
struct LungLike {
  std::vector<int8_t> x, event;
  std::vector<float> y;
  boolsplit_data view{};

  LungLike() {
    const int32_t n = 228, nv = 8;
    uint64_t state = 228;
    const auto unit = [&state] {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    x.resize(static_cast<size_t>(n) * nv);
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = 0; j < nv; ++j) x[static_cast<size_t>(j) * n + i] = unit() < 0.4 ? 1 : 0;
      const bool truth = (x[static_cast<size_t>(i)] == 1 && x[static_cast<size_t>(n + i)] == 1) ||
                         x[static_cast<size_t>(2 * n + i)] == 1;
      y.push_back(static_cast<float>(-std::log(1.0 - unit()) * 300.0 / (truth ? 1.6 : 1.0)));
      event.push_back(unit() < 0.72 ? 1 : 0);
    }
    view = boolsplit_data{n, nv, x.data(), y.data(), event.data(), nullptr};
  }
};

double median_seconds(const boolsplit_data& d, const boolsplit_options& o,
                      const boolsplit_validation_options& v, int32_t repeats, float* p_value) {
  std::vector<double> times;
  for (int32_t r = 0; r < repeats; ++r) {
    boolsplit_validation* result = nullptr;
    const auto start = std::chrono::steady_clock::now();
    boolsplit_validate(&d, &o, &v, &result);
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    boolsplit_validation_summary s;
    boolsplit_validation_summary_get(result, &s);
    *p_value = static_cast<float>(s.p_value);
    boolsplit_validation_free(result);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void side_by_side(const char* name, const boolsplit_data& d, boolsplit_options o,
                  const boolsplit_validation_options& v, int32_t threads, int32_t repeats) {
  float p1 = 0, pn = 0;
  o.threads = 1;
  const double one = median_seconds(d, o, v, repeats, &p1);
  o.threads = threads;
  const double many = median_seconds(d, o, v, repeats, &pn);
  std::printf("%-9s  permutations %5d  folds %3d  1 thread %8.3f s  %s%2d %8.3f s  ratio %5.2f"
              "  p = %.4g / %.4g\n",
              name, v.permutations, v.folds, one, threads == 0 ? "threads 0=" : "threads   ",
              threads == 0 ? boolsplit_hardware_threads() : threads, many, one / many, p1, pn);
  std::fflush(stdout);
}

// The searches of W1 and W5 (mxterm 2, mxsize (2, 2)) and a run of R
// permutations and K folds with the benchmarks' seed.
void w_settings(boolsplit_options& o, boolsplit_validation_options& v, int32_t permutations,
                int32_t folds) {
  boolsplit_options_default(&o);
  o.max_terms = 2;
  o.max_sizes[0] = o.max_sizes[1] = 2;
  boolsplit_validation_options_default(&v);
  v.permutations = permutations;
  v.folds = folds;
  v.seed = 2026;
}

void run(const Workload& w, int32_t permutations, int32_t folds) {
  const Data d(w);
  boolsplit_options o;
  boolsplit_validation_options v;
  w_settings(o, v, permutations, folds);
  boolsplit_validation* result = nullptr;
  const auto start = std::chrono::steady_clock::now();
  const int32_t status = boolsplit_validate(&d.view, &o, &v, &result);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  boolsplit_validation_summary s;
  boolsplit_validation_summary_get(result, &s);
  const double per_search = seconds / s.searches;
  if (permutations > 0) {
    std::printf("%-3s  permutations %5d  status %d  %5d searches  %10.2f s  %8.4f s/search"
                "  p = %.4g  (1000 permutations: about %.1f s)\n",
                w.name, permutations, status, s.searches, seconds, per_search, s.p_value,
                1001 * per_search);
  } else {
    std::printf("%-3s  folds %12d  status %d  %5d searches  %10.2f s  %8.4f s/search"
                "  chosen size %d\n",
                w.name, folds, status, s.searches, seconds, per_search, s.chosen_size);
  }
  std::fflush(stdout);
  boolsplit_validation_free(result);
}

}  // namespace

int main() {
  const char* env = std::getenv("BOOLSPLIT_BENCH_PERMUTATIONS");
  const int32_t permutations = env != nullptr && *env != '\0' ? std::atoi(env) : 1000;
  const char* rep = std::getenv("BOOLSPLIT_BENCH_REPEATS");
  const int32_t repeats = rep != nullptr && *rep != '\0' ? std::max(1, std::atoi(rep)) : 3;
  const char* only_side = std::getenv("BOOLSPLIT_BENCH_SIDE_ONLY");
  {
    const Data w1(Workload{"W1", 1000, 20});
    boolsplit_options o;
    boolsplit_validation_options v;
    w_settings(o, v, permutations, 0);
    side_by_side("W1", w1.view, o, v, 8, repeats);
    const LungLike lung;
    boolsplit_options_default(&o);
    o.survival = 1;
    v.permutations = 199;
    v.folds = 10;
    side_by_side("lung-like", lung.view, o, v, 0, repeats);
  }
  if (only_side != nullptr && *only_side != '\0' && *only_side != '0') return 0;
  std::printf("validation runs at all %d cores (seconds include the whole-data search)\n",
              boolsplit_hardware_threads());
  const char* only = std::getenv("BOOLSPLIT_BENCH_WORKLOADS");
  for (const Workload& w : {Workload{"W1", 1000, 20}, Workload{"W5", 100000, 40}}) {
    if (only != nullptr && *only != '\0' && std::string(only).find(w.name) == std::string::npos) continue;
    run(w, permutations, 0);
    run(w, 0, 10);
  }
  return 0;
}
