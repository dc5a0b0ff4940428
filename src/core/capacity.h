// Fixed capacities of the library, as C++ constants. The values live in
// include/boolsplit.h so that hosts size their buffers from the same place.
#pragma once

#include <cstdint>

#include "boolsplit.h"

namespace boolsplit {

constexpr int32_t kMaxTerms = BOOLSPLIT_MAX_TERMS;
constexpr int32_t kMaxMembers = BOOLSPLIT_MAX_MEMBERS;
constexpr int32_t kMaxShape = BOOLSPLIT_MAX_SHAPE;
constexpr int32_t kMaxSteps = BOOLSPLIT_MAX_STEPS;
constexpr int32_t kMaxDefs = BOOLSPLIT_MAX_DEFS;
constexpr int32_t kMaxModel = BOOLSPLIT_MAX_MODEL;
constexpr int32_t kSizeSlots = BOOLSPLIT_SIZE_SLOTS;
constexpr int32_t kHistBins = BOOLSPLIT_HIST_BINS;
constexpr int32_t kHistLen = BOOLSPLIT_HIST_LEN;
constexpr int32_t kMaxChoices = BOOLSPLIT_MAX_CHOICES;
constexpr int32_t kListLen = BOOLSPLIT_LIST_LEN;
constexpr int32_t kRowPad = BOOLSPLIT_ROW_PAD;
constexpr int32_t kInt32Max = 2147483647;

}  // namespace boolsplit
