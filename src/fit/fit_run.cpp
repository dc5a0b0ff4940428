// The whole analysis of one data set: the checks, the response as the
// search receives it, the search, the penalty message of status 2, the
// models of every size, the groups of the reported model and the
// validation run.
//
// Inputs:  boolsplit_fit_data (x n x nv bytes, y, event, weights, names)
//          and boolsplit_fit_options.
// Outputs: a boolsplit_fit (fit_object.h), every score in the caller's
//          units (the search's divided by the response's score factor).
// Work:    the search's float responses, bytes of the events, int32
//          copies of the predictors and events for the model rules, the
//          search's result (freed before returning).
// boolsplit_fit_estimate makes the same checks and preparation, then times
// the start of the same search (api/pass_rate.h) instead of running it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "api/pass_rate.h"
#include "api/search_rules.h"
#include "api/validation_run.h"
#include "core/capacity.h"
#include "fit/fit_effect.h"
#include "fit/fit_object.h"
#include "fit/fit_reruns.h"
#include "fit/fit_shared.h"
#include "search/search_engine.h"

namespace boolsplit {
namespace {

using Clock = std::chrono::steady_clock;

// The timed start of an estimate: kRateSeconds of the search, four times
// longer while fewer than kRatePasses passes were scored, up to
// kLongestRateSeconds.
constexpr double kRateSeconds = 0.02;
constexpr int64_t kRatePasses = 256;
constexpr double kLongestRateSeconds = 1.5;

std::string text_of(int64_t v) { return std::to_string(v); }

std::string value_text(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

// A figure for a message: fixed notation with `digits` significant digits
// and no trailing zeros, or the exponent form for very large or small
// magnitudes (the command-line tool's number format).
std::string figure_text(double v, int digits) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[400];
  const double magnitude = std::fabs(v);
  if (magnitude != 0.0 && (magnitude >= 1e15 || magnitude < 1e-4)) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
  }
  const int int_digits =
      magnitude >= 1.0 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 1;
  int decimals = digits - int_digits;
  if (magnitude < 1.0 && magnitude > 0.0) {
    decimals = digits - static_cast<int>(std::floor(std::log10(magnitude))) - 1;
  }
  if (decimals < 0) decimals = 0;
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

// A penalty in the caller's units as the search's float.
float search_penalty(double penalty, double score_factor) {
  if (penalty < 0.0) return -1.0f;
  const double v = penalty * score_factor;
  if (!(v <= static_cast<double>(std::numeric_limits<float>::max()))) {
    return std::numeric_limits<float>::max();
  }
  return static_cast<float>(v);
}

// A model from its two full output lists; false when they do not decode.
bool make_model(const std::vector<int32_t>& full1, const std::vector<int32_t>& full0,
                const std::vector<std::string>& names, FitModel& m) {
  m.lst1 = written_list(full1);
  m.lst0 = written_list(full0);
  const auto nv = static_cast<int32_t>(names.size());
  if (!decode_terms(m.lst1, nv, m.terms[1]) || !decode_terms(m.lst0, nv, m.terms[0])) {
    return false;
  }
  m.text[1] = expression_text(m.terms[1], false, names);
  m.text[0] = expression_text(m.terms[0], true, names);
  m.figures.terms = static_cast<int32_t>(m.terms[1].size());
  m.figures.complement_terms = static_cast<int32_t>(m.terms[0].size());
  m.figures.size = m.figures.terms + m.figures.complement_terms - 1;
  m.present = true;
  return true;
}

// The data and options checked one by one; "" when they can be searched.
class Checks {
 public:
  Checks(const boolsplit_fit_data& d, const boolsplit_fit_options& o) : d_(d), o_(o) {}

  std::string run(int32_t* sizes) {
    if (d_.n < 1) return "the data need at least 1 row, not " + text_of(d_.n);
    std::string problem = option_problem(d_.nv, &o_, sizes);
    if (!problem.empty()) return problem;
    if (d_.x == nullptr) return "no predictors given (x is NULL)";
    if (d_.y == nullptr) return std::string("no ") + (o_.survival ? "times" : "responses") +
                                " given (y is NULL)";
    if (o_.survival != 0 && d_.event == nullptr) return "no event indicators given (event is NULL)";
    if (d_.names != nullptr) {
      for (int32_t j = 0; j < d_.nv; ++j) {
        if (d_.names[j] == nullptr) return "the name of predictor " + text_of(j) + " (from 0) is NULL";
      }
    }
    const int64_t need = (int64_t{d_.n} - 1) * (int64_t{d_.nv} + kRowPad) + d_.nv;
    if (need > kInt32Max) {
      return "the data are too large for the library: rows x (predictors + " + text_of(kRowPad) +
             ") must stay below 2147483647 (" + text_of(d_.n) + " rows, " + text_of(d_.nv) +
             " predictors)";
    }
    return "";
  }

