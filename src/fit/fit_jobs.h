// The searches of a fit's bootstrap resamples and held-out folds as jobs
// of the pool (api/job_pool.h), each on one thread.
#pragma once

#include <cstdint>
#include <memory>

#include "api/job_pool.h"
#include "boolsplit_search.h"

namespace boolsplit {

struct ResultFree {
  void operator()(boolsplit_result* r) const { boolsplit_result_free(r); }
};
using SearchResult = std::unique_ptr<boolsplit_result, ResultFree>;

// The search of one job: the options on one thread (the jobs share the
// threads), without the host's progress, stopped by the run's flag.
inline int32_t job_search(const boolsplit_data& data, const boolsplit_options& options,
                          const int32_t* stop, SearchResult& result) {
  boolsplit_options o = options;
  o.threads = 1;
  o.progress = nullptr;
  o.progress_user = nullptr;
  o.cancel = stop;
  boolsplit_result* raw = nullptr;
  const int32_t status = boolsplit_search(&data, &o, &raw);
  result.reset(raw);
  return status;
}

}  // namespace boolsplit
