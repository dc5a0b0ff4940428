// Scoring of the fast engine: the data of one search as slot bitsets, and
// the passes of the search scored kLanes at a time in vector lanes, each
// exactly as crnch_ or logrnk_ scores it (with the balance weight). A pass
// that names a member without bitsets, or log-rank data whose weights are
// too large for exact sums in doubles, is scored by the literal routine.
#pragma once

#include <cstdint>

#include "driver/search_frame.h"
#include "driver/search_state.h"
#include "core/term_list.h"
#include "core/work_arena.h"
#include "scoring/logrank_walk.h"
#include "scoring/observation_bitsets.h"
#include "scoring/ordered_group_sums.h"
#include "scoring/simd_dispatch.h"

namespace boolsplit {

// Asks for every `every`-th pass to be scored by the literal routine, the
// fallback path, beside passes in vector lanes (tests run it on whole
// searches); 0: the automatic choice.
void request_literal_scoring(int32_t every);

class BatchScorer {
 public:
  // Bytes of work area a search with these arguments needs, or 0 when its
  // bitsets would be out of proportion to its data (the engine then runs
  // the reference search instead).
  static int64_t work_bytes(const SearchArgs& args);

  // Builds the slots and bitsets of the search from the per-call arrays
  // (in survival mode also the sorted times, as logrnk_'s first call would
  // sort them). False when the work area is missing or too small.
  bool prepare(const SearchArgs& args, PerCallArrays& arrays);

  // Pass `lane` of the batch: its expression and transposition (expanded,
  // shifted numbering) and literal value. The lists must stay unchanged
  // until score().
  void classify(int32_t lane, const TermList& expr, const TermList& trans, int32_t lit);

  // Scores lanes 0..count-1; values[j] is the weighted score of lane j.
  void score(int32_t count, double* values);

 private:
  // Where the work area puts the pieces (slots as given).
  void lay_out(WorkArena& arena, int32_t n, int32_t slots, int32_t nvars, bool survival);
  double literal_score(int32_t lane);

  const SearchArgs* args_ = nullptr;
  PerCallArrays* arrays_ = nullptr;
  bool survival_ = false;

  int32_t* slot_obs_ = nullptr;
  ObservationBitsets bits_;
  RegressionSlots regression_;
  LogRankSlots walk_;
  uint64_t* groups_ = nullptr;  // two bitsets per lane

  struct Lane {
    const TermList* expr = nullptr;
    const TermList* trans = nullptr;
    int32_t lit = 0;
    bool literal = false;
  };
  Lane lanes_[kLanes];
  int64_t classified_ = 0;
};

}  // namespace boolsplit
