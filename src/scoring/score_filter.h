// The order-free filter of the sum-of-squares score: for a pass whose two
// groups are given as slot bitsets, an interval that holds the float score
// the ordered sums (dtaloo_'s order, ordered_group_sums.h) would give,
// computed without those sums, and the test of whether the interval
// already decides everything the search records of the pass.
//
// The group sums come from bit planes of the slots' increments a = w*y
// rounded to a fixed-point grid: the grid sum of a group is an exact
// integer, its popcounts against the planes times the planes' values, in
// any order. The distance from it to the ordered double sum (the grid's
// rounding, the additions' roundings) is bounded once per search, and
// score_interval carries the bound through the score formula (derivation
// beside it in score_filter.cpp). The sums of squares b = y*a cancel in
// the score but for roundings, so only a bound on their size is needed.
//
// What a search records of a pass (search_state.h) depends on its value
// only through its histogram bin and whether it reaches the best of its
// size or the running best; a pass whose whole interval lies in one bin
// and below both bests is recorded the same whatever its exact value, so
// the ordered kernel runs only for the others.
#pragma once

#include <cstdint>

#include "core/capacity.h"
#include "core/work_arena.h"
#include "scoring/ordered_group_sums.h"
#include "scoring/simd_dispatch.h"

namespace boolsplit {

// Planes of the grid values of one search's slots.
struct FilterPlanes {
  static constexpr int32_t kValuePlanes = 24;  // two's complement, the top one negative

  bool usable = false;  // finite data of bounded size: the bounds below hold
  bool vector_popcounts = false;  // the machine counts bits in vector lanes
  int32_t words = 0;
  int32_t slots = 0;
  uint64_t* value_bits = nullptr;  // kValuePlanes planes of `words` words
  // The slots whose a or b is not finite (NaN or infinite responses): a
  // group holding one is not bounded; the others leave them out.
  uint64_t* unbounded_bits = nullptr;
  bool any_unbounded = false;
  double quantum = 0.0;            // the grid step, a power of two
  int64_t total_units = 0;         // grid values summed over every slot
  double residual = 0.0;           // bounds sum |a - quantum * grid value| over every slot
  double abs_a = 0.0;              // bounds sum |a| over every slot
  double abs_b = 0.0;              // bounds sum |b| over every slot

  void take_storage(WorkArena& arena, int32_t slot_count);
};

// The planes from the slots' increments (build_regression_slots first).
void build_filter_planes(FilterPlanes& f, const RegressionSlots& r);

// What the filter knows of one pass's groups: exact weighted counts (as
// the ordered kernels count them), plain slot counts and grid sums.
struct GridTally {
  int64_t count[2] = {0, 0};  // [0] expression group, [1] transposition group
  int64_t slots[2] = {0, 0};
  int64_t units[2] = {0, 0};
  bool unbounded = false;  // a group holds a slot of unbounded value
};

// The tallies of lanes 0..count-1 (group bitsets as split_slots writes
// them; a lane with skip[j] set is left as it is).
void grid_tally_lanes(const RegressionSlots& r, const FilterPlanes& f,
                      const uint64_t* const* expr_group, const uint64_t* const* trans_group,
                      const bool* skip, int32_t count, GridTally* out, KernelChoice kernels);

// The float score of a pass lies in [lo, hi]; `exact` when that leaves
// one float (bit for bit): the counts alone decide the score (an empty
// group), or both ends are one nonzero float (at zero the interval leaves
// the sign open). False when the data or the counts are outside what the
// bound covers.
struct ScoreInterval {
  float lo = 0.0f;
  float hi = 0.0f;
  bool exact = false;
  int32_t nexp = 0;
  int32_t ntrn = 0;
};
bool score_interval(const FilterPlanes& f, const GridTally& t, ScoreInterval& out);

// Histogram bin 1..kHistBins of a value (score after the balance weight)
// for bin width binw; monotone in the value for binw > 0 (NaN: bin 1).
int32_t histogram_bin(double value, float binw);

// What the recording side of a search decides a pass by, as it stands (or
// lower: a stale best only sends more passes to the ordered kernel). The
// pointers stay valid while the batch scores with them.
struct RecordBounds {
  const float* binw = nullptr;
  const float* working_pen = nullptr;
  const float* running_best = nullptr;
  const float* size_best = nullptr;  // index 1..kMaxModel
};

// True when every value in [lo, hi] of a pass of model size `size` falls
// in one histogram bin and takes neither the size's best (a higher value
// takes it) nor the running best (a penalised value at least as high
// takes it).
bool decided_by_bounds(const RecordBounds& b, int32_t size, double lo, double hi);

// Test counts of a search's scoring: the passes of the vector lanes; of
// them those the filter decided, those it could not decide, those it could
// not bound (data or counts outside the bound), and those scored by an
// ordered kernel (the sums in dtaloo_'s order, or the log-rank walk).
struct FilterCounts {
  int64_t lanes = 0;
  int64_t decided = 0;
  int64_t undecided = 0;
  int64_t fallback = 0;
  int64_t ordered = 0;

  void add(const FilterCounts& o) {
    lanes += o.lanes;
    decided += o.decided;
    undecided += o.undecided;
    fallback += o.fallback;
    ordered += o.ordered;
  }
};

}  // namespace boolsplit
