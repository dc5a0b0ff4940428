// The validation run: a permutation test of R permutations and a 10-fold
// cross-validation of the model size at all cores, each on W1 and W5, the
// data of bench_threads (seeded, the same in every run), and W1's
// permutation test at 1 and 8 threads too:
//   W1  n = 1000,   nv = 20, mxterm 2, mxsize (2, 2), regression
//   W5  n = 100000, nv = 40, mxterm 2, mxsize (2, 2), regression
// R is BOOLSPLIT_BENCH_PERMUTATIONS (default 1000); with fewer, the time of
// 1000 is also given as 1001 x the time per search. BOOLSPLIT_BENCH_WORKLOADS
// (for example "W1") runs only the workloads it names. Prints one line
// per run: searches, seconds, seconds per search, the p-value or the
// chosen size.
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

// threads 0: every core.
void run(const Workload& w, int32_t permutations, int32_t folds, int32_t threads = 0) {
  const Data d(w);
  boolsplit_options o;
  boolsplit_options_default(&o);
  o.threads = threads;
  o.max_terms = 2;
  o.max_sizes[0] = o.max_sizes[1] = 2;
  boolsplit_validation_options v;
  boolsplit_validation_options_default(&v);
  v.permutations = permutations;
  v.folds = folds;
  v.seed = 2026;
  boolsplit_validation* result = nullptr;
  const auto start = std::chrono::steady_clock::now();
  const int32_t status = boolsplit_validate(&d.view, &o, &v, &result);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  boolsplit_validation_summary s;
  boolsplit_validation_summary_get(result, &s);
  const double per_search = seconds / s.searches;
  if (permutations > 0) {
    std::printf("%-3s  permutations %5d  threads %3d  status %d  %5d searches  %10.2f s  %8.4f "
                "s/search  p = %.4g  (1000 permutations: about %.1f s)\n",
                w.name, permutations, boolsplit_search_threads(threads), status, s.searches,
                seconds, per_search, s.p_value, 1001 * per_search);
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
  std::printf("validation runs, at all %d cores unless said (seconds include the whole-data "
              "search)\n",
              boolsplit_hardware_threads());
  const char* only = std::getenv("BOOLSPLIT_BENCH_WORKLOADS");
  for (const Workload& w : {Workload{"W1", 1000, 20}, Workload{"W5", 100000, 40}}) {
    if (only != nullptr && *only != '\0' && std::string(only).find(w.name) == std::string::npos) continue;
    if (std::string(w.name) == "W1") {
      for (int32_t threads : {1, 8}) run(w, permutations, 0, threads);
    }
    run(w, permutations, 0);
    run(w, 0, 10);
  }
  return 0;
}
