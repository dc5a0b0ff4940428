// The validation run (include/boolsplit_validation.h): the whole-data
// search, the permutation test and the cross-validation of the model size,
// each a series of whole searches through boolsplit_search, on the data
// expanded into units of weight 1.
//
// Inputs:  boolsplit_data, the search options, the validation options.
// Outputs: a boolsplit_validation, freed by the caller.
// Work:    the units (predictors, responses, events), one permuted or
//          training copy at a time, the held-out fold in row form.
#include "boolsplit_validation.h"

#include "boolsplit_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "api/search_rules.h"
#include "core/capacity.h"
#include "scoring/literal_scores.h"

// Judges a search by repeating it on altered data. validate() expands weighted rows into units,
// searches them whole, then with shuffled responses and then with each fold left out, and stores
// everything in this object, which owns the whole-data result and which the getters read. One
// Runner issues the searches, so progress and cancellation cover the run as a whole. Both random
// parts start from separate stretches of one seed sequence, so the folds do not change with the
// number of permutations. A run that fails gives up its partial results but keeps its status and
// message.
struct boolsplit_validation {
  int32_t status = 6;
  std::string message;
  boolsplit_validation_summary summary{};
  std::vector<float> permuted;
  std::vector<double> fold_scores;  // fold-major, kMaxModel per fold; NaN: size absent
  std::vector<int32_t> fold_of;     // per unit, 1..K
  boolsplit_result* whole = nullptr;

  ~boolsplit_validation() { boolsplit_result_free(whole); }
};

namespace boolsplit {
namespace {

constexpr double kQuantileProbs[BOOLSPLIT_QUANTILES] = {0.5, 0.75, 0.9, 0.95, 0.99};
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- the generator -------------------------------------------------------

uint64_t splitmix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The xoshiro256** generator. Its constants and the order of its steps fix which permutations and
// folds belong to a seed, so changing them changes the results of every seeded run.
class Xoshiro256 {
 public:
  explicit Xoshiro256(uint64_t& splitmix_state) {
    // Seeding draws four outputs and so moves the caller's state on by four steps.
    for (uint64_t& w : s_) w = splitmix64(splitmix_state);
  }

  uint64_t next() {
    // The output is taken from the state before the update below changes it.
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }

  // Uniform in [0, bound), bound >= 1: Lemire's multiply and reject.
  uint64_t bounded(uint64_t bound) {
    // The upper 64 bits of the 128-bit product are the draw, and the lower 64 bits decide whether
    // it has to be rejected to keep the values equally likely.
    __uint128_t m = static_cast<__uint128_t>(next()) * bound;
    uint64_t low = static_cast<uint64_t>(m);
    if (low < bound) {
      // In unsigned arithmetic this is 2^64 mod bound; for bound 6 it is 4, so low parts 0 to 3
      // are drawn again. It is always below bound, so the division can be skipped when low is not.
      const uint64_t threshold = (0 - bound) % bound;
      while (low < threshold) {
        m = static_cast<__uint128_t>(next()) * bound;
        low = static_cast<uint64_t>(m);
      }
    }
    return static_cast<uint64_t>(m >> 64);
  }

  // Fisher-Yates from the last position down.
  template <class T>
  void shuffle(std::vector<T>& v) {
    for (size_t i = v.size(); i > 1; --i) {
      // The draw may be i - 1 itself, which leaves the element in place. Vectors of length 0 or 1
      // use no draws.
      const size_t j = static_cast<size_t>(bounded(i));
      std::swap(v[i - 1], v[j]);
    }
  }

 private:
  // k must lie from 1 to 63, since a shift by 64 is undefined.
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t s_[4];
};

// ---- the units -----------------------------------------------------------

// The data with every row of weight k repeated k times, in row order.
struct Units {
  int32_t n = 0;
  int32_t nv = 0;
  bool survival = false;
  std::vector<int8_t> x;  // n x nv column-major
  std::vector<float> y;
  std::vector<int8_t> event;

  // The view borrows this object's arrays: it is valid only while the units live and are not
  // resized. Weights stay null because each unit counts once.
  boolsplit_data view() const {
    boolsplit_data d{};
    d.n = n;
    d.nv = nv;
    d.x = x.empty() ? nullptr : x.data();
    d.y = y.empty() ? nullptr : y.data();
    d.event = survival ? event.data() : nullptr;
    d.weights = nullptr;
    return d;
  }

