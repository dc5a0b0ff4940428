// Which engine dolum_ runs.
#include "driver/search_engine.h"

namespace boolsplit {

SearchEngine default_engine() { return run_reference_search; }

}  // namespace boolsplit
