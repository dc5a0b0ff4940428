// The context of one search: every table it uses, so that searches (and
// the threads of one search) run side by side without sharing anything but
// what they only read. The classic dolum_ runs on one context allocated at
// its entry; the exported building blocks keep their shared blocks.
#pragma once

#include <cstdint>
#include <memory>

#include "algebra/algebra_scratch.h"
#include "algebra/expansion_memo.h"
#include "algebra/identity.h"
#include "core/capacity.h"
#include "core/term_list.h"
#include "search/process_group.h"
#include "search/search_frame.h"
#include "search/search_state.h"
#include "enumerate/term_set_walk.h"
#include "scoring/batch_scorer.h"

namespace boolsplit {

// trans_'s and expand_'s argument lists.
using TransposeRoutine = void (*)(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                  int32_t*, int32_t*, int32_t*);
using ExpandRoutine = void (*)(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                               int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                               int32_t*, int32_t*, int32_t*);

// Switches that change how a search computes, never what it returns
// (tests set them to reach every path); the stand-ins replace the term
// algebra of both engines, so a test can make it fail.
struct SearchOptions {
  bool baseline_kernels = false;      // the baseline vector kernels even where AVX2 runs
  KernelVariant widest_kernels = kWidestKernelVariant;  // and never wider ones than these
  int32_t literal_scoring_every = 0;  // every n-th pass by the literal routine (0: none)
  // The order-free filter of the sum-of-squares passes (score_filter.h):
  // off, every pass of the vector lanes is scored by the ordered sums.
  bool order_free_filter = true;
  // Where the search leaves its filter counts at the end (tests), or nullptr.
  FilterCounts* filter_counts = nullptr;
  TransposeRoutine trans_stand_in = nullptr;
  ExpandRoutine expand_stand_in = nullptr;

  // The fast engine's threads (0: one per core); a progress call on the
  // calling thread (a nonzero return stops the search) and a flag another
  // thread may set to stop it, which both engines honour
  // (search_control.h).
  int32_t threads = 1;
  int32_t (*progress)(void* user, int32_t step, int64_t done, int64_t planned) = nullptr;
  void* progress_user = nullptr;
  const int32_t* cancel = nullptr;
  // Above 0: the search stops as at the cancel flag once it has run this
  // long (the timed start of a search that measures its rate of passes,
  // measure_pass_rate of the interface).
  double stop_after_seconds = 0.0;
  // Other processes sharing the search (nullptr: this process alone).
  ProcessGroup* group = nullptr;

  // The vector kernels of the search's scoring.
  KernelChoice kernels() const { return KernelChoice::automatic(baseline_kernels, widest_kernels); }
};

// A pass whose score is still to come (pass_batcher.h).
struct WaitingPass {
  int32_t lit = 0;
  int32_t size = 0;
  bool single_variable = false;
  TermList expr;  // shifted numbering, expanded
  TermList trans;
};

// What one thread of a search works in.
struct SearchWorker {
  AlgebraArrays algebra;
  // The fast engine's expansions of the candidate and of its transposition
  // by literal value, kept for the next candidate of the walk; cleared
  // where a run of candidates starts (a shape on one thread, a chunk), so
  // what is reused never depends on how the walk was cut. Made when a
  // thread first expands (step 2 on; about 1 MB, so a search that ends in
  // step 1, or a thread that never expands, does not pay for it); without
  // it (no memory) the expansions run without reuse, with the same lists.
  struct Expansions {
    ExpansionMemo expr[2];
    ExpansionMemo trans[2];
  };
  std::unique_ptr<Expansions> expansions;
  TermSetWalk walk;          // the reduced walk (reference engine)
  int32_t candidate[kMaxMembers];  // plain numbering, as the enumerator writes it
  int32_t shifted[kMaxMembers];    // the same + 1
  TermList raw_trans;              // the transposition, shifted
  TermList expr;                   // the lists of a pass scored at once
  TermList trans;
  WaitingPass waiting[kLanes];     // the passes in the batch's lanes
  int32_t waiting_count = 0;
  PassBatch batch;
  LiteralScratch literal;
};

struct SearchContext {
  SearchOptions options;
  SearchState state;
  UsedFlags used;
  ScoringInput input;   // the data as the scoring routines take it
  ScoringData scoring;  // its bitsets (fast engine)
  int32_t* map = nullptr;  // the derived-variable map (a per-call array)
  SearchWorker worker;
};

}  // namespace boolsplit
