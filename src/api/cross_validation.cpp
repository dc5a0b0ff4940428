// The cross-validation (cross_validation.h). A held-out fold is scored by
// the scoring's own classification: the units where lst1 holds against
// those where lst0 holds, rows in neither left out, by the between-group
// sum of squares per unit of weight (crunch_split) or the log-rank
// chi-square (logrank_split), without the balance weight; and by the
// held-out gain, which knows the direction the training data found.
//
// Inputs:  units, seeding state, the run's jobs.
// Outputs: the folds, the held-out scores, the size table.
// Work:    the training units, the held-out fold's row form, responses,
//          order and times, the decoded terms of the two lists.
#include "api/cross_validation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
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
      wt[static_cast<size_t>(i)] = u.weight(static_cast<int32_t>(from));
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

// A response the scoring counts: not NaN and not below 0 (as dolum_
// receives y and the times).
bool present(float y) { return !std::isnan(y) && y >= 0.0f; }

// The predictors of some units as the int32 column-major matrix
// boolsplit_classify_rows reads, with their responses and weights.
struct Plain {
  int32_t n = 0;
  std::vector<int32_t> x, wt;
  std::vector<float> y;
  std::vector<int8_t> event;

  Plain(const Units& u, const std::vector<int32_t>& members)
      : n(static_cast<int32_t>(members.size())) {
    x.resize(static_cast<size_t>(n) * static_cast<size_t>(u.nv));
    for (int64_t j = 0; j < u.nv; ++j) {
      for (int64_t i = 0; i < n; ++i) x[j * n + i] = u.x[j * u.n + members[static_cast<size_t>(i)]];
    }
    for (int32_t i : members) {
      wt.push_back(u.weight(i));
      y.push_back(u.y[static_cast<size_t>(i)]);
      if (u.survival) event.push_back(u.event[static_cast<size_t>(i)]);
    }
  }

  // The group of every unit under the model (boolsplit_model.h codes);
  // false when the lists do not decode.
  bool groups(int32_t nv, const std::vector<int32_t>& l1, const std::vector<int32_t>& l0,
              std::vector<int32_t>& g) const {
    g.assign(static_cast<size_t>(n), BOOLSPLIT_NEITHER_MISSING_RESPONSE);
    return boolsplit_classify_rows(n, nv, x.data(), y.data(), wt.data(), l1.data(), l0.data(),
                                   kListLen, g.data()) == 0;
  }
};

// Weighted log-rank sums of group 1 against group 0 (units of other
// codes left out): O1 - E1 and its variance V, tied times together.
struct LogRank {
  double oe = 0.0, var = 0.0;
};

LogRank logrank(const Plain& p, const std::vector<int32_t>& g) {
  std::vector<int32_t> idx;
  double at_risk = 0.0, at_risk1 = 0.0;
  for (int32_t i = 0; i < p.n; ++i) {
    const int32_t code = g[static_cast<size_t>(i)];
    if (code != BOOLSPLIT_GROUP_0 && code != BOOLSPLIT_GROUP_1) continue;
    idx.push_back(i);
    at_risk += p.wt[static_cast<size_t>(i)];
    if (code == BOOLSPLIT_GROUP_1) at_risk1 += p.wt[static_cast<size_t>(i)];
  }
  std::stable_sort(idx.begin(), idx.end(), [&p](int32_t a, int32_t b) {
    return p.y[static_cast<size_t>(a)] < p.y[static_cast<size_t>(b)];
  });
  LogRank out;
  for (size_t a = 0; a < idx.size();) {
    size_t b = a;
    double d = 0, d1 = 0, c = 0, c1 = 0;
    for (; b < idx.size() && p.y[static_cast<size_t>(idx[b])] == p.y[static_cast<size_t>(idx[a])];
         ++b) {
      const size_t i = static_cast<size_t>(idx[b]);
      const bool one = g[i] == BOOLSPLIT_GROUP_1;
      c += p.wt[i];
      if (one) c1 += p.wt[i];
      if (p.event[i] == 1) {
        d += p.wt[i];
        if (one) d1 += p.wt[i];
      }
    }
    if (d > 0 && at_risk > 0) {
      const double share = at_risk1 / at_risk;
      out.oe += d1 - d * share;
      if (at_risk > 1) out.var += d * share * (1.0 - share) * (at_risk - d) / (at_risk - 1.0);
    }
    at_risk -= c;
    at_risk1 -= c1;
    a = b;
  }
  return out;
}

