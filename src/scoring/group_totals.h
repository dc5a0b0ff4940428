// What the score of a pass counted in each of its two groups: the weight
// of the observations it placed there and, in survival mode, the weight
// of their events that entered the log-rank sums. An event at time 0
// enters no sum (no time closes at 0), so it is not counted. Regression
// counts no events (both 0).
//
// Every scoring path fills these from the same integer sums the score
// itself uses (clamped to 32 bits as the group counts are stored), so a
// test on them gives the same answer whichever path scored the pass.
#pragma once

#include <cstdint>

namespace boolsplit {

struct GroupTotals {
  // regression: [0] the expression-true group, [1] the transposition-true
  // group; survival: [0] the value-0 group, [1] the value-1 group
  int32_t weight[2] = {0, 0};
  int32_t events[2] = {0, 0};
};

}  // namespace boolsplit
