// The re-entrant search (include/boolsplit_search.h): the data as a host
// holds them, put into the frame of a search (row form, events, weights),
// the parallel engine on a context of its own, and a result object that
// keeps every output.
//
// Inputs:  boolsplit_data (x n x nv int8, y, event, weights), options.
// Outputs: a boolsplit_result (api/search_result.h), freed by the caller;
//          its getters are in search_results.cpp.
// Work:    the context, the per-call arrays and the engine's work area,
//          allocated here and released before returning.
#include "boolsplit_search.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/capacity.h"
#include "search/argument_check.h"
#include "search/search_engine.h"
#include "api/pass_rate.h"
#include "api/search_in_group.h"
#include "api/search_result.h"
#include "api/search_rules.h"
#include "search/small_routines.h"

namespace boolsplit {

// Turns a host's compact arrays into one run of the parallel engine and keeps what comes out. The
// input is checked first, so a refused call ends with status 5 and a message before the work
// arrays are allocated. search() then builds arguments that point partly into the result object
// itself, fills the row-form frame, runs the engine and copies counts and models out of the
// context, which dies on return. search_in_group() wraps this for hosts and turns exceptions into
// status 6, while measure_pass_rate() takes the same path under a time limit.
std::string data_problem(const boolsplit_data* d, const boolsplit_options* o) {
  if (d == nullptr) return "no data given";
  if (o == nullptr) return "no options given";
  if (d->n < 0 || d->nv < 0) return "the numbers of observations and predictors must not be negative";
  if (d->n > 0 && d->y == nullptr) return "no responses given";
  if (d->n > 0 && d->nv > 0 && d->x == nullptr) return "no predictors given";
  if (o->survival != 0 && d->n > 0 && d->event == nullptr) return "no event indicators given";
  // The first problem found is the one reported. The bound on max_terms must hold before search()
  // runs on, because it copies that many entries of max_sizes into a fixed array.
  std::string problem = max_terms_problem(o->max_terms);
  if (problem.empty()) problem = penalty_problem(o->penalty);
  if (problem.empty()) problem = balance_problem(o->balance);
  if (!problem.empty()) return problem;
  if (o->min_group < 0) {
    return "min_group must be 0 (no floor) or more, not " + std::to_string(o->min_group);
  }
  if (o->min_events < 0) {
    return "min_events must be 0 (no floor) or more, not " + std::to_string(o->min_events);
  }
  return negative_weight_problem(d->weights, d->n);
}

namespace {

// Row form and events of the frame from the host's compact data.
void fill_frame(const boolsplit_data& d, bool survival, PerCallArrays& arrays) {
  // Value i of predictor j moves from x[n * j + i] to rowform[i * stride + j]; with nv = 10, rows
  // start 10 + kRowPad cells apart. The 64-bit stride keeps the index products from overflowing 32
  // bits.
  const int64_t stride = int64_t{d.nv} + kRowPad;
  for (int64_t j = 0; j < d.nv; ++j) {
    const int8_t* column = d.x + int64_t{d.n} * j;
    for (int64_t i = 0; i < d.n; ++i) arrays.rowform[i * stride + j] = column[i];
  }
  if (survival) {
    for (int64_t i = 0; i < d.n; ++i) arrays.events[i] = d.event[i];
  }
}

// The host's progress callback behind a guard: an exception it throws
// stops here, before it could unwind through the engine and its threads,
// and the search ends as cancelled. Called on the searching thread only.
struct GuardedProgress {
  boolsplit_progress_fn fn = nullptr;
  void* user = nullptr;
  bool threw = false;

