// The log-rank statistic of several passes at once, walking the sorted
// times once per group of passes, each pass in its own vector lane.
//
// What logrnk_ does not learn from the expression is fixed for a search:
// which sorted positions take part (weight not 0, time not negative), in
// what order the walk meets them, and after which of them a tie group
// closes (the next usable time differs or there is none, and the time is
// not 0). Those are computed once; a slot is a usable position, in walk
// order (longest time first). Per pass only the group of every slot
// changes, and the walk adds, slot by slot in logrnk_'s order, the slot's
// weight to the weight at risk of its group and its event weight to the
// group's events, closing a time exactly as logrnk_ does.
//
// The weights at risk are integers that logrnk_ sums in 64 bits; the walk
// sums them in doubles, which is exact while the absolute weights of all
// slots add up to less than 2^53 (`exact`). A close whose tie group holds
// no event changes nothing (it adds +0.0 to sums that started at +0.0) and
// is not visited.
//
// When every slot weighs 1 (and there are fewer than 2^26 slots), the
// machine counts the bits of vector lanes (machine_counts_lane_bits) and
// the two groups of every lane hold all slots between them (no slot
// screened out by a missing value), the AVX-512 walk visits only the
// closes with events: there nn is the number N of slots up to the close
// and d the number D of event slots in its tie group, both the same in
// every lane and known beforehand, and r1 is the bit count of the value-1
// group's words up to the close (an exact integer, whatever order it is
// counted in; r0 = N - r1). The floats take only logrnk_'s per-close
// operations, close after close in logrnk_'s order, the quotients by N
// from its known reciprocal (exact_quotient, the correctly rounded ones);
// the observed events are the value-1 group's event count up to the last
// close with events. Other passes take the slot walk.
#pragma once

#include <cstdint>

#include "core/work_arena.h"
#include "scoring/simd_dispatch.h"

namespace boolsplit {

struct LogRankSlots {
  int32_t slots = 0;
  int32_t words = 0;
  double* weight = nullptr;        // w of the slot's observation
  double* event_weight = nullptr;  // w when its event indicator is 1, else 0
  uint8_t* closes = nullptr;       // 1: a time with events closes after the slot
  bool exact = false;
  // The closes with events by word, for the walk that counts bits:
  bool unit = false;                 // every slot weighs 1, fewer than 2^26 slots
  uint64_t* counted_bits = nullptr;  // per word: event slots up to the last close with events
  int32_t* close_begin = nullptr;    // per word and one past: its first close
  uint64_t* close_prefix = nullptr;  // per close: the bits of its word up to its slot
  double* close_slots = nullptr;     // per close: the slots up to it, N
  double* close_inverse = nullptr;   // 1 / N rounded
  double* close_events = nullptr;    // the event slots of its tie group, D
  double* close_share = nullptr;     // (N - D) / (N - 1) rounded (0 for N = 1)

  void take_storage(WorkArena& arena, int32_t slot_count);
};

// Slots of the walk from logrnk_'s sorted arrays (order: observation
// numbers from 1, times: their times ascending), slot_obs (room for n)
// receiving each slot's observation from 0. Returns the number of slots.
int32_t logrank_slot_order(const int32_t* order, const float* times, const int32_t* wt,
                           int32_t n, int32_t* slot_obs);

// Weights, event weights, the closes and `exact` of the slots.
void build_logrank_slots(LogRankSlots& s, const int32_t* order, const float* times,
                         const int32_t* wt, const int32_t* event, int32_t n);

struct LogRankResult {
  int32_t ng0 = 0;
  int32_t ng1 = 0;
  float score = 0.0f;
  // the event weight of each group over the closed times, as logrnk_
  // counts it (clamped to 32 bits)
  int32_t events0 = 0;
  int32_t events1 = 0;
};

// q[j] = x[j] / b[j] correctly rounded, j < kLanes, from y[j] = 1 / b[j]
// correctly rounded, for whole numbers 0 <= x < 2^52 and 1 <= b < 2^50:
// the AVX-512 walk's quotients where the machine runs that walk (else a
// division), for the tests.
void exact_quotients(const double* x, const double* b, const double* y, double* q);

// The statistic of lanes 0..count-1 (at most kLanes; the group pointers
// of all kLanes lanes must be valid, out needs room for count results):
// lane j from the slot bitsets of its value-1 group group1[j] and value-0
// group group0[j]. Needs `exact`.
void logrank_lanes(const LogRankSlots& s, const uint64_t* const* group1,
                   const uint64_t* const* group0, int32_t count, LogRankResult* out,
                   KernelChoice kernels);

}  // namespace boolsplit
