// Temporary: the search loop lands next.
#include "driver/search_engine.h"
namespace boolsplit {
static void no_search(const SearchArgs&, PerCallArrays&) {}
SearchEngine default_engine() { return no_search; }
}  // namespace boolsplit
