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

// p is a fraction: 0.95 is passed on as 95.
std::string percent(double p) { return format_number(100.0 * p, 3) + "%"; }

// What a permuted search of status 2 counts, by the test's statistic (as
// boolsplit_validation.h defines it).
std::string status_two_statistic(const boolsplit_validation_summary& s) {
  char text[160];
  boolsplit_validation_status_two_text(s.statistic_kind, s.statistic_size, text, sizeof text);
  // The return makes a string from the local buffer, so nothing points into it afterwards.
  return text;
}

// A double that may be NaN: null in JSON.
Json maybe(double v) { return std::isnan(v) ? Json(nullptr) : Json(v); }

// The whole data's best model of every size the search found.
std::vector<boolsplit_fit_model> size_rows(const ResultView& r) {
  // Rows come in ascending size, but a size the fit has no model for is left out. With models of
  // sizes 1, 2 and 4 the third row is size 4, so callers must use row.size and not the position.
  std::vector<boolsplit_fit_model> rows;
  for (int32_t size = 1; size <= BOOLSPLIT_MAX_MODEL; ++size) {
    boolsplit_fit_model m{};
    if (boolsplit_fit_model_get(r.fit, size, &m) == 1) rows.push_back(m);
  }
  return rows;
}

// The permutation test's p-value of size s (1..20), NaN without one.
double size_p_value(const ResultView& r, int32_t size) {
  const auto& s = r.validation;
  // The range is checked before the array is read, since size s is stored at index s - 1: size 3
  // reads element 2.
  if (s.permutations == 0 || size < 1 || size > BOOLSPLIT_MAX_MODEL) return NAN;
  return s.size_p_value[size - 1];
}

std::string sizes_section(const ResultView& r) {
  const bool tested = r.validation.permutations > 0;
  // As the p-value column is optional, the header, widths and left are extended together, and the
  // row cells below follow the same tested flag.
  std::vector<std::vector<std::string>> rows{{"", "size", "best score", "penalised", "hull"}};
  std::vector<size_t> widths{1, 6, 14, 14, 6};
  std::vector<bool> left{true, false, false, false, false};
  if (tested) {
    rows[0].push_back("p-value");
    widths.push_back(8);
    left.push_back(false);
  }
  // This first remark heads the expressions. They are placed after the columns as remarks because
  // their length varies, so a long one does not widen a column.
  std::vector<std::string> tails{"  expression"};
  for (const boolsplit_fit_model& row : size_rows(r)) {
    rows.push_back({row.chosen ? "*" : "", std::to_string(row.size), format_number(row.score, 7, true),
                    format_number(row.penalised, 7, true), row.on_hull ? "yes" : "no"});
    if (tested) {
      const double p = size_p_value(r, row.size);
      // A size the whole data have a model for may still lack a p-value, which is shown as a dash.
      rows.back().push_back(std::isnan(p) ? "-" : format_number(p, 4));
    }
    tails.push_back("  " + printable(r.expression(row.size, kExpressionForm)));
  }
  std::string t = "Best expression of every model size (whole data):\n" +
                  aligned_table(rows, widths, left, "  ", tails);
  if (tested) {
    t += "  p-value of a size: the share of permuted searches whose best score of that size "
         "reaches the whole data's\n";
  }
  return t + "\n";
}

// What the permutation test's statistic is.
std::string statistic_words(const ResultView& r) {
  // A fixed size and the penalty's choice are named explicitly; the penalised best score is the
  // wording for the remaining kind.
  const auto& s = r.validation;
  if (s.statistic_kind == BOOLSPLIT_STATISTIC_SIZE) {
    return "the best score of size " + std::to_string(s.statistic_size);
  }
  if (s.statistic_kind == BOOLSPLIT_STATISTIC_CHOSEN) {
    return "the score of the size the penalty chose";
  }
  return "the search's penalised best score";
}

