// One definition set as the expansion reads it: column s (1..10) holds a
// term list with term t's size at sizes[(s-1) + 10(t-1)] and member m at
// members[(s-1) + 10(m-1)]. Shared by expand_ and the direct expansion so
// that both apply the same substitution rule.
#pragma once

#include <cstdint>

#include "core/capacity.h"

namespace boolsplit {

struct DefinitionColumns {
  const int32_t* counts;
  const int32_t* sizes;
  const int32_t* members;

  int32_t count(int32_t s) const { return counts[s - 1]; }
  int32_t size(int32_t s, int32_t t) const { return sizes[(s - 1) + kMaxDefs * (t - 1)]; }
  int32_t member(int32_t s, int32_t m) const { return members[(s - 1) + kMaxDefs * (m - 1)]; }

  // Column s defines v as v itself: v is then left as it is.
  bool defines_itself(int32_t s, int32_t v) const {
    return count(s) == 1 && size(s, 1) == 1 && member(s, 1) == v;
  }
};

// The column that replaces member v, or 0 when v stays as it is: members
// below 1 and map values outside 1..10 are ordinary variables.
inline int32_t column_for(int32_t v, const int32_t* map, const DefinitionColumns& defs) {
  if (v < 1) return 0;
  const int32_t s = map[v - 1];
  if (s < 1 || s > kMaxDefs || defs.defines_itself(s, v)) return 0;
  return s;
}

}  // namespace boolsplit