  // nv and survival must be set before this call, because they decide the sizes of x and event.
  void resize(int32_t count) {
    n = count;
    x.resize(static_cast<size_t>(count) * static_cast<size_t>(nv));
    y.resize(static_cast<size_t>(count));
    if (survival) event.resize(static_cast<size_t>(count));
  }

  // This copy's unit i from unit `from` of `src`, predictors and response
  // (a response of another unit when permuted).
  void take_row(int32_t i, const Units& src, int32_t from) {
    for (int64_t j = 0; j < nv; ++j) x[j * n + i] = src.x[j * src.n + from];
    take_response(i, src, from);
  }
  // Response and event indicator move as a pair. The permutation test calls this alone, which
  // breaks their link to the predictors and leaves the predictors where they are.
  void take_response(int32_t i, const Units& src, int32_t from) {
    y[i] = src.y[from];
    if (survival) event[i] = src.event[from];
  }
};

// The search's own checks, then the run's.
std::string run_problem(const boolsplit_data* d, const boolsplit_options* o,
                        const boolsplit_validation_options* v) {
  // This comes first because it also rules out null d and o, which are read below.
  const std::string search = data_problem(d, o);
  if (!search.empty()) return search;
  if (v == nullptr) return "no validation options given";
  if (v->permutations < 0 || v->permutations > BOOLSPLIT_MAX_PERMUTATIONS) {
    return "the number of permutations must be from 0 to " +
           std::to_string(BOOLSPLIT_MAX_PERMUTATIONS) + ", not " + std::to_string(v->permutations);
  }
  // A single fold would hold out all the units and leave none to train on.
  if (v->folds < 0 || v->folds == 1 || v->folds > BOOLSPLIT_MAX_FOLDS) {
    return "the number of folds must be 0 (none) or from 2 to " +
           std::to_string(BOOLSPLIT_MAX_FOLDS) + ", not " + std::to_string(v->folds);
  }
  if (d->weights != nullptr) {
    int64_t total = 0;
    for (int64_t i = 0; i < d->n; ++i) {
      if (d->weights[i] < 0) {
        return "weights must not be negative (row " + std::to_string(i + 1) + " has " +
               std::to_string(d->weights[i]) + ")";
      }
      // The sum is kept in 64 bits and tested after each row, so it cannot overflow before the
      // limit is noticed; expand() relies on that limit when it narrows the total to 32 bits.
      total += d->weights[i];
      if (total > kInt32Max) {
        return "the weights add up to more than " + std::to_string(kInt32Max) +
               " units, the most a search takes";
      }
    }
  }
  return "";
}

// Weights 2, 0 and 3 give five units, made from rows 0, 0, 2, 2, 2: a row of weight 0 disappears.
// Without weights each row gives one unit.
Units expand(const boolsplit_data& d, bool survival) {
  Units u;
  u.nv = d.nv;
  u.survival = survival;
  int64_t total = 0;
  for (int64_t i = 0; i < d.n; ++i) total += d.weights != nullptr ? d.weights[i] : 1;
  // The total must be known before the first copy, since the column-major index below uses the
  // final u.n as its stride.
  u.resize(static_cast<int32_t>(total));
  int32_t k = 0;
  for (int64_t i = 0; i < d.n; ++i) {
    const int32_t w = d.weights != nullptr ? d.weights[i] : 1;
    for (int32_t c = 0; c < w; ++c, ++k) {
      for (int64_t j = 0; j < d.nv; ++j) u.x[j * u.n + k] = d.x[j * d.n + i];
      u.y[k] = d.y[i];
      if (survival) u.event[k] = d.event[i];
    }
  }
  return u;
}

// ---- the searches of a run -------------------------------------------------

// The run's searches one after another, with the progress of the run.
class Runner {
 public:
  // The options are copied so that their callback can be replaced, but v is kept by reference and
  // must outlive the runner. The copy holds this object's address, so a runner must not be copied
  // or moved.
  Runner(const boolsplit_options& o, const boolsplit_validation_options& v, int32_t searches)
      : options_(o), v_(v), searches_(searches) {
    // The run reports through the validation options alone; a callback in the search options is
    // not called.
    options_.progress = v.progress != nullptr ? &Runner::inner_progress : nullptr;
    options_.progress_user = this;
  }

