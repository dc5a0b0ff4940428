// The tallies of the sum-of-squares score for several passes at once: per
// pass, the weighted count, sum and sum of squares of the expression-true
// and the transposition-true group, from their slot bitsets.
//
// The sums are those of dtaloo_ bit for bit: a = w*y and b = y*a of each
// slot (the response widened to 64 bits) are added in slot order, that is
// observation order, to the sum of the slot's group. A slot outside a
// group adds +0.0, which leaves a sum that started at +0.0 unchanged, so
// every pass runs in its own vector lane over all slots. The counts are
// exact 64-bit sums of the weights, order free: popcounts of the group
// against each bit plane of the weights.
#pragma once

#include <cstdint>

#include "core/work_arena.h"
#include "scoring/simd_dispatch.h"

namespace boolsplit {

struct GroupTally {
  int64_t count = 0;
  double sum = 0.0;
  double ssq = 0.0;
};

struct SplitTally {
  GroupTally expr;
  GroupTally trans;
};

// Per-slot increments and the weight planes of one search.
struct RegressionSlots {
  int32_t slots = 0;
  int32_t words = 0;
  double* a = nullptr;
  double* b = nullptr;
  // weight of a slot = sum over the planes p holding it of value[p]
  int32_t planes = 0;
  uint64_t* plane_bits = nullptr;  // 32 planes of `words` words
  int64_t value[32];

  void take_storage(WorkArena& arena, int32_t slot_count);
};

// Slots of the sum-of-squares score: the observations (from 0) with weight
// not 0 and response not negative, in observation order. Returns their
// number; slot_obs needs room for n.
int32_t regression_slot_order(const float* y, const int32_t* wt, int32_t n, int32_t* slot_obs);

// Increments and weight planes of the slots.
void build_regression_slots(RegressionSlots& r, const float* y, const int32_t* wt,
                            const int32_t* slot_obs);

// Tallies of kLanes passes: lane j from the slot bitsets expr_group[j] and
// trans_group[j] (`words` words each, as split_slots writes them).
void tally_split_lanes(const RegressionSlots& r, const uint64_t* const* expr_group,
                       const uint64_t* const* trans_group, SplitTally* out,
                       KernelChoice kernels);

// crnch_'s score from the two group tallies, with its group counts
// (clamped to 32 bits as crnch_ stores them).
float sum_of_squares_score(const SplitTally& t, int32_t& nexp, int32_t& ntrn);

}  // namespace boolsplit
