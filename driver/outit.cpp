// outit_: returns at once; reads and writes nothing.
#include "boolsplit.h"

extern "C" BOOLSPLIT_API void outit_(void) {}
