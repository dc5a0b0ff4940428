// Row-form copy of the data matrix and the event column.
// Inputs: x, n x nv column-major (n x (nv+1) in survival mode).
// Outputs: rowform (at least (n-1)(nv+10) + nv), events (n).
#include "driver/row_form.h"

#include <algorithm>

#include "core/capacity.h"

namespace boolsplit {

void copy_to_row_form(const int32_t* x, int32_t n, int32_t nv, int32_t* rowform) {
  const int64_t stride = int64_t{nv} + kRowPad;
  for (int64_t i = 0; i < n; ++i) {
    for (int64_t j = 0; j < nv; ++j) rowform[i * stride + j] = x[i + int64_t{n} * j];
  }
}

void copy_event_column(const int32_t* x, int32_t n, int32_t nv, int32_t* events) {
  if (n < 1 || nv < 0) return;
  const int32_t* column = x + int64_t{n} * nv;
  std::copy(column, column + n, events);
}

}  // namespace boolsplit
