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

std::string group_row(const std::string& label, const GroupSummary& g, Mode mode) {
  std::string s = "  " + pad(label, 18, false) + pad(format_count(g.rows), 9) +
                  pad(format_count(g.weight), 10);
  if (mode == Mode::regression) {
    s += pad(g.weight > 0 ? format_number(g.mean, 6, true) : "-", 14);
  } else {
    s += pad(format_count(g.events), 9);
    s += pad(g.median ? format_number(*g.median) : "not reached", 15);
  }
  return s + "\n";
}

std::string groups_section(const ResultView& r) {
  const auto mode = r.data.mode;
  std::string s = "  " + pad("group", 18, false) + pad("rows", 9) + pad("weight", 10);
  if (mode == Mode::regression) {
    s += pad("mean " + r.data.response_name, 14);
  } else {
    s += pad("events", 9) + pad("median " + r.data.response_name, 15);
  }
  s += "\n" + group_row("expression true", r.groups.ones, mode) +
       group_row("complement true", r.groups.zeros, mode);
  const std::pair<int64_t, int32_t> neither[] = {
      {r.groups.missing_predictor, BOOLSPLIT_NEITHER_MISSING_PREDICTOR},
      {r.groups.zero_weight, BOOLSPLIT_NEITHER_ZERO_WEIGHT},
      {r.groups.missing_response, BOOLSPLIT_NEITHER_MISSING_RESPONSE}};
  for (const auto& [rows, code] : neither) {
    if (rows == 0) continue;
    s += "  " + pad("in neither group", 18, false) + pad(format_count(rows), 9) + "   (" +
         boolsplit_neither_text(code) + ")\n";
  }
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
  std::string s = "Hull of best score against model size:\n";
  s += "     size    best score     penalised\n";
  for (const auto& p : r.outcome.hull) {
    s += std::string(p.chosen ? "  *" : "   ") + pad(std::to_string(p.size), 6) +
         pad(format_number(p.score, 7, true), 14) +
         pad(format_number(p.penalised, 7, true), 14) +
         (p.chosen ? "   <- chosen" : "") + "\n";
  }
  return s + "\n";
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
