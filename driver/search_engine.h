// The engines that can run a search on a prepared frame, and dolum_'s
// body with the engine as a parameter (tests run both engines on the same
// arguments).
#pragma once

#include <cstdint>

#include "boolsplit.h"
#include "driver/search_frame.h"

namespace boolsplit {

// An engine: the search on a prepared frame, and the bytes of work area it
// wants beside the per-call arrays (arrays.engine_work), which the frame
// allocates at entry with them (status 6 when it cannot) and releases at
// the single exit. A plain search function is an engine without one.
struct SearchEngine {
  using Run = void (*)(const SearchArgs& args, PerCallArrays& arrays);
  using WorkBytes = int64_t (*)(const SearchArgs& args);

  SearchEngine(Run run_search, WorkBytes bytes = nullptr) : run(run_search), work_bytes(bytes) {}

  Run run;
  WorkBytes work_bytes;
};

// The literal search through the exported building blocks.
void run_reference_search(const SearchArgs& args, PerCallArrays& arrays);

// The fast engine (driver/search_fast.h): the same outputs, bit for bit.
SearchEngine fast_engine();

// The term-algebra routines the reference engine calls: the exported ones,
// unless a test puts a failing stand-in in their place.
struct ReferenceBlocks {
  void (*trans)(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                int32_t*);
  void (*expand)(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                 int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*);
};
ReferenceBlocks& reference_blocks();

// The engine dolum_ runs.
SearchEngine default_engine();

void dolum_with_engine(SearchEngine engine, int32_t* x, float* y, int32_t* wt, int32_t* n,
                       int32_t* nv, int32_t* nwork, int32_t* lst1, int32_t* lst0, float* hx,
                       float* hy, int32_t* ichos, float* pen, int32_t* ierr, int32_t* ncand,
                       int32_t* mxterm, int32_t* mxsize, float* best, int32_t* hist, float* binw,
                       float* texp, int32_t* isurv);

}  // namespace boolsplit
