// The re-entrant search (include/boolsplit_search.h): the data as a host
// holds them, put into the frame of a search (row form, events, weights),
// the parallel engine on a context of its own, and a result object that
// keeps every output.
//
// Inputs:  boolsplit_data (x n x nv int8, y, event, weights), options.
// Outputs: a boolsplit_result, freed by the caller.
// Work:    the context, the per-call arrays and the engine's work area,
//          allocated here and released before returning.
#include "boolsplit_search.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/capacity.h"
#include "search/argument_check.h"
#include "search/search_engine.h"
#include "api/search_in_group.h"
#include "api/search_rules.h"
#include "search/small_routines.h"

struct boolsplit_result {
  int32_t status = 6;
  std::string message;
  int32_t lst1[BOOLSPLIT_LIST_LEN];
  int32_t lst0[BOOLSPLIT_LIST_LEN];
  float hx[BOOLSPLIT_MAX_MODEL];
  float hy[BOOLSPLIT_MAX_MODEL];
  int32_t hist32[BOOLSPLIT_HIST_LEN];
  int64_t hist[BOOLSPLIT_HIST_LEN];
  int32_t ichos = 0;
  float pen = 0.0f;
  float best = 0.0f;
  float binw = 0.0f;
  int32_t ncand = 0;
  int64_t candidates = 0;
  int64_t floor_passes = -1;
  int32_t steps = 0;
  int64_t step_candidates[BOOLSPLIT_MAX_STEPS];
  int32_t nhull = 0;
  // the best of each model size 1..20 (index 0 unused)
  bool has_size[BOOLSPLIT_MAX_MODEL + 1];
  float size_score[BOOLSPLIT_MAX_MODEL + 1];
  std::vector<int32_t> size_lst1[BOOLSPLIT_MAX_MODEL + 1];
  std::vector<int32_t> size_lst0[BOOLSPLIT_MAX_MODEL + 1];
};

