// Term lists as the harnesses decode and judge them: members of all terms
// one after another, one size per term.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "fuzz_support.h"

namespace fuzz {

struct ListView {
  int32_t count;
  const int32_t* sizes;
  const int32_t* mem;
};

// Members of term t (sizes of at least 0 assumed).
inline std::vector<int32_t> term_of(const ListView& l, int32_t t) {
  int64_t at = 0;
  for (int32_t i = 0; i < t; ++i) at += l.sizes[i];
  return std::vector<int32_t>(l.mem + at, l.mem + at + l.sizes[t]);
}

inline std::vector<std::vector<int32_t>> terms_of(const ListView& l) {
  std::vector<std::vector<int32_t>> terms;
  int64_t at = 0;
  for (int32_t t = 0; t < l.count; ++t) {
    terms.emplace_back(l.mem + at, l.mem + at + l.sizes[t]);
    at += l.sizes[t];
  }
  return terms;
}

inline bool contains_all(const std::vector<int32_t>& big, const std::vector<int32_t>& small) {
  for (int32_t v : small)
    if (std::find(big.begin(), big.end(), v) == big.end()) return false;
  return true;
}

// Reduced form: no term with a repeated member or of size 0, no term
// holding all the members of another.
inline bool is_reduced(const std::vector<std::vector<int32_t>>& terms) {
  for (const auto& t : terms) {
    if (t.empty()) return false;
    std::vector<int32_t> s = t;
    std::sort(s.begin(), s.end());
    if (std::adjacent_find(s.begin(), s.end()) != s.end()) return false;
  }
  for (size_t j = 0; j < terms.size(); ++j)
    for (size_t k = 0; k < terms.size(); ++k)
      if (j != k && contains_all(terms[k], terms[j])) return false;
  return true;
}

// Numbers the distinct members 0, 1, ...
using Terms = std::vector<std::vector<int32_t>>;

inline std::map<int32_t, int> variables_of(const std::vector<Terms>& lists) {
  std::map<int32_t, int> vars;
  for (const auto& terms : lists)
    for (const auto& t : terms)
      for (int32_t v : t) vars.emplace(v, static_cast<int>(vars.size()));
  return vars;
}

// Value of a list whose literals test `lit` under an assignment (bit i of
// `bits` is the value of variable i).
inline bool list_true(const std::vector<std::vector<int32_t>>& terms,
                      const std::map<int32_t, int>& vars, uint32_t bits, int lit) {
  for (const auto& t : terms) {
    bool all = true;
    for (int32_t v : t) all = all && (((bits >> vars.at(v)) & 1u) == static_cast<uint32_t>(lit));
    if (all) return true;
  }
  return false;
}

// An output list as the search writes it: 0, then terms of members 1 to
// max_member each closed by a 0, then `fill` where the list ends; at most
// the capacities' terms and members. With rest_filled every entry after
// the list is `fill` too.
template <class List>
void check_output_list(const List& l, int32_t max_member, int32_t fill, bool rest_filled) {
  const int64_t n = static_cast<int64_t>(l.size());
  FUZZ_CHECK(l[0] == 0);
  int64_t at = 1, terms = 0, members = 0;
  while (at < n && l[at] != fill) {
    int64_t term = 0;
    while (at < n && l[at] != 0) {
      FUZZ_CHECK(l[at] >= 1 && l[at] <= max_member);
      ++term;
      ++at;
    }
    FUZZ_CHECK(at < n);  // every term is closed by a 0
    FUZZ_CHECK(term >= 1);
    ++at;
    ++terms;
    members += term;
  }
  FUZZ_CHECK(terms <= BOOLSPLIT_MAX_TERMS && members <= BOOLSPLIT_MAX_MEMBERS);
  if (rest_filled) {
    for (; at < n; ++at) FUZZ_CHECK(l[at] == fill);
  }
}

}  // namespace fuzz