  // The values, once the arrays are known to be there.
  std::string values(const std::vector<std::string>& names) {
    const int64_t n = d_.n;
    for (int64_t j = 0; j < d_.nv; ++j) {
      const int8_t* column = d_.x + n * j;
      for (int64_t i = 0; i < n; ++i) {
        const int8_t v = column[i];
        if (v != 0 && v != 1 && v != -1) {
          return "predictor value " + text_of(v) + " in row " + text_of(i) + " (from 0) of " +
                 shown_name(names[static_cast<size_t>(j)]) + " is not 0, 1 or -1 (missing)";
        }
      }
    }
    if (o_.survival != 0) {
      for (int64_t i = 0; i < n; ++i) {
        const double e = d_.event[i];
        if (std::isnan(e)) return "the event indicator in row " + text_of(i) + " (from 0) is missing";
        if (e != 0.0 && e != 1.0) {
          return "event value " + value_text(e) + " in row " + text_of(i) +
                 " (from 0) is not 0 or 1";
        }
      }
    }
    if (d_.weights != nullptr) {
      int64_t total = 0;
      const std::string negative = negative_weight_problem(d_.weights, n);
      if (!negative.empty()) return negative;
      for (int64_t i = 0; i < n; ++i) {
        total += d_.weights[i];
        if (total > kInt32Max) {
          return "the weights add up to more than 2147483647 from row " + text_of(i) +
                 " (from 0) on (the library counts weights in 32 bits)";
        }
      }
    }
    return "";
  }

 private:
  const boolsplit_fit_data& d_;
  const boolsplit_fit_options& o_;
};

// The data as the search and the model rules take them.
struct Prepared {
  std::vector<float> y;        // the search's responses
  std::vector<int8_t> event;   // survival: bytes
  std::vector<int32_t> event32;
  std::vector<int32_t> wt;     // every weight (1 when none given)
  std::vector<int32_t> x32;    // n x nv column-major
  std::vector<uint8_t> usable; // weight above 0 and a response
  boolsplit_response info{};
  boolsplit_data data{};
};

// Notes on the predictors: a column of -1 and 1 without 0.
void signed_column_notes(const boolsplit_fit_data& d, boolsplit_fit& fit) {
  const int64_t n = d.n;
  for (int64_t j = 0; j < d.nv; ++j) {
    const int8_t* column = d.x + n * j;
    bool minus = false, one = false, zero = false;
    for (int64_t i = 0; i < n && !zero; ++i) {
      minus = minus || column[i] == -1;
      one = one || column[i] == 1;
      zero = column[i] == 0;
    }
    if (minus && one && !zero) {
      fit.notes.push_back("column '" + fit.names[static_cast<size_t>(j)] +
                          "' holds -1 and 1 but no 0: -1 means missing, so its -1 rows take no "
                          "part where it is used; recode a -1/+1 column to 0/1");
    }
  }
}

// A note when responses that differ in the caller's data are equal as the
// search's floats (a shift and a power of two alone never merge values
// the floats can hold).
void merged_value_note(const boolsplit_fit_data& d, const Prepared& p, bool survival,
                       boolsplit_fit& fit) {
  std::vector<std::pair<double, float>> values;
  for (int64_t i = 0; i < d.n; ++i) {
    if (std::isnan(d.y[i]) || p.wt[static_cast<size_t>(i)] == 0) continue;
    values.emplace_back(d.y[i], p.y[static_cast<size_t>(i)]);
  }
  std::sort(values.begin(), values.end());
  int64_t distinct = 0, distinct_floats = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i == 0 || values[i].first != values[i - 1].first) ++distinct;
    if (i == 0 || values[i].second != values[i - 1].second) ++distinct_floats;
  }
  if (distinct_floats >= distinct) return;
  const std::string what = survival ? "times" : "responses";
  fit.notes.push_back(text_of(distinct) + " distinct " + what + " become " +
                      text_of(distinct_floats) + " distinct values in the search's 32-bit " +
                      "floats: the search cannot tell some of them apart");
}

// The floors a fit searches under: the options' own, or for a negative
// value the automatic one of boolsplit_fit.h (min_events off in regression).
struct FitFloors {
  int32_t min_group = 0;
  int32_t min_events = 0;
};

FitFloors fit_floors(const boolsplit_fit_options& o, int64_t total_weight) {
  FitFloors f;
  if (o.min_group >= 0) {
    f.min_group = o.min_group;
  } else {
    const int64_t share =
        (total_weight * BOOLSPLIT_FLOOR_SHARE_PERCENT + 99) / 100;  // rounded up
    f.min_group = static_cast<int32_t>(
        std::clamp<int64_t>(share, BOOLSPLIT_FLOOR_LEAST_GROUP, kInt32Max));
  }
  if (o.survival == 0) {
    f.min_events = 0;
  } else {
    f.min_events = o.min_events >= 0 ? o.min_events : BOOLSPLIT_FLOOR_LEAST_EVENTS;
  }
  return f;
}

