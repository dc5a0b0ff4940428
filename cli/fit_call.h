// The one call of the library's analysis (boolsplit_fit_run) on the data
// read from the file.
#pragma once

#include <memory>

#include "boolsplit_fit.h"
#include "column_selection.h"

namespace boolsplit_cli {

struct FitFree {
  void operator()(boolsplit_fit* fit) const { boolsplit_fit_free(fit); }
};
using Fit = std::unique_ptr<boolsplit_fit, FitFree>;

// Runs the whole analysis of `data` under `options` (their progress,
// cancel and search fields are set here: the progress lines on standard
// error when show_progress and it is a terminal, `cancel` and `search` as
// given, null for boolsplit_search) through fit_run (null:
// boolsplit_fit_run). Returns the fit, null only when memory ran out
// before one was made.
Fit run_fit(const SearchData& data, boolsplit_fit_options options, const int32_t* cancel,
            boolsplit_search_fn search, bool show_progress,
            int32_t (*fit_run)(const boolsplit_fit_data*, const boolsplit_fit_options*,
                               boolsplit_fit**) = nullptr);

// The library's plan and time of that search (boolsplit_fit_estimate, with
// `cancel`); false when it refuses the data or cannot measure.
bool estimate_fit(const SearchData& data, boolsplit_fit_options options, const int32_t* cancel,
                  boolsplit_estimate& estimate);

}  // namespace boolsplit_cli
