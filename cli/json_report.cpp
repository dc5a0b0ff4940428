// JSON report of a finished search.
//
// Inputs: a ResultView.
// Returns: one JSON document (status, status_text, mode, chosen_size, best,
// penalty, bin_width, candidates, hull, lst1, lst0, split_found, model
// (null when no split scores above 0), groups, the rows in neither group
// by reason, the score of the groups, the shift of the response, hist (20
// sizes x 100 bins), predictors, and the settings and data used).
// Work: the nlohmann::ordered_json tree.
//
// Floats are widened to double, which the writer prints in the shortest
// form that reads back to the same double, and so to the same float.
#include "json_report.h"

#include <nlohmann/json.hpp>

#include "validation_report.h"

namespace boolsplit_cli {
namespace {

using Json = nlohmann::ordered_json;

// The list as the library wrote it: every entry up to the first one the
// library left at the caller's -1.
Json output_list(const std::vector<int32_t>& lst) {
  Json a = Json::array();
  for (int32_t v : lst) {
    if (v < 0) break;
    a.push_back(v);
  }
  return a;
}

Json group_json(const char* name, const std::string& expression, const GroupSummary& g, Mode mode) {
  Json j;
  j["group"] = name;
  j["expression"] = expression;
  j["rows"] = g.rows;
  j["weight"] = g.weight;
  if (mode == Mode::regression) {
    j["mean"] = g.weight > 0 ? Json(g.mean) : Json(nullptr);
  } else {
    j["events"] = g.events;
    j["median_time"] = g.median ? Json(*g.median) : Json(nullptr);
  }
  return j;
}

Json hull_json(const SearchOutcome& o) {
  Json a = Json::array();
  for (const auto& p : o.hull) {
    a.push_back({{"size", p.size},
                 {"score", p.score},
                 {"penalised", p.penalised},
                 {"chosen", p.chosen}});
  }
  return a;
}

Json hist_json(const SearchOutcome& o) {
  Json sizes = Json::array();
  for (int32_t s = 1; s <= BOOLSPLIT_MAX_MODEL; ++s) {
    Json bins = Json::array();
    for (int32_t b = 1; b <= BOOLSPLIT_HIST_BINS; ++b) bins.push_back(o.hist_at(b, s));
    sizes.push_back(std::move(bins));
  }
  return sizes;
}

Json settings_json(const ResultView& r) {
  const auto& d = r.data;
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
  j["max_terms"] = r.settings.max_terms;
  j["max_sizes"] = r.settings.max_sizes;
  j["penalty_given"] = static_cast<double>(r.settings.penalty);
  j["balance"] = static_cast<double>(r.settings.balance);
  return j;
}

}  // namespace

Json model_json(const ModelForms& forms, const std::vector<std::string>& names, int32_t size) {
  Json m = {{"expression", expression_text(forms.ones, false, names)},
            {"complement", expression_text(forms.zeros, true, names)}};
  if (size > 0) m["size"] = size;
  m["terms"] = term_names(forms.ones, names);
  m["complement_terms"] = term_names(forms.zeros, names);
  return m;
}

std::string json_report(const ResultView& r) {
  const auto& o = r.outcome;
  const auto& names = r.data.predictors;
  const std::string expression = expression_text(r.forms.ones, false, names);
  const std::string complement = expression_text(r.forms.zeros, true, names);
  Json j;
  j["status"] = o.status;
  j["status_text"] = status_text(o.status);
  j["mode"] = r.data.mode == Mode::regression ? "regression" : "survival";
  j["chosen_size"] = o.chosen_size;
  j["best"] = o.best;
  j["penalty"] = o.penalty;
  j["bin_width"] = o.bin_width;
  j["candidates"] = o.candidates;
  j["hull"] = hull_json(o);
  j["lst1"] = output_list(o.lst1);
  j["lst0"] = output_list(o.lst0);
  j["split_found"] = o.split_found;
  j["model"] = nullptr;
  j["groups"] = Json::array();
  if (o.split_found) j["model"] = model_json(r.forms, names, model_size(r.forms));
  if (r.groups.formed) {
    j["groups"] =
        Json::array({group_json("expression true", expression, r.groups.ones, r.data.mode),
                     group_json("complement true", complement, r.groups.zeros, r.data.mode)});
  }
  j["neither"] = {{"missing_predictor", r.groups.missing_predictor},
                  {"zero_weight", r.groups.zero_weight},
                  {"missing_response", r.groups.missing_response}};
  j["groups_score"] = r.groups.formed ? Json(r.groups.score) : Json(nullptr);
  j["response_shift"] = r.data.scaling.shift;
  j["hist"] = hist_json(o);
  j["predictors"] = names;
  j["settings"] = settings_json(r);
  j["seconds"] = o.seconds;
  add_validation_json(j, r);
  // Names that are not valid UTF-8 are written with replacement characters.
  return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace boolsplit_cli
