// Which engine dolum_ runs: the fast engine, whose outputs are the
// reference engine's bit for bit (tests/test_engine_equivalence.cpp).
#include "driver/search_engine.h"

namespace boolsplit {

SearchEngine default_engine() { return fast_engine(); }

}  // namespace boolsplit
