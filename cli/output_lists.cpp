// Output lists to expressions.
//
// Inputs: lst1, lst0 (len entries; 0, each term's members followed by 0),
// the predictor names (nv).
// Returns: the term lists of both forms and their readable text.
// Work: none.
#include "output_lists.h"

#include <cctype>

#include "boolsplit_model.h"

namespace boolsplit_cli {
namespace {

// One list, by the library's reading of output lists.
bool read_list(const int32_t* lst, size_t len, Terms& terms) {
  std::vector<int32_t> sizes(BOOLSPLIT_MAX_TERMS), members(BOOLSPLIT_MAX_MEMBERS);
  const int32_t count =
      boolsplit_list_terms(lst, static_cast<int32_t>(len), 2147483647, sizes.data(),
                           BOOLSPLIT_MAX_TERMS, members.data(), BOOLSPLIT_MAX_MEMBERS);
  if (count < 0) return false;
  size_t m = 0;
  for (int32_t t = 0; t < count; ++t) {
    const auto size = static_cast<size_t>(sizes[static_cast<size_t>(t)]);
    terms.emplace_back(members.begin() + static_cast<long>(m),
                       members.begin() + static_cast<long>(m + size));
    m += size;
  }
  return true;
}

// Plain names (letters, digits, '_' and '.', not a word of the expression
// language) stand as they are; any other is written as in a CSV header: in
// double quotes, a quote inside doubled. So "a b" AND "AND" reads back as
// two names.
std::string shown_name(const std::string& name) {
  bool plain = !name.empty() && name != "AND" && name != "OR" && name != "NOT" &&
               name != "FALSE" && name != "TRUE";
  for (unsigned char c : name) plain = plain && (std::isalnum(c) || c == '_' || c == '.');
  if (plain) return name;
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string member_name(int32_t m, const std::vector<std::string>& names) {
  if (m >= 1 && static_cast<size_t>(m) <= names.size()) return names[static_cast<size_t>(m - 1)];
  return "#" + std::to_string(m);
}

}  // namespace

ModelForms read_output_lists(const int32_t* lst1, const int32_t* lst0, size_t len) {
  ModelForms forms;
  forms.written = read_list(lst1, len, forms.ones) && read_list(lst0, len, forms.zeros);
  if (!forms.written) {
    forms.ones.clear();
    forms.zeros.clear();
  }
  return forms;
}

std::string expression_text(const Terms& terms, bool negated,
                            const std::vector<std::string>& names) {
  if (terms.empty()) return "FALSE";
  std::string text;
  for (const auto& term : terms) {
    if (!text.empty()) text += " OR ";
    const bool bracket = terms.size() > 1 && term.size() > 1;
    if (bracket) text += "(";
    for (size_t k = 0; k < term.size(); ++k) {
      if (k > 0) text += " AND ";
      if (negated) text += "NOT ";
      text += shown_name(member_name(term[k], names));
    }
    if (bracket) text += ")";
  }
  return text;
}

std::vector<std::vector<std::string>> term_names(const Terms& terms,
                                                 const std::vector<std::string>& names) {
  std::vector<std::vector<std::string>> out;
  for (const auto& term : terms) {
    out.emplace_back();
    for (int32_t m : term) out.back().push_back(member_name(m, names));
  }
  return out;
}

int32_t model_size(const ModelForms& forms) {
  return static_cast<int32_t>(forms.ones.size() + forms.zeros.size()) - 1;
}

}  // namespace boolsplit_cli