  // The next search; its status (7 when the run was cancelled).
  int32_t run(const Units& units, boolsplit_result** result) {
    // Raised before the search starts, so that the host sees searches numbered from 1 in its
    // callbacks.
    ++index_;
    const boolsplit_data d = units.view();
    const int32_t status = boolsplit_search(&d, &options_, result);
    // stopped_ is tested as well as the status, so a request to stop ends the run even if the
    // search itself still completed.
    if (status == BOOLSPLIT_STATUS_CANCELLED || stopped_) return BOOLSPLIT_STATUS_CANCELLED;
    // Reports the end of the search even if it made no progress calls, and looks at the cancel
    // flag before the next one starts.
    if (report(1.0) || flag_set()) return BOOLSPLIT_STATUS_CANCELLED;
    return status;
  }

  int32_t searches_run() const { return index_; }

 private:
  bool flag_set() const { return options_.cancel != nullptr && *options_.cancel != 0; }

  // Share of the current search: step s at f of its candidates stands at
  // 1 - 2^-(s-1) (1 - f/2), rising towards 1 however many steps it takes.
  static int32_t inner_progress(void* user, int32_t step, int64_t done, int64_t planned) {
    Runner* r = static_cast<Runner*>(user);
    const double f = planned > 0 ? std::min(1.0, static_cast<double>(done) / planned) : 0.0;
    // Step 1 runs from 0 to 0.5, step 2 from 0.5 to 0.75 and so on: at step 1 with f = 1 the value
    // is 1 - 0.5, and at step 2 with f = 0 it is 1 - 1 / 2, so steps join without a jump.
    const double within = 1.0 - std::ldexp(1.0 - f / 2.0, -(std::max(step, 1) - 1));
    if (r->report(within)) r->stopped_ = true;
    return r->stopped_ ? 1 : 0;
  }

  // Calls the host; true when it asks to stop.
  bool report(double within) {
    if (v_.progress == nullptr) return false;
    // Halfway through search 3 of 12 the share is (2 + 0.5) / 12, about 0.21.
    const double share = (index_ - 1 + within) / searches_;
    // The host never sees the share fall, even if a step's planned count grows while it runs.
    last_share_ = std::max(last_share_, std::min(share, 1.0));
    return v_.progress(v_.progress_user, index_, searches_, last_share_) != 0;
  }

  boolsplit_options options_;
  const boolsplit_validation_options& v_;
  int32_t searches_;
  int32_t index_ = 0;
  double last_share_ = 0.0;
  bool stopped_ = false;
};

// Frees a search's result at the end of its scope, so each pass of the loops below gives its
// result back before the next search begins.
struct SearchHandle {
  boolsplit_result* r = nullptr;
  ~SearchHandle() { boolsplit_result_free(r); }
};

// ---- scoring a model on held-out units -----------------------------------

// The terms of an output list (the library's rule, boolsplit_list_terms)
// as member and size arrays; count -1 when the list does not decode.
struct PlainList {
  std::vector<int32_t> members;
  std::vector<int32_t> sizes;
  int32_t count = -1;
};

// The output arrays are given at full capacity, and the same capacities are passed on as the
// limits of the decoding.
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
    // One row per held-out unit with the padding cells left at 0; at least one cell is allocated,
    // so the pointer has storage behind it.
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
    // The scoring routines take their counts by address, so they get local copies.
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
      // For survival just the terms of lst1 make the split; lst0 is decoded above but not passed
      // on.
      logrank_split(stride, rowform.data(), y.data(), event.data(), &count, e.members.data(),
                    &ecount, e.sizes.data(), &lit, wt.data(), &screen, &count0, &count1, &value,
                    &unsorted, order.data(), times.data());
    } else {
      double esum[kMaxTerms], tsum[kMaxTerms], essq[kMaxTerms], tssq[kMaxTerms];
      int32_t no_terms = 0, necnt = 0, ntcnt = 0;
      double ewss = 0, ewg = 0, twss = 0, twg = 0, tss = 0;
      // Both expressions go in here. The sums per term and the other totals are outputs this call
      // needs room for, and value alone is used.
      crunch_split(stride, rowform.data(), y.data(), &count, e.members.data(), &ecount,
                   e.sizes.data(), t.members.data(), &tcount, t.sizes.data(), &lit, wt.data(),
                   &ewss, &ewg, &twss, &twg, &no_terms, esum, tsum, essq, tssq, &count0, &count1,
                   &tss, &necnt, &ntcnt, &value);
    }
    return value;
  }
};

// ---- the parts of the run --------------------------------------------------

