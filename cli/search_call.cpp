// The call of the library's search (boolsplit_search, or what
// search_function names instead).
//
// Inputs: SearchData (x n x nv [+ events], y n, wt n), SearchSettings and
// SearchRun (cancel flag, progress line).
// Returns: SearchOutcome with every output of the search, laid out as
// dolum_ returns them (unwritten list and hull entries -1), scores in the
// units of the response as read.
// Work: the predictors and events as bytes for the library, the result
// object (freed before returning).
#include "search_call.h"

#include <algorithm>
#include <chrono>

#include "boolsplit_model.h"
#include "search_progress.h"

namespace boolsplit_cli {
namespace {

// pen: the penalty in the search's units.
void read_hull(SearchOutcome& out, float pen, double score_factor) {
  const int32_t points = boolsplit_hull_points(out.hx.data(), static_cast<int32_t>(out.hx.size()));
  for (int32_t i = 0; i < points; ++i) {
    const auto k = static_cast<size_t>(i);
    HullPoint p;
    p.size = static_cast<int32_t>(out.hx[k]);
    p.score = out.hy[k] / score_factor;
    p.penalised = boolsplit_penalised_score(out.hy[k], pen, p.size) / score_factor;
    p.chosen = p.size == out.chosen_size;
    out.hull.push_back(p);
  }
}

// The written part of an output list: 0, then terms closed by 0, up to
// the first 0 that follows a 0.
void copy_list(const std::vector<int32_t>& from, std::vector<int32_t>& to) {
  size_t at = 0;
  to[at] = from[at];
  for (++at; at < from.size(); ++at) {
    to[at] = from[at];
    if (from[at] == 0 && from[at - 1] == 0) {
      to[at] = -1;
      break;
    }
  }
}

// score_factor: the response's score factor (the search's scores are the
// caller's times this factor).
void read_result(const boolsplit_result* result, double score_factor, SearchOutcome& out) {
  boolsplit_summary summary{};
  boolsplit_result_summary(result, &summary);
  out.message = boolsplit_result_message(result);
  out.chosen_size = summary.chosen_size;
  out.penalty = summary.penalty / score_factor;
  out.best = summary.best / score_factor;
  out.bin_width = summary.bin_width / score_factor;
  out.candidates = summary.candidates;
  boolsplit_result_histogram(result, out.hist.data(), nullptr);
  if (!out.has_results()) return;
  const auto points = static_cast<size_t>(std::clamp(summary.hull_points, 0, BOOLSPLIT_MAX_MODEL));
  std::copy(summary.hull_size, summary.hull_size + points, out.hx.begin());
  std::copy(summary.hull_score, summary.hull_score + points, out.hy.begin());
  // the positions of the lists that were written, as a list reader expects
  std::vector<int32_t> l1(BOOLSPLIT_LIST_LEN), l0(BOOLSPLIT_LIST_LEN);
  boolsplit_result_model(result, 0, l1.data(), l0.data(), nullptr);
  copy_list(l1, out.lst1);
  copy_list(l0, out.lst0);
  read_hull(out, summary.penalty, score_factor);
  out.split_found = boolsplit_split_found(out.hx.data(), out.hy.data(), BOOLSPLIT_MAX_MODEL) == 1;
}

}  // namespace

SearchFunction search_function = boolsplit_search;

SearchInput::SearchInput(const SearchData& data, const SearchSettings& settings) {
  const bool survival = data.mode == Mode::survival;
  const auto cells = static_cast<std::ptrdiff_t>(data.n) * data.nv;
  x.assign(data.x.begin(), data.x.begin() + cells);
  if (survival) event.assign(data.x.begin() + cells, data.x.end());
  this->data = boolsplit_data{data.n, data.nv, x.data(), data.y.data(),
                              survival ? event.data() : nullptr, data.wt.data()};
  boolsplit_options_default(&options);
  options.survival = survival ? 1 : 0;
  options.max_terms = settings.max_terms;
  for (size_t i = 0; i < settings.max_sizes.size() && i < BOOLSPLIT_MAX_SHAPE; ++i)
    options.max_sizes[i] = settings.max_sizes[i];
  // The penalty given in the units of the response, as the search sees it.
  const double score_factor = data.scaling.score_factor;
  options.penalty = settings.penalty < 0.0f
                        ? settings.penalty
                        : static_cast<float>(settings.penalty * score_factor);
  options.balance = settings.balance;
  options.threads = settings.threads;
}

SearchOutcome run_search(SearchData& data, const SearchSettings& settings, const SearchRun& run) {
  SearchOutcome out;
  out.lst1.assign(BOOLSPLIT_LIST_LEN, -1);
  out.lst0.assign(BOOLSPLIT_LIST_LEN, -1);
  out.hx.assign(BOOLSPLIT_MAX_MODEL, -1.0f);
  out.hy.assign(BOOLSPLIT_MAX_MODEL, -1.0f);
  out.hist.assign(BOOLSPLIT_HIST_LEN, 0);

  SearchInput in(data, settings);
  const bool survival = data.mode == Mode::survival;
  const double score_factor = data.scaling.score_factor;
  in.options.cancel = run.cancel;
  SearchProgress progress(run.show_progress);
  if (progress.shown()) {
    in.options.progress = &SearchProgress::report;
    in.options.progress_user = &progress;
  }

  const auto start = std::chrono::steady_clock::now();
  boolsplit_result* result = nullptr;
  out.status = search_function(&in.data, &in.options, &result);
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  progress.clear();
  if (result != nullptr) read_result(result, score_factor, out);
  boolsplit_result_free(result);
  if (out.status == 2) {
    // The search cannot tell the best single score after status 2.
    float single = 0.0f;
    boolsplit_best_single_score(data.x.data(), data.y.data(), data.wt.data(), data.n, data.nv,
                                survival ? 1 : 0, &single);
    out.best_single = single / score_factor;
  }
  return out;
}

std::string refusal_text(int32_t nv, const SearchSettings& settings) {
  // The re-entrant search checks the same arguments before it looks at any
  // data, so it is asked with no rows; the cancel flag, set beforehand,
  // stops at once a search that its checks let through.
  boolsplit_data data{0, nv, nullptr, nullptr, nullptr, nullptr};
  boolsplit_options options;
  boolsplit_options_default(&options);
  options.max_terms = settings.max_terms;
  for (size_t i = 0; i < settings.max_sizes.size() && i < BOOLSPLIT_MAX_SHAPE; ++i) {
    options.max_sizes[i] = settings.max_sizes[i];
  }
  options.threads = 1;
  const int32_t stop = 1;
  options.cancel = &stop;
  boolsplit_result* result = nullptr;
  const int32_t status = boolsplit_search(&data, &options, &result);
  std::string text = status == 5 && result != nullptr ? boolsplit_result_message(result) : "";
  boolsplit_result_free(result);
  return text;
}

std::string status_text(int32_t status) {
  if (status < 0 || status > 7) return "unknown status " + std::to_string(status);
  return boolsplit_status_text(status);
}

}  // namespace boolsplit_cli
