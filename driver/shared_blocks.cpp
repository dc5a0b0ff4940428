// The exported shared blocks. Each is a single instance for the process:
// dims_ is written by dolum_ and read by the scoring routines, partix_ is
// the enumerator's walk state, wk1_ to wk4_ are the term algebra's scratch,
// and debug_ is reserved (never read or written).
#include "boolsplit.h"

extern "C" {
BOOLSPLIT_API int32_t dims_[1];
BOOLSPLIT_API boolsplit_partix partix_;
BOOLSPLIT_API int32_t wk1_[100];
BOOLSPLIT_API int32_t wk2_[10000];
BOOLSPLIT_API int32_t wk3_[100];
BOOLSPLIT_API int32_t wk4_[10000];
BOOLSPLIT_API unsigned char debug_[64];
}

static_assert(sizeof(boolsplit_partix) == 41 * sizeof(int32_t),
              "partix_ is 41 contiguous integers");
