// The output lists of a search as the fit reads them: the written part,
// the terms, and their texts over the predictors' names.
//
// Inputs:  output lists (dolum_'s form), names.
// Outputs: terms (members from 0) and texts.
// Work:    the decoder's size and member arrays.
#include <string>
#include <vector>

#include "boolsplit_model.h"
#include "fit/fit_object.h"

namespace boolsplit {

std::vector<int32_t> written_list(const std::vector<int32_t>& full) {
  std::vector<int32_t> out;
  if (full.empty() || full[0] != 0) return out;
  out.push_back(0);
  for (size_t at = 1; at < full.size(); ++at) {
    if (full[at] < 0 || (full[at] == 0 && full[at - 1] == 0)) break;
    out.push_back(full[at]);
  }
  return out;
}

bool decode_terms(const std::vector<int32_t>& lst, int32_t nv,
                  std::vector<std::vector<int32_t>>& terms) {
  std::vector<int32_t> sizes(BOOLSPLIT_MAX_TERMS), members(BOOLSPLIT_MAX_MEMBERS);
  const int32_t count = boolsplit_list_terms(lst.data(), static_cast<int32_t>(lst.size()), nv,
                                             sizes.data(), BOOLSPLIT_MAX_TERMS, members.data(),
                                             BOOLSPLIT_MAX_MEMBERS);
  if (count < 0) return false;
  terms.clear();
  size_t m = 0;
  for (int32_t t = 0; t < count; ++t) {
    const auto size = static_cast<size_t>(sizes[static_cast<size_t>(t)]);
    std::vector<int32_t> term;
    for (size_t k = 0; k < size; ++k) term.push_back(members[m + k] - 1);
    terms.push_back(term);
    m += size;
  }
  return true;
}

std::string term_text(const std::vector<int32_t>& term, bool negated,
                      const std::vector<std::string>& names) {
  std::string text;
  for (size_t k = 0; k < term.size(); ++k) {
    if (k > 0) text += " AND ";
    if (negated) text += "NOT ";
    text += shown_name(names[static_cast<size_t>(term[k])]);
  }
  return text;
}

std::string expression_text(const std::vector<std::vector<int32_t>>& terms, bool negated,
                            const std::vector<std::string>& names) {
  if (terms.empty()) return "FALSE";
  std::string text;
  for (const auto& term : terms) {
    if (!text.empty()) text += " OR ";
    const bool bracket = terms.size() > 1 && term.size() > 1;
    if (bracket) text += "(";
    text += term_text(term, negated, names);
    if (bracket) text += ")";
  }
  return text;
}

}  // namespace boolsplit
