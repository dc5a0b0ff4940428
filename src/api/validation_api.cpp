// The validation run's interface (include/boolsplit_validation.h): the
// run's checks, the whole-data search, the permutation test and the
// cross-validation in turn on the data expanded into units of weight 1,
// and the getters of the results.
//
// Inputs:  boolsplit_data, the search options, the validation options.
// Outputs: a boolsplit_validation, freed by the caller; copies of its
//          results through the getters.
// Work:    the units (validation_units.h) and whatever the parts of the run
//          take (permutation_test.h, cross_validation.h).
#include "boolsplit_validation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "api/cross_validation.h"
#include "api/permutation_test.h"
#include "api/search_rules.h"
#include "api/validation_generator.h"
#include "api/validation_run.h"
#include "api/validation_units.h"

namespace boolsplit {
namespace validation {
namespace {

// The search's own checks, then the run's.
std::string run_problem(const boolsplit_data* d, const boolsplit_options* o,
                        const boolsplit_validation_options* v) {
  const std::string search = data_problem(d, o);
  if (!search.empty()) return search;
  if (v == nullptr) return "no validation options given";
  if (v->permutations < 0 || v->permutations > BOOLSPLIT_MAX_PERMUTATIONS) {
    return "the number of permutations must be from 0 to " +
           std::to_string(BOOLSPLIT_MAX_PERMUTATIONS) + ", not " + std::to_string(v->permutations);
  }
  if (v->folds < 0 || v->folds == 1 || v->folds > BOOLSPLIT_MAX_FOLDS) {
    return "the number of folds must be 0 (none) or from 2 to " +
           std::to_string(BOOLSPLIT_MAX_FOLDS) + ", not " + std::to_string(v->folds);
  }
  return weights_problem(*d);
}

int32_t validate(const boolsplit_data* d, const boolsplit_options* o,
                 const boolsplit_validation_options* vo, boolsplit_validation& v) {
  const std::string problem = run_problem(d, o, vo);
  if (!problem.empty()) return finish(v, 5, problem);
  boolsplit_validation_summary& s = v.summary;
  s.permutations = vo->permutations;
  s.folds = vo->folds;
  s.seed = vo->seed;
  s.best_mean = vo->best_mean != 0 ? 1 : 0;
  const Units units = expand(*d, o->survival != 0);
  s.units = units.n;
  if (s.folds > units.n) {
    return finish(v, 5, "more folds (" + std::to_string(s.folds) + ") than units of data (" +
                            std::to_string(units.n) + ")");
  }
  Runner runner(*o, *vo, 1 + s.permutations + s.folds);
  const int32_t status = runner.run(units, &v.whole);
  s.searches = runner.searches_run();
  if (status == BOOLSPLIT_STATUS_CANCELLED) return finish(v, status, runner.stop_message());
  if (!completed(status)) {
    const std::string why = boolsplit_result_message(v.whole);
    if (status == 2) {
      return finish(v, 2, "the penalty given is too large for the whole data: nothing to validate");
    }
    return finish(v, status, why.empty() ? "the whole-data search failed" : why);
  }
  s.search_status = status;
  boolsplit_summary whole;
  boolsplit_result_summary(v.whole, &whole);
  s.statistic = whole.best;

  uint64_t seeding = vo->seed;
  uint64_t fold_seeding = seeding;
  for (int i = 0; i < 4; ++i) splitmix64(fold_seeding);  // outputs 5..8 seed the folds
  int32_t part = permutation_test(v, units, runner, seeding);
  if (part == 0) part = cross_validation(v, units, runner, fold_seeding);
  s.searches = runner.searches_run();
  if (part == BOOLSPLIT_STATUS_CANCELLED) return finish(v, part, runner.stop_message());
  if (part != 0) return v.status;
  return finish(v, 0, "");
}

}  // namespace
}  // namespace validation
}  // namespace boolsplit

extern "C" {

BOOLSPLIT_API void boolsplit_validation_options_default(boolsplit_validation_options* options) {
  if (options == nullptr) return;
  std::memset(options, 0, sizeof *options);
  options->seed = 1;
}

BOOLSPLIT_API int32_t boolsplit_validate(const boolsplit_data* data,
                                         const boolsplit_options* options,
                                         const boolsplit_validation_options* validation_options,
                                         boolsplit_validation** validation) {
  if (validation != nullptr) *validation = nullptr;
  std::unique_ptr<boolsplit_validation> v(new (std::nothrow) boolsplit_validation());
  if (v == nullptr) return 6;
  int32_t status = 6;
  try {
    status = boolsplit::validation::validate(data, options, validation_options, *v);
  } catch (...) {
    status = boolsplit::validation::finish(*v, 6, "out of memory");
  }
  if (status != 0) {
    // no partial results
    v->permuted.clear();
    v->fold_scores.clear();
    v->fold_of.clear();
    if (status != 2) {
      boolsplit_result_free(v->whole);
      v->whole = nullptr;
    }
  }
  if (validation != nullptr) *validation = v.release();
  return status;
}

BOOLSPLIT_API void boolsplit_validation_free(boolsplit_validation* validation) {
  delete validation;
}

BOOLSPLIT_API int32_t boolsplit_validation_summary_get(const boolsplit_validation* v,
                                                       boolsplit_validation_summary* summary) {
  if (v == nullptr || summary == nullptr) return 0;
  if (v->status == 0) {
    *summary = v->summary;
  } else {
    std::memset(summary, 0, sizeof *summary);
    summary->status = v->status;
    summary->seed = v->summary.seed;
    summary->searches = v->summary.searches;
  }
  return 1;
}

BOOLSPLIT_API int32_t boolsplit_validation_permuted(const boolsplit_validation* v,
                                                    float* statistics, int32_t room) {
  if (v == nullptr || v->status != 0) return 0;
  const int32_t count = static_cast<int32_t>(v->permuted.size());
  if (statistics != nullptr) {
    std::copy(v->permuted.begin(), v->permuted.begin() + std::max(0, std::min(room, count)),
              statistics);
  }
  return count;
}

BOOLSPLIT_API int32_t boolsplit_validation_fold_score(const boolsplit_validation* v,
                                                      int32_t fold, int32_t size,
                                                      double* score) {
  if (v == nullptr || v->status != 0 || fold < 1 || fold > v->summary.folds || size < 1 ||
      size > BOOLSPLIT_MAX_MODEL) {
    return 0;
  }
  const double x = v->fold_scores[static_cast<size_t>(fold - 1) * BOOLSPLIT_MAX_MODEL + (size - 1)];
  if (std::isnan(x)) return 0;
  if (score != nullptr) *score = x;
  return 1;
}

BOOLSPLIT_API int32_t boolsplit_validation_folds(const boolsplit_validation* v, int32_t* fold) {
  if (v == nullptr || fold == nullptr || v->status != 0 || v->fold_of.empty()) return 0;
  std::copy(v->fold_of.begin(), v->fold_of.end(), fold);
  return 1;
}

BOOLSPLIT_API const boolsplit_result* boolsplit_validation_search(const boolsplit_validation* v) {
  return v == nullptr || v->status != 0 ? nullptr : v->whole;
}

BOOLSPLIT_API const char* boolsplit_validation_message(const boolsplit_validation* v) {
  return v == nullptr ? "no validation" : v->message.c_str();
}

}  // extern "C"
