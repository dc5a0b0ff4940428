// Output lists into terms, and the group of each row under a model.
//
// Inputs: the two output lists of dolum_ (lst1, lst0), the data x
// (n x nv column-major), y and wt as dolum_ receives them.
// Outputs: term sizes and members; one group code per row.
// Work: the decoded terms of both lists and one row of predictor values
// (nv), both local.
#include <cmath>
#include <new>
#include <vector>

#include "boolsplit_model.h"
#include "scoring/term_rule.h"

namespace boolsplit {
namespace {

struct DecodedList {
  std::vector<int32_t> sizes;
  std::vector<int32_t> members;
};

// Reads one list without limits on the room; returns the number of terms
// or a negative code.
int32_t decode_list(const int32_t* lst, int32_t len, int32_t nv, DecodedList& out) {
  if (lst == nullptr || len < 1 || lst[0] != 0) return BOOLSPLIT_LIST_UNWRITTEN;
  int32_t open = 0;  // members of the term not yet closed
  for (int32_t i = 1; i < len && lst[i] >= 0; ++i) {
    const int32_t v = lst[i];
    if (v == 0) {
      out.sizes.push_back(open);
      open = 0;
    } else if (v > nv) {
      return BOOLSPLIT_LIST_MALFORMED;
    } else {
      out.members.push_back(v);
      ++open;
    }
  }
  if (open != 0) return BOOLSPLIT_LIST_MALFORMED;
  return static_cast<int32_t>(out.sizes.size());
}

}  // namespace
}  // namespace boolsplit

extern "C" BOOLSPLIT_API int32_t boolsplit_list_terms(const int32_t* lst, int32_t len,
                                                      int32_t nv, int32_t* sizes,
                                                      int32_t max_terms, int32_t* members,
                                                      int32_t max_members) {
  boolsplit::DecodedList list;
  int32_t count;
  try {
    count = boolsplit::decode_list(lst, len, nv, list);
  } catch (const std::bad_alloc&) {
    return BOOLSPLIT_LIST_NO_ROOM;
  }
  if (count < 0) return count;
  const auto total = static_cast<int64_t>(list.members.size());
  if (count > max_terms || total > max_members) return BOOLSPLIT_LIST_NO_ROOM;
  if ((count > 0 && sizes == nullptr) || (total > 0 && members == nullptr)) {
    return BOOLSPLIT_LIST_NO_ROOM;
  }
  for (int32_t t = 0; t < count; ++t) sizes[t] = list.sizes[static_cast<size_t>(t)];
  for (int64_t m = 0; m < total; ++m) members[m] = list.members[static_cast<size_t>(m)];
  return count;
}

extern "C" BOOLSPLIT_API int32_t boolsplit_classify_rows(int32_t n, int32_t nv, const int32_t* x,
                                                         const float* y, const int32_t* wt,
                                                         const int32_t* lst1, const int32_t* lst0,
                                                         int32_t len, int32_t* group) {
  using namespace boolsplit;
  if (n < 0 || nv < 0 || (n > 0 && (x == nullptr || group == nullptr))) {
    return BOOLSPLIT_LIST_MALFORMED;
  }
  DecodedList ones, zeros;
  std::vector<int32_t> row;
  try {
    const int32_t c1 = decode_list(lst1, len, nv, ones);
    if (c1 < 0) return c1;
    const int32_t c0 = decode_list(lst0, len, nv, zeros);
    if (c0 < 0) return c0;
    row.assign(static_cast<size_t>(nv), 0);
  } catch (const std::bad_alloc&) {
    return BOOLSPLIT_LIST_NO_ROOM;
  }
  const ScoredList list1{ones.members.data(), ones.sizes.data(),
                         static_cast<int32_t>(ones.sizes.size())};
  const ScoredList list0{zeros.members.data(), zeros.sizes.data(),
                         static_cast<int32_t>(zeros.sizes.size())};
  // The values of the named predictors only; the others stay 0 and are
  // never read.
  std::vector<int32_t> named(ones.members);
  named.insert(named.end(), zeros.members.begin(), zeros.members.end());

  for (int64_t i = 0; i < n; ++i) {
    if (wt != nullptr && wt[i] == 0) {
      group[i] = BOOLSPLIT_NEITHER_ZERO_WEIGHT;
      continue;
    }
    if (y != nullptr && !(y[i] >= 0.0f)) {
      group[i] = BOOLSPLIT_NEITHER_MISSING_RESPONSE;
      continue;
    }
    for (int32_t m : named) row[static_cast<size_t>(m - 1)] = x[int64_t{m - 1} * n + i];
    // The scoring's missing-value screen on the model's predictors, then
    // the term rule of the expression (falsified by a 0).
    const ListValue v1 = screened_list_value(row.data(), list1, 0);
    const ListValue v0 = screened_list_value(row.data(), list0, 1);
    if (v1 == ListValue::kUndetermined || v0 == ListValue::kUndetermined) {
      group[i] = BOOLSPLIT_NEITHER_MISSING_PREDICTOR;
    } else {
      group[i] = v1 == ListValue::kTrue ? BOOLSPLIT_GROUP_1 : BOOLSPLIT_GROUP_0;
    }
  }
  return 0;
}
