// Output lists into terms, and the group of each row under a model.
//
// Inputs: the two output lists of dolum_ (lst1, lst0), the data x
// (n x nv column-major), y and wt as dolum_ receives them.
// Outputs: term sizes and members; one group code per row.
// Work: the decoded terms of both lists and one row of predictor values
// (nv), from calloc.
#include "api/buffer.h"
#include "boolsplit_model.h"
#include "scoring/term_rule.h"

namespace boolsplit {
namespace {

struct ListShape {
  int32_t terms = 0;
  int32_t members = 0;
  int32_t end = 0;  // position after the last entry of the list
};

// The extent of one list, or a negative code.
int32_t measure_list(const int32_t* lst, int32_t len, int32_t nv, ListShape& shape) {
  if (lst == nullptr || len < 1 || lst[0] != 0) return BOOLSPLIT_LIST_UNWRITTEN;
  int32_t open = 0;  // members of the term not yet closed
  int32_t i = 1;
  for (; i < len && lst[i] >= 0; ++i) {
    if (lst[i] == 0) {
      ++shape.terms;
      open = 0;
    } else if (lst[i] > nv) {
      return BOOLSPLIT_LIST_MALFORMED;
    } else {
      ++shape.members;
      ++open;
    }
  }
  if (open != 0) return BOOLSPLIT_LIST_MALFORMED;
  shape.end = i;
  return shape.terms;
}

// Fills sizes and members of a measured list.
void read_list(const int32_t* lst, const ListShape& shape, int32_t* sizes, int32_t* members) {
  int32_t t = 0, m = 0, open = 0;
  for (int32_t i = 1; i < shape.end; ++i) {
    if (lst[i] == 0) {
      sizes[t++] = open;
      open = 0;
    } else {
      members[m++] = lst[i];
      ++open;
    }
  }
}

// One decoded list in the term rule's form.
class DecodedList {
 public:
  DecodedList(const int32_t* lst, int32_t len, int32_t nv)
      : status_(measure_list(lst, len, nv, shape_)),
        sizes_(status_ >= 0 ? shape_.terms : 0),
        members_(status_ >= 0 ? shape_.members : 0) {
    if (status_ < 0) return;
    if (!sizes_.ok() || !members_.ok()) {
      status_ = BOOLSPLIT_LIST_NO_ROOM;
      return;
    }
    read_list(lst, shape_, sizes_.data(), members_.data());
  }

  int32_t status() const { return status_; }
  ScoredList scored() { return ScoredList{members_.data(), sizes_.data(), shape_.terms}; }
  int32_t members() const { return shape_.members; }
  int32_t member(int32_t k) { return members_[k]; }

 private:
  ListShape shape_;
  int32_t status_;
  Buffer<int32_t> sizes_;
  Buffer<int32_t> members_;
};

}  // namespace
}  // namespace boolsplit

extern "C" BOOLSPLIT_API int32_t boolsplit_list_terms(const int32_t* lst, int32_t len,
                                                      int32_t nv, int32_t* sizes,
                                                      int32_t max_terms, int32_t* members,
                                                      int32_t max_members) {
  using namespace boolsplit;
  ListShape shape;
  const int32_t count = measure_list(lst, len, nv, shape);
  if (count < 0) return count;
  if (count > max_terms || shape.members > max_members) return BOOLSPLIT_LIST_NO_ROOM;
  if ((count > 0 && sizes == nullptr) || (shape.members > 0 && members == nullptr)) {
    return BOOLSPLIT_LIST_NO_ROOM;
  }
  read_list(lst, shape, sizes, members);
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
  DecodedList ones(lst1, len, nv);
  if (ones.status() < 0) return ones.status();
  DecodedList zeros(lst0, len, nv);
  if (zeros.status() < 0) return zeros.status();
  // The values of the named predictors only; the others stay 0 and are
  // never read.
  Buffer<int32_t> row(nv);
  if (!row.ok()) return BOOLSPLIT_LIST_NO_ROOM;
  const ScoredList list1 = ones.scored();
  const ScoredList list0 = zeros.scored();

  for (int64_t i = 0; i < n; ++i) {
    if (wt != nullptr && wt[i] == 0) {
      group[i] = BOOLSPLIT_NEITHER_ZERO_WEIGHT;
      continue;
    }
    if (y != nullptr && !(y[i] >= 0.0f)) {
      group[i] = BOOLSPLIT_NEITHER_MISSING_RESPONSE;
      continue;
    }
    for (int32_t k = 0; k < ones.members(); ++k) {
      const int32_t m = ones.member(k);
      row[m - 1] = x[int64_t{m - 1} * n + i];
    }
    for (int32_t k = 0; k < zeros.members(); ++k) {
      const int32_t m = zeros.member(k);
      row[m - 1] = x[int64_t{m - 1} * n + i];
    }
    // The scoring's missing-value screen on the model's predictors, and
    // the term rule of the expression (a 0 falsifies its literals).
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
