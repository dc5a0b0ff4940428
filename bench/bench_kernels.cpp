// The scoring kernels of every vector variant the machine runs: the
// kernel alone per row per pass, and a wide search per variant.
//
// BM_Kernel/<variant>/<criterion>/<n>: one call of the kernel on kLanes
// passes whose group bitsets are ready (tally_split_lanes for the sum of
// squares, logrank_lanes for the log-rank statistic), on the data of the
// bench_search workloads (n observations, unit weights, 20% censored);
// `ns_per_row_pass` is the time of a call / (slots x kLanes). Repeated
// (BOOLSPLIT_BENCH_REPEATS, default 5) with the min and median reported:
// the machine may be shared.
//
// Then the wide search: n = 5000, nv = 100, mxterm 2, mxsize (3, 1),
// regression (33.7 million candidate passes), on the parallel engine at 1
// and 8 threads per variant, the order-free filter off and on (their runs
// taken in turn, so both meet the same load), each the min and median of
// BOOLSPLIT_BENCH_WIDE_REPEATS runs (default 3), and the ratio of the
// medians; every output checked to be the baseline variant's bit for bit
// (the program then exits 1); then the survival wide search, the same data
// in survival mode (20% censored), the same way.
// `bench_kernels --benchmark_filter=none` runs the wide searches alone;
// BOOLSPLIT_BENCH_WIDE=0 skips the regression one,
// BOOLSPLIT_BENCH_SURVIVAL_WIDE=0 the survival one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include "boolsplit.h"
#include "core/work_arena.h"
#include "scoring/logrank_walk.h"
#include "scoring/ordered_group_sums.h"
#include "scoring/simd_dispatch.h"
#include "scoring/sort2.h"
#include "search/search_engine.h"
#include "workload.h"

namespace {

using boolsplit::KernelVariant;
using boolsplit::kLanes;
using boolsplit_bench::Search;
using boolsplit_bench::Workload;

const KernelVariant kVariants[] = {KernelVariant::baseline, KernelVariant::avx2,
                                   KernelVariant::avx512};

int repeats() {
  const char* env = std::getenv("BOOLSPLIT_BENCH_REPEATS");
  return env != nullptr ? std::max(1, std::atoi(env)) : 5;
}

// The slots of one search's data and kLanes pairs of group bitsets over
// them (random groups: the first ~half the slots, the second the rest).
struct KernelBench {
  std::vector<unsigned char> block = std::vector<unsigned char>(size_t{1} << 26);
  boolsplit::WorkArena arena{block.data(), static_cast<int64_t>(block.size())};
  std::vector<int32_t> slot_obs, order, event;
  std::vector<float> times;
  boolsplit::RegressionSlots reg;
  boolsplit::LogRankSlots walk;
  int32_t slots = 0, words = 0;
  std::vector<uint64_t> groups;
  const uint64_t* first[kLanes];
  const uint64_t* second[kLanes];

