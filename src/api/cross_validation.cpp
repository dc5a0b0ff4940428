// The cross-validation (cross_validation.h). A held-out fold is scored by
// the scoring's own classification: the units where lst1 holds against
// those where lst0 holds, rows in neither left out, by the between-group
// sum of squares per unit of weight (crunch_split) or the log-rank
// chi-square (logrank_split), without the balance weight.
//
// Inputs:  units, runner, seeding state.
// Outputs: the folds, the held-out scores, the size table.
// Work:    the training units, the held-out fold's row form, responses,
//          order and times, the decoded terms of the two lists.
#include "api/cross_validation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "api/search_rules.h"
#include "api/validation_generator.h"
#include "boolsplit_model.h"
#include "core/capacity.h"
#include "scoring/literal_scores.h"

namespace boolsplit {
namespace validation {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The terms of an output list (the library's rule, boolsplit_list_terms)
// as member and size arrays; count -1 when the list does not decode.
struct PlainList {
  std::vector<int32_t> members;
  std::vector<int32_t> sizes;
  int32_t count = -1;
};

PlainList decode(const std::vector<int32_t>& lst, int32_t nv) {
  PlainList out;
  out.members.assign(kMaxMembers, 0);
  out.sizes.assign(kMaxTerms + 1, 0);  // room behind the last term: never read
  out.count = boolsplit_list_terms(lst.data(), static_cast<int32_t>(lst.size()), nv,
                                   out.sizes.data(), kMaxTerms, out.members.data(), kMaxMembers);
  return out;
}

// A held-out fold in the row form the scoring routines read.
struct HeldOut {
  int32_t n = 0;
  int32_t nv = 0;
  int64_t stride = 0;
  bool survival = false;
  std::vector<int32_t> rowform, wt, event, order;
  std::vector<float> y, times;

  HeldOut(const Units& u, const std::vector<int32_t>& members)
      : n(static_cast<int32_t>(members.size())), nv(u.nv), stride(int64_t{u.nv} + kRowPad),
        survival(u.survival) {
    rowform.assign(static_cast<size_t>(std::max<int64_t>(n * stride, 1)), 0);
    wt.assign(static_cast<size_t>(n), 1);
    y.resize(static_cast<size_t>(n));
    order.resize(static_cast<size_t>(n));
    times.resize(static_cast<size_t>(n));
    if (survival) event.resize(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
      const int64_t from = members[static_cast<size_t>(i)];
      for (int64_t j = 0; j < u.nv; ++j) rowform[i * stride + j] = u.x[j * u.n + from];
      y[i] = u.y[from];
      if (survival) event[i] = u.event[from];
    }
  }

  // The split of these units by the model (lst1 true, else lst0 true):
  // between-group sum of squares per unit of weight, or the log-rank
  // chi-square.
  double score(const std::vector<int32_t>& lst1, const std::vector<int32_t>& lst0) {
    PlainList e = decode(lst1, nv);
    PlainList t = decode(lst0, nv);
    int32_t ecount = e.count;
    int32_t tcount = t.count;
    // crnch_ takes fewer than kMaxTerms terms a list
    if (ecount < 0 || tcount < 0 || ecount >= kMaxTerms || tcount >= kMaxTerms) return kNaN;
    int32_t count = n;
    int32_t lit = 1;
    float value = 0.0f;
    int32_t count0 = 0, count1 = 0;
    if (survival) {
      int32_t screen = 1, unsorted = 0;
      logrank_split(stride, rowform.data(), y.data(), event.data(), &count, e.members.data(),
                    &ecount, e.sizes.data(), &lit, wt.data(), &screen, &count0, &count1, &value,
                    &unsorted, order.data(), times.data());
    } else {
      double esum[kMaxTerms], tsum[kMaxTerms], essq[kMaxTerms], tssq[kMaxTerms];
      int32_t no_terms = 0, necnt = 0, ntcnt = 0;
      double ewss = 0, ewg = 0, twss = 0, twg = 0, tss = 0;
      crunch_split(stride, rowform.data(), y.data(), &count, e.members.data(), &ecount,
                   e.sizes.data(), t.members.data(), &tcount, t.sizes.data(), &lit, wt.data(),
                   &ewss, &ewg, &twss, &twg, &no_terms, esum, tsum, essq, tssq, &count0, &count1,
                   &tss, &necnt, &ntcnt, &value);
    }
    return value;
  }
};

// Deals the units into folds 1..K (events and censored apart in survival).
void deal_folds(boolsplit_validation& v, const Units& units, uint64_t& seeding) {
  Xoshiro256 rng(seeding);
  const int32_t k = v.summary.folds;
  v.fold_of.assign(static_cast<size_t>(units.n), 0);
  std::vector<int32_t> events, others;
  for (int32_t i = 0; i < units.n; ++i) {
    (units.survival && units.event[static_cast<size_t>(i)] == 1 ? events : others).push_back(i);
  }
  int32_t next = 0;
  for (std::vector<int32_t>* group : {&events, &others}) {
    rng.shuffle(*group);
    for (int32_t i : *group) {
      v.fold_of[static_cast<size_t>(i)] = next + 1;
      next = (next + 1) % k;
    }
  }
}

// The table of sizes from the held-out scores, and the chosen size.
void cv_table(boolsplit_validation& v) {
  boolsplit_validation_summary& s = v.summary;
  const int32_t k = s.folds;
  for (int32_t size = 1; size <= kMaxModel; ++size) {
    boolsplit_cv_row& row = s.cv[size - 1];
    row.size = size;
    double sum = 0.0;
    for (int32_t f = 0; f < k; ++f) {
      const double x = v.fold_scores[static_cast<size_t>(f) * kMaxModel + (size - 1)];
      if (std::isnan(x)) continue;
      ++row.folds;
      sum += x;
    }
    row.mean = row.folds > 0 ? sum / row.folds : kNaN;
    row.std_error = kNaN;
    if (row.folds >= 2) {
      double ss = 0.0;
      for (int32_t f = 0; f < k; ++f) {
        const double x = v.fold_scores[static_cast<size_t>(f) * kMaxModel + (size - 1)];
        if (!std::isnan(x)) ss += (x - row.mean) * (x - row.mean);
      }
      row.std_error = std::sqrt(ss / (row.folds - 1)) / std::sqrt(static_cast<double>(row.folds));
    }
    if (row.folds > 0) s.cv_sizes = size;
  }
  // the candidates: sizes found in every fold
  int32_t best = 0;
  for (int32_t size = 1; size <= kMaxModel; ++size) {
    const boolsplit_cv_row& row = s.cv[size - 1];
    if (row.folds == k && (best == 0 || row.mean > s.cv[best - 1].mean)) best = size;
  }
  s.best_size = best;
  s.chosen_size = best;
  if (best == 0 || s.best_mean != 0) return;
  const double threshold = s.cv[best - 1].mean - s.cv[best - 1].std_error;
  for (int32_t size = 1; size < best; ++size) {
    const boolsplit_cv_row& row = s.cv[size - 1];
    if (row.folds == k && row.mean >= threshold) {
      s.chosen_size = size;
      break;
    }
  }
}

}  // namespace

int32_t cross_validation(boolsplit_validation& v, const Units& units, Runner& runner,
                         uint64_t& seeding) {
  boolsplit_validation_summary& s = v.summary;
  const int32_t k = s.folds;
  if (k == 0) return 0;
  deal_folds(v, units, seeding);
  v.fold_scores.assign(static_cast<size_t>(k) * kMaxModel, kNaN);
  std::vector<int32_t> l1(kListLen), l0(kListLen);  // -1 after the lists, as the rule reads them
  for (int32_t f = 1; f <= k; ++f) {
    std::vector<int32_t> held, kept;
    for (int32_t i = 0; i < units.n; ++i) {
      (v.fold_of[static_cast<size_t>(i)] == f ? held : kept).push_back(i);
    }
    Units training;
    training.nv = units.nv;
    training.survival = units.survival;
    training.resize(static_cast<int32_t>(kept.size()));
    for (int32_t i = 0; i < training.n; ++i) {
      training.take_row(i, units, kept[static_cast<size_t>(i)]);
    }
    SearchHandle h;
    const int32_t status = runner.run(training, &h.r);
    if (status == BOOLSPLIT_STATUS_CANCELLED) return status;
    if (!completed(status) && status != 2) {
      return finish(v, status, "the search of fold " + std::to_string(f) +
                                   "'s training data failed: " + boolsplit_result_message(h.r));
    }
    if (status == 2) continue;  // no size on these training data
    s.search_status = worse(s.search_status, status);
    HeldOut test(units, held);
    for (int32_t size = 1; size <= kMaxModel; ++size) {
      std::fill(l1.begin(), l1.end(), -1);
      std::fill(l0.begin(), l0.end(), -1);
      if (boolsplit_result_model(h.r, size, l1.data(), l0.data(), nullptr) == 0) continue;
      v.fold_scores[static_cast<size_t>(f - 1) * kMaxModel + (size - 1)] = test.score(l1, l0);
    }
  }
  cv_table(v);
  return 0;
}

}  // namespace validation
}  // namespace boolsplit
