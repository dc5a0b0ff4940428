// The term rule: how one term, and a whole list, evaluate for one
// observation of the row-form data. Shared by the classification of
// dtaloo_ (through tally_split) and by logrnk_.
// Inputs: row, the observation's row (predictor m at row[m-1]); a list in
// plain numbering (members of all terms one after another, one size per
// term); the falsifier, the value that falsifies a literal (1 - literal
// value, held in 64 bits so that no literal value can overflow it).
#pragma once

#include <cstdint>

namespace boolsplit {

enum class TermValue { kSatisfied, kUndetermined, kFalsified };
enum class ListValue { kTrue, kUndetermined, kFalse };

// A term list in plain numbering as the scoring routines receive it.
struct ScoredList {
  const int32_t* members;
  const int32_t* sizes;
  int32_t count;
};

// A size below 0 holds no members (and is satisfied, like size 0).
inline int32_t term_length(int32_t size) { return size > 0 ? size : 0; }

inline int32_t member_value(const int32_t* row, int32_t member) {
  return row[static_cast<int64_t>(member) - 1];
}

// Falsified as soon as a member holds the falsifier; otherwise
// undetermined when some member is missing (-1); otherwise satisfied.
inline TermValue term_value(const int32_t* row, const int32_t* members, int32_t length,
                            int64_t falsifier) {
  bool missing = false;
  for (int32_t k = 0; k < length; ++k) {
    const int32_t v = member_value(row, members[k]);
    if (v == falsifier) return TermValue::kFalsified;
    missing |= (v == -1);
  }
  return missing ? TermValue::kUndetermined : TermValue::kSatisfied;
}

// True at the first satisfied term; else undetermined when some term was.
inline ListValue list_value(const int32_t* row, const ScoredList& list, int64_t falsifier) {
  const int32_t* members = list.members;
  bool undetermined = false;
  for (int32_t t = 0; t < list.count; ++t) {
    const int32_t length = term_length(list.sizes[t]);
    const TermValue v = term_value(row, members, length, falsifier);
    if (v == TermValue::kSatisfied) return ListValue::kTrue;
    undetermined |= (v == TermValue::kUndetermined);
    members += length;
  }
  return undetermined ? ListValue::kUndetermined : ListValue::kFalse;
}

// The list under the missing-value screen: undetermined when any member of
// any term is missing, otherwise true or false. The screen has to look at
// every member anyway, so the terms are evaluated in the same pass; with
// no missing member the term rule reduces to "no member holds the
// falsifier".
inline ListValue screened_list_value(const int32_t* row, const ScoredList& list,
                                     int64_t falsifier) {
  const int32_t* members = list.members;
  bool any_satisfied = false;
  for (int32_t t = 0; t < list.count; ++t) {
    const int32_t length = term_length(list.sizes[t]);
    bool falsified = false;
    for (int32_t k = 0; k < length; ++k) {
      const int32_t v = member_value(row, members[k]);
      if (v == -1) return ListValue::kUndetermined;
      falsified |= (v == falsifier);
    }
    any_satisfied |= !falsified;
    members += length;
  }
  return any_satisfied ? ListValue::kTrue : ListValue::kFalse;
}

}  // namespace boolsplit
