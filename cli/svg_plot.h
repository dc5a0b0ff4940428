// The --plot picture: the hull of best score against model size (the
// chosen size marked, the penalty line through it) beside the histogram of
// all candidate scores by model size, as one SVG document.
#pragma once

#include <string>

#include "fit_view.h"

namespace boolsplit_cli {

std::string svg_plot(const ResultView& r);

}  // namespace boolsplit_cli
