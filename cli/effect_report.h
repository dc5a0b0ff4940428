// The effect of the reported model's two groups (boolsplit_fit_effect):
// the lines of the text report and the JSON objects "effect" and
// "held_out_effect".
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "fit_view.h"

namespace boolsplit_cli {

// The effect lines below the group table ("" without a reported model).
std::string effect_text(const ResultView& r);

// An effect as JSON (a NaN or infinite figure is null; status_text says
// why); null when the fit has no such effect.
nlohmann::ordered_json effect_json(const ResultView& r, int32_t which);

}  // namespace boolsplit_cli
