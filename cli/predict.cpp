// Applying a saved model to new rows.
//
// Inputs: the text of a `search --json` report (its predictors' names and
// the output lists of the chosen model, or of every size under "models"),
// and a CSV holding at least the predictors the model names.
// Returns: the groups as CSV text, on standard output or in a file.
// Work: the report's tree, the table, one n x nv matrix of the predictors.
//
// The classification is the library's (boolsplit_classify_rows on the
// report's lists, no response and every weight 1), so a row falls in the
// group the search would have put it in.
#include "predict.h"

#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "boolsplit_model.h"
#include "column_selection.h"
#include "csv_table.h"
#include "input_error.h"
#include "output_file.h"

namespace boolsplit_cli {
namespace {

using Json = nlohmann::json;

constexpr int64_t kInt32Max = 2147483647;

struct SavedModel {
  std::vector<std::string> predictors;
  std::vector<int32_t> lst1, lst0;  // BOOLSPLIT_LIST_LEN entries, -1 after the written ones
};

std::string report_name(const std::string& path) {
  return path == kStandardInput ? "standard input" : path;
}

// One output list of the report: whole numbers from 0 to nv.
std::vector<int32_t> saved_list(const Json& list, size_t nv, const std::string& file,
                                const std::string& where) {
  if (!list.is_array() || list.size() > BOOLSPLIT_LIST_LEN) {
    throw InputError({file, 0, 0, ""}, where + " is not an output list of the model");
  }
  std::vector<int32_t> out(BOOLSPLIT_LIST_LEN, -1);
  for (size_t k = 0; k < list.size(); ++k) {
    const Json& v = list[k];
    if (!v.is_number_integer() || v.get<int64_t>() < 0 ||
        v.get<int64_t>() > static_cast<int64_t>(nv)) {
      throw InputError({file, 0, 0, ""}, where + " holds an entry that is not a predictor "
                                                 "number from 0 to " + std::to_string(nv));
    }
    out[k] = static_cast<int32_t>(v.get<int64_t>());
  }
  return out;
}

SavedModel read_model(const PredictLine& line) {
  const std::string file = report_name(line.model_path);
  const Json doc = Json::parse(read_file(line.model_path), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    throw InputError({file, 0, 0, ""},
                     "this is not a JSON document (give the report of boolsplit search --json)");
  }
  SavedModel m;
  const auto predictors = doc.find("predictors");
  if (predictors == doc.end() || !predictors->is_array()) {
    throw InputError({file, 0, 0, ""}, "the report lists no predictors (not a report of "
                                       "boolsplit search --json)");
  }
  for (const Json& name : *predictors) {
    if (!name.is_string()) throw InputError({file, 0, 0, ""}, "a predictor's name is not a string");
    m.predictors.push_back(name.get<std::string>());
  }
  const size_t nv = m.predictors.size();
  if (line.size) {
    const auto models = doc.find("models");
    std::string sizes;
    if (models != doc.end() && models->is_array()) {
      for (const Json& entry : *models) {
        if (!entry.is_object() || !entry.contains("size") || !entry["size"].is_number_integer()) {
          continue;
        }
        const int64_t size = entry["size"].get<int64_t>();
        if (size == *line.size) {
          const std::string where = "the lists of the model of size " + std::to_string(size);
          m.lst1 = saved_list(entry.value("lst1", Json()), nv, file, where);
          m.lst0 = saved_list(entry.value("lst0", Json()), nv, file, where);
          return m;
        }
        sizes += (sizes.empty() ? "" : ", ") + std::to_string(size);
      }
    }
    throw UsageError("--size: the report has no model of size " + std::to_string(*line.size) +
                     (sizes.empty() ? std::string(" (it lists no model sizes)")
                                    : " (its sizes: " + sizes + ")"));
  }
  const auto model = doc.find("model");
  if (model == doc.end() || model->is_null()) {
    throw InputError({file, 0, 0, ""}, "the report holds no model: its search found no split");
  }
  m.lst1 = saved_list(doc.value("lst1", Json()), nv, file, "lst1");
  m.lst0 = saved_list(doc.value("lst0", Json()), nv, file, "lst0");
  return m;
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

int run_predict(const PredictLine& line) {
  if (!line.output_path.empty()) {
    check_output_path(line.output_path, line.data_path, "--output", "the groups");
    check_output_path(line.output_path, line.model_path, "--output", "the groups");
  }
  const SavedModel model = read_model(line);
  const CsvTable table = read_csv(line.data_path);
  if (table.rows() > kInt32Max) throw UsageError("the file has more rows than 2147483647");
  std::map<std::string, int64_t> column_of;
  for (int64_t c = 0; c < table.columns(); ++c) {
    column_of.emplace(table.header()[static_cast<size_t>(c)], c);
  }
  // Only the predictors the model names are read; every other one stays 0.
  std::set<int32_t> named;
  for (const auto* list : {&model.lst1, &model.lst0}) {
    for (int32_t v : *list) {
      if (v < 0) break;
      if (v > 0) named.insert(v);
    }
  }
  const auto n = static_cast<size_t>(table.rows());
  const size_t nv = model.predictors.size();
  std::vector<int32_t> x(n * nv, 0);
  for (int32_t v : named) {
    const std::string& name = model.predictors[static_cast<size_t>(v - 1)];
    const auto it = column_of.find(name);
    if (it == column_of.end()) {
      throw InputError({table.file(), 1, 0, ""},
                       "no column named " + excerpt(name) + " (a predictor of the model)");
    }
    const int64_t c = it->second;
    for (size_t i = 0; i < n; ++i) {
      const std::string_view s = table.field(static_cast<int64_t>(i), c);
      const std::optional<int8_t> code = s == "-1" ? std::optional<int8_t>(-1) : predictor_code(s);
      if (!code) {
        throw InputError({table.file(), table.line_of_row(static_cast<int64_t>(i)), c + 1, name},
                         "predictor value " + excerpt(s) + " is not " + kPredictorValues);
      }
      x[static_cast<size_t>(v - 1) * n + i] = *code;
    }
  }
  std::vector<int32_t> group(n);
  const int32_t status = boolsplit_classify_rows(
      static_cast<int32_t>(n), static_cast<int32_t>(nv), x.data(), nullptr, nullptr,
      model.lst1.data(), model.lst0.data(), BOOLSPLIT_LIST_LEN, group.data());
  if (status != 0) {
    throw InputError({report_name(line.model_path), 0, 0, ""},
                     "the model's lists are not a model over its " + std::to_string(nv) +
                         " predictors");
  }
  std::string out = "group,reason\n";
  for (int32_t g : group) {
    if (g == BOOLSPLIT_GROUP_1 || g == BOOLSPLIT_GROUP_0) {
      out += std::to_string(g) + ",\n";
    } else {
      const char* reason = boolsplit_neither_text(g);
      out += "," + csv_field(reason != nullptr ? reason : "") + "\n";
    }
  }
  if (!line.output_path.empty()) {
    replace_file(line.output_path, out, "the groups");
    return 0;
  }
  std::cout << out << std::flush;
  if (!std::cout) {
    std::cerr << "boolsplit: cannot write to standard output\n";
    return 1;
  }
  return 0;
}

}  // namespace boolsplit_cli
