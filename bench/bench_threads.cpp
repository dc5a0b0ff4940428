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
//   W6r the same rows in random order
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
#include "search/search_engine.h"
#include "workload.h"

namespace {

using boolsplit_bench::Search;
using boolsplit_bench::Workload;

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
      {"W6r", 1000000, 20, 2, {1, 1}, true, false, 1},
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
    const double one = best_of(base, boolsplit::single_thread_engine(), 1, w.repeats);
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
