// The held-out effect (boolsplit_fit.h): the validation run's units and
// folds, each fold's training search repeated on the same units with the
// same options, the held-out units grouped by that search's best
// expression of the reported size, and the effect of the held-out rows.
//
// Inputs:  the search data and options as the validation run received
//          them, the completed run (its folds), the reported size, the
//          caller's responses and events, the predictors as int32.
// Outputs: a boolsplit_effect.
// Work:    the units' rows and folds, one training copy of the units per
//          thread, each fold's model, the group of every row under one
//          fold's model at a time, the held-out counts per row and group.
#include <memory>
#include <string>
#include <vector>

#include "boolsplit_model.h"
#include "boolsplit_validation.h"
#include "fit/fit_effect.h"
#include "fit/fit_jobs.h"
#include "fit/fit_reruns.h"

namespace boolsplit {
namespace {

// The lists of a fold's model; empty when its training search has none.
struct FoldModel {
  std::vector<int32_t> lst1, lst0;
};

bool completed(int32_t status) { return boolsplit_status_has_results(status) != 0; }

}  // namespace

int32_t held_out_effect(const HeldOutRequest& q, boolsplit_effect& effect, std::string& message) {
  const boolsplit_data& d = *q.data;
  boolsplit_validation_summary vs;
  boolsplit_validation_summary_get(q.validation, &vs);
  const int32_t folds = vs.folds;
  const int64_t units = vs.units;
  // The units as the run makes them: every row repeated by its weight.
  std::vector<int32_t> row_of(static_cast<size_t>(units));
  {
    size_t k = 0;
    for (int32_t i = 0; i < d.n; ++i) {
      const int32_t w = d.weights != nullptr ? d.weights[i] : 1;
      for (int32_t c = 0; c < w && k < row_of.size(); ++c) row_of[k++] = i;
    }
    if (k != row_of.size()) {
      message = "the validation run's units are not the data's";
      return 5;
    }
  }
  std::vector<int32_t> fold_of(static_cast<size_t>(units));
  if (boolsplit_validation_folds(q.validation, fold_of.data()) == 0) {
    message = "the validation run has no folds";
    return 5;
  }
  std::vector<std::vector<int32_t>> held(static_cast<size_t>(folds));
  for (size_t u = 0; u < fold_of.size(); ++u) {
    held[static_cast<size_t>(fold_of[u] - 1)].push_back(static_cast<int32_t>(u));
  }

  // Each fold's training search on the other folds' units, in unit order.
  const bool survival = d.event != nullptr;
  std::vector<FoldModel> models(static_cast<size_t>(folds));
  JobRun run;
  run.count = folds;
  run.threads = q.threads;
  run.cancel = q.cancel;
  std::vector<std::string> failures(static_cast<size_t>(folds));
  run.work = [&](int32_t job, int32_t, const int32_t* stop) -> int32_t {
    const int32_t fold = job + 1;
    std::vector<int32_t> kept;
    kept.reserve(fold_of.size());
    for (size_t u = 0; u < fold_of.size(); ++u) {
      if (fold_of[u] != fold) kept.push_back(row_of[u]);
    }
    const auto n = static_cast<int64_t>(kept.size());
    std::vector<int8_t> x(static_cast<size_t>(n * d.nv)), event;
    std::vector<float> y(static_cast<size_t>(n));
    for (int64_t j = 0; j < d.nv; ++j) {
      const int8_t* column = d.x + int64_t{d.n} * j;
      for (int64_t i = 0; i < n; ++i) x[static_cast<size_t>(j * n + i)] = column[kept[static_cast<size_t>(i)]];
    }
    for (int64_t i = 0; i < n; ++i) y[static_cast<size_t>(i)] = d.y[kept[static_cast<size_t>(i)]];
    if (survival) {
      event.resize(static_cast<size_t>(n));
      for (int64_t i = 0; i < n; ++i) event[static_cast<size_t>(i)] = d.event[kept[static_cast<size_t>(i)]];
    }
    const boolsplit_data training{static_cast<int32_t>(n), d.nv, x.data(), y.data(),
                                  survival ? event.data() : nullptr, nullptr};
    SearchResult result;
    const int32_t status = job_search(training, q.options, stop, result);
    if (status == BOOLSPLIT_STATUS_CANCELLED) return 7;
    if (status == 2) return 0;  // no model of any size on these training data
    if (!completed(status)) {
      failures[static_cast<size_t>(job)] =
          "the search of fold " + std::to_string(fold) + "'s training data failed: " +
          (result != nullptr ? boolsplit_result_message(result.get()) : "out of memory");
      return status;
    }
    std::vector<int32_t> l1(BOOLSPLIT_LIST_LEN, -1), l0(BOOLSPLIT_LIST_LEN, -1);
    if (boolsplit_result_model(result.get(), q.size, l1.data(), l0.data(), nullptr) == 1) {
      FoldModel& m = models[static_cast<size_t>(job)];
      m.lst1 = std::move(l1);
      m.lst0 = std::move(l0);
    }
    return 0;
  };
  int32_t failed = -1;
  const int32_t status = run_jobs(run, &failed);
  if (status != 0) {
    message = status == 7 ? "the held-out effect's searches were cancelled"
                          : failed >= 0 ? failures[static_cast<size_t>(failed)] : "out of memory";
    return status;
  }

  // Each held-out unit in the group of its fold's model; the units of one
  // row and group become one row of their number as its weight.
  std::vector<int32_t> count(static_cast<size_t>(d.n) * 2, 0);
  std::vector<int32_t> codes(static_cast<size_t>(d.n));
  for (int32_t f = 0; f < folds; ++f) {
    const FoldModel& m = models[static_cast<size_t>(f)];
    if (m.lst1.empty()) continue;
    if (boolsplit_classify_rows(d.n, d.nv, q.x32->data(), d.y, d.weights, m.lst1.data(),
                                m.lst0.data(), BOOLSPLIT_LIST_LEN, codes.data()) != 0) {
      continue;
    }
    for (int32_t u : held[static_cast<size_t>(f)]) {
      const int32_t row = row_of[static_cast<size_t>(u)];
      const int32_t g = codes[static_cast<size_t>(row)];
      if (g == 0 || g == 1) ++count[static_cast<size_t>(row) * 2 + static_cast<size_t>(g)];
    }
  }
  std::vector<EffectRow> rows;
  for (int32_t i = 0; i < d.n; ++i) {
    for (int32_t g = 0; g < 2; ++g) {
      const int32_t w = count[static_cast<size_t>(i) * 2 + static_cast<size_t>(g)];
      if (w > 0) rows.push_back({q.y[i], w, survival ? q.event[i] : 0, g});
    }
  }
  effect = group_effect(std::move(rows), survival);
  effect.adjusted = 1;
  return 0;
}

}  // namespace boolsplit