// Expects at least one permutation; validation_text checks that before the call.
std::string permutation_section(const ResultView& r) {
  const auto& s = r.validation;
  std::string t = "Permutation test (" + format_count(s.permutations) + " permutations of the " +
                  (r.data.mode == Mode::survival ? "times and events" : "response") +
                  ", seed " + std::to_string(s.seed) + "):\n";
  t += "  statistic:         " + format_number(s.statistic, 7) + " (" + statistic_words(r) + ")\n";
  t += "  as large or more:  " + format_count(s.exceed) + " of " + format_count(s.permutations) +
       " permuted searches\n";
  // The value printed is the library's, and the formula beside it shows how it arises. With 4 of
  // 999 permuted searches reaching the statistic it is (1 + 4) / (999 + 1) = 0.005. The added 1
  // keeps the p-value above zero, so 999 permutations cannot give less than 0.001.
  t += "  p-value:           " + format_number(s.p_value, 4) + " = (1 + " +
       std::to_string(s.exceed) + ") / (" + std::to_string(s.permutations) + " + 1), adjusted "
       "for the whole search\n";
  t += "  95 % interval:     " + format_number(s.p_low, 4) + " to " + format_number(s.p_high, 4) +
       " (of the chance that a permuted search reaches the statistic; more permutations "
       "narrow it)\n";
  t += "  permuted quantiles:";
  // quantile_prob and quantile are parallel arrays: entry q of one is the probability of entry q
  // of the other.
  for (int q = 0; q < BOOLSPLIT_QUANTILES; ++q) {
    t += "  " + percent(s.quantile_prob[q]) + " " + format_number(s.quantile[q], 5);
  }
  t += "\n";
  // An automatic penalty has no single value to print, as it differs between permuted searches. A
  // given one is the same throughout and can be too large for a permuted search, hence the extra
  // words on how such a search counts.
  t += r.summary.automatic_penalty != 0
           ? "  penalty:           automatic, chosen anew by every permuted search\n"
           : "  penalty:           " + format_number(r.command.options.penalty, 7) +
                 " in every search; a permuted search for which it is too large (status 2) " +
                 status_two_statistic(s) + "\n";
  return t + "\n";
}

// A cross-validation row's mean and standard error as table cells.
std::vector<std::string> cv_cells(const boolsplit_cv_row& row) {
  // The two cells are tested apart: a size that occurred in no fold has no mean, while a standard
  // error can be missing beside a mean that exists.
  return {row.folds > 0 ? format_number(row.mean, 7, true) : "-",
          std::isnan(row.std_error) ? "-" : format_number(row.std_error, 7, true)};
}

// Explains both held-out measures whichever of them made the choice, then prints the table and how
// the size was picked. Expects folds above 0, which validation_text checks.
std::string cv_section(const ResultView& r) {
  const auto& s = r.validation;
  const bool survival = r.data.mode == Mode::survival;
  const bool gain = s.cv_criterion == BOOLSPLIT_CV_GAIN;
  std::string t = "Cross-validation of the model size (" + std::to_string(s.folds) + " folds";
  if (s.cv_repeats > 1) t += " dealt " + std::to_string(s.cv_repeats) + " times";
  t += ", seed " + std::to_string(s.seed) + ", " +
       (s.weights_as_copies != 0 ? "a row of weight k as k copies" : "whole rows") +
       "; chosen by the held-out " + (gain ? "gain" : "score") + "):\n";
  t += survival ? "  gain: the held-out log-rank z of the expression group, signed by the "
                  "training direction (0: no split)\n"
                : "  gain: the held-out mean squared error of no split minus the model's "
                  "(0: no split)\n";
  t += std::string("  score: the held-out ") +
       (survival ? "log-rank chi-square" : "between-group sum of squares per unit of weight") +
       "; held-out scores carry no balance weight\n";
  std::vector<std::vector<std::string>> rows{
      {"", "size", "folds", "mean gain", "std. error", "mean score", "std. error", "chosen"}};
  // Size 0 stands for no split and is a real candidate here, so the table has cv_sizes + 1 rows.
  // The gain array is indexed by the size itself, while the score array begins at size 1 and is
  // read at size - 1.
  for (int32_t size = 0; size <= s.cv_sizes; ++size) {
    std::vector<std::string> row{size == s.chosen_size ? "*" : "", std::to_string(size),
                                 std::to_string(s.gain[size].folds)};
    for (std::string& c : cv_cells(s.gain[size])) row.push_back(std::move(c));
    // No score exists for size 0. Two blank cells fill its place, so that the last cell still
    // lands under "chosen" and the row has its eight cells.
    if (size == 0) {
      row.insert(row.end(), {"", ""});
    } else {
      for (std::string& c : cv_cells(s.cv[size - 1])) row.push_back(std::move(c));
    }
    // Counted over the repeats: with 10 dealings of the folds, "7 of 10" means that seven of them
    // chose this size.
    row.push_back(std::to_string(s.chosen_count[size]) + " of " + std::to_string(s.cv_repeats));
    rows.push_back(std::move(row));
  }
  // Eight widths and eight alignment flags, one for each heading above; a new column has to be
  // added to the header, the rows and both of these lists.
  t += aligned_table(rows, {1, 6, 7, 14, 14, 14, 14, 10},
                     {true, false, false, false, false, false, false, false}, "  ");
  t += "  chosen: how often each size was chosen, one dealing of the folds at a time\n";
  // Size 0 has no expression, so the function returns before it would look one up. The reason
  // depends on the criterion: under the gain, no split won; under the score, no size was present
  // in every fold.
  if (s.chosen_size == 0) {
    return t + (gain ? "  chosen size:       0: no size predicts held-out rows better than no "
                       "split\n\n"
                     : "  No model size occurred in every fold: no size was chosen.\n\n");
  }
  t += "  chosen size:       " + std::to_string(s.chosen_size);
  if (s.best_mean != 0) {
    t += " (the best mean)\n";
  } else {
    // If size 5 has the best mean and size 3 lies within one standard error of it, 3 is chosen and
    // the text names size 5; if both are 5, it says that no smaller size came close enough.
    t += s.chosen_size == s.best_size
             ? " (the best mean; no smaller size within one standard error of it)\n"
             : " (the smallest within one standard error of the best mean, size " +
                   std::to_string(s.best_size) + ")\n";
  }
  // The final model is the whole data's expression of the chosen size, not one fitted in a fold.
  t += "  final model:       " + printable(r.expression(s.chosen_size, kExpressionForm)) + "\n";
  return t + "\n";
}

