// What a search will enumerate, worked out from the binomial counts of the
// library (ncm_) before the search starts: the library's own refusal of
// the term sizes (its status 5) asked for beforehand, the check of the work
// size, and the number of term sets each step walks.
#pragma once

#include <cstdint>
#include <vector>

namespace boolsplit_cli {

struct SearchData;
struct SearchSettings;

// Throws InputError (naming the data file) when the library would refuse
// the search (status 5: too many predictors for the term sizes, in the
// library's words), or when its rows and predictors do not fit the
// library's 32-bit work-array size.
void check_search_limits(const SearchData& data, const SearchSettings& settings);

// The shapes (term sizes of a candidate, largest first) in the order a step
// walks them: (1), then for 2..max_terms terms every non-increasing shape
// within max_sizes.
std::vector<std::vector<int32_t>> step_shapes(const SearchSettings& settings);

struct CandidatePlan {
  long double first_step_sets = 0;    // term sets of step 1 (nv variables)
  long double first_step_scorings = 0;
  long double later_step_sets = 0;    // term sets each later step walks (nv + 1 variables)
  long double later_step_scorings = 0;  // at most: those containing the previous best, twice
};

// Upper bounds: term sets that obey the rank rule (distinct terms of equal
// size); the library also drops sets in which one term contains another.
CandidatePlan plan_candidates(int32_t nv, const SearchSettings& settings);

}  // namespace boolsplit_cli
