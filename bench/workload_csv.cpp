// Writes a workload's data as a CSV file for the command-line tool
// (bench/compare.sh): the columns p1..pNV, then y (regression) or time and
// event (survival), one row per observation, floats with the 9 digits that
// give back their bits. The data are bench/workload_data.h's, so the
// tool searches what the C++ benchmarks search.
//
//   workload_csv NAME FILE.csv     NAME: W1 W2 W3 W4 W5 wide survival-wide lung
//
// Built on its own (it needs no library): c++ -std=c++17 -O2 workload_csv.cpp
#include <cstdio>
#include <cstring>
#include <vector>

#include "workload_data.h"

namespace {

using boolsplit_bench::Workload;

// The workloads by name (shapes as the benchmarks search them; the tool is
// given them on its command line).
const Workload kWorkloads[] = {
    {"W1", 1000, 20, 2, {2, 2}, false},
    {"W2", 1000, 20, 2, {2, 2}, true},
    {"W3", 10000, 20, 2, {2, 2}, false},
    {"W4", 1000, 40, 3, {2, 1, 1}, false},
    {"W5", 100000, 40, 2, {2, 2}, false},
    {"wide", 5000, 100, 2, {3, 1}, false},
    {"survival-wide", 5000, 100, 2, {3, 1}, true},
    // the size of a small clinical survival study: 228 rows, 8 binary predictors
    {"lung", 228, 8, 2, {3, 1}, true},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: workload_csv NAME FILE.csv\n");
    return 2;
  }
  const Workload* w = nullptr;
  for (const Workload& k : kWorkloads) {
    if (std::strcmp(k.name, argv[1]) == 0) w = &k;
  }
  if (w == nullptr) {
    std::fprintf(stderr, "workload_csv: no workload %s\n", argv[1]);
    return 2;
  }
  std::vector<int32_t> x;
  std::vector<float> y;
  boolsplit_bench::workload_data(*w, x, y);
  std::FILE* f = std::fopen(argv[2], "w");
  if (f == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  const size_t n = static_cast<size_t>(w->n);
  for (int32_t j = 0; j < w->nv; ++j) std::fprintf(f, "p%d,", j + 1);
  std::fputs(w->survival ? "time,event\n" : "y\n", f);
  for (size_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < w->nv; ++j) std::fprintf(f, "%d,", x[i + n * j]);
    if (w->survival) {
      std::fprintf(f, "%.9g,%d\n", static_cast<double>(y[i]), x[i + n * w->nv]);
    } else {
      std::fprintf(f, "%.9g\n", static_cast<double>(y[i]));
    }
  }
  if (std::fclose(f) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