// A cross-validation row as JSON.
Json cv_row_json(const boolsplit_cv_row& row) {
  // The mean and the standard error go through maybe, so a missing value becomes null.
  return {{"size", row.size},
          {"folds", row.folds},
          {"mean", maybe(row.mean)},
          {"std_error", maybe(row.std_error)}};
}

// The held-out values of every repeat and fold, indexed by size (the
// score has none of size 0), and the fold of every row in each repeat
// (null with copies, whose copies of one row may fall apart).
void add_fold_json(Json& cv, const ResultView& r) {
  const auto& s = r.validation;
  Json repeats = Json::array();
  Json row_folds = Json::array();
  // One buffer serves all repeats; push_back copies it into the JSON array, so the next repeat may
  // overwrite it.
  std::vector<int32_t> folds(static_cast<size_t>(r.data.n));
  // The library's calls count repeats and folds from 1 but sizes from 0. In the output,
  // fold_values[0][1] is therefore repeat 1, fold 2, and entry 3 of its gain array belongs to size
  // 3.
  for (int32_t m = 1; m <= s.cv_repeats; ++m) {
    Json of_repeat = Json::array();
    for (int32_t f = 1; f <= s.folds; ++f) {
      Json gain = Json::array(), score = Json::array();
      for (int32_t size = 0; size <= s.cv_sizes; ++size) {
        double v = 0;
        // v is used only when the call returns 1; otherwise null is written, which keeps a missing
        // value distinct from a gain of 0.
        gain.push_back(boolsplit_fit_fold_value(r.fit, BOOLSPLIT_CV_GAIN, m, f, size, &v) == 1
                           ? Json(v) : Json(nullptr));
        // For size 0 the test stops before the call and writes null. That placeholder keeps the
        // score array as long as the gain array, with the size as index in both.
        score.push_back(size > 0 &&
                                boolsplit_fit_fold_value(r.fit, BOOLSPLIT_CV_SCORE, m, f, size, &v) == 1
                            ? Json(v) : Json(nullptr));
      }
      of_repeat.push_back({{"fold", f}, {"gain", std::move(gain)}, {"score", std::move(score)}});
    }
    repeats.push_back(std::move(of_repeat));
    // A repeat without an assignment of whole rows adds nothing; if that holds for all repeats,
    // the array stays empty and null is written below.
    if (boolsplit_fit_row_folds(r.fit, m, folds.data(), r.data.n) == 1) row_folds.push_back(folds);
  }
  cv["fold_values"] = std::move(repeats);
  cv["row_folds"] = row_folds.empty() ? Json(nullptr) : std::move(row_folds);
}

}  // namespace

// Returns an empty string without a completed run, so run in tool.cpp can append the result
// unconditionally. The table of sizes is always part of a completed run's text, while the other
// two sections depend on what was asked for.
std::string validation_text(const ResultView& r) {
  if (!r.validated) return "";
  std::string s = sizes_section(r);
  if (r.validation.permutations > 0) s += permutation_section(r);
  if (r.validation.folds > 0) s += cv_section(r);
  return s + "Validation:  " + format_count(r.validation.searches) + " searches in " +
         format_number(r.summary.validation_seconds, 3) + " s\n";
}

// Gives the bare phrase without prefix or line break; run in tool.cpp adds both when it writes to
// standard error.
std::string interrupted_validation_text(const ResultView& r) {
  return "validation interrupted after " + std::to_string(r.interrupted_searches) + " of " +
         std::to_string(r.planned_searches) + " searches";
}

