// JSON report of a finished search.
//
// Inputs: a ResultView (the fit's summary, model, groups, histogram and
// validation run, the data's names and the command line's settings).
// Returns: one JSON document (status, status_text, mode, chosen_size, size,
// size_rule, best,
// penalty, bin_width, candidates, hull, lst1, lst0, split_found, model
// (null when no split scores above 0), groups, the rows in neither group
// by reason, the score of the groups, the shift of the response, hist (20
// sizes x 100 bins), predictors, the settings and data used, and models
// (the best expression of every size with its output lists)).
// Work: the nlohmann::ordered_json tree.
//
// Floats are widened to double, which the writer prints in the shortest
// form that reads back to the same double, and so to the same float.
#include "json_report.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "bootstrap_report.h"
#include "effect_report.h"
#include "validation_report.h"

namespace boolsplit_cli {
namespace {

using Json = nlohmann::ordered_json;

// A list of the model as the library wrote it: every entry up to the
// first one left at -1.
Json output_list(const std::vector<int32_t>& lst) {
  Json a = Json::array();
  for (int32_t v : lst) {
    if (v < 0) break;
    a.push_back(v);
  }
  return a;
}

Json group_json(const char* name, const std::string& expression, const boolsplit_group& g,
                int64_t scored_events, Mode mode) {
  Json j;
  j["group"] = name;
  j["expression"] = expression;
  j["rows"] = g.rows;
  j["weight"] = g.weight;
  if (mode == Mode::regression) {
    j["mean"] = g.weight > 0 ? Json(g.mean) : Json(nullptr);
  } else {
    j["events"] = g.events;
    j["scored_events"] = scored_events;  // those of a time other than 0
    j["median_time"] = std::isnan(g.median) ? Json(nullptr) : Json(g.median);
  }
  return j;
}

Json hull_json(const boolsplit_fit_summary& s) {
  Json a = Json::array();
  for (int32_t k = 0; k < s.hull_points && k < BOOLSPLIT_MAX_MODEL; ++k) {
    a.push_back({{"size", s.hull_size[k]},
                 {"score", s.hull_score[k]},
                 {"penalised", s.hull_penalised[k]},
                 {"chosen", s.hull_size[k] == s.chosen_size}});
  }
  return a;
}

// 20 sizes of 100 bins (bin b of size s at (b-1) + 100 (s-1)).
Json hist_json(const boolsplit_fit* fit) {
  std::vector<int64_t> counts(BOOLSPLIT_HIST_LEN, 0);
  boolsplit_fit_histogram(fit, counts.data());
  Json sizes = Json::array();
  for (size_t s = 0; s < BOOLSPLIT_MAX_MODEL; ++s) {
    Json bins = Json::array();
    for (size_t b = 0; b < BOOLSPLIT_HIST_BINS; ++b) bins.push_back(counts[b + BOOLSPLIT_HIST_BINS * s]);
    sizes.push_back(std::move(bins));
  }
  return sizes;
}

Json settings_json(const ResultView& r) {
  const auto& d = r.data;
  const boolsplit_fit_options& o = r.command.options;
  Json j;
  j["file"] = d.file;
  j["rows"] = d.n;
  if (d.mode == Mode::regression) {
    j["response"] = d.response_name;
  } else {
    j["time"] = d.response_name;
    j["event"] = d.event_name;
  }
  j["weight"] = d.weight_name.empty() ? Json(nullptr) : Json(d.weight_name);
  j["max_terms"] = o.max_terms;
  j["max_sizes"] = std::vector<int32_t>(o.max_sizes, o.max_sizes + o.max_terms);
  j["penalty_given"] = o.penalty;
  j["balance"] = o.balance;
  // negative: automatic; the floors in force are the report's "floors"
  j["min_group_given"] = o.min_group;
  j["min_events_given"] = o.min_events;
  j["weights_as_copies"] = o.weights_as_copies != 0;
  j["cv_criterion"] = o.cv_criterion == BOOLSPLIT_CV_GAIN ? "gain" : "score";
  j["cv_repeats"] = o.cv_repeats;
  j["statistic"] = o.statistic == BOOLSPLIT_STATISTIC_SIZE      ? Json("size")
                   : o.statistic == BOOLSPLIT_STATISTIC_CHOSEN ? Json("chosen")
                                                               : Json("penalised");
  j["statistic_size"] =
      o.statistic == BOOLSPLIT_STATISTIC_SIZE ? Json(o.statistic_size) : Json(nullptr);
  return j;
}

// The best expression of every size the search found, with its output
// lists over "predictors" (what `boolsplit predict --size` applies).
Json models_json(const ResultView& r) {
  Json a = Json::array();
  if (r.summary.has_results == 0) return a;
  std::vector<int32_t> lst1(BOOLSPLIT_LIST_LEN), lst0(BOOLSPLIT_LIST_LEN);
  for (int32_t size = 1; size <= BOOLSPLIT_MAX_MODEL; ++size) {
    boolsplit_fit_model m{};
    if (boolsplit_fit_model_get(r.fit, size, &m) != 1) continue;
    std::fill(lst1.begin(), lst1.end(), -1);
    std::fill(lst0.begin(), lst0.end(), -1);
    if (boolsplit_fit_model_lists(r.fit, size, lst1.data(), lst0.data(), BOOLSPLIT_LIST_LEN) != 1) {
      continue;
    }
    a.push_back({{"size", size},
                 {"expression", r.expression(size, kExpressionForm)},
                 {"lst1", output_list(lst1)},
                 {"lst0", output_list(lst0)}});
  }
  return a;
}

}  // namespace

Json model_json(const ResultView& r, int32_t size, bool with_size) {
  Json m = {{"expression", r.expression(size, kExpressionForm)},
            {"complement", r.expression(size, kComplementForm)}};
  boolsplit_fit_model model{};
  if (with_size && boolsplit_fit_model_get(r.fit, size, &model) == 1 && model.size > 0) {
    m["size"] = model.size;
  }
  m["terms"] = r.terms(size, kExpressionForm);
  m["complement_terms"] = r.terms(size, kComplementForm);
  return m;
}

std::string json_report(const ResultView& r) {
  const boolsplit_fit_summary& o = r.summary;
  std::vector<int32_t> lst1(BOOLSPLIT_LIST_LEN, -1), lst0(BOOLSPLIT_LIST_LEN, -1);
  if (o.has_results != 0) {
    boolsplit_fit_model_lists(r.fit, BOOLSPLIT_FIT_SIZE_CHOSEN, lst1.data(), lst0.data(),
                              BOOLSPLIT_LIST_LEN);
  }
  Json j;
  j["status"] = o.status;
  j["status_text"] = boolsplit_fit_status_text(r.fit);
  j["mode"] = r.data.mode == Mode::regression ? "regression" : "survival";
  j["chosen_size"] = o.chosen_size;
  // The model reported (model, groups, lists): its size (0: none) and the
  // rule that gave it.
  const int32_t asked = r.command.options.size;
  j["size"] = o.size;
  j["size_rule"] = asked == BOOLSPLIT_FIT_SIZE_CHOSEN ? Json("chosen")
                   : asked == BOOLSPLIT_FIT_SIZE_CV   ? Json("cv")
                                                      : Json(asked);
  j["best"] = o.best;
  j["penalty"] = o.penalty;
  j["floors"] = {{"min_group", o.min_group},
                 {"min_events", o.min_events},
                 {"automatic_min_group", o.automatic_min_group != 0},
                 {"automatic_min_events", o.automatic_min_events != 0}};
  j["bin_width"] = o.bin_width;
  j["candidates"] = o.candidates;
  j["hull"] = hull_json(o);
  j["lst1"] = output_list(lst1);
  j["lst0"] = output_list(lst0);
  j["split_found"] = o.split_found != 0;
  j["model"] = nullptr;
  j["groups"] = Json::array();
  if (r.has_model) j["model"] = model_json(r, BOOLSPLIT_FIT_SIZE_CHOSEN, true);
  if (r.has_groups) {
    const std::string expression = r.expression(BOOLSPLIT_FIT_SIZE_CHOSEN, kExpressionForm);
    const std::string complement = r.expression(BOOLSPLIT_FIT_SIZE_CHOSEN, kComplementForm);
    j["groups"] =
        Json::array({group_json("expression true", expression, r.groups.group[1],
                                r.groups.scored_events[1], r.data.mode),
                     group_json("complement true", complement, r.groups.group[0],
                                r.groups.scored_events[0], r.data.mode)});
  }
  j["neither"] = {{"missing_predictor", r.groups.missing_predictor},
                  {"zero_weight", r.groups.zero_weight},
                  {"missing_response", r.groups.missing_response}};
  j["groups_score"] = r.has_groups ? Json(r.groups.score) : Json(nullptr);
  j["effect"] = effect_json(r, BOOLSPLIT_EFFECT_WHOLE_DATA);
  j["held_out_effect"] = effect_json(r, BOOLSPLIT_EFFECT_HELD_OUT);
  j["response_shift"] = o.shift;
  if (r.data.mode == Mode::survival) j["zero_time_events"] = o.zero_time_events;
  j["hist"] = hist_json(r.fit);
  j["predictors"] = r.data.predictors;
  j["settings"] = settings_json(r);
  j["seconds"] = o.seconds;
  j["models"] = models_json(r);
  add_validation_json(j, r);
  if (r.bootstrapped) j["bootstrap"] = bootstrap_json(r);
  // Names that are not valid UTF-8 are written with replacement characters.
  return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace boolsplit_cli