// The held-out gain of a model (include/boolsplit_validation.h): the
// reduction of the held-out mean squared error against the training mean,
// or the held-out log-rank z signed by the training direction.
double gain(bool survival, const Plain& train, const std::vector<int32_t>& gt,
            const Plain& held, const std::vector<int32_t>& gh) {
  if (survival) {
    const double s = logrank(train, gt).oe > 0.0 ? 1.0 : -1.0;
    const LogRank h = logrank(held, gh);
    return h.var > 0.0 ? s * h.oe / std::sqrt(h.var) : 0.0;
  }
  double w = 0, sum = 0, gw[2] = {0, 0}, gsum[2] = {0, 0};
  for (int32_t i = 0; i < train.n; ++i) {
    const size_t u = static_cast<size_t>(i);
    if (train.wt[u] <= 0 || !present(train.y[u])) continue;
    w += train.wt[u];
    sum += static_cast<double>(train.wt[u]) * train.y[u];
    if (gt[u] == BOOLSPLIT_GROUP_0 || gt[u] == BOOLSPLIT_GROUP_1) {
      gw[gt[u]] += train.wt[u];
      gsum[gt[u]] += static_cast<double>(train.wt[u]) * train.y[u];
    }
  }
  if (w <= 0) return kNaN;
  const double mean = sum / w;
  double hw = 0, sse0 = 0, sse = 0;
  for (int32_t i = 0; i < held.n; ++i) {
    const size_t u = static_cast<size_t>(i);
    if (held.wt[u] <= 0 || !present(held.y[u])) continue;
    double predicted = mean;
    if ((gh[u] == BOOLSPLIT_GROUP_0 || gh[u] == BOOLSPLIT_GROUP_1) && gw[gh[u]] > 0) {
      predicted = gsum[gh[u]] / gw[gh[u]];
    }
    hw += held.wt[u];
    sse0 += held.wt[u] * (held.y[u] - mean) * (held.y[u] - mean);
    sse += held.wt[u] * (held.y[u] - predicted) * (held.y[u] - predicted);
  }
  return hw > 0 ? (sse0 - sse) / hw : kNaN;
}

// Sizes first..first+count-1 of the table from the held-out values of
// repeats [r0, r1) (value (r * k + f) * stride + size - first; NaN: the
// size is absent): the mean over every fold in which the size occurred,
// and the mean over the repeats of each repeat's standard error.
void table(const std::vector<double>& x, int32_t stride, int32_t first, int32_t count,
           int32_t r0, int32_t r1, int32_t k, boolsplit_cv_row* rows) {
  for (int32_t c = 0; c < count; ++c) {
    boolsplit_cv_row& row = rows[c];
    row = boolsplit_cv_row{};
    row.size = first + c;
    double sum = 0.0;
    for (int32_t r = r0; r < r1; ++r) {
      for (int32_t f = 0; f < k; ++f) {
        const double v = x[static_cast<size_t>(r * k + f) * stride + c];
        if (std::isnan(v)) continue;
        ++row.folds;
        sum += v;
      }
    }
    row.mean = row.folds > 0 ? sum / row.folds : kNaN;
    double se_sum = 0.0;
    int32_t se_count = 0;
    for (int32_t r = r0; r < r1; ++r) {
      int32_t n = 0;
      double rsum = 0.0;
      for (int32_t f = 0; f < k; ++f) {
        const double v = x[static_cast<size_t>(r * k + f) * stride + c];
        if (!std::isnan(v)) rsum += v, ++n;
      }
      if (n < 2) continue;
      const double rmean = r1 - r0 == 1 ? row.mean : rsum / n;
      double ss = 0.0;
      for (int32_t f = 0; f < k; ++f) {
        const double v = x[static_cast<size_t>(r * k + f) * stride + c];
        if (!std::isnan(v)) ss += (v - rmean) * (v - rmean);
      }
      se_sum += std::sqrt(ss / (n - 1)) / std::sqrt(static_cast<double>(n));
      ++se_count;
    }
    row.std_error = se_count > 0 ? se_sum / se_count : kNaN;
  }
}

// The candidates are the rows found in `needed` folds; best: the best
// mean (the smallest size on a tie; 0 when none); chosen: best, or by the
// one-standard-error rule the smallest candidate within one standard
// error of it. Returns {best, chosen} as sizes (0: none, or size 0 itself
// when it is a row).
// *line receives the one-standard-error line (NaN without a candidate).
std::pair<int32_t, int32_t> choose(const boolsplit_cv_row* rows, int32_t count, int32_t needed,
                                   bool best_mean, double* line = nullptr) {
  int32_t best = -1;
  for (int32_t c = 0; c < count; ++c) {
    if (rows[c].folds == needed && (best < 0 || rows[c].mean > rows[best].mean)) best = c;
  }
  if (line != nullptr) *line = kNaN;
  if (best < 0) return {0, 0};
  const double threshold = rows[best].mean - rows[best].std_error;
  if (line != nullptr) *line = threshold;
  int32_t chosen = best;
  if (!best_mean) {
    for (int32_t c = 0; c < best; ++c) {
      if (rows[c].folds == needed && rows[c].mean >= threshold) {
        chosen = c;
        break;
      }
    }
  }
  return {rows[best].size, rows[chosen].size};
}

