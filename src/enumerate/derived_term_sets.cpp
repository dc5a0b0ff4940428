// The term sets of a shape that hold the largest variable, in the order of
// parti_'s reduced walk (see derived_term_sets.h).
//
// Inputs:  nvar, the shape. Outputs: one term set per call in mem.
// Work:    the shape, offsets and run starts (members of the walk); the
//          current term set lives in the caller's mem between calls.
#include "enumerate/derived_term_sets.h"

#include "enumerate/binomial.h"
#include "enumerate/containment.h"

namespace boolsplit {

void DerivedTermSets::begin(int32_t nvar, int32_t terms, const int32_t* shape) {
  nvar_ = nvar;
  terms_ = 0;
  offset_[0] = 0;
  over_ = true;
  started_ = false;
  if (terms < 1 || terms > kMaxShape || nvar < 1) return;
  for (int32_t j = 0; j < terms; ++j) {
    const int32_t s = shape[j];
    // parti_ refuses these walks on their first call
    if (s < 1 || s > nvar || (j > 0 && s > shape[j - 1])) return;
    if (binomial_capped(nvar, s) > kInt32Max) return;
  }
  terms_ = terms;
  for (int32_t j = 0; j < terms; ++j) {
    size_[j] = shape[j];
    offset_[j + 1] = offset_[j] + shape[j];
    run_start_[j] = (j > 0 && shape[j] == shape[j - 1]) ? run_start_[j - 1] : j;
  }
  over_ = false;
}

// The lexicographic successor of the combination c of `size` members from
// 1..top; false when c is the last one.
bool DerivedTermSets::advance_combination(int32_t* c, int32_t size, int32_t top) const {
  int32_t i = size - 1;
  while (i >= 0 && c[i] == top - (size - 1 - i)) --i;
  if (i < 0) return false;
  ++c[i];
  for (int32_t k = i + 1; k < size; ++k) c[k] = c[k - 1] + 1;
  return true;
}

// Term j is the last and no earlier term holds N (members ascend, so a
// term holds N exactly when it ends in it).
bool DerivedTermSets::must_end_in_derived(const int32_t* mem, int32_t j) const {
  if (j != terms_ - 1) return false;
  for (int32_t t = 0; t < j; ++t) {
    if (mem[offset_[t + 1] - 1] == nvar_) return false;
  }
  return true;
}

// Within a run the combinations increase; no term lies inside an earlier
// (larger) one.
bool DerivedTermSets::admissible(const int32_t* mem, int32_t j) const {
  if (j > run_start_[j]) {
    const int32_t* c = mem + offset_[j];
    const int32_t* before = mem + offset_[j - 1];
    int32_t k = 0;
    while (k < size_[j] && c[k] == before[k]) ++k;
    if (k == size_[j] || c[k] < before[k]) return false;
  }
  return !contained_in_earlier(mem, offset_, size_, j, run_start_[j]);
}

// The first admissible combination of term j, given terms 0..j-1.
bool DerivedTermSets::first_choice(int32_t* mem, int32_t j) {
  int32_t* c = mem + offset_[j];
  const int32_t s = size_[j];
  if (must_end_in_derived(mem, j)) {
    for (int32_t k = 0; k < s - 1; ++k) c[k] = k + 1;
    c[s - 1] = nvar_;
  } else if (j > run_start_[j]) {
    const int32_t* before = mem + offset_[j - 1];
    for (int32_t k = 0; k < s; ++k) c[k] = before[k];
    if (!advance_combination(c, s, nvar_)) return false;
  } else {
    for (int32_t k = 0; k < s; ++k) c[k] = k + 1;
  }
  return admissible(mem, j) || next_choice(mem, j);
}

// The next admissible combination of term j after its current one.
bool DerivedTermSets::next_choice(int32_t* mem, int32_t j) {
  int32_t* c = mem + offset_[j];
  const int32_t s = size_[j];
  const bool ends_in_derived = must_end_in_derived(mem, j);
  for (;;) {
    // the combinations that end in N, in order: those of the first s - 1
    // members from 1..N-1
    if (ends_in_derived ? !advance_combination(c, s - 1, nvar_ - 1)
                        : !advance_combination(c, s, nvar_))
      return false;
    if (admissible(mem, j)) return true;
  }
}

bool DerivedTermSets::next(int32_t* mem) {
  if (over_) return false;
  // The first call chooses every term from the first one down; later calls
  // advance the last term, backing up to earlier terms when it runs out.
  int32_t j = started_ ? terms_ - 1 : 0;
  bool descending = !started_;
  started_ = true;
  for (;;) {
    const bool found = descending ? first_choice(mem, j) : next_choice(mem, j);
    if (!found) {
      if (j == 0) {
        over_ = true;
        return false;
      }
      --j;
      descending = false;
      continue;
    }
    if (j == terms_ - 1) return true;
    ++j;
    descending = true;
  }
}

}  // namespace boolsplit