int32_t finish(boolsplit_validation& v, int32_t status, const std::string& message) {
  v.message = message;
  v.summary.status = status;
  return v.status = status;
}

// Used on the statuses of completed searches, where the higher number is the one kept for the run.
int32_t worse(int32_t a, int32_t b) { return std::max(a, b); }

// Interpolates linearly between neighbours and needs ascending input. With five values and p =
// 0.9, h is 3.6, so the result lies 0.6 of the way from sorted[3] to sorted[4].
double quantile(const std::vector<float>& sorted, double p) {
  if (sorted.empty()) return kNaN;
  const double h = (static_cast<double>(sorted.size()) - 1.0) * p;
  const size_t lo = static_cast<size_t>(std::floor(h));
  // Held at the last index, which matters for a single value, where lo + 1 would be out of range.
  const size_t hi = std::min(lo + 1, sorted.size() - 1);
  const double frac = h - static_cast<double>(lo);
  return double{sorted[lo]} + frac * (double{sorted[hi]} - double{sorted[lo]});
}

// The permutation test; returns the status of the run so far.
int32_t permutation_test(boolsplit_validation& v, const Units& units, Runner& runner,
                         uint64_t& seeding) {
  boolsplit_validation_summary& s = v.summary;
  Xoshiro256 rng(seeding);
  const int32_t count = s.permutations;
  if (count == 0) return 0;
  // The predictors are copied once and stay; each round overwrites the responses and events.
  Units permuted = units;
  std::vector<int32_t> perm(static_cast<size_t>(units.n));
  v.permuted.reserve(static_cast<size_t>(count));
  for (int32_t r = 0; r < count; ++r) {
    // Starting again from the identity makes each permutation depend on its own draws and not on
    // the order left by the round before.
    for (int32_t i = 0; i < units.n; ++i) perm[static_cast<size_t>(i)] = i;
    rng.shuffle(perm);
    for (int32_t i = 0; i < units.n; ++i) permuted.take_response(i, units, perm[static_cast<size_t>(i)]);
    SearchHandle h;
    const int32_t status = runner.run(permuted, &h.r);
    if (status == BOOLSPLIT_STATUS_CANCELLED) return status;
    boolsplit_summary sum;
    boolsplit_result_summary(h.r, &sum);
    // Status 2 is an ordinary outcome on shuffled responses: the summary still carries a best
    // score, which counts in the test below.
    if (!completed(status) && status != 2) {
      return finish(v, status, std::string("a permuted search failed: ") + boolsplit_result_message(h.r));
    }
    // Left out for status 2, which would otherwise outrank status 1 in worse() and mark the run by
    // it.
    if (status != 2) s.search_status = worse(s.search_status, status);
    v.permuted.push_back(sum.best);
    // A tie with the statistic counts against the model.
    if (sum.best >= s.statistic) ++s.exceed;
  }
  // The whole-data search counts as one of the arrangements: 4 exceedances in 99 permutations give
  // 5 / 100 = 0.05. The value can therefore never be 0.
  s.p_value = (1.0 + s.exceed) / (static_cast<double>(count) + 1.0);
  // A copy is sorted, so v.permuted keeps the order of the permutations for its getter.
  std::vector<float> sorted = v.permuted;
  std::sort(sorted.begin(), sorted.end());
  for (int32_t q = 0; q < BOOLSPLIT_QUANTILES; ++q) {
    s.quantile_prob[q] = kQuantileProbs[q];
    s.quantile[q] = quantile(sorted, kQuantileProbs[q]);
  }
  return 0;
}

// Deals the units into folds 1..K (events and censored apart in survival).
void deal_folds(boolsplit_validation& v, const Units& units, uint64_t& seeding) {
  Xoshiro256 rng(seeding);
  const int32_t k = v.summary.folds;
  v.fold_of.assign(static_cast<size_t>(units.n), 0);
  std::vector<int32_t> events, others;
  for (int32_t i = 0; i < units.n; ++i) {
    (units.survival && units.event[static_cast<size_t>(i)] == 1 ? events : others).push_back(i);
  }
  // Runs on from one group to the next, so that fold sizes differ by at most one overall. With 3
  // folds and 5 events the events get folds 1, 2, 3, 1, 2 and the first of the others gets fold 3.
  int32_t next = 0;
  for (std::vector<int32_t>* group : {&events, &others}) {
    // Both groups draw from the same generator, so their order is part of what a seed means.
    rng.shuffle(*group);
    for (int32_t i : *group) {
      v.fold_of[static_cast<size_t>(i)] = next + 1;
      next = (next + 1) % k;
    }
  }
}

