// dolum_: one whole search.
//
// Inputs: x (n x nv column-major, n x (nv+1) in survival mode), y (n),
// wt (n), n, nv, nwork, mxterm, mxsize (mxterm), texp, isurv; pen and ichos
// are read as well as written.
// Outputs: lst1, lst0 (kListLen each), hx, hy (20), ichos, pen, ierr,
// ncand, best, hist (2000), binw, as the status codes in boolsplit.h say.
// Work arrays: the six per-call arrays (PerCallArrays) and the engine's
// work area, allocated here and released at the single exit; the search's
// static tables.
//
// Statuses 5 (arguments unsafe) and 6 (allocation failed) leave every
// output but ierr as passed.
#include <algorithm>
#include <cstring>

#include "boolsplit.h"
#include "driver/argument_check.h"
#include "core/capacity.h"
#include "driver/row_form.h"
#include "driver/search_engine.h"
#include "driver/search_frame.h"

namespace boolsplit {

static void initialise_outputs(const SearchArgs& a) {
  *a.best = 0.0f;
  std::fill(a.hist, a.hist + kHistLen, 0);
  *a.ncand = 0;
}


void dolum_with_engine(SearchEngine engine, int32_t* x, float* y, int32_t* wt, int32_t* n,
                       int32_t* nv, int32_t* nwork, int32_t* lst1, int32_t* lst0, float* hx,
                       float* hy, int32_t* ichos, float* pen, int32_t* ierr, int32_t* ncand,
                       int32_t* mxterm, int32_t* mxsize, float* best, int32_t* hist, float* binw,
                       float* texp, int32_t* isurv) {
  if (!search_arguments_ok(*n, *nv, *nwork, *mxterm, mxsize)) {
    *ierr = 5;
    return;
  }
  SearchArgs args{x,     y,     wt,   *n,     *nv,   *nwork, lst1,  lst0,        hx,
                  hy,    ichos, pen,  ierr,   ncand, std::max(*mxterm, 1), mxsize,
                  best,  hist,  binw, *texp,  *isurv != 0};
  PerCallArrays arrays;
  const int64_t engine_bytes = engine.work_bytes != nullptr ? engine.work_bytes(args) : 0;
  if (!arrays.allocate(args.n, args.nv, args.nwork, engine_bytes)) {
    *ierr = 6;
    return;
  }
  *ierr = 0;
  dims_[0] = args.nv + kRowPad;
  copy_to_row_form(args.x, args.n, args.nv, arrays.rowform);
  if (args.survival) copy_event_column(args.x, args.n, args.nv, arrays.events);
  initialise_outputs(args);
  engine.run(args, arrays);
  arrays.release();
}

}  // namespace boolsplit

extern "C" BOOLSPLIT_API void dolum_(int32_t* x, float* y, int32_t* wt, int32_t* n, int32_t* nv,
                                     int32_t* nwork, int32_t* lst1, int32_t* lst0, float* hx,
                                     float* hy, int32_t* ichos, float* pen, int32_t* ierr,
                                     int32_t* ncand, int32_t* mxterm, int32_t* mxsize,
                                     float* best, int32_t* hist, float* binw, float* texp,
                                     int32_t* isurv) {
  boolsplit::dolum_with_engine(boolsplit::default_engine(), x, y, wt, n, nv, nwork, lst1, lst0,
                               hx, hy, ichos, pen, ierr, ncand, mxterm, mxsize, best, hist, binw,
                               texp, isurv);
}
