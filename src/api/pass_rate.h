// The rate at which a search scores passes on these data: the search of
// boolsplit_search on one thread, stopped after a short time, with the
// passes it scored and the seconds its engine ran (the frame's setup left
// out). A time estimate scaled from it follows whatever the scoring does.
#pragma once

#include <cstdint>

#include "boolsplit_search.h"

namespace boolsplit {

struct PassRate {
  int32_t status = 0;  // the search's (7 when the time ran out, or the caller's cancel flag)
  int64_t passes = 0;  // passes scored in that time
  double seconds = 0;  // the engine's time
};

// options as boolsplit_search takes them; threads, progress and the group
// are set aside (one thread, no progress calls); the cancel flag is read.
PassRate measure_pass_rate(const boolsplit_data* data, const boolsplit_options* options,
                           double seconds);

}  // namespace boolsplit
