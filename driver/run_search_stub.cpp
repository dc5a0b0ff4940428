// Temporary: the search loop lands next.
#include "driver/search_frame.h"
namespace boolsplit {
void run_search(const SearchArgs&, PerCallArrays&) {}
}
