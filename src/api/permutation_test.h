// The permutation test of a validation run: R whole searches of the units
// with the responses permuted against the fixed predictors, and the
// search-adjusted p-value of the whole-data statistic among them.
//
// Inputs:  the units, the SplitMix64 state seeding the permutations, the
//          observed statistics (v.summary.statistic, size_statistic).
// Outputs: v.permuted, and in v.summary exceed, p_value, the quantiles and
//          the worst search status.
// Work:    a permutation and permuted responses per thread; a statistic,
//          a status and the sizes reached per permutation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api/validation_generator.h"
#include "api/validation_run.h"
#include "api/validation_units.h"

namespace boolsplit {
namespace validation {

// The statistic of a search of status `status` by the summary's
// statistic_kind and statistic_size, and its best score of every size
// (NaN where absent).
float search_statistic(const boolsplit_validation_summary& s, const boolsplit_result* r,
                       int32_t status, float* size_best);

// The R permuted searches as jobs of the run's batch (validation_run.h):
// claim() draws permutation `job` under the pool's lock, in job order, so
// permutation r is the r-th shuffle whatever the threads; work() searches
// it and keeps its statistic by job number; finish() sums the test up in
// permutation order.
class PermutationJobs {
 public:
  // workers: the most threads of the batch; raw: keep every search's
  // best of each size for record() (a process that sends its records).
  PermutationJobs(boolsplit_validation& v, const Units& units, uint64_t& seeding,
                  int32_t workers, bool raw = false);

  int32_t count() const { return count_; }
  // The permutation of job `job` (the jobs claimed in rising order, some
  // perhaps left to other processes, whose shuffles are drawn and dropped).
  void claim(int32_t job, int32_t worker);
  // 0 (completed, or status 2), 7 (stopped) or the failed search's status.
  int32_t work(int32_t job, int32_t worker, Runner::Job& hold);
  // Why job `job` failed, in words.
  std::string failure(int32_t job) const;
  // Job `job`'s outcome as another process's record (after work()), and
  // such a record taken in (false when it does not read).
  void record(int32_t job, RecordWriter& out) const;
  bool take(int32_t job, int32_t status, RecordReader& in);
  // The permuted statistics, exceed, the p-values and the quantiles, and
  // the worst search status, into v.
  void finish();

 private:
  struct Lane {
    std::vector<int32_t> perm;
    std::vector<float> y;
    std::vector<int8_t> event;
  };

  boolsplit_validation& v_;
  const Units& units_;
  Xoshiro256 rng_;
  int32_t count_;
  std::vector<Lane> lanes_;
  std::vector<int8_t> status_;          // per permutation
  std::vector<uint32_t> size_reached_;  // per permutation: bit s-1, its best of size s reached
  std::vector<std::string> failures_;   // per permutation, when it failed
  std::vector<float> size_best_;        // raw: per permutation, its best of every size
  int32_t shuffled_ = 0;                // permutations drawn
};

}  // namespace validation
}  // namespace boolsplit
