// Scoring of the passes of a search kLanes at a time in vector lanes, each
// exactly as crnch_ or logrnk_ scores it (with the balance weight), from
// the data of the search as slot bitsets. A pass that names a member
// without bitsets, or log-rank data whose weights are too large for exact
// sums in doubles, is scored by the literal routine.
//
// ScoringData is built once per search and only read afterwards, so any
// number of PassBatch objects (one per thread) can score from it at once.
#pragma once

#include <cstdint>

#include "core/term_list.h"
#include "core/work_arena.h"
#include "scoring/group_totals.h"
#include "scoring/logrank_walk.h"
#include "scoring/observation_bitsets.h"
#include "scoring/ordered_group_sums.h"
#include "scoring/score_filter.h"
#include "scoring/simd_dispatch.h"

namespace boolsplit {

// The data of one search as the scoring routines take it.
struct ScoringInput {
  const int32_t* rowform = nullptr;  // row-form data
  int64_t stride = 0;                // its row stride
  int64_t rowform_len = 0;           // its elements
  const float* y = nullptr;          // n responses or times
  const int32_t* wt = nullptr;       // n weights
  const int32_t* events = nullptr;   // n event indicators (survival)
  int32_t n = 0;
  int32_t nv = 0;
  bool survival = false;
  float texp = 0.0f;
  // logrnk_'s sorted observations and times (survival): filled by
  // ScoringData::prepare as logrnk_'s first call of a search fills them.
  int32_t* order = nullptr;
  float* times = nullptr;
};

// How a search scores: the kernels, and every `literal_every`-th pass by
// the literal routine (the fallback path, which tests run on whole
// searches; 0 for none).
struct ScoringChoice {
  KernelChoice kernels;
  int32_t literal_every = 0;
};

class ScoringData {
 public:
  // Bytes of work area the data of a search needs, or 0 when its bitsets
  // would be out of proportion to the row form (the search then scores
  // every pass by the literal routines).
  static int64_t work_bytes(const ScoringInput& in);

  // Builds the slots and bitsets in the work area (in survival mode also
  // the sorted times, as logrnk_'s first call would sort them). False when
  // the work area is missing or too small.
  bool prepare(const ScoringInput& in, void* work, int64_t work_len);

  const ScoringInput& input() const { return in_; }
  int32_t words() const { return bits_.words; }

 private:
  friend class PassBatch;
  void lay_out(WorkArena& arena, int32_t n, int32_t slots, int32_t nvars, bool survival);

  ScoringInput in_;
  int32_t* slot_obs_ = nullptr;
  ObservationBitsets bits_;
  RegressionSlots regression_;
  FilterPlanes filter_;
  LogRankSlots walk_;
};

// The literal score of one pass (crnch_ or logrnk_ with the balance
// weight), the lists expanded and in shifted numbering; `plain_*` and the
// sums are the scratch of the call. totals, when given, receives what the
// score counted in each group.
struct LiteralScratch {
  int32_t expr[kMaxMembers];
  int32_t trans[kMaxMembers];
  double esum[kMaxTerms], tsum[kMaxTerms], essq[kMaxTerms], tssq[kMaxTerms];
};
double literal_pass_score(const ScoringInput& in, const TermList& expr, const TermList& trans,
                          int32_t lit, int32_t sorted, LiteralScratch& scratch,
                          GroupTotals* totals = nullptr);

// The waiting passes of one thread and their group bitsets.
class PassBatch {
 public:
  // Bytes of the group bitsets of one batch for the data.
  static int64_t group_bytes(const ScoringData& data);

  // A batch on prepared data, its group bitsets in `groups` (group_bytes).
  void begin(const ScoringData& data, ScoringChoice choice, uint64_t* groups);

  // Pass `lane` of the batch: its expression and transposition (expanded,
  // shifted numbering) and literal value. The lists must stay unchanged
  // until score().
  void classify(int32_t lane, const TermList& expr, const TermList& trans, int32_t lit);

  // Scores lanes 0..count-1; values[j] is the weighted score of lane j
  // and totals[j] (when totals is given) what it counted in each group,
  // as literal_pass_score counts them. With record bounds (set_bounds) a
  // sum-of-squares pass that the order-free filter decides gets, in place
  // of its exact value, the top of its interval, which the search records
  // exactly as it would the exact value; the ordered sums run for a batch
  // only when a pass in it is not decided.
  void score(int32_t count, double* values, GroupTotals* totals = nullptr);

  // The bounds the filter decides by (nullptr: no filter, every pass
  // exact, as for passes whose values the search keeps, such as the single
  // variables).
  void set_bounds(const RecordBounds* bounds) { bounds_ = bounds; }
  // How the passes since begin() were scored.
  const FilterCounts& counts() const { return counts_; }

 private:
  struct Lane {
    const TermList* expr = nullptr;
    const TermList* trans = nullptr;
    int32_t lit = 0;
    int32_t size = 0;  // model size
    bool literal = false;
  };

  // The filter on the vector lanes of a sum-of-squares batch; false when
  // some pass needs the ordered sums.
  bool filter_lanes(int32_t count, const uint64_t* const* first, const uint64_t* const* second,
                    double* values, GroupTotals* totals);

  const ScoringData* data_ = nullptr;
  ScoringChoice choice_;
  uint64_t* groups_ = nullptr;  // two bitsets per lane
  Lane lanes_[kLanes];
  int64_t classified_ = 0;
  const RecordBounds* bounds_ = nullptr;
  FilterCounts counts_;
  SplitScratch split_;
  LiteralScratch literal_;
};

}  // namespace boolsplit
