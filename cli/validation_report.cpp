// Reports of a validation run.
//
// Inputs: a ResultView whose validation is set (the run's outcome and the
// request: permutations, folds, seed, rule).
// Returns: text sections, or the JSON objects added to the document.
// Work: none.
#include "validation_report.h"

#include <cmath>

#include "json_report.h"
#include "number_format.h"

namespace boolsplit_cli {
namespace {

using Json = nlohmann::ordered_json;

std::string percent(double p) { return format_number(100.0 * p, 3) + "%"; }

// A double that may be NaN: null in JSON.
Json maybe(double v) { return std::isnan(v) ? Json(nullptr) : Json(v); }

std::string sizes_section(const ResultView& r, const ValidationOutcome& v) {
  std::vector<std::vector<std::string>> rows{{"", "size", "best score", "penalised", "hull"}};
  std::vector<std::string> tails{"  expression"};
  for (const SizeRow& row : v.sizes) {
    rows.push_back({row.chosen ? "*" : "", std::to_string(row.size), format_number(row.score, 7, true),
                    format_number(row.penalised, 7, true), row.on_hull ? "yes" : "no"});
    tails.push_back("  " + expression_text(row.forms.ones, false, r.data.predictors));
  }
  return "Best expression of every model size (whole data):\n" +
         aligned_table(rows, {1, 6, 14, 14, 6}, {true, false, false, false, false}, "  ", tails) +
         "\n";
}

std::string permutation_section(const ResultView& r, const ValidationOutcome& v) {
  const auto& s = v.summary;
  std::string t = "Permutation test (" + format_count(s.permutations) + " permutations of the " +
                  (r.data.mode == Mode::survival ? "times and events" : "response") +
                  ", seed " + std::to_string(s.seed) + "):\n";
  t += "  statistic:         " + format_number(v.statistic, 7) +
       " (the search's penalised best score)\n";
  t += "  as large or more:  " + format_count(s.exceed) + " of " + format_count(s.permutations) +
       " permuted searches\n";
  t += "  p-value:           " + format_number(s.p_value, 4) + " = (1 + " +
       std::to_string(s.exceed) + ") / (" + std::to_string(s.permutations) + " + 1), adjusted "
       "for the whole search\n";
  t += "  permuted quantiles:";
  for (int q = 0; q < BOOLSPLIT_QUANTILES; ++q) {
    t += "  " + percent(s.quantile_prob[q]) + " " + format_number(s.quantile[q], 5);
  }
  t += "\n";
  t += r.settings.penalty < 0
           ? "  penalty:           automatic, chosen anew by every permuted search\n"
           : "  penalty:           " + format_number(r.settings.penalty, 7) + " in every search\n";
  return t + "\n";
}

std::string cv_section(const ResultView& r, const ValidationOutcome& v) {
  const auto& s = v.summary;
  std::string t = "Cross-validation of the model size (" + std::to_string(s.folds) +
                  " folds, seed " + std::to_string(s.seed) + "; held-out " +
                  (r.data.mode == Mode::survival ? "log-rank chi-square" : "between-group sum of squares per unit of weight") +
                  "):\n";
  std::vector<std::vector<std::string>> rows{{"", "size", "folds", "mean score", "std. error"}};
  for (int32_t k = 0; k < s.cv_sizes; ++k) {
    const boolsplit_cv_row& row = s.cv[k];
    rows.push_back({row.size == s.chosen_size ? "*" : "", std::to_string(row.size),
                    std::to_string(row.folds), row.folds > 0 ? format_number(row.mean, 7, true) : "-",
                    std::isnan(row.std_error) ? "-" : format_number(row.std_error, 7, true)});
  }
  t += aligned_table(rows, {1, 6, 7, 14, 14}, {true, false, false, false, false}, "  ");
  if (s.chosen_size == 0) {
    return t + "  No model size occurred in every fold: no size was chosen.\n\n";
  }
  t += "  chosen size:       " + std::to_string(s.chosen_size);
  if (s.best_mean != 0) {
    t += " (the best mean)\n";
  } else {
    t += s.chosen_size == s.best_size
             ? " (the best mean; no smaller size within one standard error of it)\n"
             : " (the smallest within one standard error of the best mean, size " +
                   std::to_string(s.best_size) + ")\n";
  }
  t += "  final model:       " + expression_text(v.final_model.ones, false, r.data.predictors) +
       "\n";
  return t + "\n";
}

}  // namespace

std::string validation_text(const ResultView& r) {
  if (r.validation == nullptr) return "";
  const ValidationOutcome& v = *r.validation;
  std::string s = sizes_section(r, v);
  if (v.summary.permutations > 0) s += permutation_section(r, v);
  if (v.summary.folds > 0) s += cv_section(r, v);
  return s + "Validation:  " + format_count(v.summary.searches) + " searches in " +
         format_number(v.seconds, 3) + " s\n";
}

void add_validation_json(Json& j, const ResultView& r) {
  if (r.validation == nullptr) return;
  const ValidationOutcome& v = *r.validation;
  const auto& s = v.summary;
  const auto& names = r.data.predictors;
  Json sizes = Json::array();
  for (const SizeRow& row : v.sizes) {
    Json e = {{"size", row.size},
              {"score", row.score},
              {"penalised", row.penalised},
              {"on_hull", row.on_hull},
              {"chosen", row.chosen}};
    e["model"] = model_json(row.forms, names);
    sizes.push_back(std::move(e));
  }
  j["sizes"] = std::move(sizes);
  if (s.permutations > 0) {
    Json quantiles = Json::array();
    for (int q = 0; q < BOOLSPLIT_QUANTILES; ++q) {
      quantiles.push_back({{"probability", s.quantile_prob[q]}, {"value", s.quantile[q]}});
    }
    Json permuted = Json::array();
    for (double p : v.permuted) permuted.push_back(p);
    j["permutation_test"] = {{"permutations", s.permutations},
                             {"seed", s.seed},
                             {"statistic", v.statistic},
                             {"exceed", s.exceed},
                             {"p_value", s.p_value},
                             {"automatic_penalty", r.settings.penalty < 0},
                             {"quantiles", std::move(quantiles)},
                             {"permuted", std::move(permuted)}};
  }
  if (s.folds > 0) {
    Json table = Json::array();
    for (int32_t k = 0; k < s.cv_sizes; ++k) {
      const boolsplit_cv_row& row = s.cv[k];
      table.push_back({{"size", row.size},
                       {"folds", row.folds},
                       {"mean", maybe(row.mean)},
                       {"std_error", maybe(row.std_error)}});
    }
    Json cv = {{"folds", s.folds},
               {"seed", s.seed},
               {"rule", s.best_mean != 0 ? "best mean" : "one standard error"},
               {"table", std::move(table)},
               {"best_size", s.best_size},
               {"chosen_size", s.chosen_size}};
    cv["model"] = s.chosen_size > 0 ? model_json(v.final_model, names) : Json(nullptr);
    j["cross_validation"] = std::move(cv);
  }
  j["validation"] = {{"units", s.units}, {"searches", s.searches}, {"seconds", v.seconds}};
}

}  // namespace boolsplit_cli
