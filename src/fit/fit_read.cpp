// The getters of a fit: copies of what boolsplit_fit_run worked out, so
// that a fit is read-only and may be read on several threads at once.
//
// Inputs: a fit and the caller's buffers.
// Outputs: the buffers, bounded by the sizes the caller gives.
// Work: none.
#include <algorithm>
#include <cstring>

#include "fit/fit_object.h"

namespace {

// The lookup shared by the getters that take a model size. Index 0 is the reported model and the
// others are the models by size, so a caller tests one pointer for a null fit, a size out of range
// and a size without a model. The pointer leads into the fit and lasts as long as it does.
const boolsplit::FitModel* model_of(const boolsplit_fit* fit, int32_t size) {
  // BOOLSPLIT_MAX_MODEL itself passes, because the array has one entry more than that for the
  // reported model at 0.
  if (fit == nullptr || size < 0 || size > BOOLSPLIT_MAX_MODEL) return nullptr;
  const boolsplit::FitModel& m = fit->models[size];
  return m.present ? &m : nullptr;
}

}  // namespace

extern "C" {

BOOLSPLIT_API int32_t boolsplit_fit_summary_get(const boolsplit_fit* fit,
                                                boolsplit_fit_summary* summary) {
  // A return of 0 leaves the caller's struct as it was, so the return value has to be read before
  // the struct.
  if (fit == nullptr || summary == nullptr) return 0;
  *summary = fit->summary;
  return 1;
}

BOOLSPLIT_API const char* boolsplit_fit_status_text(const boolsplit_fit* fit) {
  // Gives a text even without a fit, so the result can be printed without a test for null.
  if (fit == nullptr) return "no fit";
  return boolsplit_status_text(fit->summary.status);
}

BOOLSPLIT_API const char* boolsplit_fit_message(const boolsplit_fit* fit) {
  // The pointer is to the fit's own string: the caller must not free it, and must copy the text to
  // keep it beyond the fit.
  return fit == nullptr ? "no fit" : fit->message.c_str();
}

BOOLSPLIT_API const char* boolsplit_fit_note(const boolsplit_fit* fit, int32_t i) {
  // An index past the last note gives null, so a caller can count up from 0 until null instead of
  // asking for the number of notes.
  if (fit == nullptr || i < 0 || static_cast<size_t>(i) >= fit->notes.size()) return nullptr;
  return fit->notes[static_cast<size_t>(i)].c_str();
}

// Predictors count from 0, as the members from boolsplit_fit_term do, so a member can be passed
// here directly.
BOOLSPLIT_API const char* boolsplit_fit_name(const boolsplit_fit* fit, int32_t predictor) {
  if (fit == nullptr || predictor < 0 || static_cast<size_t>(predictor) >= fit->names.size()) {
    return nullptr;
  }
  return fit->names[static_cast<size_t>(predictor)].c_str();
}

BOOLSPLIT_API int32_t boolsplit_fit_model_get(const boolsplit_fit* fit, int32_t size,
                                              boolsplit_fit_model* model) {
  const boolsplit::FitModel* m = model_of(fit, size);
  if (m == nullptr || model == nullptr) return 0;
  *model = m->figures;
  return 1;
}

BOOLSPLIT_API int32_t boolsplit_fit_model_lists(const boolsplit_fit* fit, int32_t size,
                                                int32_t* lst1, int32_t* lst0, int32_t len) {
  const boolsplit::FitModel* m = model_of(fit, size);
  if (m == nullptr || lst1 == nullptr || lst0 == nullptr || len < 1) return 0;
  const auto room = static_cast<size_t>(len);
  // A list is refused, not cut, since a shortened list would stand for another expression. Both
  // lengths are tested before the first write, so either both buffers are filled or neither is
  // touched.
  if (m->lst1.size() > room || m->lst0.size() > room) return 0;
  // The stored lists hold the written entries only, and -1 fills the rest to mark where they end.
  // With len 6, the list 0, 3, 0 comes out as 0, 3, 0, -1, -1, -1.
  std::fill(lst1, lst1 + room, -1);
  std::fill(lst0, lst0 + room, -1);
  std::copy(m->lst1.begin(), m->lst1.end(), lst1);
  std::copy(m->lst0.begin(), m->lst0.end(), lst0);
  return 1;
}

BOOLSPLIT_API int32_t boolsplit_fit_term(const boolsplit_fit* fit, int32_t size, int32_t form,
                                         int32_t term, int32_t* members, int32_t room) {
  const boolsplit::FitModel* m = model_of(fit, size);
  // Failure is -1 because the other results are member counts.
  if (m == nullptr || (form != 0 && form != 1) || term < 0) return -1;
  const auto& terms = m->terms[form];
  if (static_cast<size_t>(term) >= terms.size()) return -1;
  const auto& t = terms[static_cast<size_t>(term)];
  // Null members or no room turns the call into a question for the length alone.
  if (members != nullptr && room > 0) {
    std::copy(t.begin(), t.begin() + std::min<size_t>(t.size(), static_cast<size_t>(room)),
              members);
  }
  // The full length, even when fewer members were copied: a term of 4 with room 2 writes 2 and
  // returns 4, which tells the caller to come back with more room.
  return static_cast<int32_t>(t.size());
}

BOOLSPLIT_API const char* boolsplit_fit_expression(const boolsplit_fit* fit, int32_t size,
                                                   int32_t form) {
  const boolsplit::FitModel* m = model_of(fit, size);
  if (m == nullptr || (form != 0 && form != 1)) return nullptr;
  return m->text[form].c_str();
}

BOOLSPLIT_API int32_t boolsplit_fit_groups(const boolsplit_fit* fit, boolsplit_groups* groups) {
  if (fit == nullptr || groups == nullptr || !fit->has_groups) return 0;
  *groups = fit->groups;
  return 1;
}

BOOLSPLIT_API int32_t boolsplit_fit_row_groups(const boolsplit_fit* fit, int32_t* group) {
  if (fit == nullptr || group == nullptr || !fit->has_groups) return 0;
  // No length is passed, so the buffer must hold one entry for each stored row group.
  std::copy(fit->row_groups.begin(), fit->row_groups.end(), group);
  return 1;
}

BOOLSPLIT_API int32_t boolsplit_fit_km(const boolsplit_fit* fit, int32_t g, double* time,
                                       int64_t* at_risk, int64_t* events, int64_t* censored,
                                       double* survival, int32_t capacity) {
  if (fit == nullptr || !fit->has_curves || (g != 0 && g != 1)) return -1;
  const boolsplit::FitCurve& c = fit->curves[g];
  const size_t steps = c.time.size();
  // A negative capacity is raised to 0 before the cast, which would otherwise make it a huge size.
  // For 12 steps and capacity 5, the first 5 are copied and 12 is returned.
  const size_t k = std::min(steps, static_cast<size_t>(std::max(capacity, 0)));
  // Each output may be null by itself. The one bound k, taken from the times, serves all five
  // columns, so a curve's vectors must have equal lengths.
  if (time != nullptr) std::copy(c.time.begin(), c.time.begin() + k, time);
  if (at_risk != nullptr) std::copy(c.at_risk.begin(), c.at_risk.begin() + k, at_risk);
  if (events != nullptr) std::copy(c.events.begin(), c.events.begin() + k, events);
  if (censored != nullptr) std::copy(c.censored.begin(), c.censored.begin() + k, censored);
  if (survival != nullptr) std::copy(c.survival.begin(), c.survival.begin() + k, survival);
  return static_cast<int32_t>(steps);
}

BOOLSPLIT_API int32_t boolsplit_fit_classify(const boolsplit_fit* fit, int32_t size, int32_t n,
                                             const int8_t* x, int32_t* group) {
  const boolsplit::FitModel* m = model_of(fit, size);
  if (m == nullptr || n < 0 || (n > 0 && (x == nullptr || group == nullptr))) return -1;
  const int64_t nv = static_cast<int64_t>(fit->names.size());
  // The product is taken in 64 bits: 100000 rows of 30000 predictors are 3000000000 cells, above
  // the int32 range.
  const int64_t cells = int64_t{n} * nv;
  for (int64_t i = 0; i < cells; ++i) {
    // One cell other than 0, 1 or -1 rejects the whole call, before anything is allocated or
    // written.
    if (x[i] != 0 && x[i] != 1 && x[i] != -1) return -1;
  }
  // The vectors below can throw, and an exception must not leave through the C interface.
  try {
    std::vector<int32_t> x32(x, x + cells);
    // The classifier takes one length for both lists, while the stored ones may differ. With 5 and
    // 3 entries, len is 5 and the shorter copy gains two -1. Copies are padded because the fit
    // stays read-only.
    const auto len = std::max(m->lst1.size(), m->lst0.size());
    std::vector<int32_t> l1(m->lst1), l0(m->lst0);
    l1.resize(len, -1);
    l0.resize(len, -1);
    // The codes go to a work vector first, so a failed classification leaves the caller's groups
    // unchanged.
    std::vector<int32_t> codes(static_cast<size_t>(n));
    if (boolsplit_classify_rows(n, static_cast<int32_t>(nv), x32.data(), nullptr, nullptr,
                                l1.data(), l0.data(), static_cast<int32_t>(len),
                                codes.data()) != 0) {
      return -1;
    }
    std::copy(codes.begin(), codes.end(), group);
  } catch (...) {  // memory ran out
    return -1;
  }
  return 0;
}

BOOLSPLIT_API int32_t boolsplit_fit_histogram(const boolsplit_fit* fit, int64_t* counts) {
  if (fit == nullptr || counts == nullptr || !fit->has_histogram) return 0;
  // The whole histogram is copied, so the caller's array must be as long as the stored one.
  std::copy(fit->histogram.begin(), fit->histogram.end(), counts);
  return 1;
}

BOOLSPLIT_API int32_t boolsplit_fit_validation_summary(const boolsplit_fit* fit,
                                                       boolsplit_validation_summary* summary) {
  if (fit == nullptr || summary == nullptr || fit->summary.validated == 0) return 0;
  *summary = fit->validation_summary;
  return 1;
}

BOOLSPLIT_API int32_t boolsplit_fit_permuted(const boolsplit_fit* fit, double* statistics,
                                             int32_t room) {
  if (fit == nullptr || fit->summary.validated == 0) return 0;
  // The same bound as for the curves: at most room values are copied, none for a negative room,
  // and the return is the full number.
  const size_t k = std::min(fit->permuted.size(), static_cast<size_t>(std::max(room, 0)));
  if (statistics != nullptr) std::copy(fit->permuted.begin(), fit->permuted.begin() + k, statistics);
  return static_cast<int32_t>(fit->permuted.size());
}

BOOLSPLIT_API int32_t boolsplit_fit_fold_score(const boolsplit_fit* fit, int32_t fold,
                                               int32_t size, double* score) {
  if (fit == nullptr || fit->summary.validated == 0 || score == nullptr) return 0;
  // The validation run keeps scores in its own scale; dividing by score_factor gives the caller's
  // units. A raw 6 with factor 2 becomes 3. The raw value stays local, so a failed read does not
  // change the caller's score.
  double raw = 0.0;
  if (boolsplit_validation_fold_score(fit->validation, fold, size, &raw) == 0) return 0;
  *score = raw / fit->summary.score_factor;
  return 1;
}

BOOLSPLIT_API int32_t boolsplit_fit_fold_value(const boolsplit_fit* fit, int32_t criterion,
                                               int32_t repeat, int32_t fold, int32_t size,
                                               double* value) {
  if (fit == nullptr || fit->summary.validated == 0 || value == nullptr) return 0;
  double raw = 0.0;
  // Every criterion goes through the same division by score_factor as the fold scores.
  if (boolsplit_validation_fold_value(fit->validation, criterion, repeat, fold, size, &raw) == 0) {
    return 0;
  }
  *value = raw / fit->summary.score_factor;
  return 1;
}

BOOLSPLIT_API int32_t boolsplit_fit_row_folds(const boolsplit_fit* fit, int32_t repeat,
                                              int32_t* fold, int32_t rows) {
  if (fit == nullptr || fit->summary.validated == 0) return 0;
  // Fold numbers carry no units, so the run's answer and return value pass through unconverted.
  return boolsplit_validation_row_folds(fit->validation, repeat, fold, rows);
}

BOOLSPLIT_API const boolsplit_validation* boolsplit_fit_validation(const boolsplit_fit* fit) {
  // The fit keeps ownership and frees the run in its destructor, so the caller must not free this
  // pointer or use it after the fit.
  return fit == nullptr ? nullptr : fit->validation;
}

}  // extern "C"