// Condenses the fold scores into a mean and standard error for each size, then chooses a size. The
// counts in the rows start from the zeros of the summary, so this may run once per validation.
void cv_table(boolsplit_validation& v) {
  boolsplit_validation_summary& s = v.summary;
  const int32_t k = s.folds;
  for (int32_t size = 1; size <= kMaxModel; ++size) {
    boolsplit_cv_row& row = s.cv[size - 1];
    row.size = size;
    double sum = 0.0;
    for (int32_t f = 0; f < k; ++f) {
      const double x = v.fold_scores[static_cast<size_t>(f) * kMaxModel + (size - 1)];
      // A missing score is left out of the mean instead of counting as 0; row.folds tells how many
      // went in.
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
      // The sample standard deviation over the root of the number of folds: scores 1, 2 and 3 have
      // ss = 2, deviation 1 and standard error about 0.58. With fewer than two scores it stays
      // NaN.
      row.std_error = std::sqrt(ss / (row.folds - 1)) / std::sqrt(static_cast<double>(row.folds));
    }
    // Sizes go upwards, so this ends as the largest size with a score in at least one fold.
    if (row.folds > 0) s.cv_sizes = size;
  }
  // the candidates: sizes found in every fold
  int32_t best = 0;
  for (int32_t size = 1; size <= kMaxModel; ++size) {
    const boolsplit_cv_row& row = s.cv[size - 1];
    // The strict comparison gives a tie to the smaller size.
    if (row.folds == k && (best == 0 || row.mean > s.cv[best - 1].mean)) best = size;
  }
  s.best_size = best;
  s.chosen_size = best;
  // With no size present in every fold, both sizes stay 0. If the caller asked for the best mean,
  // the choice is already made.
  if (best == 0 || s.best_mean != 0) return;
  // The one-standard-error rule: if size 5 is best with mean 10 and error 1.5, the smallest size
  // with a mean of at least 8.5 is chosen. The error is a number here, because the best size has a
  // score in all folds and there are at least two.
  const double threshold = s.cv[best - 1].mean - s.cv[best - 1].std_error;
  for (int32_t size = 1; size < best; ++size) {
    const boolsplit_cv_row& row = s.cv[size - 1];
    if (row.folds == k && row.mean >= threshold) {
      s.chosen_size = size;
      break;
    }
  }
}

int32_t cross_validation(boolsplit_validation& v, const Units& units, Runner& runner,
                         uint64_t& seeding) {
  boolsplit_validation_summary& s = v.summary;
  const int32_t k = s.folds;
  if (k == 0) return 0;
  deal_folds(v, units, seeding);
  // Cells begin as NaN, so a size that a training search did not find needs no further marking.
  v.fold_scores.assign(static_cast<size_t>(k) * kMaxModel, kNaN);
  std::vector<int32_t> l1(kListLen), l0(kListLen);  // -1 after the lists, as the rule reads them
  for (int32_t f = 1; f <= k; ++f) {
    std::vector<int32_t> held, kept;
    for (int32_t i = 0; i < units.n; ++i) (v.fold_of[static_cast<size_t>(i)] == f ? held : kept).push_back(i);
    Units training;
    // Set ahead of resize(), which reads both fields.
    training.nv = units.nv;
    training.survival = units.survival;
    training.resize(static_cast<int32_t>(kept.size()));
    for (int32_t i = 0; i < training.n; ++i) training.take_row(i, units, kept[static_cast<size_t>(i)]);
    SearchHandle h;
    const int32_t status = runner.run(training, &h.r);
    if (status == BOOLSPLIT_STATUS_CANCELLED) return status;
    if (!completed(status) && status != 2) {
      return finish(v, status, "the search of fold " + std::to_string(f) +
                                   "'s training data failed: " + boolsplit_result_message(h.r));
    }
    // The fold's cells stay NaN, so no size can then have a score in every fold and cv_table()
    // chooses none.
    if (status == 2) continue;  // no size on these training data
    s.search_status = worse(s.search_status, status);
    HeldOut test(units, held);
    for (int32_t size = 1; size <= kMaxModel; ++size) {
      // The getter writes just the stored length, so without this the tail of a longer list from
      // an earlier size would be read as part of the next model.
      std::fill(l1.begin(), l1.end(), -1);
      std::fill(l0.begin(), l0.end(), -1);
      if (boolsplit_result_model(h.r, size, l1.data(), l0.data(), nullptr) == 0) continue;
      // Scores lie fold by fold: fold 2, size 3 is at kMaxModel + 2. A list that does not decode
      // gives NaN and counts as a missing size.
      v.fold_scores[static_cast<size_t>(f - 1) * kMaxModel + (size - 1)] = test.score(l1, l0);
    }
  }
  cv_table(v);
  return 0;
}

