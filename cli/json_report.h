// The --json document: every output of the search plus the readable model
// and the group summaries.
#pragma once

#include <string>

#include "result_view.h"

namespace boolsplit_cli {

std::string json_report(const ResultView& r);

}  // namespace boolsplit_cli
