// The effect of two groups of rows (boolsplit_fit.h: the difference of
// weighted means with Welch's interval, or the hazard ratio of the Cox
// model of the group with Efron's ties), and the distributions it needs.
#pragma once

#include <cstdint>
#include <vector>

#include "boolsplit_fit.h"

namespace boolsplit {

// A row that takes part: its response or time, weight (above 0), event
// (survival) and group (0 or 1).
struct EffectRow {
  double y;
  int32_t weight;
  int32_t event;
  int32_t group;
};

// The effect of the rows (any order); survival selects the hazard ratio.
boolsplit_effect group_effect(std::vector<EffectRow> rows, bool survival);

// P(T > t) for Student's t with df degrees of freedom (df above 0; t of
// any sign).
double student_upper_tail(double t, double df);

// The 0.975 quantile of Student's t with df degrees of freedom (df above 0).
double student_quantile_975(double df);

}  // namespace boolsplit
