// The fit read for the reports.
//
// Inputs: the fit, the data's names and the command line.
// Returns: ResultView.
// Work: none beyond the getters' copies.
#include "fit_view.h"

#include <algorithm>

namespace boolsplit_cli {

// The pointer from the getter is copied into a string; a null one becomes the constant-false
// expression, so callers can print the result unchecked.
std::string ResultView::expression(int32_t size, int32_t form) const {
  const char* text = boolsplit_fit_expression(fit, size, form);
  return text != nullptr ? text : "FALSE";
}

// Asks for terms 0, 1, 2, ... until the getter returns a negative count, so the number of terms
// need not be known beforehand. A model without terms gives an empty list.
std::vector<std::vector<std::string>> ResultView::terms(int32_t size, int32_t form) const {
  std::vector<std::vector<std::string>> out;
  // At least one slot, so the getter gets a real buffer even with no predictors.
  std::vector<int32_t> members(static_cast<size_t>(data.nv > 0 ? data.nv : 1));
  const auto room = static_cast<int32_t>(members.size());
  for (int32_t t = 0;; ++t) {
    const int32_t count = boolsplit_fit_term(fit, size, form, t, members.data(), room);
    if (count < 0) break;
    out.emplace_back();
    // The count is also held to the buffer's size, so a larger one cannot read past it.
    for (int32_t k = 0; k < count && k < room; ++k) {
      out.back().push_back(boolsplit_fit_name(fit, members[static_cast<size_t>(k)]));
    }
  }
  return out;
}

// The view keeps references to data and command and the bare fit pointer, so all three must
// outlive it.
ResultView view_fit(const SearchData& data, const CommandLine& command, const boolsplit_fit* fit) {
  // Positional: the values follow the field order of ResultView, so a field added there needs its
  // place here.
  ResultView r{data, command, fit, {}, false, {}, false, {}, false, {}, false, 0, 0, false, {}, {}, {}};
  boolsplit_fit_summary_get(fit, &r.summary);
  // The search's choice is shown only when some split scores above 0; a
  // size asked for is shown whenever the fit reports it.
  const bool asked = command.options.size != BOOLSPLIT_FIT_SIZE_CHOSEN;
  if (r.summary.has_results != 0 && (r.summary.split_found != 0 || asked)) {
    r.has_model = boolsplit_fit_model_get(fit, BOOLSPLIT_FIT_SIZE_CHOSEN, &r.model) == 1;
    // Groups are read only after a model, so has_groups implies has_model.
    r.has_groups = r.has_model && boolsplit_fit_groups(fit, &r.groups) == 1;
  }
  r.validated = r.summary.validated != 0 &&
                boolsplit_fit_validation_summary(fit, &r.validation) == 1;
  // A cancelled run takes its progress from the validation object itself, leaving r.validation for
  // completed runs.
  if (r.summary.validation_status == BOOLSPLIT_STATUS_CANCELLED) {
    boolsplit_validation_summary run{};
    boolsplit_validation_summary_get(boolsplit_fit_validation(fit), &run);
    r.validation_interrupted = true;
    r.interrupted_searches = run.searches;
    r.planned_searches = run.planned_searches;
  }
  r.bootstrapped = r.summary.bootstrapped != 0 &&
                   boolsplit_fit_bootstrap_summary(fit, &r.bootstrap) == 1;
  if (r.bootstrapped) {
    r.predictor_counts.assign(static_cast<size_t>(data.nv), 0);
    boolsplit_fit_bootstrap_predictors(fit, r.predictor_counts.data(), data.nv);
    std::vector<int32_t> members(static_cast<size_t>(data.nv > 0 ? data.nv : 1));
    const auto room = static_cast<int32_t>(members.size());
    for (int32_t i = 0; i < r.bootstrap.terms; ++i) {
      ResultView::BootstrapTerm t;
      int32_t reported = 0;
      const int32_t count =
          boolsplit_fit_bootstrap_term(fit, i, members.data(), room, &t.count, &reported);
      if (count < 0) break;
      // The buffer is reused, so entries past count are left from earlier terms: with 5 predictors
      // and a count of 3, only the first 3 are copied.
      t.members.assign(members.begin(), members.begin() + std::min(count, room));
      const char* text = boolsplit_fit_bootstrap_term_text(fit, i);
      t.text = text != nullptr ? text : "";
      t.reported = reported != 0;
      r.bootstrap_terms.push_back(std::move(t));
    }
  }
  return r;
}

}  // namespace boolsplit_cli