namespace boolsplit {

std::string data_problem(const boolsplit_data* d, const boolsplit_options* o) {
  if (d == nullptr) return "no data given";
  if (o == nullptr) return "no options given";
  if (d->n < 0 || d->nv < 0) return "the numbers of observations and predictors must not be negative";
  if (d->n > 0 && d->y == nullptr) return "no responses given";
  if (d->n > 0 && d->nv > 0 && d->x == nullptr) return "no predictors given";
  if (o->survival != 0 && d->n > 0 && d->event == nullptr) return "no event indicators given";
  if (o->max_terms < 1) return "at least 1 term in a candidate, not " + std::to_string(o->max_terms);
  if (o->min_group < 0) {
    return "min_group must be 0 (no floor) or more, not " + std::to_string(o->min_group);
  }
  if (o->min_events < 0) {
    return "min_events must be 0 (no floor) or more, not " + std::to_string(o->min_events);
  }
  return "";
}

namespace {

// Row form and events of the frame from the host's compact data.
void fill_frame(const boolsplit_data& d, bool survival, PerCallArrays& arrays) {
  const int64_t stride = int64_t{d.nv} + kRowPad;
  for (int64_t j = 0; j < d.nv; ++j) {
    const int8_t* column = d.x + int64_t{d.n} * j;
    for (int64_t i = 0; i < d.n; ++i) arrays.rowform[i * stride + j] = column[i];
  }
  if (survival) {
    for (int64_t i = 0; i < d.n; ++i) arrays.events[i] = d.event[i];
  }
}

void keep_models(boolsplit_result& r, const SearchState& st) {
  for (int32_t s = 1; s <= kMaxModel; ++s) {
    r.has_size[s] = st.size_score[s] > 0.0f;
    if (!r.has_size[s]) continue;
    r.size_score[s] = st.size_score[s];
    const bool ones = st.size_lit[s] == 1;
    const TermList& l1 = ones ? st.size_expr[s] : st.size_trans[s];
    const TermList& l0 = ones ? st.size_trans[s] : st.size_expr[s];
    r.size_lst1[s].assign(kListLen, 0);
    r.size_lst0[s].assign(kListLen, 0);
    r.size_lst1[s].resize(write_output_list(r.size_lst1[s].data(), l1.count, l1.sizes, l1.members));
    r.size_lst0[s].resize(write_output_list(r.size_lst0[s].data(), l0.count, l0.sizes, l0.members));
  }
}

int32_t search(const boolsplit_data* d, const boolsplit_options* o, ProcessGroup* group,
               boolsplit_result& r) {
  r.message = data_problem(d, o);
  if (r.message.empty()) {
    r.message = argument_problem(d->n, d->nv, nullptr, std::min(o->max_terms, kMaxShape + 1),
                                 o->max_sizes);
  }
  if (!r.message.empty()) return r.status = 5;

  std::vector<int32_t> ones;
  const int32_t* wt = d->weights;
  int32_t mxterm = o->max_terms;
  int32_t mxsize[kMaxShape];
  std::copy(o->max_sizes, o->max_sizes + mxterm, mxsize);
  int32_t ierr = 0;
  float pen = o->penalty;
  SearchArgs args{nullptr,  const_cast<float*>(d->y), nullptr, d->n,  d->nv, 0,
                  r.lst1,   r.lst0,  r.hx,    r.hy, &r.ichos,  &pen,  &ierr,
                  &r.ncand, mxterm, mxsize,  &r.best, r.hist32, &r.binw, o->balance,
                  o->survival != 0, Floors{o->min_group, o->min_events}};
  std::unique_ptr<SearchContext> ctx(new (std::nothrow) SearchContext());
  PerCallArrays arrays;
  try {
    if (wt == nullptr) {
      ones.assign(static_cast<size_t>(d->n), 1);
      wt = ones.data();
    }
  } catch (...) {
    r.message = "out of memory";
    return r.status = 6;
  }
  args.wt = const_cast<int32_t*>(wt);
  if (ctx == nullptr || !arrays.allocate(d->n, d->nv, 0, fast_search_work_bytes(args))) {
    r.message = "out of memory";
    return r.status = 6;
  }
  fill_frame(*d, args.survival, arrays);
  ctx->options.threads = o->threads;
  ctx->options.progress = o->progress;
  ctx->options.progress_user = o->progress_user;
  ctx->options.cancel = o->cancel;
  ctx->options.group = group;
  run_on_frame(parallel_engine(), *ctx, args, arrays);
  const SearchState& st = ctx->state;
  if (ierr == 6) {
    r.message = "out of memory";
    return r.status = 6;
  }
  if (st.stopped) {
    r.message = "the search was cancelled";
    return r.status = BOOLSPLIT_STATUS_CANCELLED;
  }
  r.status = ierr;
  r.pen = pen;
  r.candidates = st.candidates;
  r.steps = st.step;
  std::copy(st.step_candidates, st.step_candidates + kMaxSteps, r.step_candidates);
  std::copy(st.hist64, st.hist64 + kHistLen, r.hist);
  if (completed(ierr)) {
    // the single-variable scores, binned by the selection
    for (int32_t i = 0; i < st.nsingle; ++i) {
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
  if (result != nullptr) *result = nullptr;
  std::unique_ptr<boolsplit_result> r(new (std::nothrow) boolsplit_result());
  if (r == nullptr) return 6;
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
  if (result != nullptr) *result = r.release();
  return status;
}

extern "C" {

BOOLSPLIT_API void boolsplit_result_free(boolsplit_result* result) { delete result; }

BOOLSPLIT_API int32_t boolsplit_result_summary(const boolsplit_result* r,
                                               boolsplit_summary* s) {
  if (r == nullptr || s == nullptr) return 0;
  std::memset(s, 0, sizeof *s);
  s->status = r->status;
  if (!boolsplit::completed(r->status) && r->status != 2) return 1;
  s->chosen_size = r->ichos;
  s->penalty = r->pen;
  s->best = r->best;
  s->bin_width = r->binw;
  s->candidates = r->candidates;
  s->candidates32 = r->ncand;
  s->steps = r->steps;
  std::copy(r->step_candidates, r->step_candidates + BOOLSPLIT_MAX_STEPS, s->step_candidates);
  s->hull_points = r->nhull;
  std::copy(r->hx, r->hx + r->nhull, s->hull_size);
  std::copy(r->hy, r->hy + r->nhull, s->hull_score);
  return 1;
}

BOOLSPLIT_API int32_t boolsplit_result_histogram(const boolsplit_result* r, int64_t* counts,
                                                 int32_t* hist32) {
  if (r == nullptr || counts == nullptr) return 0;
  std::copy(r->hist, r->hist + BOOLSPLIT_HIST_LEN, counts);
  if (hist32 != nullptr) std::copy(r->hist32, r->hist32 + BOOLSPLIT_HIST_LEN, hist32);
  return 1;
}

BOOLSPLIT_API int32_t boolsplit_result_model(const boolsplit_result* r, int32_t size,
                                             int32_t* lst1, int32_t* lst0, float* score) {
  if (r == nullptr || !boolsplit::completed(r->status)) return 0;
  if (size < 0 || size > BOOLSPLIT_MAX_MODEL) return 0;
  if (size == 0) {
    if (lst1 != nullptr) std::copy(r->lst1, r->lst1 + BOOLSPLIT_LIST_LEN, lst1);
    if (lst0 != nullptr) std::copy(r->lst0, r->lst0 + BOOLSPLIT_LIST_LEN, lst0);
    if (score != nullptr) *score = r->best;
    return 1;
  }
  if (!r->has_size[size]) return 0;
  if (lst1 != nullptr) std::copy(r->size_lst1[size].begin(), r->size_lst1[size].end(), lst1);
  if (lst0 != nullptr) std::copy(r->size_lst0[size].begin(), r->size_lst0[size].end(), lst0);
  if (score != nullptr) *score = r->size_score[size];
  return 1;
}

BOOLSPLIT_API int64_t boolsplit_result_floor_passes(const boolsplit_result* r) {
  if (r == nullptr || !boolsplit::completed(r->status)) return -1;
  return r->floor_passes;
}

BOOLSPLIT_API const char* boolsplit_result_message(const boolsplit_result* r) {
  return r == nullptr ? "no result" : r->message.c_str();
}

BOOLSPLIT_API int32_t boolsplit_hardware_threads(void) {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int32_t>(std::min<unsigned>(n, BOOLSPLIT_MAX_THREADS));
}

}  // extern "C"
