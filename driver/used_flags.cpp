// Static storage of the used flags (see used_flags.h). One instance per
// process: no two matching tests may run at the same time.
#include "driver/used_flags.h"

namespace boolsplit {

int32_t used_flags[kMaxMembers];

}  // namespace boolsplit
