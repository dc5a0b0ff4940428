// The fit as the getters read it: everything worked out once by
// boolsplit_fit_run, so that a fit is read-only (and may be read on any
// number of threads) once made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boolsplit_fit.h"

namespace boolsplit {

// One model: its two output lists, its terms and texts, its figures.
struct FitModel {
  bool present = false;
  std::vector<int32_t> lst1, lst0;             // the written entries only
  std::vector<std::vector<int32_t>> terms[2];  // [form]: members from 0
  std::string text[2];                         // [form]
  boolsplit_fit_model figures{};
};

// One Kaplan-Meier curve.
struct FitCurve {
  std::vector<double> time, survival;
  std::vector<int64_t> at_risk, events, censored;
};

// The checks that need no data ("" when the options pass); sizes receives
// the reading of the term-size limits.
std::string option_problem(int32_t nv, const boolsplit_fit_options* options, int32_t* sizes);

// The bounded copy of a text into a caller's buffer (text may be NULL).
void copy_text(const std::string& from, char* text, int32_t size);

// A name as an expression shows it: a plain word as it is, any other name
// as a JSON string.
std::string shown_name(const std::string& name);

// The written part of an output list of a result: 0, then terms closed by
// 0, up to the first 0 that follows a 0.
std::vector<int32_t> written_list(const std::vector<int32_t>& full);

// The terms (members from 0) of a written list, or false.
bool decode_terms(const std::vector<int32_t>& lst, int32_t nv,
                  std::vector<std::vector<int32_t>>& terms);

// One term as text over the names: "a AND b" (NOT before each name of the
// complement form's terms).
std::string term_text(const std::vector<int32_t>& term, bool negated,
                      const std::vector<std::string>& names);

// The form as text: terms joined by OR, a term of several members in
// brackets when there are several terms; "FALSE" for no terms.
std::string expression_text(const std::vector<std::vector<int32_t>>& terms, bool negated,
                            const std::vector<std::string>& names);

// One row of the bootstrap's term table.
struct BootstrapTerm {
  std::vector<int32_t> members;  // from 0, ascending
  int32_t count = 0;             // resamples whose model has it
  int32_t reported = 0;          // 1: a term of the reported model
  std::string text;
};

// What the bootstrap counted.
struct BootstrapTable {
  boolsplit_bootstrap_summary summary{};
  std::vector<int32_t> predictors;  // nv counts
  std::vector<BootstrapTerm> terms;
};

}  // namespace boolsplit

struct boolsplit_fit {
  boolsplit_fit_summary summary{};
  std::string message;
  std::vector<std::string> notes;
  std::vector<std::string> names;
  boolsplit::FitModel models[BOOLSPLIT_MAX_MODEL + 1];  // [0]: the reported model
  bool has_histogram = false;
  std::vector<int64_t> histogram;
  bool has_groups = false;
  boolsplit_groups groups{};
  std::vector<int32_t> row_groups;
  bool has_curves = false;
  boolsplit::FitCurve curves[2];  // [g]
  boolsplit_validation* validation = nullptr;
  boolsplit_validation_summary validation_summary{};  // caller's units
  std::vector<double> permuted;                       // caller's units
  bool has_effect[2] = {false, false};  // [BOOLSPLIT_EFFECT_WHOLE_DATA, _HELD_OUT]
  boolsplit_effect effect[2]{};
  bool has_bootstrap = false;
  boolsplit::BootstrapTable bootstrap;

  boolsplit_fit() = default;
  boolsplit_fit(const boolsplit_fit&) = delete;
  boolsplit_fit& operator=(const boolsplit_fit&) = delete;
  ~boolsplit_fit() { boolsplit_validation_free(validation); }
};