  static int32_t call(void* self, int32_t step, int64_t done, int64_t planned) {
    GuardedProgress* g = static_cast<GuardedProgress*>(self);
    // After one exception the host is not called again; every later call just repeats the request
    // to stop.
    if (g->threw) return 1;
    try {
      return g->fn(g->user, step, done, planned);
    } catch (...) {
      g->threw = true;
      return 1;
    }
  }
};

void keep_models(boolsplit_result& r, const SearchState& st) {
  for (int32_t s = 1; s <= kMaxModel; ++s) {
    // A score of 0 or less means that no model of this size was found, and its lists then stay
    // empty.
    r.has_size[s] = st.size_score[s] > 0.0f;
    if (!r.has_size[s]) continue;
    r.size_score[s] = st.size_score[s];
    // size_lit tells which way round the two stored expressions go: at 1, size_expr becomes lst1
    // and size_trans lst0, otherwise they change places.
    const bool ones = st.size_lit[s] == 1;
    const TermList& l1 = ones ? st.size_expr[s] : st.size_trans[s];
    const TermList& l0 = ones ? st.size_trans[s] : st.size_expr[s];
    // The lists get their full length before write_output_list writes through the raw pointer, and
    // are then cut to the length it returns.
    r.size_lst1[s].assign(kListLen, 0);
    r.size_lst0[s].assign(kListLen, 0);
    r.size_lst1[s].resize(write_output_list(r.size_lst1[s].data(), l1.count, l1.sizes, l1.members));
    r.size_lst0[s].resize(write_output_list(r.size_lst0[s].data(), l0.count, l0.sizes, l0.members));
  }
}

// stop_after above 0: the timed start of measure_pass_rate (the passes
// scored kept in r.candidates even when the time stops it, the engine's
// seconds in *engine_seconds).
int32_t search(const boolsplit_data* d, const boolsplit_options* o, ProcessGroup* group,
               boolsplit_result& r, double stop_after = 0.0, double* engine_seconds = nullptr) {
  // data_problem has to pass first, since argument_problem is given values read through d and o.
  r.message = data_problem(d, o);
  if (r.message.empty()) {
    r.message = argument_problem(d->n, d->nv, nullptr, o->max_terms, o->max_sizes);
  }
  if (!r.message.empty()) return r.status = 5;

  std::vector<int32_t> ones;
  const int32_t* wt = d->weights;
  int32_t mxterm = o->max_terms;
  int32_t mxsize[kMaxShape];
  std::copy(o->max_sizes, o->max_sizes + mxterm, mxsize);
  int32_t ierr = 0;
  // The engine gets the address of this copy, so the host's const options stay untouched; what it
  // holds after the run goes into r.pen.
  float pen = o->penalty;
  SearchArgs args{nullptr,  const_cast<float*>(d->y), nullptr, d->n,  d->nv, 0,
                  r.lst1,   r.lst0,  r.hx,    r.hy, &r.ichos,  &pen,  &ierr,
                  &r.ncand, mxterm, mxsize,  &r.best, r.hist32, &r.binw, o->balance,
                  o->survival != 0, Floors{o->min_group, o->min_events}};
  std::unique_ptr<SearchContext> ctx(new (std::nothrow) SearchContext());
  PerCallArrays arrays;
  try {
    // Null weights mean weight 1 for each observation. The vector is declared outside the try
    // block because the engine still reads it during the run.
    if (wt == nullptr) {
      ones.assign(static_cast<size_t>(d->n), 1);
      wt = ones.data();
    }
  } catch (...) {
    r.message = "out of memory";
    return r.status = 6;
  }
  args.wt = const_cast<int32_t*>(wt);
  // The engine's work area is sized from args, so args is filled in before this line.
  if (ctx == nullptr || !arrays.allocate(d->n, d->nv, 0, fast_search_work_bytes(args))) {
    r.message = "out of memory";
    return r.status = 6;
  }
  fill_frame(*d, args.survival, arrays);
  ctx->options.threads = o->threads;
  GuardedProgress progress;
  progress.fn = o->progress;
  progress.user = o->progress_user;
  // Without a host callback no guard is installed. The guard is a local object whose address goes
  // into the options, so it must outlive the run below.
  ctx->options.progress = o->progress != nullptr ? &GuardedProgress::call : nullptr;
  ctx->options.progress_user = &progress;
  ctx->options.cancel = o->cancel;
  ctx->options.group = group;
  ctx->options.stop_after_seconds = stop_after;
  const auto start = std::chrono::steady_clock::now();
  run_on_frame(parallel_engine(), *ctx, args, arrays);
  if (engine_seconds != nullptr) {
    *engine_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const SearchState& st = ctx->state;
  // A timed run may leave through the stopped branch below, before the general copy of the counts,
  // so its count is saved here.
  if (stop_after > 0.0) r.candidates = st.candidates;
  if (ierr == 6) {
    r.message = "out of memory";
    return r.status = 6;
  }
  if (st.stopped || progress.threw) {
    r.message = progress.threw ? kProgressThrewMessage : "the search was cancelled";
    return r.status = BOOLSPLIT_STATUS_CANCELLED;
  }
  r.status = ierr;
  r.pen = pen;
  if (ierr == 2) r.single_best = std::max(st.size_score[1], 0.0f);
  r.candidates = st.candidates;
  r.steps = st.step;
  std::copy(st.step_candidates, st.step_candidates + kMaxSteps, r.step_candidates);
  std::copy(st.hist64, st.hist64 + kHistLen, r.hist);
  if (completed(ierr)) {
    // the single-variable scores, binned by the selection
    for (int32_t i = 0; i < st.nsingle; ++i) {
      // Bins count from 1, so bin 1 lands in r.hist[0]. This has to follow the copy of hist64,
      // which would overwrite the additions.
      r.hist[histogram_bin(arrays.single_scores[i], r.binw) - 1] += 1;
    }
    r.nhull = st.nhull;
    r.floor_passes = st.floor_passes;
    keep_models(r, st);
  }
  return r.status;
}

}  // namespace
}  // namespace boolsplit

extern "C" {

BOOLSPLIT_API void boolsplit_options_default(boolsplit_options* options) {
  if (options == nullptr) return;
  // Zeroing turns off survival, floors, callback and cancel flag. The shapes then allow two terms,
  // of sizes 3 and 1, and the negative penalty asks for the automatic one.
  std::memset(options, 0, sizeof *options);
  options->max_terms = 2;
  options->max_sizes[0] = 3;
  for (int32_t i = 1; i < BOOLSPLIT_MAX_SHAPE; ++i) options->max_sizes[i] = 1;
  options->penalty = -1.0f;
}

BOOLSPLIT_API int32_t boolsplit_search(const boolsplit_data* data,
                                       const boolsplit_options* options,
                                       boolsplit_result** result) {
  return boolsplit::search_in_group(data, options, nullptr, result);
}

}  // extern "C"

int32_t boolsplit::search_in_group(const boolsplit_data* data, const boolsplit_options* options,
                                   ProcessGroup* group, boolsplit_result** result) {
  // Cleared first, so that the host finds null even when no result can be allocated.
  if (result != nullptr) *result = nullptr;
  std::unique_ptr<boolsplit_result> r(new (std::nothrow) boolsplit_result());
  if (r == nullptr) return 6;
  // These arrays have no initialisers of their own, and the histogram getter copies from them
  // whatever the status, so a failed search needs them filled too.
  std::fill(r->lst1, r->lst1 + BOOLSPLIT_LIST_LEN, 0);
  std::fill(r->lst0, r->lst0 + BOOLSPLIT_LIST_LEN, 0);
  std::fill(r->hx, r->hx + BOOLSPLIT_MAX_MODEL, 0.0f);
  std::fill(r->hy, r->hy + BOOLSPLIT_MAX_MODEL, 0.0f);
  std::fill(r->hist32, r->hist32 + BOOLSPLIT_HIST_LEN, 0);
  std::fill(r->hist, r->hist + BOOLSPLIT_HIST_LEN, int64_t{0});
  std::fill(r->step_candidates, r->step_candidates + BOOLSPLIT_MAX_STEPS, int64_t{0});
  std::fill(r->has_size, r->has_size + BOOLSPLIT_MAX_MODEL + 1, false);
  std::fill(r->size_score, r->size_score + BOOLSPLIT_MAX_MODEL + 1, 0.0f);
  int32_t status = 6;
  try {
    status = boolsplit::search(data, options, group, *r);
  } catch (...) {
    r->message = "out of memory";
    status = r->status = 6;
  }
  // A failed search hands over its result as well, so that its message can be read. With a null
  // result pointer the object is freed here and just the status remains.
  if (result != nullptr) *result = r.release();
  return status;
}

boolsplit::PassRate boolsplit::measure_pass_rate(const boolsplit_data* data,
                                                 const boolsplit_options* options,
                                                 double seconds) {
  PassRate rate;
  if (options == nullptr) {
    rate.status = 5;
    return rate;
  }
  // Threads and progress are overridden in a copy; the host's cancel flag stays in force.
  boolsplit_options o = *options;
  o.threads = 1;
  o.progress = nullptr;
  o.progress_user = nullptr;
  std::unique_ptr<boolsplit_result> r(new (std::nothrow) boolsplit_result());
  if (r == nullptr) {
    rate.status = 6;
    return rate;
  }
  try {
    // A limit of 0 would make this an untimed search, so 0 or less becomes a millisecond.
    rate.status = search(data, &o, nullptr, *r, seconds > 0.0 ? seconds : 1e-3, &rate.seconds);
  } catch (...) {
    rate.status = 6;
    return rate;
  }
  rate.passes = r->candidates;
  return rate;
}

extern "C" BOOLSPLIT_API int32_t boolsplit_search_threads(int32_t threads) {
  return boolsplit::engine_threads(threads);
}

extern "C" BOOLSPLIT_API int32_t boolsplit_hardware_threads(void) {
  return boolsplit::engine_threads(0);
}
