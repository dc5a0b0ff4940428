// How many threads a search takes when the options leave the count to the
// library (threads 0: one per core): a small search runs on fewer, since
// starting threads and merging their chunks costs more than they save.
#pragma once

#include <cstdint>

namespace boolsplit {

// The row-visits (rows x candidates of the first step) worth one more
// thread: below this a search is done sooner on one thread. Measured
// with bench_threads' data on one thread against 2, 4 and all cores (see
// thread_rule.cpp).
constexpr int64_t kRowVisitsPerThread = int64_t{1} << 24;

// The threads for a search of n rows over nv variables with mxterm terms
// of at most mxsize[i] members: its row-visits / kRowVisitsPerThread,
// from 1 to most.
int32_t search_threads(int32_t n, int32_t nv, int32_t mxterm, const int32_t* mxsize,
                       int32_t most);

}  // namespace boolsplit
