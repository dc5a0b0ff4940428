// The chosen model as the library returns it (two 0-separated output
// lists) turned into term lists over predictor numbers and into readable
// expressions over the column names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace boolsplit_cli {

// Terms of one form; each term holds predictor numbers 1..nv.
using Terms = std::vector<std::vector<int32_t>>;

struct ModelForms {
  bool written = false;  // false when the library wrote no list
  Terms ones;    // lst1: a term is true when all its predictors are 1
  Terms zeros;   // lst0: a term is true when all its predictors are 0
};

// Reads lst1 and lst0 (len entries each, entries after the list left at
// -1 by the caller). Members outside 1..nv are kept as they are and shown
// as "#k" by the renderers.
ModelForms read_output_lists(const int32_t* lst1, const int32_t* lst0, size_t len);

// "(a AND b) OR c" for the ones form; "(NOT a AND NOT c) OR ..." for the
// zeros form. A form with no terms is never true: "FALSE".
std::string expression_text(const Terms& terms, bool negated,
                            const std::vector<std::string>& names);

// The column names of each term.
std::vector<std::vector<std::string>> term_names(const Terms& terms,
                                                 const std::vector<std::string>& names);

// Model size as the library counts it: terms of both forms, minus 1.
int32_t model_size(const ModelForms& forms);

}  // namespace boolsplit_cli
