// Everything the reports show about one finished fit, read once from the
// fit's getters: the summary, the reported model, its groups, the
// validation run and the bootstrap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boolsplit_fit.h"
#include "column_selection.h"
#include "command_line.h"

namespace boolsplit_cli {

// The forms of a model (boolsplit_fit_term, boolsplit_fit_expression).
constexpr int32_t kExpressionForm = 1;  // terms true when all their predictors are 1
constexpr int32_t kComplementForm = 0;  // terms true when all their predictors are 0

struct ResultView {
  const SearchData& data;
  const CommandLine& command;
  const boolsplit_fit* fit;
  boolsplit_fit_summary summary{};
  bool has_model = false;  // a split was found and the fit reports a model
  boolsplit_fit_model model{};
  bool has_groups = false;
  boolsplit_groups groups{};
  bool validated = false;  // --permutations or --cv, and the run completed
  boolsplit_validation_summary validation{};
  // The run stopped by Ctrl-C (status 7) after `searches` of its `planned`
  // searches, the whole-data search's results kept.
  bool validation_interrupted = false;
  int32_t interrupted_searches = 0;
  int64_t planned_searches = 0;
  // --bootstrap, and it completed: its summary, the resamples naming each
  // predictor and the term table, the most frequent term first.
  struct BootstrapTerm {
    std::vector<int32_t> members;  // predictor positions from 0
    std::string text;
    int32_t count = 0;
    bool reported = false;  // a term of the reported model
  };
  bool bootstrapped = false;
  boolsplit_bootstrap_summary bootstrap{};
  std::vector<int32_t> predictor_counts;
  std::vector<BootstrapTerm> bootstrap_terms;

  // A form of the model of `size` (0: the reported model) as text over
  // the names; "FALSE" when there is no such model.
  std::string expression(int32_t size, int32_t form) const;
  // The names of each term of a form of the model of `size`.
  std::vector<std::vector<std::string>> terms(int32_t size, int32_t form) const;
};

ResultView view_fit(const SearchData& data, const CommandLine& command, const boolsplit_fit* fit);

}  // namespace boolsplit_cli
