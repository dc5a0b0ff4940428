// The shared blocks of the data model: dims_ (the row stride of the
// row-form data, written by dolum_ and read by the exported scoring
// routines) and debug_ (reserved: never read or written). The enumerator's
// partix_ is defined beside parti_, the term algebra's wk1_ to wk4_ beside
// reduce_.
#include "boolsplit.h"

extern "C" {
BOOLSPLIT_API int32_t dims_[1];
BOOLSPLIT_API unsigned char debug_[64];
}
