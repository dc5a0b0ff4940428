// A term list held by the search: term count, total members, sizes and
// members (shifted numbering unless said otherwise).
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/capacity.h"

namespace boolsplit {

struct TermList {
  int32_t count = 0;
  int32_t total = 0;
  int32_t sizes[kMaxTerms];
  int32_t members[kMaxMembers];
};

// Total members of a list as its sizes give it, kept within the member
// capacity. A routine that failed may not have written its own total, so
// the search copies and scores what the sizes describe.
inline int32_t members_named(int32_t count, const int32_t* sizes) {
  int64_t total = 0;
  for (int32_t t = 0; t < std::min(count, kMaxTerms); ++t) total += std::max(sizes[t], 0);
  return static_cast<int32_t>(std::min<int64_t>(total, kMaxMembers));
}

// Copies count, sizes and the first `total` members (the block copy of the
// search; the same rule as exchng_).
inline void assign_list(TermList& to, int32_t count, const int32_t* sizes, const int32_t* members) {
  to.count = std::min(count, kMaxTerms);
  to.total = 0;
  if (to.count <= 0) return;
  std::copy(sizes, sizes + to.count, to.sizes);
  to.total = members_named(to.count, sizes);
  std::copy(members, members + to.total, to.members);
}

inline void assign_list(TermList& to, const TermList& from) {
  assign_list(to, from.count, from.sizes, from.members);
}

}  // namespace boolsplit
