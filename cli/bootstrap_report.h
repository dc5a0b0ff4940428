// The reports of the bootstrap (--bootstrap B): the text section and the
// JSON object "bootstrap".
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "fit_view.h"

namespace boolsplit_cli {

// The section ("" without a completed bootstrap).
std::string bootstrap_text(const ResultView& r);

// The object, or null without a completed bootstrap.
nlohmann::ordered_json bootstrap_json(const ResultView& r);

// The predictors by the resamples naming them, the most often first
// (then in the data's order): positions from 0.
std::vector<int32_t> predictors_by_count(const ResultView& r);

// The first `most` rows of the term table and every later row that is a
// term of the reported model, in the table's order.
std::vector<ResultView::BootstrapTerm> shown_terms(const ResultView& r, size_t most);

}  // namespace boolsplit_cli