  KernelBench(int32_t n, bool survival) {
    Search s(Workload{"kernel", n, 20, 2, {2, 2}, survival});
    boolsplit_bench::SlotOrder o(s, survival);
    slot_obs = std::move(o.slot_obs);
    order = std::move(o.order);
    event = std::move(o.event);
    times = std::move(o.times);
    slots = o.slots;
    if (survival) {
      walk.take_storage(arena, slots);
      build_logrank_slots(walk, order.data(), times.data(), s.wt.data(), event.data(), n);
    } else {
      reg.take_storage(arena, slots);
      build_regression_slots(reg, s.y.data(), s.wt.data(), slot_obs.data());
    }
    words = (slots + 63) / 64;
    groups.assign(static_cast<size_t>(2 * kLanes) * std::max(words, 1), 0);
    std::mt19937_64 rng(11);
    for (int j = 0; j < kLanes; ++j) {
      uint64_t* g = groups.data() + static_cast<size_t>(2 * j) * std::max(words, 1);
      for (int32_t k = 0; k < slots; ++k) {
        const uint64_t bit = uint64_t{1} << (k % 64);
        if (rng() % 2 == 0) g[k / 64] |= bit;
        else g[words + k / 64] |= bit;
      }
      first[j] = g;
      second[j] = g + std::max(words, 1);
    }
  }
};

void BM_Kernel(benchmark::State& state, KernelVariant variant, bool survival) {
  if (!boolsplit::machine_runs(variant)) {
    state.SkipWithError("this machine does not run this variant");
    return;
  }
  const boolsplit::KernelChoice kernels = boolsplit::KernelChoice::at_most(variant);
  KernelBench b(static_cast<int32_t>(state.range(0)), survival);
  for (auto _ : state) {
    if (survival) {
      boolsplit::LogRankResult r[kLanes];
      boolsplit::logrank_lanes(b.walk, b.first, b.second, kLanes, r, kernels);
      benchmark::DoNotOptimize(r);
    } else {
      boolsplit::SplitTally t[kLanes];
      boolsplit::tally_split_lanes(b.reg, b.first, b.second, t, kernels);
      benchmark::DoNotOptimize(t);
    }
    benchmark::ClobberMemory();
  }
  // seconds per row and pass (SI prefix: 130p is 0.13 ns)
  state.counters["per_row_pass"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * b.slots * kLanes,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void register_kernels() {
  for (KernelVariant v : kVariants) {
    for (bool survival : {false, true}) {
      const std::string name = std::string("BM_Kernel/") + boolsplit::kernel_variant_name(v) +
                               (survival ? "/logrank" : "/sum_of_squares");
      benchmark::RegisterBenchmark(name.c_str(), BM_Kernel, v, survival)
          ->Arg(1000)
          ->Arg(5000)
          ->Repetitions(repeats())
          ->ReportAggregatesOnly(true)
          ->ComputeStatistics("min", [](const std::vector<double>& v) {
            return *std::min_element(v.begin(), v.end());
          });
    }
  }
}

// The min and median per row and pass of each kernel benchmark, printed
// as a table at the end.
class KernelReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Aggregate) continue;
      const auto c = r.counters.find("per_row_pass");
      if (c == r.counters.end()) continue;
      std::string name = r.run_name.str();
      name = name.substr(0, name.find("/repeats:"));
      if (r.aggregate_name == "min") rows[name].first = c->second.value * 1e9;
      if (r.aggregate_name == "median") rows[name].second = c->second.value * 1e9;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void print() const {
    if (rows.empty()) return;
    std::printf("\nkernel, ns per row per pass (min / median of %d):\n", repeats());
    for (const auto& [name, t] : rows) {
      std::printf("  %-40s %.3f / %.3f\n", name.c_str(), t.first, t.second);
    }
  }

 private:
  std::map<std::string, std::pair<double, double>> rows;
};

int wide_repeats() {
  const char* env = std::getenv("BOOLSPLIT_BENCH_WIDE_REPEATS");
  return env != nullptr ? std::max(1, std::atoi(env)) : 3;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 == 1 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// A wide search per variant and thread count; false when any output
// differs from the baseline variant's. The baseline variant, several
// times slower, runs max(1, repeats / 3) times.
bool wide_search(bool survival) {
  const Workload wide{"wide", 5000, 100, 2, {3, 1}, survival};
  const int runs = wide_repeats();
  std::printf("\n%swide search: n 5000, nv 100, mxterm 2, mxsize (3, 1), %s, parallel "
              "engine;\nseconds, min / median of %d runs (baseline: %d)\n",
              survival ? "survival " : "", survival ? "survival, 20% censored" : "regression",
              runs, std::max(1, runs / 3));
  Search reference(wide);
  reference.run(boolsplit::parallel_engine(), 8, KernelVariant::baseline, false);
  std::printf("%d candidate passes, status %d\n", reference.ncand, reference.ierr);
  std::printf("| variant | 1 thread: filter off | on | off / on | 8 threads: filter off | on | "
              "off / on |\n|---|---|---|---|---|---|---|\n");
  bool all_same = true;
  for (KernelVariant v : kVariants) {
    if (!boolsplit::machine_runs(v)) {
      std::printf("| %s | not run by this machine | | | | | |\n", boolsplit::kernel_variant_name(v));
      continue;
    }
    std::printf("| %s |", boolsplit::kernel_variant_name(v));
    std::fflush(stdout);
    const int times = v == KernelVariant::baseline ? std::max(1, runs / 3) : runs;
    for (int32_t threads : {1, 8}) {
      Search off(wide), on(wide);
      std::vector<double> secs_off, secs_on;
      for (int r = 0; r < times; ++r) {
        secs_off.push_back(off.run(boolsplit::parallel_engine(), threads, v, false));
        secs_on.push_back(on.run(boolsplit::parallel_engine(), threads, v, true));
      }
      const bool same = off.same_outputs(reference) && on.same_outputs(reference);
      all_same = all_same && same;
      std::printf(" %.2f / %.2f | %.2f / %.2f | %.2fx%s |",
                  *std::min_element(secs_off.begin(), secs_off.end()), median(secs_off),
                  *std::min_element(secs_on.begin(), secs_on.end()), median(secs_on),
                  median(secs_off) / median(secs_on), same ? "" : " OUTPUTS DIFFER");
      std::fflush(stdout);
    }
    std::printf("\n");
  }
  return all_same;
}

}  // namespace

int main(int argc, char** argv) {
  register_kernels();
  benchmark::Initialize(&argc, argv);
  KernelReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print();
  auto wanted = [](const char* name) {
    const char* env = std::getenv(name);
    return env == nullptr || std::string(env) != "0";
  };
  bool same = true;
  if (wanted("BOOLSPLIT_BENCH_WIDE")) same = wide_search(false);
  if (wanted("BOOLSPLIT_BENCH_SURVIVAL_WIDE")) same = wide_search(true) && same;
  benchmark::Shutdown();
  return same ? 0 : 1;
}
