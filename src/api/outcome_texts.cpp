// What the front ends say about a search: the status texts, the reasons
// of neither group, the statuses of the input, the hull points written,
// the penalised score of a size, whether a split was found, and the message for a penalty that is too
// large (with the best single-predictor score it names).
//
// Inputs and outputs: as boolsplit_model.h says.
// Work: the output buffers of one search of single predictors (calloc).
#include <cstdio>

#include "api/buffer.h"
#include "boolsplit_model.h"

extern "C" BOOLSPLIT_API const char* boolsplit_status_text(int32_t status) {
  switch (status) {
    case 0: return "converged: two successive steps gave the same best expression";
    case 1: return "stopped after the eleventh step without converging";
    case 2: return "the penalty is too large: the best single-predictor score is below twice "
                   "the penalty; no results";
    case 3: return "finished, but a transposition failed for some candidate (that pass was "
                   "skipped)";
    case 4: return "finished, but an expansion failed for some candidate";
    case 5: return "the library rejected the arguments (shape limits, work size or too many "
                   "predictors for the term sizes)";
    case 6: return "the library could not allocate its work arrays";
    case 7: return "the search was cancelled; no results";
    default: return "unknown status";
  }
}

extern "C" BOOLSPLIT_API const char* boolsplit_neither_text(int32_t code) {
  switch (code) {
    case BOOLSPLIT_NEITHER_MISSING_PREDICTOR: return "missing a predictor the model names";
    case BOOLSPLIT_NEITHER_ZERO_WEIGHT: return "weight 0";
    case BOOLSPLIT_NEITHER_MISSING_RESPONSE: return "missing response";
    default: return nullptr;
  }
}

extern "C" BOOLSPLIT_API const char* boolsplit_input_text(int32_t status) {
  switch (status) {
    case BOOLSPLIT_INPUT_OK: return "the data can be searched";
    case BOOLSPLIT_INPUT_NO_ROWS:
      return "no row has both a weight above 0 and a response: nothing to search";
    case BOOLSPLIT_INPUT_ONE_ROW:
      return "only one row has both a weight above 0 and a response: a split needs two";
    case BOOLSPLIT_INPUT_NO_EVENTS:
      return "no row of the search has an event: the log-rank score is 0 for every split";
    case BOOLSPLIT_INPUT_NEGATIVE_TIME: return "a survival time is below 0";
    case BOOLSPLIT_INPUT_NOT_FINITE: return "a response is infinite";
    case BOOLSPLIT_INPUT_BAD_ARGUMENT: return "bad arguments (a null array or a negative count)";
    default: return "unknown input status";
  }
}

extern "C" BOOLSPLIT_API int32_t boolsplit_hull_points(const float* hx, int32_t len) {
  if (hx == nullptr) return 0;
  int32_t count = 0;
  while (count < len && hx[count] >= 1.0f && (count == 0 || hx[count] > hx[count - 1])) {
    ++count;
  }
  return count;
}

extern "C" BOOLSPLIT_API float boolsplit_penalised_score(float score, float penalty,
                                                        int32_t size) {
  return static_cast<float>(static_cast<double>(score) - static_cast<double>(penalty) * size);
}

extern "C" BOOLSPLIT_API int32_t boolsplit_split_found(const float* hx, const float* hy,
                                                       int32_t len) {
  if (hy == nullptr) return 0;
  const int32_t points = boolsplit_hull_points(hx, len);
  for (int32_t i = 0; i < points; ++i) {
    if (hy[i] > 0.0f) return 1;
  }
  return 0;
}

extern "C" BOOLSPLIT_API int32_t boolsplit_best_single_score(int32_t* x, float* y, int32_t* wt,
                                                             int32_t n, int32_t nv,
                                                             int32_t isurv, float* score) {
  if (score == nullptr) return 5;
  *score = 0.0f;
  const int64_t work = (int64_t{n} - 1) * (int64_t{nv} + BOOLSPLIT_ROW_PAD) + nv;
  if (n < 1 || nv < 1 || work > 2147483647) return 5;
  boolsplit::Buffer<int32_t> lst1(BOOLSPLIT_LIST_LEN), lst0(BOOLSPLIT_LIST_LEN);
  boolsplit::Buffer<int32_t> hist(BOOLSPLIT_HIST_LEN);
  if (!lst1.ok() || !lst0.ok() || !hist.ok()) return 6;
  float hx[BOOLSPLIT_MAX_MODEL], hy[BOOLSPLIT_MAX_MODEL];
  for (int i = 0; i < BOOLSPLIT_MAX_MODEL; ++i) hx[i] = hy[i] = -1.0f;
  int32_t nwork = static_cast<int32_t>(work), ichos = 0, ierr = -1, ncand = 0;
  int32_t mxterm = 1, mxsize = 1;
  float pen = 0.0f, best = 0.0f, binw = 0.0f, texp = 0.0f;
  dolum_(x, y, wt, &n, &nv, &nwork, lst1.data(), lst0.data(), hx, hy, &ichos, &pen, &ierr,
         &ncand, &mxterm, &mxsize, &best, hist.data(), &binw, &texp, &isurv);
  // The hull starts at size 1: the best single predictor, unpenalised.
  if (boolsplit_hull_points(hx, BOOLSPLIT_MAX_MODEL) >= 1) *score = hy[0];
  return ierr;
}

extern "C" BOOLSPLIT_API int32_t boolsplit_penalty_message(double penalty, double best_single,
                                                           char* text, int32_t size) {
  char buffer[512];
  const int length = std::snprintf(
      buffer, sizeof buffer,
      "the penalty %.7g is too large for these data: the best single predictor scores %.7g, "
      "and that score must stay at least twice the penalty, so the penalty may be at most "
      "%.7g",
      penalty, best_single, best_single / 2.0);
  if (text != nullptr && size > 0) std::snprintf(text, static_cast<size_t>(size), "%s", buffer);
  return length;
}
