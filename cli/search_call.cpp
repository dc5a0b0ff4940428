// The call of the library's search (boolsplit_search, or what
// search_function names instead).
//
// Inputs: SearchData (x n x nv [+ events], y n, wt n), SearchSettings and
// SearchRun (cancel flag, progress line).
// Returns: SearchOutcome with every output of the search, laid out as
// dolum_ returns them (unwritten list and hull entries -1).
// Work: the predictors and events as bytes for the library, the result
// object (freed before returning).
#include "search_call.h"

#include <algorithm>
#include <chrono>

#include "search_progress.h"

namespace boolsplit_cli {
namespace {

void read_hull(SearchOutcome& out) {
  // The hull's sizes rise from 1; the first entry that does not marks its end.
  for (size_t i = 0; i < out.hx.size(); ++i) {
    const float x = out.hx[i];
    if (x < 1.0f || (i > 0 && x <= out.hx[i - 1])) break;
    HullPoint p;
    p.size = static_cast<int32_t>(x);
    p.score = out.hy[i];
    p.penalised = static_cast<float>(static_cast<double>(p.score) -
                                     static_cast<double>(out.penalty) * p.size);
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

void read_result(const boolsplit_result* result, SearchOutcome& out) {
  boolsplit_summary summary{};
  boolsplit_result_summary(result, &summary);
  out.message = boolsplit_result_message(result);
  out.chosen_size = summary.chosen_size;
  out.penalty = summary.penalty;
  out.best = summary.best;
  out.bin_width = summary.bin_width;
  out.candidates = summary.candidates32;
  out.candidates64 = summary.candidates;
  std::vector<int64_t> counts(BOOLSPLIT_HIST_LEN);
  boolsplit_result_histogram(result, counts.data(), out.hist.data());
  if (!out.has_results()) return;
  const auto points = static_cast<size_t>(std::clamp(summary.hull_points, 0, BOOLSPLIT_MAX_MODEL));
  std::copy(summary.hull_size, summary.hull_size + points, out.hx.begin());
  std::copy(summary.hull_score, summary.hull_score + points, out.hy.begin());
  // the positions of the lists that were written, as a list reader expects
  std::vector<int32_t> l1(BOOLSPLIT_LIST_LEN), l0(BOOLSPLIT_LIST_LEN);
  boolsplit_result_model(result, 0, l1.data(), l0.data(), nullptr);
  copy_list(l1, out.lst1);
  copy_list(l0, out.lst0);
  read_hull(out);
}

}  // namespace

SearchFunction search_function = boolsplit_search;

SearchOutcome run_search(const SearchData& data, const SearchSettings& settings,
                         const SearchRun& run) {
  SearchOutcome out;
  out.lst1.assign(BOOLSPLIT_LIST_LEN, -1);
  out.lst0.assign(BOOLSPLIT_LIST_LEN, -1);
  out.hx.assign(BOOLSPLIT_MAX_MODEL, -1.0f);
  out.hy.assign(BOOLSPLIT_MAX_MODEL, -1.0f);
  out.hist.assign(BOOLSPLIT_HIST_LEN, 0);

  // The data in the compact form of the search interface.
  const bool survival = data.mode == Mode::survival;
  const auto cells = static_cast<std::ptrdiff_t>(data.n) * data.nv;
  const std::vector<int8_t> x(data.x.begin(), data.x.begin() + cells);
  std::vector<int8_t> event;
  if (survival) event.assign(data.x.begin() + cells, data.x.end());
  const boolsplit_data input{data.n, data.nv, x.data(), data.y.data(),
                             survival ? event.data() : nullptr, data.wt.data()};
  boolsplit_options options;
  boolsplit_options_default(&options);
  options.survival = survival ? 1 : 0;
  options.max_terms = settings.max_terms;
  for (size_t i = 0; i < settings.max_sizes.size() && i < BOOLSPLIT_MAX_SHAPE; ++i)
    options.max_sizes[i] = settings.max_sizes[i];
  options.penalty = settings.penalty;
  options.balance = settings.balance;
  options.threads = settings.threads;
  options.cancel = run.cancel;
  SearchProgress progress(run.show_progress);
  if (progress.shown()) {
    options.progress = &SearchProgress::report;
    options.progress_user = &progress;
  }

  const auto start = std::chrono::steady_clock::now();
  boolsplit_result* result = nullptr;
  out.status = search_function(&input, &options, &result);
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  progress.clear();
  if (result != nullptr) read_result(result, out);
  boolsplit_result_free(result);
  return out;
}

std::string status_text(int32_t status) {
  switch (status) {
    case 0: return "converged: two successive steps gave the same best expression";
    case 1: return "stopped after the eleventh step without converging";
    case 2: return "the penalty is too large: no single predictor keeps a positive score";
    case 3: return "finished, but a transposition failed for some candidate (that pass was skipped)";
    case 4: return "finished, but an expansion failed for some candidate";
    case 5: return "the library rejected the arguments (shape limits, work size or too many "
                   "predictors for the term sizes)";
    case 6: return "the library could not allocate its work arrays";
    default: return "unknown status " + std::to_string(status);
  }
}

}  // namespace boolsplit_cli