// Why no split was found when no pass met the floors; `what` names the
// splits ("split", "single predictor").
std::string no_split_text(const char* what_split, int32_t min_group, int32_t min_events) {
  std::string what;
  if (min_group > 0) what = text_of(min_group) + " of weight";
  if (min_events > 0) {
    what += (what.empty() ? "" : " and ") + text_of(min_events) +
            (min_events == 1 ? " event" : " events");
  }
  return std::string("no ") + what_split + " leaves at least " + what + " in each group";
}

// The best single-predictor score with the balance weight, in the
// search's units (the re-entrant search of single predictors, penalty 0).
// floor_passes, when given, receives how many single predictors met the
// floors.
float balanced_best_single(const boolsplit_data& data, const boolsplit_options& base,
                           int64_t* floor_passes = nullptr) {
  boolsplit_options o = base;
  o.max_terms = 1;
  o.max_sizes[0] = 1;
  o.penalty = 0.0f;
  o.progress = nullptr;
  o.progress_user = nullptr;
  boolsplit_result* result = nullptr;
  boolsplit_search(&data, &o, &result);
  boolsplit_size_row row;
  float score = 0.0f;
  if (boolsplit_size_row_get(result, 1, &row, nullptr, nullptr) == 1) score = row.score;
  if (floor_passes != nullptr) *floor_passes = boolsplit_result_floor_passes(result);
  boolsplit_result_free(result);
  return score;
}

class Run {
 public:
  Run(const boolsplit_fit_data& d, const boolsplit_fit_options& o, boolsplit_fit& fit,
      validation::RunShare* share)
      : d_(d), o_(o), fit_(fit), s_(fit.summary), share_(share) {}

  int32_t go() {
    s_.n = d_.n;
    s_.nv = d_.nv;
    s_.survival = o_.survival;
    s_.balance = o_.balance;
    s_.penalty = o_.penalty;
    s_.automatic_penalty = o_.penalty < 0.0 ? 1 : 0;
    int32_t sizes[BOOLSPLIT_MAX_SHAPE];
    const std::string problem = checked_and_prepared(sizes);
    if (!problem.empty()) return refuse(problem);
    signed_column_notes(d_, fit_);
    merged_value_note(d_, p_, o_.survival != 0, fit_);
    search(sizes);
    return s_.status;
  }

  // The checks and the preparation of go(), then instead of the search
  // its timed start (measure_pass_rate) and the estimate from it: 0, or
  // the status of a refusal (5, the reason in the fit's message), of
  // memory (6) or of the caller's cancel flag (7).
  int32_t estimate(boolsplit_estimate& e) {
    int32_t sizes[BOOLSPLIT_MAX_SHAPE];
    const std::string problem = checked_and_prepared(sizes);
    if (!problem.empty()) return refuse(problem);
    boolsplit_fit_plan(d_.nv, &o_, &e.plan);
    const boolsplit_options so = search_options(sizes);
    // A few milliseconds, longer for data whose passes are slow.
    PassRate rate;
    for (double budget = kRateSeconds;; budget *= 4) {
      rate = measure_pass_rate(&p_.data, &so, budget);
      if (rate.status == 6) return 6;
      if (rate.status == BOOLSPLIT_STATUS_CANCELLED && o_.cancel != nullptr &&
          __atomic_load_n(o_.cancel, __ATOMIC_RELAXED) != 0) {
        return BOOLSPLIT_STATUS_CANCELLED;
      }
      // a search that ended before its time has its whole rate
      if (rate.status != BOOLSPLIT_STATUS_CANCELLED || rate.passes >= kRatePasses ||
          budget >= kLongestRateSeconds) {
        break;
      }
    }
    e.timed_passes = rate.passes;
    e.timed_seconds = rate.seconds;
    e.passes_per_second =
        rate.passes > 0 && rate.seconds > 0 ? static_cast<double>(rate.passes) / rate.seconds : 0.0;
    // the threads the engine will run, fewer than the cores for a small search
    e.threads = boolsplit::engine_threads(o_.threads, p_.data.n, p_.data.nv, so.max_terms,
                                          so.max_sizes);
    boolsplit_plan_seconds(&e.plan, e.passes_per_second, e.threads, &e.fastest_seconds,
                           &e.slowest_seconds);
    return 0;
  }

 private:
  int32_t refuse(const std::string& why) {
    fit_.message = why;
    return s_.status = 5;
  }

