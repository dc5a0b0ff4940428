// The scratch of the term algebra. The exported routines reduce_, trans_
// and expand_ work in the shared blocks wk1_ to wk4_; a search hands the
// same routines arrays of its own (AlgebraArrays), so searches side by side
// share nothing.
#pragma once

#include <cstdint>

#include "core/capacity.h"

namespace boolsplit {

// Where the four work blocks are: wk1 and wk3 hold kMaxTerms integers, wk2
// and wk4 kMaxMembers.
struct AlgebraScratch {
  int32_t* wk1;
  int32_t* wk2;
  int32_t* wk3;
  int32_t* wk4;
};

// The exported shared blocks wk1_ to wk4_.
AlgebraScratch shared_algebra_blocks();

// A term list as the expansion's passes read it.
struct PassList {
  int32_t count = 0;
  int32_t sizes[kMaxTerms];
  int32_t members[kMaxMembers];
};

// Work blocks of one search (or one thread of it).
struct AlgebraArrays {
  int32_t wk1[kMaxTerms];
  int32_t wk2[kMaxMembers];
  int32_t wk3[kMaxTerms];
  int32_t wk4[kMaxMembers];
  PassList direct_pass;  // the direct expansion's current list

  AlgebraScratch scratch() { return AlgebraScratch{wk1, wk2, wk3, wk4}; }
};

}  // namespace boolsplit
