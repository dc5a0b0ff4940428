// Text report of a finished search.
//
// Inputs: a ResultView (data, settings, outcome, model forms, groups).
// Returns: the report: model in both forms, groups, hull table, penalty,
// status, candidates and time.
// Work: none.
#include "text_report.h"

#include <utility>

#include "boolsplit_model.h"
#include "number_format.h"

namespace boolsplit_cli {
namespace {

std::string heading(const ResultView& r) {
  const auto& d = r.data;
  std::string s = "boolsplit search of " + d.file + ": ";
  if (d.mode == Mode::regression) {
    s += "regression (response: " + d.response_name + ")";
  } else {
    s += "survival (time: " + d.response_name + ", event: " + d.event_name + ")";
  }
  s += ", " + std::to_string(d.nv) + " predictor" + (d.nv == 1 ? "" : "s") + ", " +
       format_count(d.n) + " row" + (d.n == 1 ? "" : "s");
  if (!d.weight_name.empty()) s += ", weights: " + d.weight_name;
  return s + "\n\n";
}

std::string model_section(const ResultView& r) {
  const auto& o = r.outcome;
  if (!o.split_found) {
    return "No split found: no split of these data scores above 0 (no expression).\n\n";
  }
  std::string s;
  if (o.chosen_size >= 1) {
    s += "Model of size " + std::to_string(o.chosen_size) + ":\n";
  } else {
    s += "No model size keeps a positive score after the penalty; the best expression found:\n";
  }
  s += "  expression:  " + expression_text(r.forms.ones, false, r.data.predictors) + "\n";
  s += "  complement:  " + expression_text(r.forms.zeros, true, r.data.predictors) + "\n\n";
  return s;
}

std::vector<std::string> group_row(const std::string& label, const GroupSummary& g, Mode mode) {
  std::vector<std::string> row{label, format_count(g.rows), format_count(g.weight)};
  if (mode == Mode::regression) {
    row.push_back(g.weight > 0 ? format_number(g.mean, 6, true) : "-");
  } else {
    row.push_back(format_count(g.events));
    row.push_back(g.median ? format_number(*g.median) : "not reached");
  }
  return row;
}

// Columns widen to the longest entry, so large weights never run together.
std::string groups_section(const ResultView& r) {
  const auto mode = r.data.mode;
  std::vector<std::vector<std::string>> rows{{"group", "rows", "weight"}};
  std::vector<size_t> widths{18, 9, 10};
  std::vector<bool> left{true, false, false};
  if (mode == Mode::regression) {
    rows[0].push_back("mean " + r.data.response_name);
    widths.push_back(14);
    left.push_back(false);
  } else {
    rows[0].insert(rows[0].end(), {"events", "median " + r.data.response_name});
    widths.insert(widths.end(), {9, 15});
    left.insert(left.end(), {false, false});
  }
  rows.push_back(group_row("expression true", r.groups.ones, mode));
  rows.push_back(group_row("complement true", r.groups.zeros, mode));
  std::vector<std::string> tails(rows.size());
  const std::pair<int64_t, int32_t> neither[] = {
      {r.groups.missing_predictor, BOOLSPLIT_NEITHER_MISSING_PREDICTOR},
      {r.groups.zero_weight, BOOLSPLIT_NEITHER_ZERO_WEIGHT},
      {r.groups.missing_response, BOOLSPLIT_NEITHER_MISSING_RESPONSE}};
  for (const auto& [count, code] : neither) {
    if (count == 0) continue;
    rows.push_back({"in neither group", format_count(count)});
    tails.push_back(std::string("   (") + boolsplit_neither_text(code) + ")");
  }
  std::string s = aligned_table(rows, widths, left, "  ", tails);
  s += "  score of these groups: " + format_number(r.groups.score, 7) +
       (mode == Mode::regression ? " (between-group sum of squares per unit of weight"
                                 : " (log-rank chi-square");
  if (r.settings.balance > 0) {
    s += ", times (p(1-p))^" + format_number(r.settings.balance, 7) +
         " with p the share of weight in the expression group";
  }
  s += ")\n";
  return s + "\n";
}

std::string hull_section(const ResultView& r) {
  std::vector<std::vector<std::string>> rows{{"", "size", "best score", "penalised"}};
  std::vector<std::string> tails{""};
  for (const auto& p : r.outcome.hull) {
    rows.push_back({p.chosen ? "*" : "", std::to_string(p.size), format_number(p.score, 7, true),
                    format_number(p.penalised, 7, true)});
    tails.push_back(p.chosen ? "   <- chosen" : "");
  }
  return "Hull of best score against model size:\n" +
         aligned_table(rows, {1, 6, 14, 14}, {true, false, false, false}, "  ", tails) + "\n";
}

std::string closing_section(const ResultView& r) {
  const auto& o = r.outcome;
  std::string s = "Penalty:     " + format_number(o.penalty, 7) + " per unit of model size";
  s += r.settings.penalty < 0 ? " (automatic: 0.03 x the best single-predictor score)\n"
                              : " (given)\n";
  s += "Status:      " + std::to_string(o.status) + ", " + status_text(o.status) + "\n";
  s += "Candidates:  " + format_count(o.candidates) + " scored in " +
       format_number(o.seconds, 3) + " s\n";
  return s;
}

}  // namespace

std::string text_report(const ResultView& r) {
  const std::string groups = r.groups.formed ? groups_section(r) : "";
  return heading(r) + model_section(r) + groups + hull_section(r) + closing_section(r);
}

}  // namespace boolsplit_cli