// The size tables of every criterion, the choice of each, the chosen
// sizes of the run's criterion and how often each repeat chose each size.
void cv_tables(boolsplit_validation& v) {
  boolsplit_validation_summary& s = v.summary;
  const int32_t k = s.folds, m = s.cv_repeats;
  const bool by_mean = s.best_mean != 0;
  table(v.fold_scores, kMaxModel, 1, kMaxModel, 0, m, k, s.cv);
  for (int32_t size = 1; size <= kMaxModel; ++size) {
    if (s.cv[size - 1].folds > 0) s.cv_sizes = size;
  }
  table(v.fold_gains, kMaxModel + 1, 0, kMaxModel + 1, 0, m, k, s.gain);
  const auto score = choose(s.cv, kMaxModel, m * k, by_mean, &s.score_one_se_line);
  const auto gained = choose(s.gain, kMaxModel + 1, m * k, by_mean, &s.gain_one_se_line);
  s.score_best_size = score.first;
  s.score_chosen_size = score.second;
  s.gain_best_size = gained.first;
  s.gain_chosen_size = gained.second;
  const bool by_gain = s.cv_criterion == BOOLSPLIT_CV_GAIN;
  s.best_size = by_gain ? gained.first : score.first;
  s.chosen_size = by_gain ? gained.second : score.second;
  for (int32_t r = 0; r < m; ++r) {
    boolsplit_cv_row rows[kMaxModel + 1];
    int32_t chosen;
    if (by_gain) {
      table(v.fold_gains, kMaxModel + 1, 0, kMaxModel + 1, r, r + 1, k, rows);
      chosen = choose(rows, kMaxModel + 1, k, by_mean).second;
    } else {
      table(v.fold_scores, kMaxModel, 1, kMaxModel, r, r + 1, k, rows);
      chosen = choose(rows, kMaxModel, k, by_mean).second;
    }
    ++s.chosen_count[chosen];
  }
}

}  // namespace

std::string deal_folds(boolsplit_validation& v, const Units& units, int32_t data_rows,
                       uint64_t& seeding) {
  boolsplit_validation_summary& s = v.summary;
  const int32_t k = s.folds, m = s.cv_repeats;
  if (k == 0) return "";
  Xoshiro256 rng(seeding);
  v.fold_of.assign(static_cast<size_t>(m) * static_cast<size_t>(units.n), 0);
  std::vector<int32_t> events, others;
  for (int32_t i = 0; i < units.n; ++i) {
    (units.survival && units.event[static_cast<size_t>(i)] == 1 ? events : others).push_back(i);
  }
  for (int32_t r = 0; r < m; ++r) {
    int32_t* fold = v.fold_of.data() + static_cast<size_t>(r) * static_cast<size_t>(units.n);
    int32_t next = 0;
    for (std::vector<int32_t>* group : {&events, &others}) {
      rng.shuffle(*group);
      for (int32_t i : *group) {
        fold[i] = next + 1;
        next = (next + 1) % k;
      }
    }
    // every held-out fold must be scorable
    std::vector<int32_t> usable(static_cast<size_t>(k), 0), with_event(static_cast<size_t>(k), 0);
    for (int32_t i = 0; i < units.n; ++i) {
      if (!present(units.y[static_cast<size_t>(i)])) continue;
      ++usable[static_cast<size_t>(fold[i] - 1)];
      if (units.survival && units.event[static_cast<size_t>(i)] == 1) {
        ++with_event[static_cast<size_t>(fold[i] - 1)];
      }
    }
    const char* what = s.weights_as_copies != 0 ? " units" : " rows";
    for (int32_t f = 0; f < k; ++f) {
      if (usable[static_cast<size_t>(f)] < 2 || (units.survival && with_event[static_cast<size_t>(f)] == 0)) {
        return "too many folds: held-out fold " + std::to_string(f + 1) + " of " +
               std::to_string(k) + (m > 1 ? " (repeat " + std::to_string(r + 1) + ")" : "") +
               " holds " + std::to_string(usable[static_cast<size_t>(f)]) + what +
               " with a response and " + std::to_string(with_event[static_cast<size_t>(f)]) +
               (units.survival ? " events" : "") +
               "; a held-out fold needs at least 2" + what + " with a response" +
               (units.survival ? " and an event" : "") + ": use fewer folds";
      }
    }
  }
  v.row_folds.assign(static_cast<size_t>(m) * static_cast<size_t>(data_rows), 0);
  for (int32_t r = 0; r < m; ++r) {
    for (int32_t i = 0; i < units.n; ++i) {
      v.row_folds[static_cast<size_t>(r) * data_rows + units.row[static_cast<size_t>(i)]] =
          v.fold_of[static_cast<size_t>(r) * units.n + i];
    }
  }
  return "";
}

