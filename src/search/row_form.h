#pragma once

#include <cstdint>

namespace boolsplit {

// Copies x (n x nv column-major) into row form: observation i, predictor j
// at position (i-1)(nv+10) + j (1-based). Indices are 64-bit.
void copy_to_row_form(const int32_t* x, int32_t n, int32_t nv, int32_t* rowform);

// Copies column nv+1 of x (the event indicators) into events(1..n). With a
// negative nv there is no such column and events are left as they are.
void copy_event_column(const int32_t* x, int32_t n, int32_t nv, int32_t* events);

}  // namespace boolsplit