int32_t validate(const boolsplit_data* d, const boolsplit_options* o,
                 const boolsplit_validation_options* vo, boolsplit_validation& v) {
  const std::string problem = run_problem(d, o, vo);
  if (!problem.empty()) return finish(v, 5, problem);
  boolsplit_validation_summary& s = v.summary;
  s.permutations = vo->permutations;
  s.folds = vo->folds;
  s.seed = vo->seed;
  s.best_mean = vo->best_mean != 0 ? 1 : 0;
  const Units units = expand(*d, o->survival != 0);
  s.units = units.n;
  // With at least as many units as folds, the dealing in turn leaves no fold empty.
  if (s.folds > units.n) {
    return finish(v, 5, "more folds (" + std::to_string(s.folds) + ") than units of data (" +
                            std::to_string(units.n) + ")");
  }
  Runner runner(*o, *vo, 1 + s.permutations + s.folds);
  const int32_t status = runner.run(units, &v.whole);
  // Stored now for the early returns below and again once the other parts have run.
  s.searches = runner.searches_run();
  if (status == BOOLSPLIT_STATUS_CANCELLED) return finish(v, status, "the run was cancelled");
  if (!completed(status)) {
    const std::string why = boolsplit_result_message(v.whole);
    // The later parts compare with the whole-data best model, so the run ends here if the penalty
    // left none.
    if (status == 2) {
      return finish(v, 2, "the penalty given is too large for the whole data: nothing to validate");
    }
    return finish(v, status, why.empty() ? "the whole-data search failed" : why);
  }
  s.search_status = status;
  boolsplit_summary whole;
  boolsplit_result_summary(v.whole, &whole);
  s.statistic = whole.best;

  uint64_t seeding = vo->seed;
  // Taken before the permutation test moves seeding on. That test's generator uses outputs 1 to 4
  // of the same sequence, so the two generators start from different words.
  uint64_t fold_seeding = seeding;
  for (int i = 0; i < 4; ++i) splitmix64(fold_seeding);  // outputs 5..8 seed the folds
  int32_t part = permutation_test(v, units, runner, seeding);
  if (part == 0) part = cross_validation(v, units, runner, fold_seeding);
  s.searches = runner.searches_run();
  if (part == BOOLSPLIT_STATUS_CANCELLED) return finish(v, part, "the run was cancelled");
  // The failing part has already called finish() with its own message, which a second call would
  // replace.
  if (part != 0) return v.status;
  return finish(v, 0, "");
}

}  // namespace
}  // namespace boolsplit

