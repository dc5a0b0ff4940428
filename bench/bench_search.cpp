// Whole searches of both engines on fixed synthetic data, and the cost of
// scoring one pass against the ordered double sums it cannot avoid.
//
// Workloads (seeded, the same data in every run):
//   W1  n = 1000,  nv = 20, mxterm 2, mxsize (2, 2), regression
//   W2  W1 in survival mode
//   W3  n = 10000, otherwise W1
//   W4  n = 1000,  nv = 40, mxterm 3, mxsize (2, 1, 1), regression
//   W3s W3 in survival mode
// Each search reports its time and the candidate passes it scored per
// second (passes_per_s); the reference engine runs once per workload, the
// fast engine with its order-free filter on (_fast) and off
// (_fast_unfiltered). At the end the program prints reference time / fast
// time and unfiltered / filtered time per workload and checks that every
// run gave the same outputs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "boolsplit.h"
#include "search/search_engine.h"
#include "workload.h"
#include "core/work_arena.h"
#include "scoring/logrank_walk.h"
#include "scoring/observation_bitsets.h"
#include "scoring/ordered_group_sums.h"
#include "scoring/sort2.h"

namespace {

using boolsplit_bench::Search;
using boolsplit_bench::Workload;

const Workload kW1{"W1", 1000, 20, 2, {2, 2}, false, false, 1};
const Workload kW2{"W2", 1000, 20, 2, {2, 2}, true, false, 1};
const Workload kW3{"W3", 10000, 20, 2, {2, 2}, false, false, 1};
const Workload kW4{"W4", 1000, 40, 3, {2, 1, 1}, false, false, 1};
const Workload kW3s{"W3s", 10000, 20, 2, {2, 2}, true, false, 1};

// The last outputs of each engine on each workload, compared at the end.
std::map<std::string, Search>& last_outputs() {
  static std::map<std::string, Search> outputs;
  return outputs;
}

enum class Run { reference, fast, unfiltered };

void BM_Search(benchmark::State& state, const Workload* w, Run how) {
  Search s(*w);
  const bool fast = how != Run::reference;
  const boolsplit::SearchEngine engine =
      fast ? boolsplit::single_thread_engine() : boolsplit::SearchEngine(boolsplit::run_reference_search);
  int64_t passes = 0;
  for (auto _ : state) {
    s.run(engine, 1, boolsplit::kWidestKernelVariant, how != Run::unfiltered);
    passes += s.ncand;
  }
  state.counters["passes"] = s.ncand;
  state.counters["passes_per_s"] = benchmark::Counter(static_cast<double>(passes),
                                                      benchmark::Counter::kIsRate);
  state.counters["status"] = s.ierr;
  const char* key = how == Run::reference ? "/reference" : (how == Run::fast ? "/fast" : "/unfiltered");
  last_outputs().insert_or_assign(std::string(w->name) + key, s);
}

#define SEARCH_BENCHMARKS(W)                                                                  \
  BENCHMARK_CAPTURE(BM_Search, W##_reference, &k##W, Run::reference)                          \
      ->Unit(benchmark::kMillisecond)->Iterations(1);                                         \
  BENCHMARK_CAPTURE(BM_Search, W##_fast_unfiltered, &k##W, Run::unfiltered)                   \
      ->Unit(benchmark::kMillisecond)->MinTime(1.0);                                          \
  BENCHMARK_CAPTURE(BM_Search, W##_fast, &k##W, Run::fast)->Unit(benchmark::kMillisecond)     \
      ->MinTime(1.0)

SEARCH_BENCHMARKS(W1);
SEARCH_BENCHMARKS(W2);
SEARCH_BENCHMARKS(W3);
SEARCH_BENCHMARKS(W4);
SEARCH_BENCHMARKS(W3s);

// ---- one pass: the fast scoring against the ordered sums ----------------

// The data of one search as the fast engine holds it, and passes of the
// W1 kind: expressions of two terms of two members and their
// transpositions of four terms.
struct PassBench {
  std::vector<unsigned char> block = std::vector<unsigned char>(size_t{1} << 26);
  boolsplit::WorkArena arena{block.data(), static_cast<int64_t>(block.size())};
  std::vector<int32_t> rowform, slot_obs, order, event;
  std::vector<float> times;
  boolsplit::ObservationBitsets bits;
  boolsplit::RegressionSlots reg;
  boolsplit::LogRankSlots walk;
  struct Pass {
    std::vector<int32_t> emem, esizes, tmem, tsizes;
    int32_t lit;
  };
  std::vector<Pass> passes;
  std::vector<std::vector<uint64_t>> groups;   // two bitsets per pass
  std::vector<std::vector<uint8_t>> group_of;  // 0, 1 or 2 per slot

  PassBench(int32_t n, bool survival) {
    Search s(Workload{"pass", n, 20, 2, {2, 2}, survival});
    const int32_t stride = s.nv + 10;
    rowform.assign(static_cast<size_t>(n) * stride, 0);
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < s.nv; ++j) rowform[i * stride + j] = s.x[i + static_cast<size_t>(n) * j];
    boolsplit_bench::SlotOrder o(s, survival);
    slot_obs = std::move(o.slot_obs);
    order = std::move(o.order);
    event = std::move(o.event);
    times = std::move(o.times);
    const int32_t slots = o.slots;
    bits.take_storage(arena, slots, s.nv + 1);
    build_observation_bitsets(bits, rowform.data(), stride, slot_obs.data());
    if (survival) {
      walk.take_storage(arena, slots);
      build_logrank_slots(walk, order.data(), times.data(), s.wt.data(), event.data(), n);
    } else {
      reg.take_storage(arena, slots);
      build_regression_slots(reg, s.y.data(), s.wt.data(), slot_obs.data());
    }
    std::mt19937 rng(7);
    for (int p = 0; p < 64; ++p) {
      Pass pass;
      const int32_t a = 1 + rng() % 20, b = 1 + rng() % 20, c = 1 + rng() % 20, d = 1 + rng() % 20;
      pass.emem = {a, b, c, d};
      pass.esizes = {2, 2};
      pass.tmem = {a, c, a, d, b, c, b, d};
      pass.tsizes = {2, 2, 2, 2};
      pass.lit = p % 2;
      passes.push_back(pass);
      groups.emplace_back(2 * std::max(bits.words, 1));
      split(pass, groups.back().data(), survival);
      std::vector<uint8_t> g(slots, 2);
      for (int32_t k = 0; k < slots; ++k) {
        const uint64_t bit = uint64_t{1} << (k % 64);
        if (groups.back()[k / 64] & bit) g[k] = 0;
        else if (groups.back()[bits.words + k / 64] & bit) g[k] = 1;
      }
      group_of.push_back(g);
    }
  }

  void split(const Pass& p, uint64_t* out, bool survival) const {
    const boolsplit::ScoredList e{p.emem.data(), p.esizes.data(), 2};
    const boolsplit::ScoredList t{p.tmem.data(), p.tsizes.data(), 4};
    static boolsplit::SplitScratch scratch;
    split_slots(bits, e, survival ? nullptr : &t, p.lit, out, out + bits.words, scratch);
  }
};

// The fast engine's work for one batch of passes: split, tally, score.
void BM_PassScoring(benchmark::State& state) {
  constexpr int kLanes = boolsplit::kLanes;
  const bool survival = state.range(1) != 0;
  PassBench b(static_cast<int32_t>(state.range(0)), survival);
  std::vector<uint64_t> masks(2 * kLanes * std::max(b.bits.words, 1));
  size_t next = 0;
  for (auto _ : state) {
    const uint64_t* first[kLanes];
    const uint64_t* second[kLanes];
    for (int j = 0; j < kLanes; ++j) {
      uint64_t* m = masks.data() + 2 * j * b.bits.words;
      b.split(b.passes[(next + j) % b.passes.size()], m, survival);
      first[j] = m;
      second[j] = m + b.bits.words;
    }
    if (survival) {
      boolsplit::LogRankResult r[kLanes];
      boolsplit::logrank_lanes(b.walk, first, second, kLanes, r,
                              boolsplit::KernelChoice::automatic(false));
      benchmark::DoNotOptimize(r);
    } else {
      boolsplit::SplitTally t[kLanes];
      boolsplit::tally_split_lanes(b.reg, first, second, t, boolsplit::KernelChoice::automatic(false));
      float score[kLanes];
      for (int j = 0; j < kLanes; ++j) {
        int32_t e = 0, f = 0;
        score[j] = boolsplit::sum_of_squares_score(t[j], e, f);
      }
      benchmark::DoNotOptimize(score);
    }
    next += kLanes;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLanes);
}

// What no exact engine can avoid: per pass, a and b of every slot added in
// slot order to the sums of its group (groups known beforehand).
void BM_OrderedSums(benchmark::State& state) {
  PassBench b(static_cast<int32_t>(state.range(0)), false);
  size_t next = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& g = b.group_of[next++ % b.group_of.size()];
    double sum[3] = {0, 0, 0}, ssq[3] = {0, 0, 0};
    for (int32_t s = 0; s < b.reg.slots; ++s) {
      sum[g[s]] += b.reg.a[s];
      ssq[g[s]] += b.reg.b[s];
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(ssq);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_PassScoring)->Args({1000, 0})->Args({10000, 0})->Args({1000, 1});
BENCHMARK(BM_OrderedSums)->Arg(1000)->Arg(10000);

// Collects the real time per benchmark while printing as usual.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration) {
        times[r.benchmark_name()] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nreference time / fast time, unfiltered / filtered fast time (one core, same "
              "run):\n");
  for (const char* w : {"W1", "W2", "W3", "W4", "W3s"}) {
    const std::string ref = std::string("BM_Search/") + w + "_reference/iterations:1";
    const std::string fast = std::string("BM_Search/") + w + "_fast/min_time:1.000";
    const std::string plain = std::string("BM_Search/") + w + "_fast_unfiltered/min_time:1.000";
    auto r = reporter.times.find(ref);
    auto f = reporter.times.find(fast);
    auto u = reporter.times.find(plain);
    if (r == reporter.times.end() || f == reporter.times.end() || u == reporter.times.end()) {
      continue;
    }
    const auto& outputs = last_outputs();
    const std::string name(w);
    const bool same = outputs.count(name + "/reference") != 0 && outputs.count(name + "/fast") != 0 &&
                      outputs.count(name + "/unfiltered") != 0 &&
                      outputs.at(name + "/reference").same_outputs(outputs.at(name + "/fast")) &&
                      outputs.at(name + "/reference").same_outputs(outputs.at(name + "/unfiltered"));
    std::printf("  %s  %6.1fx  (%.1f ms / %.2f ms)   filter %5.2fx  (%.2f ms / %.2f ms)%s\n", w,
                r->second / f->second, r->second, f->second, u->second / f->second, u->second,
                f->second, same ? "" : "  OUTPUTS DIFFER");
  }
  benchmark::Shutdown();
  return 0;
}
