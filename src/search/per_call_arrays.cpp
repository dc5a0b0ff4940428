// The six per-call arrays of dolum_ and the engine's work area: allocated
// at entry in a fixed order, released at the single exit, the last
// allocated first.
//
// The row-form array holds max(nwork, n x (nv + 10)) integers and is
// zero-filled: the ten padding positions after each row are never written
// by the copy, and a list that still names the derived variable after a
// failed expansion reads position nv + 1 of a row. Zero-filling keeps that
// read inside the array and defined.
#include <algorithm>
#include <cstdlib>

#include "core/capacity.h"
#include "search/row_form.h"
#include "search/search_frame.h"

namespace boolsplit {

template <class T>
static bool allocate_zeroed(T*& p, int64_t count) {
  p = nullptr;
  if (count <= 0) return true;
  p = static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
  return p != nullptr;
}

bool PerCallArrays::allocate(int32_t n, int32_t nv, int32_t nwork, int64_t engine_bytes) {
  const int64_t rows = std::max<int64_t>(n, 0);
  const int64_t stride = int64_t{nv} + kRowPad;
  rowform_len = std::max<int64_t>(nwork, rows * std::max<int64_t>(stride, 0));
  const bool ok = allocate_zeroed(events, n) && allocate_zeroed(rowform, rowform_len) &&
                  allocate_zeroed(single_scores, nv) && allocate_zeroed(order, n) &&
                  allocate_zeroed(map, int64_t{nv} + 2) && allocate_zeroed(times, n) &&
                  allocate_zeroed(engine_work, engine_bytes);
  engine_work_len = ok ? std::max<int64_t>(engine_bytes, 0) : 0;
  if (!ok) release();
  return ok;
}

void PerCallArrays::release() {
  std::free(engine_work);
  std::free(times);
  std::free(map);
  std::free(order);
  std::free(single_scores);
  std::free(rowform);
  std::free(events);
  engine_work = nullptr;
  engine_work_len = 0;
  times = nullptr;
  map = nullptr;
  order = nullptr;
  single_scores = nullptr;
  rowform = nullptr;
  events = nullptr;
}

}  // namespace boolsplit

// Row-form copy of the data matrix and the event column.
// Inputs: x, n x nv column-major (n x (nv+1) in survival mode).
// Outputs: rowform (at least (n-1)(nv+10) + nv), events (n).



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