  // Every check of the data and options (the arguments, then the values
  // of every row, which the names take part in), then the preparation of
  // the response: the fit and its estimate refuse the same inputs with the
  // same texts. Empty, or the reason of the refusal.
  std::string checked_and_prepared(int32_t* sizes) {
    Checks checks(d_, o_);
    std::string problem = checks.run(sizes);
    if (!problem.empty()) return problem;
    for (int32_t j = 0; j < d_.nv; ++j) {
      fit_.names.push_back(d_.names != nullptr ? std::string(d_.names[j])
                                               : "x" + text_of(int64_t{j} + 1));
    }
    problem = checks.values(fit_.names);
    if (!problem.empty()) return problem;
    return prepare();
  }

  std::string prepare() {
    const auto n = static_cast<size_t>(d_.n);
    const bool survival = o_.survival != 0;
    p_.y.assign(n, -1.0f);
    p_.wt.assign(n, 1);
    if (d_.weights != nullptr) std::copy(d_.weights, d_.weights + n, p_.wt.begin());
    if (survival) {
      p_.event.resize(n);
      p_.event32.resize(n);
      for (size_t i = 0; i < n; ++i) {
        p_.event32[i] = d_.event[i] == 1.0 ? 1 : 0;
        p_.event[i] = static_cast<int8_t>(p_.event32[i]);
      }
    }
    const int32_t status = boolsplit_prepare_response(d_.n, d_.y, p_.wt.data(),
                                                      survival ? p_.event32.data() : nullptr,
                                                      o_.survival, p_.y.data(), &p_.info);
    s_.input_status = status;
    s_.shift = p_.info.shift;
    s_.factor = p_.info.factor;
    s_.score_factor = p_.info.score_factor;
    s_.usable_rows = p_.info.usable;
    s_.missing_response = p_.info.missing;
    if (status != BOOLSPLIT_INPUT_OK) {
      const std::string text = boolsplit_input_text(status);
      if (p_.info.first_bad >= 0) {
        return text + ": " + (survival ? "time " : "response ") +
               value_text(d_.y[p_.info.first_bad]) + " in row " + text_of(p_.info.first_bad) +
               " (from 0)";
      }
      return "cannot search these data: " + text;
    }
    int64_t usable_weight = 0, units = 0;
    p_.usable.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
      units += p_.wt[i];
      if (std::isnan(d_.y[i])) continue;
      usable_weight += p_.wt[i];
      p_.usable[i] = p_.wt[i] > 0 ? 1 : 0;
      // an event at the search's time 0 adds nothing to the log-rank score
      if (survival && p_.usable[i] && p_.event32[i] == 1 && p_.y[i] == 0.0f) {
        s_.zero_time_events += p_.wt[i];
      }
    }
    s_.total_weight = usable_weight;
    if (o_.folds > units) {
      return "more folds (" + text_of(o_.folds) + ") than units of data (" + text_of(units) +
             ": the rows counted by their weights)";
    }
    p_.data = boolsplit_data{d_.n, d_.nv, d_.x, p_.y.data(),
                             survival ? p_.event.data() : nullptr, p_.wt.data()};
    return "";
  }

  // The options of the whole-data search.
  boolsplit_options search_options(const int32_t* sizes) {
    const double f = s_.score_factor;
    boolsplit_options so;
    boolsplit_options_default(&so);
    so.survival = o_.survival;
    so.max_terms = o_.max_terms;
    std::copy(sizes, sizes + o_.max_terms, so.max_sizes);
    so.penalty = search_penalty(o_.penalty, f);
    so.balance = static_cast<float>(o_.balance);
    so.threads = o_.threads;
    so.progress = o_.progress;
    so.progress_user = o_.progress_user;
    so.cancel = o_.cancel;
    const FitFloors floors = fit_floors(o_, s_.total_weight);
    so.min_group = floors.min_group;
    so.min_events = floors.min_events;
    s_.min_group = floors.min_group;
    s_.min_events = floors.min_events;
    s_.automatic_min_group = o_.min_group < 0 ? 1 : 0;
    s_.automatic_min_events = o_.survival != 0 && o_.min_events < 0 ? 1 : 0;
    return so;
  }

  void search(const int32_t* sizes) {
    const boolsplit_options so = search_options(sizes);
    const boolsplit_search_fn run = o_.search != nullptr ? o_.search : boolsplit_search;

    const auto start = Clock::now();
    boolsplit_result* result = nullptr;
    int32_t status = run(&p_.data, &so, &result);
    s_.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (result == nullptr && status != 6) status = 6;
    s_.status = status;
    s_.has_results = boolsplit_status_has_results(status);
    if (result != nullptr && (status == 5 || status == 6 || status == BOOLSPLIT_STATUS_CANCELLED)) {
      fit_.message = boolsplit_result_message(result);
    }
    if (fit_.message.empty() && status == 6) fit_.message = "out of memory";
    if (result != nullptr) read(result, so);
    boolsplit_result_free(result);
    if (status == 2) penalty_message(so);
    // A penalty too large for the whole data (status 2) still gives the
    // permutation test its statistic: the run is made as after results.
    if ((s_.has_results || status == 2) && (o_.permutations > 0 || o_.folds > 0)) validate(so);
    // A validation run stopped by the host stops the fit there: the
    // whole-data search's results stay, nothing more runs.
    const bool stopped = s_.validation_status == BOOLSPLIT_STATUS_CANCELLED;
    if (s_.has_results && o_.bootstrap > 0 && !stopped) bootstrap(so);
  }

  void read(const boolsplit_result* result, const boolsplit_options& so) {
    const double f = s_.score_factor;
    boolsplit_summary rs;
    boolsplit_result_summary(result, &rs);
    s_.penalty = rs.penalty / f;
    if (!s_.has_results && s_.status != 2) s_.penalty = o_.penalty;
    s_.best = rs.best / f;
    s_.bin_width = rs.bin_width / f;
    s_.candidates = rs.candidates;
    s_.steps = rs.steps;
    std::copy(rs.step_candidates, rs.step_candidates + BOOLSPLIT_MAX_STEPS, s_.step_candidates);
    if (!s_.has_results) return;
    s_.floor_candidates = boolsplit_result_floor_passes(result);
    if (s_.floor_candidates == 0 && (so.min_group > 0 || so.min_events > 0)) {
      fit_.message = no_split_text("split", so.min_group, so.min_events);
    }
    s_.chosen_size = rs.chosen_size;
    fit_.histogram.assign(BOOLSPLIT_HIST_LEN, 0);
    boolsplit_result_histogram(result, fit_.histogram.data(), nullptr);
    fit_.has_histogram = true;
    s_.hull_points = std::clamp(rs.hull_points, 0, BOOLSPLIT_MAX_MODEL);
    for (int32_t i = 0; i < s_.hull_points; ++i) {
      const auto size = static_cast<int32_t>(rs.hull_size[i]);
      s_.hull_size[i] = size;
      s_.hull_score[i] = rs.hull_score[i] / f;
      s_.hull_penalised[i] = boolsplit_penalised_score(rs.hull_score[i], rs.penalty, size) / f;
    }
    float hx[BOOLSPLIT_MAX_MODEL], hy[BOOLSPLIT_MAX_MODEL];
    std::fill(hx, hx + BOOLSPLIT_MAX_MODEL, -1.0f);
    std::fill(hy, hy + BOOLSPLIT_MAX_MODEL, -1.0f);
    std::copy(rs.hull_size, rs.hull_size + s_.hull_points, hx);
    std::copy(rs.hull_score, rs.hull_score + s_.hull_points, hy);
    s_.split_found = boolsplit_split_found(hx, hy, BOOLSPLIT_MAX_MODEL);

    std::vector<int32_t> l1(BOOLSPLIT_LIST_LEN), l0(BOOLSPLIT_LIST_LEN);
    for (int32_t size = 1; size <= BOOLSPLIT_MAX_MODEL; ++size) {
      boolsplit_size_row row;
      std::fill(l1.begin(), l1.end(), -1);
      std::fill(l0.begin(), l0.end(), -1);
      if (boolsplit_size_row_get(result, size, &row, l1.data(), l0.data()) == 0) continue;
      FitModel& m = fit_.models[size];
      if (!make_model(l1, l0, fit_.names, m)) continue;
      m.figures.score = row.score / f;
      m.figures.penalised = row.penalised / f;
      m.figures.search_score = row.score;
      m.figures.on_hull = row.on_hull;
      m.figures.chosen = row.chosen;
      s_.sizes = size;
    }
    if (s_.split_found == 0) return;
    // The cross-validated size is reported once the folds have chosen it.
    if (o_.size == BOOLSPLIT_FIT_SIZE_CV) return;
    FitModel& reported = fit_.models[0];
    if (o_.size == BOOLSPLIT_FIT_SIZE_CHOSEN) {
      std::fill(l1.begin(), l1.end(), 0);
      std::fill(l0.begin(), l0.end(), 0);
      boolsplit_result_model(result, 0, l1.data(), l0.data(), nullptr);
      if (!make_model(l1, l0, fit_.names, reported)) return;
      const int32_t size = reported.figures.size;
      const FitModel* same = size >= 1 && size <= BOOLSPLIT_MAX_MODEL ? &fit_.models[size] : nullptr;
      if (same != nullptr && same->present) {
        reported.figures = same->figures;
      } else {
        reported.figures.score = rs.best / f;
        reported.figures.search_score = rs.best;
        reported.figures.penalised = boolsplit_penalised_score(rs.best, so.penalty, size) / f;
      }
      reported.figures.chosen = 1;
    } else if (fit_.models[o_.size].present) {
      reported = fit_.models[o_.size];
    } else {
      fit_.notes.push_back("the search found no expression of size " + text_of(o_.size) +
                           ": no model is reported");
      return;
    }
    report(reported);
  }

  // The reported model: marked, and its groups of the rows formed.
  void report(FitModel& reported) {
    reported.figures.reported = 1;
    s_.size = reported.figures.size;
    if (s_.size >= 1 && s_.size <= BOOLSPLIT_MAX_MODEL && fit_.models[s_.size].present &&
        fit_.models[s_.size].lst1 == reported.lst1 && fit_.models[s_.size].lst0 == reported.lst0) {
      fit_.models[s_.size].figures.reported = 1;
    }
    groups(reported);
  }

  void groups(const FitModel& m) {
    const int64_t n = d_.n;
    const auto cells = static_cast<size_t>(n * d_.nv);
    p_.x32.resize(cells);
    for (size_t i = 0; i < cells; ++i) p_.x32[i] = d_.x[i];
    fit_.row_groups.assign(static_cast<size_t>(n), 0);
    const auto len = static_cast<int32_t>(std::max(m.lst1.size(), m.lst0.size()));
    std::vector<int32_t> l1(m.lst1), l0(m.lst0);
    l1.resize(static_cast<size_t>(len), -1);
    l0.resize(static_cast<size_t>(len), -1);
    if (boolsplit_classify_rows(d_.n, d_.nv, p_.x32.data(), p_.y.data(), p_.wt.data(), l1.data(),
                                l0.data(), len, fit_.row_groups.data()) != 0) {
      fit_.row_groups.clear();
      return;
    }
    const bool survival = o_.survival != 0;
    if (boolsplit_group_table(d_.n, fit_.row_groups.data(), d_.y, p_.wt.data(),
                              survival ? p_.event32.data() : nullptr, o_.balance,
                              &fit_.groups) != 0) {
      return;
    }
    fit_.has_groups = true;
    effect_of_groups();
    if (!survival) return;
    for (int32_t g = 0; g < 2; ++g) {
      std::vector<double> time;
      std::vector<int32_t> weight, event;
      for (int64_t i = 0; i < n; ++i) {
        if (fit_.row_groups[static_cast<size_t>(i)] != g) continue;
        time.push_back(d_.y[i]);
        weight.push_back(p_.wt[static_cast<size_t>(i)]);
        event.push_back(p_.event32[static_cast<size_t>(i)]);
      }
      const auto rows = static_cast<int32_t>(time.size());
      const auto room = static_cast<size_t>(std::max(rows, 1));
      FitCurve& c = fit_.curves[g];
      c.time.resize(room);
      c.survival.resize(room);
      c.at_risk.resize(room);
      c.events.resize(room);
      c.censored.resize(room);
      const int32_t steps = boolsplit_km_curve(rows, time.data(), weight.data(), event.data(),
                                               c.time.data(), c.at_risk.data(), c.events.data(),
                                               c.censored.data(), c.survival.data(), rows);
      if (steps < 0) return;
      const auto k = static_cast<size_t>(steps);
      c.time.resize(k);
      c.survival.resize(k);
      c.at_risk.resize(k);
      c.events.resize(k);
      c.censored.resize(k);
    }
    fit_.has_curves = true;
  }

  // The effect of the reported model's groups of the rows.
  void effect_of_groups() {
    std::vector<EffectRow> rows;
    const bool survival = o_.survival != 0;
    for (size_t i = 0; i < fit_.row_groups.size(); ++i) {
      const int32_t g = fit_.row_groups[i];
      if ((g != 0 && g != 1) || p_.wt[i] == 0 || std::isnan(d_.y[i])) continue;
      rows.push_back({d_.y[i], p_.wt[i], survival ? p_.event32[i] : 0, g});
    }
    fit_.effect[BOOLSPLIT_EFFECT_WHOLE_DATA] = group_effect(std::move(rows), survival);
    fit_.has_effect[BOOLSPLIT_EFFECT_WHOLE_DATA] = true;
  }

  // The held-out effect of the reported size, after a run with folds.
  void held_out(const boolsplit_options& so) {
    HeldOutRequest q;
    q.data = &p_.data;
    q.options = so;
    q.validation = fit_.validation;
    q.size = s_.size;
    q.y = d_.y;
    q.event = o_.survival != 0 ? p_.event32.data() : nullptr;
    q.x32 = &p_.x32;
    q.threads = o_.threads;
    q.cancel = o_.cancel;
    std::string why;
    boolsplit_effect e{};
    if (held_out_effect(q, e, why) != 0) {
      if (fit_.message.empty()) fit_.message = why;
      return;
    }
    fit_.effect[BOOLSPLIT_EFFECT_HELD_OUT] = e;
    fit_.has_effect[BOOLSPLIT_EFFECT_HELD_OUT] = true;
  }

  void bootstrap(const boolsplit_options& so) {
    BootstrapRequest q;
    q.data = &p_.data;
    q.usable = &p_.usable;
    q.options = so;
    q.options.progress = nullptr;
    q.options.progress_user = nullptr;
    q.resamples = o_.bootstrap;
    q.seed = o_.seed;
    // A resample's model is its own search's choice, or the size asked for
    // (the folds choose the size of the whole data only).
    q.size = o_.size == BOOLSPLIT_FIT_SIZE_CV ? BOOLSPLIT_FIT_SIZE_CHOSEN : o_.size;
    std::vector<std::vector<int32_t>> reported;
    if (fit_.models[0].present) {
      reported = sorted_terms(fit_.models[0].terms[1]);
      q.reported = &reported;
    }
    q.names = &fit_.names;
    q.threads = o_.threads;
    q.progress = o_.bootstrap_progress;
    q.progress_user = o_.progress_user;
    q.cancel = o_.cancel;
    std::string why;
    const auto start = Clock::now();
    s_.bootstrap_status = run_bootstrap(q, fit_.bootstrap, why);
    s_.bootstrap_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (s_.bootstrap_status != 0) {
      if (fit_.message.empty()) fit_.message = why;
      return;
    }
    s_.bootstrapped = 1;
    fit_.has_bootstrap = true;
  }

  void penalty_message(const boolsplit_options& so) {
    const double f = s_.score_factor;
    int64_t singles_meeting_floors = -1;
    const float single = balanced_best_single(p_.data, so, &singles_meeting_floors);
    s_.best_single = single / f;
    const double automatic =
        static_cast<float>(double{BOOLSPLIT_AUTO_PENALTY_FACTOR} * double{single}) / f;
    const int32_t length = boolsplit_penalty_message(o_.penalty, s_.best_single, nullptr, 0);
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    boolsplit_penalty_message(o_.penalty, s_.best_single, &text[0],
                              static_cast<int32_t>(text.size()));
    text.resize(static_cast<size_t>(std::max(length, 0)));
    fit_.message = text + " (the automatic penalty would be " + figure_text(automatic, 7) + ")";
    if (singles_meeting_floors == 0 && (so.min_group > 0 || so.min_events > 0)) {
      fit_.message += "; " + no_split_text("single predictor", so.min_group, so.min_events);
    }
  }

  void validate(const boolsplit_options& so) {
    const double f = s_.score_factor;
    boolsplit_validation_options vo;
    boolsplit_validation_options_default(&vo);
    vo.permutations = o_.permutations;
    vo.folds = o_.folds;
    vo.seed = o_.seed;
    vo.best_mean = o_.best_mean != 0 ? 1 : 0;
    vo.weights_as_copies = o_.weights_as_copies;
    vo.cv_criterion = o_.cv_criterion;
    vo.cv_repeats = o_.cv_repeats;
    vo.statistic = o_.statistic;
    vo.statistic_size = o_.statistic_size;
    vo.progress = o_.run_progress;
    vo.progress_user = o_.progress_user;
    boolsplit_options options = so;
    options.progress = nullptr;
    options.progress_user = nullptr;
    const auto start = Clock::now();
    s_.validation_status = validation::run_validation(&p_.data, &options, &vo,
                                                      validation::SearchHook{}, &fit_.validation,
                                                      share_);
    s_.validation_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (s_.validation_status == BOOLSPLIT_STATUS_CANCELLED && fit_.validation != nullptr) {
      interrupted();
      return;
    }
    if (s_.validation_status != 0) {
      if (fit_.message.empty()) {
        fit_.message = fit_.validation != nullptr ? boolsplit_validation_message(fit_.validation)
                                                  : "out of memory";
      }
      return;
    }
    s_.validated = 1;
    const int32_t k = o_.statistic_size;
    if (o_.permutations > 0 && o_.statistic == BOOLSPLIT_STATISTIC_SIZE && k >= 1 &&
        k <= BOOLSPLIT_MAX_MODEL && !fit_.models[k].present) {
      // -infinity, the statistic of a search without that size, is reached
      // by every permuted search: the test says nothing
      fit_.notes.push_back("the search found no expression of size " + text_of(k) +
                           ": the permutation test's statistic is -infinity, which every "
                           "permuted search reaches (p-value 1); choose a size the search has");
    }
    if (o_.size == BOOLSPLIT_FIT_SIZE_CV && s_.split_found != 0) {
      boolsplit_validation_summary run;
      boolsplit_validation_summary_get(fit_.validation, &run);
      const int32_t c = run.chosen_size;
      if (c >= 1 && c <= BOOLSPLIT_MAX_MODEL && fit_.models[c].present) {
        fit_.models[0] = fit_.models[c];
        report(fit_.models[0]);
      } else {
        fit_.notes.push_back("the cross-validation chose no size: no model is reported");
      }
    }
    if (o_.folds > 0 && s_.size > 0 && fit_.has_groups) held_out(options);
    s_.validation_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    boolsplit_validation_summary& vs = fit_.validation_summary;
    boolsplit_validation_summary_get(fit_.validation, &vs);
    vs.statistic = static_cast<float>(vs.statistic / f);
    for (double& q : vs.quantile) q /= f;
    for (boolsplit_cv_row& row : vs.cv) {
      row.mean /= f;
      row.std_error /= f;
    }
    for (boolsplit_cv_row& row : vs.gain) {
      row.mean /= f;
      row.std_error /= f;
    }
    vs.score_one_se_line /= f;
    vs.gain_one_se_line /= f;
    for (float& x : vs.size_statistic) x = static_cast<float>(x / f);
    const int32_t count = boolsplit_validation_permuted(fit_.validation, nullptr, 0);
    std::vector<float> permuted(static_cast<size_t>(std::max(count, 0)));
    boolsplit_validation_permuted(fit_.validation, permuted.data(), count);
    for (float v : permuted) fit_.permuted.push_back(v / f);
  }

  // A validation run cancelled after r of its R searches (r counting the
  // run's own search of the whole data): the fit keeps everything of its
  // whole-data search, the message says how far the run came (or that the
  // progress callback threw), and a size the folds were to choose stays
  // unreported.
  void interrupted() {
    boolsplit_validation_summary run;
    boolsplit_validation_summary_get(fit_.validation, &run);
    const std::string why = boolsplit_validation_message(fit_.validation);
    const std::string text = why == kProgressThrewMessage
                                 ? why
                                 : "validation interrupted after " + text_of(run.searches) +
                                       " of " + text_of(run.planned_searches) + " searches";
    if (fit_.message.empty()) fit_.message = text;
    if (o_.size == BOOLSPLIT_FIT_SIZE_CV && s_.split_found != 0) {
      fit_.notes.push_back("the cross-validation was interrupted before it chose a size: no "
                           "model is reported");
    }
  }

  const boolsplit_fit_data& d_;
  const boolsplit_fit_options& o_;
  boolsplit_fit& fit_;
  boolsplit_fit_summary& s_;
  Prepared p_;
  validation::RunShare* share_;  // the processes sharing the validation run, or NULL
};

}  // namespace
}  // namespace boolsplit

