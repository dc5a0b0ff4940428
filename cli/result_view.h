// Everything the reports show about one finished search, gathered once.
#pragma once

#include "column_selection.h"
#include "group_summary.h"
#include "output_lists.h"
#include "search_call.h"
#include "validation_call.h"

namespace boolsplit_cli {

// Bundles a finished search with the model forms and group summary derived from it. The data,
// settings and outcome are held by reference, so they must outlive the view.
struct ResultView {
  const SearchData& data;
  const SearchSettings& settings;
  const SearchOutcome& outcome;
  ModelForms forms;
  Groups groups;
  const ValidationOutcome* validation = nullptr;  // with --permutations or --cv
};

inline ResultView view_result(const SearchData& data, const SearchSettings& settings,
                              const SearchOutcome& outcome) {
  ModelForms forms;
  // Without results or a split, forms stays default-constructed, while the groups below are still
  // summarised.
  if (outcome.has_results() && outcome.split_found) {
    forms = read_output_lists(outcome.lst1.data(), outcome.lst0.data(), outcome.lst1.size());
  }
  Groups groups = summarise_groups(outcome, data, settings.balance);
  // The validation pointer is not listed here, so it keeps its null default.
  return ResultView{data, settings, outcome, std::move(forms), groups};
}

}  // namespace boolsplit_cli
