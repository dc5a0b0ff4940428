// The getters of a search's result (include/boolsplit_search.h): the
// summary, the histogram, the model of a size, the message, and the row
// of the size table with its expression.
//
// Inputs:  a boolsplit_result as boolsplit_search left it.
// Outputs: copies into the caller's arrays and structures.
// Work:    none.
#include <algorithm>
#include <cstring>

#include "api/search_result.h"
#include "api/search_rules.h"
#include "boolsplit_model.h"
#include "boolsplit_search.h"

extern "C" {

// Reads a finished result out for C callers, who own the arrays that are filled. The copying
// getters return 1, or 0 when there is nothing to give, and a null handle is accepted throughout.
// The status decides what can be read: models need a completed search, while the summary's figures
// also come with status 2. The size row is put together from the summary and model getters.
BOOLSPLIT_API void boolsplit_result_free(boolsplit_result* result) { delete result; }

BOOLSPLIT_API int32_t boolsplit_result_summary(const boolsplit_result* r,
                                               boolsplit_summary* s) {
  if (r == nullptr || s == nullptr) return 0;
  std::memset(s, 0, sizeof *s);
  s->status = r->status;
  // A failed search still returns 1, with its status set and the other fields 0, so the caller has
  // to look at the status.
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
  // Size 0 stands for the search's own lists and best score, copied at full length.
  if (size == 0) {
    if (lst1 != nullptr) std::copy(r->lst1, r->lst1 + BOOLSPLIT_LIST_LEN, lst1);
    if (lst0 != nullptr) std::copy(r->lst0, r->lst0 + BOOLSPLIT_LIST_LEN, lst0);
    if (score != nullptr) *score = r->best;
    return 1;
  }
  if (!r->has_size[size]) return 0;
  // Just the stored length is written; whatever the caller's array held behind it stays there.
  if (lst1 != nullptr) std::copy(r->size_lst1[size].begin(), r->size_lst1[size].end(), lst1);
  if (lst0 != nullptr) std::copy(r->size_lst0[size].begin(), r->size_lst0[size].end(), lst0);
  if (score != nullptr) *score = r->size_score[size];
  return 1;
}

BOOLSPLIT_API const char* boolsplit_result_message(const boolsplit_result* r) {
  // The text belongs to the result and is valid until that is freed.
  return r == nullptr ? "no result" : r->message.c_str();
}

BOOLSPLIT_API int32_t boolsplit_size_row_get(const boolsplit_result* result, int32_t size,
                                             boolsplit_size_row* row, int32_t* lst1,
                                             int32_t* lst0) {
  if (result == nullptr || size < 1 || size > BOOLSPLIT_MAX_MODEL) return 0;
  boolsplit_summary sum;
  if (boolsplit_result_summary(result, &sum) == 0) return 0;
  float score = 0.0f;
  // This first call tests whether the size exists, so that a return of 0 leaves the caller's lists
  // and row untouched.
  if (boolsplit_result_model(result, size, nullptr, nullptr, &score) == 0) return 0;
  // Filled beforehand because the model getter writes no further than the stored list.
  if (lst1 != nullptr) std::fill(lst1, lst1 + BOOLSPLIT_LIST_LEN, -1);
  if (lst0 != nullptr) std::fill(lst0, lst0 + BOOLSPLIT_LIST_LEN, -1);
  boolsplit_result_model(result, size, lst1, lst0, nullptr);
  if (row != nullptr) {
    row->size = size;
    row->score = score;
    row->penalised = boolsplit_penalised_score(score, sum.penalty, size);
    row->on_hull = 0;
    for (int32_t h = 0; h < sum.hull_points; ++h) {
      // Hull sizes are kept as floats, hence the cast before comparing.
      if (static_cast<int32_t>(sum.hull_size[h]) == size) row->on_hull = 1;
    }
    row->chosen = sum.chosen_size == size ? 1 : 0;
  }
  return 1;
}

}  // extern "C"