namespace boolsplit {

int32_t fit_run_shared(const boolsplit_fit_data* data, const boolsplit_fit_options* options,
                       validation::RunShare* share, boolsplit_fit** fit) {
  if (fit != nullptr) *fit = nullptr;
  std::unique_ptr<boolsplit_fit> f(new (std::nothrow) boolsplit_fit());
  if (f == nullptr) return 6;
  boolsplit_fit_summary& s = f->summary;
  s.best_single = NAN;
  s.validation_status = -1;
  s.bootstrap_status = -1;
  s.score_factor = s.factor = 1.0;
  s.floor_candidates = -1;
  int32_t status = 5;
  try {
    if (data == nullptr) {
      f->message = "no data given";
      s.status = 5;
    } else if (options == nullptr) {
      f->message = "no options given";
      s.status = 5;
    } else {
      status = Run(*data, *options, *f, share).go();
    }
    status = s.status;
    s.has_results = boolsplit_status_has_results(status);
    s.notes = static_cast<int32_t>(f->notes.size());
  } catch (...) {  // memory ran out in a container
    return 6;
  }
  if (fit != nullptr) *fit = f.release();
  return status;
}

}  // namespace boolsplit

extern "C" BOOLSPLIT_API int32_t boolsplit_fit_run(const boolsplit_fit_data* data,
                                                   const boolsplit_fit_options* options,
                                                   boolsplit_fit** fit) {
  return boolsplit::fit_run_shared(data, options, nullptr, fit);
}

extern "C" BOOLSPLIT_API void boolsplit_fit_free(boolsplit_fit* fit) { delete fit; }

extern "C" BOOLSPLIT_API int32_t boolsplit_fit_estimate(const boolsplit_fit_data* data,
                                                        const boolsplit_fit_options* options,
                                                        boolsplit_estimate* estimate,
                                                        char* text, int32_t size) {
  if (estimate != nullptr) *estimate = boolsplit_estimate{};
  if (data == nullptr || options == nullptr || estimate == nullptr) {
    boolsplit::copy_text(data == nullptr      ? "no data given"
                         : options == nullptr ? "no options given"
                                              : "no estimate given",
                         text, size);
    return 5;
  }
  try {
    boolsplit_fit fit;
    const int32_t status = boolsplit::Run(*data, *options, fit, nullptr).estimate(*estimate);
    boolsplit::copy_text(status == 6   ? "out of memory"
                         : status == 7 ? "the estimate was cancelled"
                                       : fit.message,
                         text, size);
    if (status != 0) *estimate = boolsplit_estimate{};
    return status;
  } catch (...) {  // memory ran out in a container
    *estimate = boolsplit_estimate{};
    boolsplit::copy_text("out of memory", text, size);
    return 6;
  }
}
