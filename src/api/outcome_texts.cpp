// What the front ends say about a search: the status texts, the reasons
// of neither group, the statuses of the input, the hull points written,
// the penalised score of a size, whether a split was found, and the message for a penalty that is too
// large (with the best single-predictor score it names).
//
// Inputs and outputs: as boolsplit_model.h says.
// Work: the bytes of the data and the result of one search of single
// predictors.
#include <cstdio>

#include "api/buffer.h"
#include "boolsplit_model.h"
#include "boolsplit_search.h"
#include "boolsplit_validation.h"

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

namespace {

// A value of the classic int32 form as the re-entrant search's byte:
// 0, 1 and -1 stay; any other value is neither missing nor a falsifier
// there, as 2 is here.
int8_t predictor_byte(int32_t v) { return v >= -1 && v <= 1 ? static_cast<int8_t>(v) : 2; }

}  // namespace

// The best single-predictor score through the re-entrant search (one term
// of size 1, penalty 0, one thread): no shared block is read or written,
// so it may run beside any other search or classic routine. The best
// expression of size 1 is the best single predictor.
extern "C" BOOLSPLIT_API int32_t boolsplit_best_single_score_balanced(
    const int32_t* x, const float* y, const int32_t* wt, int32_t n, int32_t nv, int32_t isurv,
    float balance, float* score) {
  if (score == nullptr) return 5;
  *score = 0.0f;
  const int64_t work = (int64_t{n} - 1) * (int64_t{nv} + BOOLSPLIT_ROW_PAD) + nv;
  if (n < 1 || nv < 1 || work > 2147483647 || x == nullptr || y == nullptr || wt == nullptr) {
    return 5;
  }
  const int64_t cells = int64_t{n} * nv;
  boolsplit::Buffer<int8_t> bytes(cells), events(isurv != 0 ? n : 0);
  if (!bytes.ok() || !events.ok()) return 6;
  for (int64_t i = 0; i < cells; ++i) bytes[i] = predictor_byte(x[i]);
  if (isurv != 0) {
    for (int64_t i = 0; i < n; ++i) events[i] = x[cells + i] == 1 ? 1 : 0;
  }
  const boolsplit_data data{n, nv, bytes.data(), y, isurv != 0 ? events.data() : nullptr, wt};
  boolsplit_options options;
  boolsplit_options_default(&options);
  options.survival = isurv != 0 ? 1 : 0;
  options.max_terms = 1;
  options.max_sizes[0] = 1;
  options.penalty = 0.0f;
  options.balance = balance;
  options.threads = 1;
  boolsplit_result* result = nullptr;
  const int32_t status = boolsplit_search(&data, &options, &result);
  boolsplit_size_row row;
  if (boolsplit_size_row_get(result, 1, &row, nullptr, nullptr) == 1) *score = row.score;
  boolsplit_result_free(result);
  return status;
}

extern "C" BOOLSPLIT_API int32_t boolsplit_best_single_score(int32_t* x, float* y, int32_t* wt,
                                                             int32_t n, int32_t nv,
                                                             int32_t isurv, float* score) {
  return boolsplit_best_single_score_balanced(x, y, wt, n, nv, isurv, 0.0f, score);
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
