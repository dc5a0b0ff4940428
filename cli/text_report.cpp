// Text report of a finished search.
//
// Inputs: a ResultView (the data's names, the fit's summary, model and
// groups).
// Returns: the report: model in both forms, groups with their effect, hull
// table, penalty,
// status, candidates and time.
// Work: none.
#include "text_report.h"

#include <cmath>
#include <utility>

#include "boolsplit_model.h"
#include "input_error.h"
#include "effect_report.h"
#include "number_format.h"

namespace boolsplit_cli {
namespace {

// Builds the plain-text report from a ResultView, which it reads and does not change. text_report
// joins the sections in a fixed order, the groups section only when the view has groups, and
// returns one string without printing it. Each section turns the view into text that ends with its
// own line break, so the sections can be joined without separators. The table sections collect
// rows of cells, column widths and trailing remarks, and leave the alignment to aligned_table.
// Names and expressions that come from the data go through printable before they enter the text.
std::string heading(const ResultView& r) {
  const auto& d = r.data;
  std::string s = "boolsplit search of " + printable(d.file) + ": ";
  if (d.mode == Mode::regression) {
    s += "regression (response: " + printable(d.response_name) + ")";
  } else {
    s += "survival (time: " + printable(d.response_name) + ", event: " + printable(d.event_name) +
         ")";
  }
  s += ", " + std::to_string(d.nv) + " predictor" + (d.nv == 1 ? "" : "s") + ", " +
       format_count(d.n) + " row" + (d.n == 1 ? "" : "s");
  if (!d.weight_name.empty()) s += ", weights: " + printable(d.weight_name);
  return s + "\n\n";
}

// Which model is reported and why: the search's choice, a size asked for
// (--size K) or the cross-validation's size (--size cv).
std::string model_heading(const ResultView& r) {
  const int32_t asked = r.command.options.size;
  const int32_t chosen = r.summary.chosen_size;
  // The number printed is the summary's size, because the size asked for may be the
  // cross-validation marker and not a size.
  const std::string size = std::to_string(r.summary.size);
  const std::string search_choice =
      chosen >= 1 ? "the search's choice under the penalty is size " + std::to_string(chosen)
                  : "no size keeps a positive score after the penalty";
  // This case comes before the comparison below, so a cross-validated size is worded as such even
  // when it equals the search's choice; the text then names both.
  if (asked == BOOLSPLIT_FIT_SIZE_CV) {
    return "Model of size " + size + " (the cross-validation's choice; " + search_choice + "):\n";
  }
  // With 4 asked for and 4 chosen the shorter wording is used; with 4 asked for and 3 chosen the
  // last line also names size 3.
  if (r.summary.size == chosen) return "Model of size " + size + " (asked for; also the search's choice):\n";
  return "Model of size " + size + " (asked for; " + search_choice + "):\n";
}

// Leaves early where there is no expression to show, and asks for the two forms of the model only
// after those cases are ruled out.
std::string model_section(const ResultView& r) {
  const int32_t asked = r.command.options.size;
  // When a size was asked for, split_found of 0 does not settle the matter alone: a model that is
  // present is still shown.
  if (r.summary.split_found == 0 && (asked == BOOLSPLIT_FIT_SIZE_CHOSEN || !r.has_model)) {
    return "No split found: no split of these data scores above 0 (no expression).\n\n";
  }
  if (!r.has_model) {
    // The cross-validation marker needs its own sentence, since the one below would print it as if
    // it were a size.
    if (asked == BOOLSPLIT_FIT_SIZE_CV) {
      return "No model: the cross-validation chose no size (see below).\n\n";
    }
    return "No model of size " + std::to_string(asked) +
           ": the search found no expression of that size.\n\n";
  }
  std::string s;
  if (asked != BOOLSPLIT_FIT_SIZE_CHOSEN) {
    s += model_heading(r);
  } else if (r.summary.chosen_size >= 1) {
    s += "Model of size " + std::to_string(r.summary.chosen_size) + ":\n";
  } else {
    // A split was found but the penalty outweighs it at every size, so the expression is still
    // shown and the heading says that no size was chosen.
    s += "No model size keeps a positive score after the penalty; the best expression found:\n";
  }
  // Both forms are requested with the same size constant whichever heading was printed, so that
  // constant and the heading must stand for the same model.
  s += "  expression:  " + printable(r.expression(BOOLSPLIT_FIT_SIZE_CHOSEN, kExpressionForm)) +
       "\n";
  s += "  complement:  " + printable(r.expression(BOOLSPLIT_FIT_SIZE_CHOSEN, kComplementForm)) +
       "\n\n";
  return s;
}

// scored: the events the log-rank score counts, shown beside all events
// when some have time 0 (negative: not shown).
std::vector<std::string> group_row(const std::string& label, const boolsplit_group& g, Mode mode,
                                   int64_t scored) {
  // The cells must follow the order of the header that groups_section builds, since cells and
  // headings are matched by position alone.
  std::vector<std::string> row{label, format_count(g.rows), format_count(g.weight)};
  if (mode == Mode::regression) {
    // A group without weight has no mean, so a dash stands in its place.
    row.push_back(g.weight > 0 ? format_number(g.mean, 6, true) : "-");
  } else {
    row.push_back(format_count(g.events));
    // A count of 0 is a real result and is shown; a negative value drops the cell, and the header
    // must then lack the column too.
    if (scored >= 0) row.push_back(format_count(scored));
    // NaN marks a median that does not exist, as when the survival curve never falls to one half.
    row.push_back(std::isnan(g.median) ? "not reached" : format_number(g.median));
  }
  return row;
}

// Columns widen to the longest entry, so large weights never run together.
std::string groups_section(const ResultView& r) {
  const auto mode = r.data.mode;
  // Events at time 0 take no part in any log-rank score: the table then
  // shows the events the score counts beside all of them.
  const bool zero_time = mode == Mode::survival && r.summary.zero_time_events > 0;
  // The header row, widths and left describe the same columns and must grow together. Regression
  // ends with four columns, survival with five, or six when some events are at time 0.
  std::vector<std::vector<std::string>> rows{{"group", "rows", "weight"}};
  std::vector<size_t> widths{18, 9, 10};
  std::vector<bool> left{true, false, false};
  if (mode == Mode::regression) {
    rows[0].push_back("mean " + printable(r.data.response_name));
    widths.push_back(14);
    left.push_back(false);
  } else {
    rows[0].push_back("events");
    widths.push_back(9);
    left.push_back(false);
    if (zero_time) {
      rows[0].push_back("scored");
      widths.push_back(9);
      left.push_back(false);
    }
    rows[0].push_back("median " + printable(r.data.response_name));
    widths.push_back(15);
    left.push_back(false);
  }
  // Index 1 holds the group where the expression is true and index 0 its complement. Passing -1
  // follows the same zero_time test as the "scored" heading, which keeps cells and headings in
  // step.
  rows.push_back(group_row("expression true", r.groups.group[1], mode,
                           zero_time ? r.groups.scored_events[1] : -1));
  rows.push_back(group_row("complement true", r.groups.group[0], mode,
                           zero_time ? r.groups.scored_events[0] : -1));
  // Starts with one empty remark for the header and for both group rows; each row added below
  // brings its own, so remark i stays with row i.
  std::vector<std::string> tails(rows.size());
  const std::pair<int64_t, int32_t> neither[] = {
      {r.groups.missing_predictor, BOOLSPLIT_NEITHER_MISSING_PREDICTOR},
      {r.groups.zero_weight, BOOLSPLIT_NEITHER_ZERO_WEIGHT},
      {r.groups.missing_response, BOOLSPLIT_NEITHER_MISSING_RESPONSE}};
  for (const auto& [count, code] : neither) {
    // A reason that applies to no row gets no line.
    if (count == 0) continue;
    // These rows have two cells, fewer than the header, because just a number of rows is known for
    // them; aligned_table has to accept short rows.
    rows.push_back({"in neither group", format_count(count)});
    tails.push_back(std::string("   (") + boolsplit_neither_text(code) + ")");
  }
  std::string s = aligned_table(rows, widths, left, "  ", tails);
  // The bracket opened here stays open until after the optional balance factor.
  s += "  score of these groups: " + format_number(r.groups.score, 7) +
       (mode == Mode::regression ? " (between-group sum of squares per unit of weight"
                                 : " (log-rank chi-square");
  // For example, a balance of 0.5 with half of the weight in the expression group multiplies the
  // score by (0.5 x 0.5)^0.5 = 0.5.
  if (r.summary.balance > 0) {
    s += ", times (p(1-p))^" + format_number(r.summary.balance, 7) +
         " with p the share of weight in the expression group";
  }
  s += ")\n";
  if (zero_time) {
    s += "  events at time 0: " + format_count(r.summary.zero_time_events) +
         " (weighted) take no part in any log-rank score (the scored column leaves them out; "
         "the hazard ratio counts them)\n";
  }
  s += effect_text(r);
  return s + "\n";
}

std::string hull_section(const ResultView& r) {
  std::vector<std::vector<std::string>> rows{{"", "size", "best score", "penalised"}};
  // The first, empty remark belongs to the header row.
  std::vector<std::string> tails{""};
  const boolsplit_fit_summary& s = r.summary;
  // The second bound keeps the index below the largest model size, whatever number of points the
  // summary gives.
  for (int32_t k = 0; k < s.hull_points && k < BOOLSPLIT_MAX_MODEL; ++k) {
    // When no hull point has the chosen size, no row is marked.
    const bool chosen = s.hull_size[k] == s.chosen_size;
    rows.push_back({chosen ? "*" : "", std::to_string(s.hull_size[k]),
                    format_number(s.hull_score[k], 7, true),
                    format_number(s.hull_penalised[k], 7, true)});
    tails.push_back(chosen ? "   <- chosen" : "");
  }
  return "Hull of best score against model size:\n" +
         aligned_table(rows, {1, 6, 14, 14}, {true, false, false, false}, "  ", tails) + "\n";
}

// The floors on each group the search ran under, and where they came from.
std::string floors_line(const ResultView& r) {
  const boolsplit_fit_summary& o = r.summary;
  const bool survival = r.data.mode == Mode::survival;
  // The events floor matters for survival alone, so a regression without a weight floor is
  // reported as having none.
  if (o.min_group == 0 && (!survival || o.min_events == 0)) {
    return "Floors:      none (every group size allowed)\n";
  }
  std::string s = "Floors:      each group holds at least ";
  // A weight floor of 0 gets here only in a survival search that has an events floor. With 0 and a
  // given floor of 5 events the line reads "any weight and 5 scored events (given)".
  s += o.min_group == 0 ? std::string("any weight")
                        : format_count(o.min_group) + " of weight" +
                              (o.automatic_min_group != 0
                                   ? " (automatic: " + std::to_string(BOOLSPLIT_FLOOR_SHARE_PERCENT) +
                                         " % of the weight with a response, at least " +
                                         std::to_string(BOOLSPLIT_FLOOR_LEAST_GROUP) + ")"
                                   : std::string(" (given)"));
  if (survival) {
    s += o.min_events == 0 ? std::string(" and any number of events")
                           : " and " + format_count(o.min_events) + " scored events" +
                                 (o.automatic_min_events != 0 ? " (automatic)" : " (given)");
  }
  return s + "\n";
}

std::string closing_section(const ResultView& r) {
  const boolsplit_fit_summary& o = r.summary;
  std::string s = "Penalty:     " + format_number(o.penalty, 7) + " per unit of model size";
  // The penalty's value is printed in both cases; the automatic one also shows the factor it was
  // derived with.
  s += o.automatic_penalty != 0 ? " (automatic: " + format_number(BOOLSPLIT_AUTO_PENALTY_FACTOR, 7) +
                                      " x the best single-predictor score)\n"
                                : std::string(" (given)\n");
  s += floors_line(r);
  s += "Status:      " + std::to_string(o.status) + ", " + boolsplit_fit_status_text(r.fit) + "\n";
  s += "Candidates:  " + format_count(o.candidates) + " scored in " +
       format_number(o.seconds, 3) + " s\n";
  return s;
}

}  // namespace

std::string text_report(const ResultView& r) {
  // The groups are read only when the view has them. The hull and closing sections follow even
  // when no model was found, so the status is still reported.
  const std::string groups = r.has_groups ? groups_section(r) : "";
  return heading(r) + model_section(r) + groups + hull_section(r) + closing_section(r);
}

}  // namespace boolsplit_cli
