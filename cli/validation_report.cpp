// Reports of a validation run.
//
// Inputs: a ResultView with a completed validation run (its summary, the
// permuted statistics and the whole data's best model of every size, all
// from the fit).
// Returns: text sections, or the JSON objects added to the document.
// Work: none.
#include "validation_report.h"

#include <algorithm>
#include <cmath>

#include "input_error.h"
#include "json_report.h"
#include "number_format.h"

namespace boolsplit_cli {
namespace {

using Json = nlohmann::ordered_json;

std::string percent(double p) { return format_number(100.0 * p, 3) + "%"; }

// A double that may be NaN: null in JSON.
Json maybe(double v) { return std::isnan(v) ? Json(nullptr) : Json(v); }

// The whole data's best model of every size the search found.
std::vector<boolsplit_fit_model> size_rows(const ResultView& r) {
  std::vector<boolsplit_fit_model> rows;
  for (int32_t size = 1; size <= BOOLSPLIT_MAX_MODEL; ++size) {
    boolsplit_fit_model m{};
    if (boolsplit_fit_model_get(r.fit, size, &m) == 1) rows.push_back(m);
  }
  return rows;
}

std::string sizes_section(const ResultView& r) {
  std::vector<std::vector<std::string>> rows{{"", "size", "best score", "penalised", "hull"}};
  std::vector<std::string> tails{"  expression"};
  for (const boolsplit_fit_model& row : size_rows(r)) {
    rows.push_back({row.chosen ? "*" : "", std::to_string(row.size), format_number(row.score, 7, true),
                    format_number(row.penalised, 7, true), row.on_hull ? "yes" : "no"});
    tails.push_back("  " + printable(r.expression(row.size, kExpressionForm)));
  }
  return "Best expression of every model size (whole data):\n" +
         aligned_table(rows, {1, 6, 14, 14, 6}, {true, false, false, false, false}, "  ", tails) +
         "\n";
}

std::string permutation_section(const ResultView& r) {
  const auto& s = r.validation;
  std::string t = "Permutation test (" + format_count(s.permutations) + " permutations of the " +
                  (r.data.mode == Mode::survival ? "times and events" : "response") +
                  ", seed " + std::to_string(s.seed) + "):\n";
  t += "  statistic:         " + format_number(s.statistic, 7) +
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
  t += r.summary.automatic_penalty != 0
           ? "  penalty:           automatic, chosen anew by every permuted search\n"
           : "  penalty:           " + format_number(r.command.options.penalty, 7) +
                 " in every search; a permuted search for which it is too large (status 2) "
                 "counts its best single score minus the penalty, or 0 when that is below 0\n";
  return t + "\n";
}

std::string cv_section(const ResultView& r) {
  const auto& s = r.validation;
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
  t += "  final model:       " + printable(r.expression(s.chosen_size, kExpressionForm)) + "\n";
  return t + "\n";
}

}  // namespace

std::string validation_text(const ResultView& r) {
  if (!r.validated) return "";
  std::string s = sizes_section(r);
  if (r.validation.permutations > 0) s += permutation_section(r);
  if (r.validation.folds > 0) s += cv_section(r);
  return s + "Validation:  " + format_count(r.validation.searches) + " searches in " +
         format_number(r.summary.validation_seconds, 3) + " s\n";
}

void add_validation_json(Json& j, const ResultView& r) {
  if (!r.validated) return;
  const auto& s = r.validation;
  Json sizes = Json::array();
  for (const boolsplit_fit_model& row : size_rows(r)) {
    Json e = {{"size", row.size},
              {"score", row.score},
              {"penalised", row.penalised},
              {"on_hull", row.on_hull != 0},
              {"chosen", row.chosen != 0}};
    e["model"] = model_json(r, row.size, false);
    sizes.push_back(std::move(e));
  }
  j["sizes"] = std::move(sizes);
  if (s.permutations > 0) {
    Json quantiles = Json::array();
    for (int q = 0; q < BOOLSPLIT_QUANTILES; ++q) {
      quantiles.push_back({{"probability", s.quantile_prob[q]}, {"value", s.quantile[q]}});
    }
    std::vector<double> values(static_cast<size_t>(s.permutations));
    const int32_t written =
        boolsplit_fit_permuted(r.fit, values.data(), static_cast<int32_t>(values.size()));
    values.resize(std::min(values.size(), static_cast<size_t>(std::max(written, 0))));
    Json permuted = Json::array();
    for (double p : values) permuted.push_back(p);
    j["permutation_test"] = {{"permutations", s.permutations},
                             {"seed", s.seed},
                             {"statistic", s.statistic},
                             {"exceed", s.exceed},
                             {"p_value", s.p_value},
                             {"automatic_penalty", r.summary.automatic_penalty != 0},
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
    cv["model"] = s.chosen_size > 0 ? model_json(r, s.chosen_size, false) : Json(nullptr);
    j["cross_validation"] = std::move(cv);
  }
  j["validation"] = {
      {"units", s.units}, {"searches", s.searches}, {"seconds", r.summary.validation_seconds}};
}

}  // namespace boolsplit_cli
