// The bootstrap of a fit (boolsplit_fit.h, "the bootstrap"): B resamples
// of the units drawn in resample order from the bootstrap's generator,
// each resample's search on one thread, the resamples side by side, the
// models' predictors and terms counted in resample order.
//
// Inputs:  the whole data's search data and options, the usable rows, the
//          rule and terms of the reported model, B and the seed.
// Outputs: a BootstrapTable.
// Work:    the usable rows' cumulative weights, one weight vector per
//          thread, the terms of every resample's model.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "boolsplit_model.h"
#include "fit/fit_jobs.h"
#include "api/validation_generator.h"
#include "fit/fit_reruns.h"

namespace boolsplit {
namespace {

// What one resample's search gave.
struct Outcome {
  int32_t status = -1;
  bool model = false;
  int32_t size = 0;
  std::vector<std::vector<int32_t>> terms;  // the expression form, sorted_terms
};

// The model of a completed resample search under the reported model's
// rule; false when it has none.
bool resample_model(const boolsplit_result* r, int32_t rule, int32_t nv, Outcome& out) {
  boolsplit_summary s;
  boolsplit_result_summary(r, &s);
  float hx[BOOLSPLIT_MAX_MODEL], hy[BOOLSPLIT_MAX_MODEL];
  std::fill(hx, hx + BOOLSPLIT_MAX_MODEL, -1.0f);
  std::fill(hy, hy + BOOLSPLIT_MAX_MODEL, -1.0f);
  const int32_t points = std::clamp(s.hull_points, 0, BOOLSPLIT_MAX_MODEL);
  std::copy(s.hull_size, s.hull_size + points, hx);
  std::copy(s.hull_score, s.hull_score + points, hy);
  if (boolsplit_split_found(hx, hy, BOOLSPLIT_MAX_MODEL) == 0) return false;
  std::vector<int32_t> l1(BOOLSPLIT_LIST_LEN, rule == BOOLSPLIT_FIT_SIZE_CHOSEN ? 0 : -1);
  std::vector<int32_t> l0(l1);
  if (boolsplit_result_model(r, rule, l1.data(), l0.data(), nullptr) == 0) return false;
  std::vector<std::vector<int32_t>> terms1, terms0;
  if (!decode_terms(written_list(l1), nv, terms1) || !decode_terms(written_list(l0), nv, terms0)) {
    return false;
  }
  out.size = static_cast<int32_t>(terms1.size() + terms0.size()) - 1;
  out.terms = sorted_terms(std::move(terms1));
  return true;
}

}  // namespace

std::vector<std::vector<int32_t>> sorted_terms(std::vector<std::vector<int32_t>> terms) {
  for (auto& t : terms) std::sort(t.begin(), t.end());
  std::sort(terms.begin(), terms.end());
  return terms;
}

int32_t run_bootstrap(const BootstrapRequest& q, BootstrapTable& table, std::string& message) {
  const boolsplit_data& d = *q.data;
  const auto n = static_cast<size_t>(d.n);
  // The units: the usable rows by their weights, in row order.
  std::vector<int32_t> rows;
  std::vector<int64_t> ends;  // units before and at each usable row
  int64_t units = 0;
  for (size_t i = 0; i < n; ++i) {
    const int32_t w = d.weights != nullptr ? d.weights[i] : 1;
    if (!(*q.usable)[i] || w <= 0) continue;
    units += w;
    rows.push_back(static_cast<int32_t>(i));
    ends.push_back(units);
  }
  boolsplit_bootstrap_summary& s = table.summary;
  s = boolsplit_bootstrap_summary{};
  s.resamples = q.resamples;
  s.seed = q.seed;
  s.units = units;
  if (units == 0) {
    message = "the bootstrap has no units to draw";
    return 5;
  }

  uint64_t seeding = q.seed;
  for (int i = 0; i < 8; ++i) validation::splitmix64(seeding);  // outputs 1..8: the validation run's
  validation::Xoshiro256 rng(seeding);

  std::vector<Outcome> outcomes(static_cast<size_t>(q.resamples));
  std::vector<std::string> failures(static_cast<size_t>(q.resamples));
  std::vector<std::vector<int32_t>> weights;  // one per thread
  JobRun run;
  run.count = q.resamples;
  run.threads = q.threads;
  run.cancel = q.cancel;
  weights.resize(static_cast<size_t>(job_threads(q.threads, q.resamples)));
  run.claim = [&](int32_t, int32_t worker) {
    std::vector<int32_t>& w = weights[static_cast<size_t>(worker)];
    w.assign(n, 0);
    for (int64_t k = 0; k < units; ++k) {
      const auto u = static_cast<int64_t>(rng.bounded(static_cast<uint64_t>(units)));
      const size_t at = static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), u) - ends.begin());
      ++w[static_cast<size_t>(rows[at])];
    }
  };
  run.work = [&](int32_t job, int32_t worker, const int32_t* stop) -> int32_t {
    boolsplit_data resample = d;
    resample.weights = weights[static_cast<size_t>(worker)].data();
    SearchResult result;
    const int32_t status = job_search(resample, q.options, stop, result);
    if (status == BOOLSPLIT_STATUS_CANCELLED) return 7;
    Outcome& out = outcomes[static_cast<size_t>(job)];
    out.status = status;
    if (status == 2) return 0;
    if (boolsplit_status_has_results(status) == 0) {
      failures[static_cast<size_t>(job)] =
          "the search of bootstrap resample " + std::to_string(job + 1) + " failed: " +
          (result != nullptr ? boolsplit_result_message(result.get()) : "out of memory");
      return status;
    }
    out.model = resample_model(result.get(), q.size, d.nv, out);
    return 0;
  };
  if (q.progress != nullptr) {
    run.report = [&](int32_t done) {
      return q.progress(q.progress_user, done, q.resamples,
                        static_cast<double>(done) / static_cast<double>(q.resamples)) != 0;
    };
  }
  int32_t failed = -1;
  const int32_t status = run_jobs(run, &failed);
  if (status != 0) {
    message = status == 7 ? "the bootstrap was cancelled"
                          : failed >= 0 ? failures[static_cast<size_t>(failed)] : "out of memory";
    return status;
  }

  // The counts, in resample order.
  table.predictors.assign(static_cast<size_t>(d.nv), 0);
  std::map<std::vector<int32_t>, int32_t> seen;
  if (q.reported != nullptr) {
    for (const auto& t : *q.reported) seen.emplace(t, 0);
  }
  std::vector<char> named(static_cast<size_t>(d.nv));
  for (const Outcome& out : outcomes) {
    if (out.status == 2) {
      ++s.penalty_too_large;
    } else {
      s.search_status = std::max(s.search_status, out.status);
    }
    if (!out.model) {
      ++s.size_count[0];
      continue;
    }
    ++s.with_model;
    if (out.size >= 1 && out.size <= BOOLSPLIT_MAX_MODEL) ++s.size_count[out.size];
    if (q.reported != nullptr && out.terms == *q.reported) ++s.same_expression;
    std::fill(named.begin(), named.end(), 0);
    for (const auto& t : out.terms) {
      ++seen[t];
      for (int32_t j : t) named[static_cast<size_t>(j)] = 1;
    }
    for (size_t j = 0; j < named.size(); ++j) table.predictors[j] += named[j];
  }
  table.terms.clear();
  for (const auto& entry : seen) {
    BootstrapTerm t;
    t.members = entry.first;
    t.count = entry.second;
    t.reported = q.reported != nullptr &&
                 std::binary_search(q.reported->begin(), q.reported->end(), entry.first);
    t.text = term_text(t.members, false, *q.names);
    table.terms.push_back(std::move(t));
  }
  std::stable_sort(table.terms.begin(), table.terms.end(),
                   [](const BootstrapTerm& a, const BootstrapTerm& b) {
                     if (a.count != b.count) return a.count > b.count;
                     if (a.members.size() != b.members.size()) return a.members.size() < b.members.size();
                     return a.members < b.members;
                   });
  s.terms = static_cast<int32_t>(table.terms.size());
  return 0;
}

}  // namespace boolsplit
