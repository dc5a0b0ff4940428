// The data of one search as packed bitsets over observation slots, built
// once per search, and the split of the slots by an expression (and its
// transposition) with the term rule of the scoring routines.
//
// A slot is an observation that can enter a group: weight not 0 and
// response not negative (a NaN response is not negative). The caller
// chooses their order (observation order for the sum-of-squares score,
// the log-rank walk's order for survival). Every variable v of 1..nvars
// (plain numbering; nvars may include the derived variable's column, whose
// row-form position is padding) has three bitsets:
//   satisfies literal 0: value is neither 1 nor -1
//   satisfies literal 1: value is neither 0 nor -1
//   missing:             value is -1
// so a term with literal value l is satisfied where every member satisfies
// l, and the missing-value screen is the union of the members' missing sets.
#pragma once

#include <cstdint>

#include "core/capacity.h"
#include "core/work_arena.h"
#include "scoring/simd_dispatch.h"
#include "scoring/term_rule.h"

namespace boolsplit {

struct ObservationBitsets {
  int32_t slots = 0;
  int32_t words = 0;       // 64-bit words per bitset: (slots + 63) / 64
  int32_t nvars = 0;       // variables 1..nvars
  uint64_t* rows = nullptr;        // 3 bitsets per variable
  uint8_t* any_missing = nullptr;  // per variable: its missing set is not empty
  uint64_t* all = nullptr;         // every slot
  int64_t* by_row = nullptr;       // the slots in row order while the bitsets are built

  const uint64_t* satisfies(int32_t v, int32_t lit) const {
    return rows + (int64_t{v - 1} * 3 + lit) * words;
  }
  const uint64_t* missing(int32_t v) const { return rows + (int64_t{v - 1} * 3 + 2) * words; }

  // Takes the storage for `slots` slots and `nvars` variables.
  void take_storage(WorkArena& arena, int32_t slot_count, int32_t var_count);
};

// Fills the bitsets: slot s is observation slot_obs[s] (counted from 0) of
// the row-form data with the given stride; variable v is read at row
// position v (v <= stride).
void build_observation_bitsets(ObservationBitsets& b, const int32_t* rowform, int64_t stride,
                               const int32_t* slot_obs);

// The satisfies-rows of a list's members in member order, with the term
// lengths; the missing rows of its members that have missing values.
struct ListRows {
  const uint64_t* sat[kMaxMembers];
  int32_t length[kMaxTerms];
  int32_t terms = 0;
  const uint64_t* miss[kMaxMembers];
  int32_t nmiss = 0;
};

// What split_slots gathers for one pass: the rows of both lists.
struct SplitScratch {
  ListRows expr;
  ListRows trans;
};

// The split of the slots by one pass, with the term rule of dtaloo_ and
// logrnk_ (missing-value screen on the expression):
//   first:  slots where the expression is true (not screened, some term
//           satisfied with literal value lit); none when expr.count <= 0
//   second: with a transposition, the slots where the expression is not
//           true, not screened, and some transposition term is satisfied
//           with literal value 1 - lit; without one (trans == nullptr), the
//           slots where the expression is false (for expr.count <= 0 every
//           slot, unscreened)
// Returns false, writing nothing, when a member lies outside 1..nvars.
// The kernels choose the width of the word operations (the same bits).
bool split_slots(const ObservationBitsets& b, const ScoredList& expr, const ScoredList* trans,
                 int32_t lit, uint64_t* first, uint64_t* second, SplitScratch& scratch,
                 KernelChoice kernels = KernelChoice());

}  // namespace boolsplit
