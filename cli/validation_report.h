// The reports of a validation run: the text sections (the best expression
// of every size, the permutation test, the cross-validation) and the JSON
// objects sizes, permutation_test and cross_validation.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "fit_view.h"

namespace boolsplit_cli {

std::string validation_text(const ResultView& r);

// "validation interrupted after r of R searches", for a run Ctrl-C stopped.
std::string interrupted_validation_text(const ResultView& r);

// Adds the objects to the --json document.
void add_validation_json(nlohmann::ordered_json& j, const ResultView& r);

}  // namespace boolsplit_cli
