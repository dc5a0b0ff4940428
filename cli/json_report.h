// The --json document: every output of the search plus the readable model
// and the group summaries.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fit_view.h"

namespace boolsplit_cli {

std::string json_report(const ResultView& r);

// The model of `size` (0: the reported model) as the document writes it:
// expression and complement, the model's size when with_size, and their
// terms by name.
nlohmann::ordered_json model_json(const ResultView& r, int32_t size, bool with_size);

}  // namespace boolsplit_cli