FoldJobs::FoldJobs(boolsplit_validation& v, const Units& units) : v_(v), units_(units) {
  const boolsplit_validation_summary& s = v.summary;
  const int32_t k = s.folds, m = s.cv_repeats;
  if (k == 0) return;
  count_ = m * k;
  v.fold_scores.assign(static_cast<size_t>(m) * k * kMaxModel, kNaN);
  v.fold_gains.assign(static_cast<size_t>(m) * k * (kMaxModel + 1), kNaN);
  status_.assign(static_cast<size_t>(count_), 0);
  failures_.resize(static_cast<size_t>(count_));
}

int32_t FoldJobs::work(int32_t job, Runner::Job& hold) {
  const Units& units = units_;
  const int32_t k = v_.summary.folds;
  const int32_t r = job / k, f = job % k + 1;
  const size_t at = static_cast<size_t>(job);
  const int32_t* fold = v_.fold_of.data() + static_cast<size_t>(r) * static_cast<size_t>(units.n);
  std::vector<int32_t> held, kept;
  for (int32_t i = 0; i < units.n; ++i) (fold[i] == f ? held : kept).push_back(i);
  Units training;
  training.nv = units.nv;
  training.survival = units.survival;
  if (!units.wt.empty()) training.wt.assign(1, 0);
  training.resize(static_cast<int32_t>(kept.size()));
  for (int32_t i = 0; i < training.n; ++i) {
    training.take_row(i, units, kept[static_cast<size_t>(i)]);
  }
  SearchHandle h;
  const int32_t status = hold.search(training.view(), &h.r);
  if (status == BOOLSPLIT_STATUS_CANCELLED) return status;
  if (!completed(status) && status != 2) {
    failures_[at] = "the search of fold " + std::to_string(f) +
                    "'s training data failed: " + boolsplit_result_message(h.r);
    return status;
  }
  status_[at] = static_cast<int8_t>(status);
  v_.fold_gains[at * (kMaxModel + 1)] = 0.0;  // no split: no gain
  if (status == 2) return 0;  // no size on these training data
  std::vector<int32_t> l1(kListLen), l0(kListLen);  // -1 after the lists, as the rule reads them
  std::vector<int32_t> gt, gh;
  HeldOut test(units, held);
  const Plain train_plain(units, kept), held_plain(units, held);
  for (int32_t size = 1; size <= kMaxModel; ++size) {
    std::fill(l1.begin(), l1.end(), -1);
    std::fill(l0.begin(), l0.end(), -1);
    if (boolsplit_result_model(h.r, size, l1.data(), l0.data(), nullptr) == 0) continue;
    v_.fold_scores[at * kMaxModel + (size - 1)] = test.score(l1, l0);
    if (train_plain.groups(units.nv, l1, l0, gt) && held_plain.groups(units.nv, l1, l0, gh)) {
      v_.fold_gains[at * (kMaxModel + 1) + size] =
          gain(units.survival, train_plain, gt, held_plain, gh);
    }
  }
  return 0;
}

std::string FoldJobs::failure(int32_t job) const { return failures_[static_cast<size_t>(job)]; }

void FoldJobs::record(int32_t job, RecordWriter& out) const {
  const size_t at = static_cast<size_t>(job);
  for (int32_t k = 0; k < kMaxModel; ++k) out.put(v_.fold_scores[at * kMaxModel + k]);
  for (int32_t k = 0; k <= kMaxModel; ++k) out.put(v_.fold_gains[at * (kMaxModel + 1) + k]);
  out.put_text(failures_[at]);
}

bool FoldJobs::take(int32_t job, int32_t status, RecordReader& in) {
  if (job < 0 || job >= count_) return false;
  const size_t at = static_cast<size_t>(job);
  for (int32_t k = 0; k < kMaxModel; ++k) {
    if (!in.get(v_.fold_scores[at * kMaxModel + k])) return false;
  }
  for (int32_t k = 0; k <= kMaxModel; ++k) {
    if (!in.get(v_.fold_gains[at * (kMaxModel + 1) + k])) return false;
  }
  if (!in.get_text(failures_[at])) return false;
  status_[at] = static_cast<int8_t>(status);
  return true;
}

void FoldJobs::finish() {
  if (count_ == 0) return;
  for (int8_t status : status_) {
    if (status != 2) v_.summary.search_status = worse(v_.summary.search_status, status);
  }
  cv_tables(v_);
}

}  // namespace validation
}  // namespace boolsplit
