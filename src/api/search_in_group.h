// boolsplit_search with other processes sharing the work (the MPI
// launcher's entry): every process calls it with the same data and
// options and its own group; the root's result is the search's, the
// others' results are to be freed unread.
#pragma once

#include <cstdint>

#include "boolsplit_search.h"
#include "search/process_group.h"

namespace boolsplit {

int32_t search_in_group(const boolsplit_data* data, const boolsplit_options* options,
                        ProcessGroup* group, boolsplit_result** result);

}  // namespace boolsplit
