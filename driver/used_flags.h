// The used flags of the multiset matching of same2_ and idpart_: one mark
// per member position 1..10000 of the list searched (index 0 is position
// 1). Each test clears the part it uses before using it.
#pragma once

#include <cstdint>

#include "core/capacity.h"

namespace boolsplit {

extern int32_t used_flags[kMaxMembers];

}  // namespace boolsplit