extern "C" {

BOOLSPLIT_API int32_t boolsplit_fit_effect(const boolsplit_fit* fit, int32_t which,
                                           boolsplit_effect* effect) {
  // The order matters: which is known to be one of the two kinds before it indexes has_effect.
  if (fit == nullptr || effect == nullptr ||
      (which != BOOLSPLIT_EFFECT_WHOLE_DATA && which != BOOLSPLIT_EFFECT_HELD_OUT) ||
      !fit->has_effect[which]) {
    return 0;
  }
  *effect = fit->effect[which];
  return 1;
}

BOOLSPLIT_API int32_t boolsplit_fit_bootstrap_summary(const boolsplit_fit* fit,
                                                      boolsplit_bootstrap_summary* summary) {
  if (fit == nullptr || summary == nullptr || !fit->has_bootstrap) return 0;
  *summary = fit->bootstrap.summary;
  return 1;
}

BOOLSPLIT_API int32_t boolsplit_fit_bootstrap_predictors(const boolsplit_fit* fit,
                                                         int32_t* counts, int32_t room) {
  if (fit == nullptr || !fit->has_bootstrap) return 0;
  const std::vector<int32_t>& c = fit->bootstrap.predictors;
  // One count per predictor; a null buffer or a short room still returns the full number.
  const size_t k = std::min(c.size(), static_cast<size_t>(std::max(room, 0)));
  if (counts != nullptr) std::copy(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(k), counts);
  return static_cast<int32_t>(c.size());
}

BOOLSPLIT_API int32_t boolsplit_fit_bootstrap_term(const boolsplit_fit* fit, int32_t i,
                                                   int32_t* members, int32_t room,
                                                   int32_t* count, int32_t* reported) {
  // The index is from 0, and -1 marks a missing bootstrap or an index past the table.
  if (fit == nullptr || !fit->has_bootstrap || i < 0 ||
      static_cast<size_t>(i) >= fit->bootstrap.terms.size()) {
    return -1;
  }
  const boolsplit::BootstrapTerm& t = fit->bootstrap.terms[static_cast<size_t>(i)];
  if (members != nullptr && room > 0) {
    const size_t k = std::min(t.members.size(), static_cast<size_t>(room));
    std::copy(t.members.begin(), t.members.begin() + static_cast<std::ptrdiff_t>(k), members);
  }
  // Count and reported are optional, and are written even when the members did not all fit.
  if (count != nullptr) *count = t.count;
  if (reported != nullptr) *reported = t.reported;
  return static_cast<int32_t>(t.members.size());
}

BOOLSPLIT_API const char* boolsplit_fit_bootstrap_term_text(const boolsplit_fit* fit, int32_t i) {
  if (fit == nullptr || !fit->has_bootstrap || i < 0 ||
      static_cast<size_t>(i) >= fit->bootstrap.terms.size()) {
    return nullptr;
  }
  // Owned by the fit, like its other texts.
  return fit->bootstrap.terms[static_cast<size_t>(i)].text.c_str();
}

}  // extern "C"
