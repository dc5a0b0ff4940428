// Term lists for the tests of the term algebra: the by-reference buffers a
// routine takes (full capacity, pre-filled so that untouched entries show),
// reading a result back, evaluating a list on an assignment, and reference
// answers that do not follow the routines' own pass structure.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "boolsplit.h"

namespace algebra_test {

constexpr int32_t kTerms = BOOLSPLIT_MAX_TERMS;
constexpr int32_t kMembers = BOOLSPLIT_MAX_MEMBERS;
constexpr int32_t kDefs = BOOLSPLIT_MAX_DEFS;
constexpr int32_t kFill = -77;  // a value no routine writes in these tests

using Term = std::vector<int32_t>;
using Terms = std::vector<Term>;

// A term list in buffers of the capacities the routines may write to.
struct ListBuffer {
  int32_t count = kFill;
  int32_t total = kFill;
  std::vector<int32_t> sizes = std::vector<int32_t>(kTerms, kFill);
  std::vector<int32_t> members = std::vector<int32_t>(kMembers, kFill);

  ListBuffer() = default;
  explicit ListBuffer(const Terms& terms) { set(terms); }

  void set(const Terms& terms) {
    count = static_cast<int32_t>(terms.size());
    int32_t at = 0;
    for (size_t t = 0; t < terms.size(); ++t) {
      if (t < sizes.size()) sizes[t] = static_cast<int32_t>(terms[t].size());
      for (int32_t m : terms[t]) members.at(at++) = m;
    }
    total = at;
  }

  // The first `count` terms as the sizes describe them (count and sizes
  // must be within the capacities; a consistent() check comes first).
  Terms terms() const {
    Terms out;
    int32_t at = 0;
    for (int32_t t = 0; t < count; ++t) {
      out.emplace_back(members.begin() + at, members.begin() + at + sizes[t]);
      at += sizes[t];
    }
    return out;
  }

  // Count, total, the first count sizes and the first total members, as
  // a comparable value (each part cut to its capacity).
  std::vector<int32_t> used() const {
    std::vector<int32_t> v{count, total};
    v.insert(v.end(), sizes.begin(), sizes.begin() + std::clamp(count, 0, kTerms));
    v.insert(v.end(), members.begin(), members.begin() + std::clamp(total, 0, kMembers));
    return v;
  }

  // Count, sizes and total agree and stay within the capacities.
  bool consistent() const {
    if (count < 0 || count > kTerms) return false;
    int64_t sum = 0;
    for (int32_t t = 0; t < count; ++t) {
      if (sizes[t] < 0) return false;
      sum += sizes[t];
    }
    return sum <= kMembers && sum == total;
  }
};

// The list is true when some term has every member true.
inline bool holds(const Terms& terms, const std::function<bool(int32_t)>& member_true) {
  return std::any_of(terms.begin(), terms.end(), [&](const Term& term) {
    return std::all_of(term.begin(), term.end(), member_true);
  });
}

inline std::set<int32_t> member_set(const Term& term) { return {term.begin(), term.end()}; }

inline bool includes_all(const Term& outer, const Term& inner) {
  const auto o = member_set(outer);
  return std::all_of(inner.begin(), inner.end(), [&](int32_t m) { return o.count(m) > 0; });
}

// No empty term, no member twice in a term, no term holding another.
inline bool is_reduced(const Terms& terms) {
  for (size_t j = 0; j < terms.size(); ++j) {
    if (terms[j].empty() || member_set(terms[j]).size() != terms[j].size()) return false;
    for (size_t k = 0; k < terms.size(); ++k) {
      if (j != k && includes_all(terms[k], terms[j])) return false;
    }
  }
  return true;
}

// The reduced form described directly: of the terms whose member set holds
// no other term's set, the first of each set survives, in input order, with
// only the first occurrence of each member kept.
inline Terms reference_reduced(const Terms& terms) {
  Terms out;
  for (size_t j = 0; j < terms.size(); ++j) {
    const auto sj = member_set(terms[j]);
    bool removed = false;
    for (size_t k = 0; k < terms.size() && !removed; ++k) {
      if (k == j) continue;
      const auto sk = member_set(terms[k]);
      const bool inside = std::includes(sj.begin(), sj.end(), sk.begin(), sk.end());
      removed = inside && (sk != sj || k < j);
    }
    if (removed) continue;
    Term kept;
    for (int32_t m : terms[j]) {
      if (std::find(kept.begin(), kept.end(), m) == kept.end()) kept.push_back(m);
    }
    out.push_back(kept);
  }
  return out;
}

// A random list of 1..max_terms terms of 1..max_size members drawn from
// the variables first..last (repeats within a term allowed).
inline Terms random_terms(std::mt19937& rng, int max_terms, int max_size, int32_t first,
                          int32_t last) {
  std::uniform_int_distribution<int> n_terms(1, max_terms), n_size(1, max_size);
  std::uniform_int_distribution<int32_t> var(first, last);
  Terms terms(n_terms(rng));
  for (auto& term : terms) {
    term.resize(n_size(rng));
    for (auto& m : term) m = var(rng);
  }
  return terms;
}

// One definition set in the layout of the definition tables: column s,
// term t size at s + 10(t-1), member m at s + 10(m-1) (1-based).
struct DefinitionSet {
  std::vector<int32_t> counts = std::vector<int32_t>(kDefs, 0);
  std::vector<int32_t> sizes = std::vector<int32_t>(kDefs * kTerms, 0);
  std::vector<int32_t> members = std::vector<int32_t>(kDefs * kMembers, 0);

  void define(int32_t column, const Terms& terms) {
    counts.at(column - 1) = static_cast<int32_t>(terms.size());
    int32_t m = 1;
    for (size_t t = 0; t < terms.size(); ++t) {
      sizes.at((column - 1) + kDefs * t) = static_cast<int32_t>(terms[t].size());
      for (int32_t v : terms[t]) members.at((column - 1) + kDefs * (m++ - 1)) = v;
    }
  }
};

}  // namespace algebra_test
