// Candidate counts before the search.
//
// Inputs: the data (n rows, nv predictors) and the search settings (max_terms, max_sizes(max_terms)).
// Returns: the limit check (by exception) and the CandidatePlan.
// Work: none beyond the list of shapes; binomials come from ncm_.
#include "candidate_counts.h"

#include <algorithm>
#include <string>

#include "boolsplit.h"
#include "input_error.h"
#include "search_call.h"

namespace boolsplit_cli {
namespace {

constexpr int64_t kInt32Max = 2147483647;

int64_t binomial(int32_t n, int32_t m) { return ncm_(&n, &m); }

// C(c, L) for a count c of combinations and a run of L terms.
long double choose(long double c, int32_t L) {
  long double v = 1;
  for (int32_t i = 1; i <= L; ++i) v = v * (c - L + i) / i;
  return v < 0 ? 0 : v;
}

// Rank tuples of a shape over N variables with strictly increasing ranks
// within each run of equal sizes.
long double rank_rule_sets(int32_t N, const std::vector<int32_t>& shape) {
  long double total = 1;
  for (size_t i = 0; i < shape.size();) {
    size_t j = i;
    while (j < shape.size() && shape[j] == shape[i]) ++j;
    total *= choose(static_cast<long double>(binomial(N, shape[i])), static_cast<int32_t>(j - i));
    i = j;
  }
  return total;
}

}  // namespace

void check_search_limits(const SearchData& data, const SearchSettings& settings) {
  const int32_t n = data.n, nv = data.nv;
  const FilePlace file{data.file, 0, 0, ""};
  // The library's own check and words, with the limit it applies.
  const std::string refused = refusal_text(nv, settings);
  if (!refused.empty()) {
    throw InputError(file, "the library refuses this search: " + refused +
                               " (give smaller --max-sizes or fewer --predictors)");
  }
  const int64_t need = (int64_t{n} - 1) * (int64_t{nv} + BOOLSPLIT_ROW_PAD) + nv;
  if (need > kInt32Max) {
    throw InputError(file, "the data are too large for the library: rows x (predictors + " +
                     std::to_string(BOOLSPLIT_ROW_PAD) + ") must stay below 2147483647 (" +
                     std::to_string(n) + " rows, " + std::to_string(nv) + " predictors)");
  }
}

std::vector<std::vector<int32_t>> step_shapes(const SearchSettings& settings) {
  std::vector<std::vector<int32_t>> shapes{{1}};
  for (int32_t k = 2; k <= settings.max_terms; ++k) {
    std::vector<int32_t> shape(static_cast<size_t>(k), 1);
    for (;;) {
      shapes.push_back(shape);
      // The next shape: position 1 changes fastest, as the search walks them.
      size_t p = 0;
      while (p < shape.size() && shape[p] == settings.max_sizes[p]) ++p;
      if (p == shape.size()) break;
      const int32_t value = shape[p] + 1;
      for (size_t q = 0; q <= p; ++q) shape[q] = value;
    }
  }
  return shapes;
}

CandidatePlan plan_candidates(int32_t nv, const SearchSettings& settings) {
  CandidatePlan plan;
  for (const auto& shape : step_shapes(settings)) {
    const bool single = shape.size() == 1 && shape[0] == 1;
    const long double first = rank_rule_sets(nv, shape);
    plan.first_step_sets += first;
    plan.first_step_scorings += single ? first : 2 * first;
    const long double later = rank_rule_sets(nv + 1, shape);
    plan.later_step_sets += later;
    plan.later_step_scorings += 2 * (later - rank_rule_sets(nv, shape));
  }
  return plan;
}

}  // namespace boolsplit_cli
