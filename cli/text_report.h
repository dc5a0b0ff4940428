// The report for people on standard output.
#pragma once

#include <string>

#include "fit_view.h"

namespace boolsplit_cli {

// The whole report as one text (printed only once it is complete).
std::string text_report(const ResultView& r);

}  // namespace boolsplit_cli
