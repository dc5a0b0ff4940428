// The --json document: every output of the search plus the readable model
// and the group summaries.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "result_view.h"

namespace boolsplit_cli {

std::string json_report(const ResultView& r);

// A model as the document writes it: expression and complement, their
// size when size > 0, and their terms by name.
nlohmann::ordered_json model_json(const ModelForms& forms, const std::vector<std::string>& names,
                                  int32_t size = 0);

}  // namespace boolsplit_cli
