// The exported term algebra with its scratch as an argument: trans_ and
// expand_ pass the shared blocks wk1_ to wk4_, a search its own arrays.
// Arguments, contracts and statuses are the exported routines'.
#pragma once

#include <cstdint>

#include "algebra/algebra_scratch.h"

namespace boolsplit {

void transpose_list(const AlgebraScratch& wk, int32_t* n, int32_t* sizes, int32_t* mem,
                    int32_t* total, int32_t* nout, int32_t* sizesout, int32_t* memout,
                    int32_t* totout, int32_t* status);

void expand_list(const AlgebraScratch& wk, int32_t* n, int32_t* sizes, int32_t* mem,
                 int32_t* defcnt, int32_t* defsize, int32_t* defmem, int32_t* othcnt,
                 int32_t* othsize, int32_t* othmem, int32_t* map, int32_t* nout,
                 int32_t* sizesout, int32_t* memout, int32_t* totout, int32_t* status);

}  // namespace boolsplit