// Adds keys to the report's document j. ordered_json keeps the order of insertion, so the order of
// the assignments here is the order in the output.
void add_validation_json(Json& j, const ResultView& r) {
  // An interrupted run is handled first and writes just its progress: no sizes, test or
  // cross-validation, whose results would be incomplete.
  if (r.validation_interrupted) {
    j["validation"] = {{"interrupted", true},
                       {"searches", r.interrupted_searches},
                       {"planned_searches", r.planned_searches},
                       {"seconds", r.summary.validation_seconds}};
    return;
  }
  // Without a validation run j is left untouched, so the absence of the "validation" key tells a
  // reader that none was made.
  if (!r.validated) return;
  const auto& s = r.validation;
  Json sizes = Json::array();
  for (const boolsplit_fit_model& row : size_rows(r)) {
    // The flags are compared with 0 so that they appear as true or false and not as numbers.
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
    // Sized for the full number of permutations, then cut to the number the library reports as
    // written. A negative answer counts as 0, and one above the buffer's size cannot enlarge it,
    // so no unfilled zeros pass for results.
    std::vector<double> values(static_cast<size_t>(s.permutations));
    const int32_t written =
        boolsplit_fit_permuted(r.fit, values.data(), static_cast<int32_t>(values.size()));
    values.resize(std::min(values.size(), static_cast<size_t>(std::max(written, 0))));
    Json permuted = Json::array();
    for (double p : values) permuted.push_back(p);
    Json size_p = Json::array();
    // Follows the same sizes as the "sizes" array above. The per-size arrays start at size 1,
    // hence the index row.size - 1.
    for (const boolsplit_fit_model& row : size_rows(r)) {
      size_p.push_back({{"size", row.size},
                        {"statistic", s.size_statistic[row.size - 1]},
                        {"exceed", s.size_exceed[row.size - 1]},
                        {"p_value", maybe(size_p_value(r, row.size))}});
    }
    // statistic_size has a meaning only for the kind "size" and is written as 0 for the other
    // kinds, so the key is always present.
    j["permutation_test"] = {{"permutations", s.permutations},
                             {"seed", s.seed},
                             {"statistic", s.statistic},
                             {"exceed", s.exceed},
                             {"p_value", s.p_value},
                             {"p_low", s.p_low},
                             {"p_high", s.p_high},
                             {"statistic_kind", s.statistic_kind == BOOLSPLIT_STATISTIC_SIZE
                                                    ? "size"
                                                : s.statistic_kind == BOOLSPLIT_STATISTIC_CHOSEN
                                                    ? "chosen"
                                                    : "penalised"},
                             {"statistic_size", s.statistic_kind == BOOLSPLIT_STATISTIC_SIZE
                                                    ? s.statistic_size
                                                    : 0},
                             {"size_p_values", std::move(size_p)},
                             {"automatic_penalty", r.summary.automatic_penalty != 0},
                             {"quantiles", std::move(quantiles)},
                             {"permuted", std::move(permuted)}};
  }
  if (s.folds > 0) {
    Json table = Json::array(), gain = Json::array(), chosen = Json::array();
    // The score table starts at size 1 and has cv_sizes rows; the gain table and the counts below
    // start at size 0 and have one more.
    for (int32_t k = 0; k < s.cv_sizes; ++k) table.push_back(cv_row_json(s.cv[k]));
    for (int32_t size = 0; size <= s.cv_sizes; ++size) {
      gain.push_back(cv_row_json(s.gain[size]));
      chosen.push_back({{"size", size}, {"repeats", s.chosen_count[size]}});
    }
    Json cv = {{"folds", s.folds},
               {"repeats", s.cv_repeats},
               {"seed", s.seed},
               {"weights_as_copies", s.weights_as_copies != 0},
               {"rule", s.best_mean != 0 ? "best mean" : "one standard error"},
               {"criterion", s.cv_criterion == BOOLSPLIT_CV_GAIN ? "gain" : "score"},
               {"table", std::move(table)},
               {"gain_table", std::move(gain)},
               {"best_size", s.best_size},
               {"chosen_size", s.chosen_size},
               {"score_best_size", s.score_best_size},
               {"score_chosen_size", s.score_chosen_size},
               {"gain_best_size", s.gain_best_size},
               {"gain_chosen_size", s.gain_chosen_size},
               {"score_one_se_line", maybe(s.score_one_se_line)},
               {"gain_one_se_line", maybe(s.gain_one_se_line)},
               {"chosen_count", std::move(chosen)}};
    // A chosen size of 0 means no model, written as null so that the key remains.
    cv["model"] = s.chosen_size > 0 ? model_json(r, s.chosen_size, false) : Json(nullptr);
    // Called on the finished object, so the long per-fold and per-row arrays come after the
    // summary values.
    add_fold_json(cv, r);
    j["cross_validation"] = std::move(cv);
  }
  // "interrupted" is written here too, so a reader can test one key for both outcomes before
  // relying on the others.
  j["validation"] = {{"interrupted", false},
                     {"units", s.units},
                     {"rows", s.rows},
                     {"searches", s.searches},
                     {"seconds", r.summary.validation_seconds}};
}

}  // namespace boolsplit_cli
