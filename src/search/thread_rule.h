// How many threads a search takes when the options leave the count to the
// library (threads 0: one per core): a small search runs on fewer, since
// starting threads and merging their chunks costs more than they save.
#pragma once

#include <cstdint>

namespace boolsplit {

// The row-visits (rows x candidates of the first step) worth one more
// thread: below this a search is done sooner on one thread. Measured
// (medians of 7, 15 cores) on one thread against 2, 4, 8 and 15: 5
// variables, mxterm 2, mxsize (2, 2), 60 to 200 rows (some 10^4
// row-visits): 0.3-0.4 ms on one thread, 1-5 ms on 2 to 15 (the rule: 1);
// 20 variables, the same shape, 30 rows (about 10^6): 13 ms against
// 6-11 ms (the rule: 1), 100 rows: 16 ms against 5-7 ms (2), 1000 rows:
// 25 ms against 7-15 ms (15); 8 variables, mxterm 3, mxsize (3, 3, 3),
// survival, 228 rows: 0.75 s against 0.16-0.37 s (15). Break-even near
// 2^20 row-visits a thread.
constexpr int64_t kRowVisitsPerThread = int64_t{1} << 20;

// The threads for a search of n rows over nv variables with mxterm terms
// of at most mxsize[i] members: its row-visits / kRowVisitsPerThread,
// from 1 to most.
int32_t search_threads(int32_t n, int32_t nv, int32_t mxterm, const int32_t* mxsize,
                       int32_t most);

}  // namespace boolsplit
