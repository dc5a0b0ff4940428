// dolum_: one whole search.
//
// Inputs: x (n x nv column-major, n x (nv+1) in survival mode), y (n),
// wt (n), n, nv, nwork, mxterm, mxsize (mxterm), texp, isurv; pen and ichos
// are read as well as written.
// Outputs: lst1, lst0 (kListLen each), hx, hy (20), ichos, pen, ierr,
// ncand, best, hist (2000), binw, as the status codes in boolsplit.h say;
// dims_ (the row stride).
// Work arrays: the search context, the six per-call arrays
// (PerCallArrays) and the engine's work area, allocated here and released
// at the single exit. dolum_ runs the fast engine on the calling thread
// alone (it starts no thread), whose outputs are the reference engine's
// bit for bit (tests/test_engine_equivalence.cpp).
//
// Statuses 5 (arguments unsafe) and 6 (allocation failed) leave every
// output but ierr as passed.
#include <algorithm>
#include <memory>
#include <new>

#include "boolsplit.h"
#include "core/capacity.h"
#include "search/argument_check.h"
#include "search/row_form.h"
#include "search/search_engine.h"
#include "search/search_frame.h"

namespace boolsplit {
namespace {

void initialise_outputs(const SearchArgs& a) {
  *a.best = 0.0f;
  std::fill(a.hist, a.hist + kHistLen, 0);
  *a.ncand = 0;
}

// The data as the scoring routines of the search take it.
ScoringInput scoring_input(const SearchArgs& a, const PerCallArrays& arrays) {
  ScoringInput in;
  in.rowform = arrays.rowform;
  in.stride = int64_t{a.nv} + kRowPad;
  in.rowform_len = arrays.rowform_len;
  in.y = a.y;
  in.wt = a.wt;
  in.events = arrays.events;
  in.n = a.n;
  in.nv = a.nv;
  in.survival = a.survival;
  in.texp = a.texp;
  in.order = arrays.order;
  in.times = arrays.times;
  return in;
}

}  // namespace

void run_on_frame(SearchEngine engine, SearchContext& ctx, const SearchArgs& args,
                  PerCallArrays& arrays) {
  *args.ierr = 0;
  initialise_outputs(args);
  ctx.input = scoring_input(args, arrays);
  ctx.map = arrays.map;
  engine.run(ctx, args, arrays);
}

void search_with_engine(SearchEngine engine, const SearchOptions& options,
                        int32_t* stride_block, int32_t* x, float* y, int32_t* wt, int32_t* n,
                        int32_t* nv, int32_t* nwork, int32_t* lst1, int32_t* lst0, float* hx,
                        float* hy, int32_t* ichos, float* pen, int32_t* ierr, int32_t* ncand,
                        int32_t* mxterm, int32_t* mxsize, float* best, int32_t* hist,
                        float* binw, float* texp, int32_t* isurv, Floors floors) {
  if (!search_arguments_ok(*n, *nv, *nwork, *mxterm, mxsize)) {
    *ierr = 5;
    return;
  }
  SearchArgs args{x,     y,     wt,   *n,     *nv,   *nwork, lst1,  lst0,        hx,
                  hy,    ichos, pen,  ierr,   ncand, std::max(*mxterm, 1), mxsize,
                  best,  hist,  binw, *texp,  *isurv != 0, floors};
  std::unique_ptr<SearchContext> ctx(new (std::nothrow) SearchContext());
  PerCallArrays arrays;
  const int64_t engine_bytes = engine.work_bytes != nullptr ? engine.work_bytes(args) : 0;
  if (ctx == nullptr || !arrays.allocate(args.n, args.nv, args.nwork, engine_bytes)) {
    *ierr = 6;
    return;
  }
  if (stride_block != nullptr) *stride_block = args.nv + kRowPad;
  copy_to_row_form(args.x, args.n, args.nv, arrays.rowform);
  if (args.survival) copy_event_column(args.x, args.n, args.nv, arrays.events);
  ctx->options = options;
  run_on_frame(engine, *ctx, args, arrays);
  arrays.release();
}

}  // namespace boolsplit

extern "C" BOOLSPLIT_API void dolum_(int32_t* x, float* y, int32_t* wt, int32_t* n, int32_t* nv,
                                     int32_t* nwork, int32_t* lst1, int32_t* lst0, float* hx,
                                     float* hy, int32_t* ichos, float* pen, int32_t* ierr,
                                     int32_t* ncand, int32_t* mxterm, int32_t* mxsize,
                                     float* best, int32_t* hist, float* binw, float* texp,
                                     int32_t* isurv) {
  boolsplit::search_with_engine(boolsplit::single_thread_engine(), boolsplit::SearchOptions{},
                                dims_, x, y, wt, n, nv, nwork, lst1, lst0, hx, hy, ichos, pen,
                                ierr, ncand, mxterm, mxsize, best, hist, binw, texp, isurv);
}
