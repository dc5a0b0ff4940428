// The two engines that run a search on a prepared frame and context (the
// reference engine and the fast engine), and the entry frame with the
// engine as a parameter (tests run both engines on the same arguments).
#pragma once

#include <cstdint>

#include "boolsplit.h"
#include "search/search_context.h"
#include "search/search_frame.h"

namespace boolsplit {

// An engine: the search on a prepared frame and context, and the bytes of
// work area it wants beside the per-call arrays (arrays.engine_work),
// which the frame allocates at entry with them (status 6 when it cannot)
// and releases at the single exit. A plain search function is an engine
// without one.
struct SearchEngine {
  using Run = void (*)(SearchContext& ctx, const SearchArgs& args, PerCallArrays& arrays);
  using WorkBytes = int64_t (*)(const SearchArgs& args);

  SearchEngine(Run run_search, WorkBytes bytes = nullptr) : run(run_search), work_bytes(bytes) {}

  Run run;
  WorkBytes work_bytes;
};

// The reference engine: the literal search, candidate by candidate
// through the building blocks of the exported routines. It defines every
// result of dolum_. It honours the options' cancel flag and progress call
// (search_control.h) and nothing else of them but the stand-ins.
void run_reference_search(SearchContext& ctx, const SearchArgs& args, PerCallArrays& arrays);

// The fast engine: the same outputs, bit for bit, from the direct forms of
// the term algebra, the derived-variable walk and batch scoring from slot
// bitsets, on options.threads threads (0: one per core) and the processes
// of options.group, with the same outputs for any number of either; one
// thread of a process alone scores on the calling thread and starts no
// other. Progress calls and cancellation as the options say (a cancelled
// search ends with state.stopped and no selection). Without its work area
// (fast_search_work_bytes 0, as for very few observations of very many
// predictors, or not given) it runs the reference search.
void run_parallel_search(SearchContext& ctx, const SearchArgs& args, PerCallArrays& arrays);
// The threads the fast engine runs for options.threads (0 or less: one
// per core as the standard library counts them; 1 to BOOLSPLIT_MAX_THREADS).
int32_t engine_threads(int32_t requested);
// The threads a search of n rows over nv variables of that shape runs on:
// as above for a count given; for 0 (or less) fewer than the cores when
// the search is small (thread_rule.h).
int32_t engine_threads(int32_t requested, int32_t n, int32_t nv, int32_t mxterm,
                       const int32_t* mxsize);
int64_t fast_search_work_bytes(const SearchArgs& args);
SearchEngine parallel_engine();

// dolum_'s engine: the fast engine held to the calling thread of this
// process (options.threads and options.group are set aside), so that it
// never starts a thread.
void run_single_thread_search(SearchContext& ctx, const SearchArgs& args, PerCallArrays& arrays);
SearchEngine single_thread_engine();

// The search on a frame whose per-call arrays hold the data (row form,
// events): status 0, the outputs of the start of a search, the context's
// view of the data, then the engine.
void run_on_frame(SearchEngine engine, SearchContext& ctx, const SearchArgs& args,
                  PerCallArrays& arrays);

// One whole search with dolum_'s 21 arguments on a context of its own,
// allocated here (status 6 when that fails) and released at the single
// exit. stride_block: where to publish the row stride (dolum_ passes
// dims_), or nullptr: then the search touches no shared block and may run
// beside others. floors: dolum_'s search has none (tests give some to
// compare the engines under them).
void search_with_engine(SearchEngine engine, const SearchOptions& options,
                        int32_t* stride_block, int32_t* x, float* y, int32_t* wt, int32_t* n,
                        int32_t* nv, int32_t* nwork, int32_t* lst1, int32_t* lst0, float* hx,
                        float* hy, int32_t* ichos, float* pen, int32_t* ierr, int32_t* ncand,
                        int32_t* mxterm, int32_t* mxsize, float* best, int32_t* hist,
                        float* binw, float* texp, int32_t* isurv, Floors floors = Floors{});

}  // namespace boolsplit