extern "C" {

BOOLSPLIT_API void boolsplit_validation_options_default(boolsplit_validation_options* options) {
  if (options == nullptr) return;
  // Permutations and folds are 0 by default, so a run with these options makes the whole-data
  // search alone.
  std::memset(options, 0, sizeof *options);
  options->seed = 1;
}

BOOLSPLIT_API int32_t boolsplit_validate(const boolsplit_data* data,
                                         const boolsplit_options* options,
                                         const boolsplit_validation_options* validation_options,
                                         boolsplit_validation** validation) {
  if (validation != nullptr) *validation = nullptr;
  std::unique_ptr<boolsplit_validation> v(new (std::nothrow) boolsplit_validation());
  if (v == nullptr) return 6;
  int32_t status = 6;
  try {
    status = boolsplit::validate(data, options, validation_options, *v);
  } catch (...) {
    status = boolsplit::finish(*v, 6, "out of memory");
  }
  if (status != 0) {
    // no partial results
    v->permuted.clear();
    v->fold_scores.clear();
    v->fold_of.clear();
    if (status != 2) {
      boolsplit_result_free(v->whole);
      v->whole = nullptr;
    }
  }
  // Handed over after a failure too, since the message is read from it; if the caller gave no
  // pointer, the object is freed here.
  if (validation != nullptr) *validation = v.release();
  return status;
}

BOOLSPLIT_API void boolsplit_validation_free(boolsplit_validation* validation) {
  delete validation;
}

BOOLSPLIT_API int32_t boolsplit_validation_summary_get(const boolsplit_validation* v,
                                                       boolsplit_validation_summary* summary) {
  if (v == nullptr || summary == nullptr) return 0;
  if (v->status == 0) {
    *summary = v->summary;
  } else {
    // After a failure the figures are zeroed, and just the status, the seed and the number of
    // searches made are passed on.
    std::memset(summary, 0, sizeof *summary);
    summary->status = v->status;
    summary->seed = v->summary.seed;
    summary->searches = v->summary.searches;
  }
  return 1;
}

BOOLSPLIT_API int32_t boolsplit_validation_permuted(const boolsplit_validation* v,
                                                    float* statistics, int32_t room) {
  if (v == nullptr || v->status != 0) return 0;
  const int32_t count = static_cast<int32_t>(v->permuted.size());
  if (statistics != nullptr) {
    // Copies at most room values and none if room is negative. The full count is returned either
    // way, so a call with a null array tells how much room is needed.
    std::copy(v->permuted.begin(), v->permuted.begin() + std::max(0, std::min(room, count)),
              statistics);
  }
  return count;
}

BOOLSPLIT_API int32_t boolsplit_validation_fold_score(const boolsplit_validation* v,
                                                      int32_t fold, int32_t size,
                                                      double* score) {
  // These tests keep the index below inside fold_scores; after a run without folds every fold
  // number is above the limit, so the empty vector is not touched.
  if (v == nullptr || v->status != 0 || fold < 1 || fold > v->summary.folds || size < 1 ||
      size > BOOLSPLIT_MAX_MODEL) {
    return 0;
  }
  const double x = v->fold_scores[static_cast<size_t>(fold - 1) * BOOLSPLIT_MAX_MODEL + (size - 1)];
  if (std::isnan(x)) return 0;
  if (score != nullptr) *score = x;
  return 1;
}

BOOLSPLIT_API int32_t boolsplit_validation_folds(const boolsplit_validation* v, int32_t* fold) {
  // fold_of is empty when the run had no cross-validation. Otherwise the caller's array needs one
  // entry per unit, not per row of the original data.
  if (v == nullptr || fold == nullptr || v->status != 0 || v->fold_of.empty()) return 0;
  std::copy(v->fold_of.begin(), v->fold_of.end(), fold);
  return 1;
}

BOOLSPLIT_API const boolsplit_result* boolsplit_validation_search(const boolsplit_validation* v) {
  // The result stays the property of the validation and must not be freed by the caller.
  return v == nullptr || v->status != 0 ? nullptr : v->whole;
}

BOOLSPLIT_API const char* boolsplit_validation_message(const boolsplit_validation* v) {
  return v == nullptr ? "no validation" : v->message.c_str();
}

BOOLSPLIT_API int32_t boolsplit_size_row_get(const boolsplit_result* result, int32_t size,
                                             boolsplit_size_row* row, int32_t* lst1,
                                             int32_t* lst0) {
  if (result == nullptr || size < 1 || size > BOOLSPLIT_MAX_MODEL) return 0;
  boolsplit_summary sum;
  if (boolsplit_result_summary(result, &sum) == 0) return 0;
  float score = 0.0f;
  // Asks for the score alone first, so that a size without a model returns 0 before the caller's
  // arrays are changed.
  if (boolsplit_result_model(result, size, nullptr, nullptr, &score) == 0) return 0;
  // The -1 entries mark the space behind the stored list, which the model getter leaves as it was.
  if (lst1 != nullptr) std::fill(lst1, lst1 + BOOLSPLIT_LIST_LEN, -1);
  if (lst0 != nullptr) std::fill(lst0, lst0 + BOOLSPLIT_LIST_LEN, -1);
  boolsplit_result_model(result, size, lst1, lst0, nullptr);
  if (row != nullptr) {
    row->size = size;
    row->score = score;
    row->penalised = boolsplit_penalised_score(score, sum.penalty, size);
    row->on_hull = 0;
    for (int32_t h = 0; h < sum.hull_points; ++h) {
      if (static_cast<int32_t>(sum.hull_size[h]) == size) row->on_hull = 1;
    }
    row->chosen = sum.chosen_size == size ? 1 : 0;
  }
  return 1;
}

}  // extern "C"
