// The call of boolsplit_validate.
//
// Inputs: SearchData and SearchSettings (in the compact form of a search),
// ValidationRequest.
// Returns: ValidationOutcome, every result of the run read back.
// Work: the output-list buffers.
#include "validation_call.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "search_progress.h"

namespace boolsplit_cli {
namespace {

// The run's progress line on a terminal, as the search's (format and
// clearing); rewritten at most ten times a second, since a run of small
// searches reports after each of them.
struct ProgressLine {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  // Starts at the clock's zero point, so in practice the first report is not held back by the time
  // limit.
  std::chrono::steady_clock::time_point last{};
  // Set once something has been drawn, so that a run without progress output sends no control
  // codes to standard error.
  bool written = false;

  // Returns to the start of the line and erases it, which leaves the terminal free for the report.
  ~ProgressLine() {
    if (!written) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }

  // A static function, so that it can serve as the library's callback; user carries the
  // ProgressLine.
  static int32_t call(void* user, int32_t search, int32_t searches, double share) {
    auto* p = static_cast<ProgressLine*>(user);
    const auto now = std::chrono::steady_clock::now();
    // The last search is exempt from the limit: 40 ms after a redraw, search 3 of 10 is dropped
    // but 10 of 10 is drawn.
    if (search < searches && now - p->last < std::chrono::milliseconds(100)) return 0;
    p->last = now;
    const double s = std::chrono::duration<double>(now - p->start).count();
    std::fprintf(stderr, "\r\033[K  validating: search %d of %d, %.1f %% done, %s elapsed", search,
                 searches, 100.0 * share, format_duration(s).c_str());
    std::fflush(stderr);
    p->written = true;
    return 0;
  }
};

// One length is passed for both lists, so they must be equally long.
ModelForms forms_of(const std::vector<int32_t>& lst1, const std::vector<int32_t>& lst0) {
  return read_output_lists(lst1.data(), lst0.data(), lst1.size());
}

// Fills out from the finished run and divides the scores by f. The summary is fetched first
// because its number of permutations sizes the buffer below.
void read_results(const boolsplit_validation* v, double f, ValidationOutcome& out) {
  boolsplit_validation_summary& s = out.summary;
  boolsplit_validation_summary_get(v, &s);
  out.statistic = s.statistic / f;
  std::vector<float> permuted(static_cast<size_t>(s.permutations));
  boolsplit_validation_permuted(v, permuted.data(), s.permutations);
  for (float p : permuted) out.permuted.push_back(p / f);
  // s refers to out.summary, so these loops rescale it in place and must run just once.
  for (double& q : s.quantile) q /= f;
  for (boolsplit_cv_row& row : s.cv) {
    row.mean /= f;
    row.std_error /= f;
  }
  const boolsplit_result* whole = boolsplit_validation_search(v);
  std::vector<int32_t> l1(BOOLSPLIT_LIST_LEN), l0(BOOLSPLIT_LIST_LEN);
  for (int32_t size = 1; size <= BOOLSPLIT_MAX_MODEL; ++size) {
    boolsplit_size_row row;
    // A size without a row is skipped, so sizes may have gaps: look up SizeRow::size, not the
    // position.
    if (boolsplit_size_row_get(whole, size, &row, l1.data(), l0.data()) == 0) continue;
    out.sizes.push_back(SizeRow{row.size, row.score / f, row.penalised / f, row.on_hull != 0,
                                row.chosen != 0, forms_of(l1, l0)});
    // With a chosen size of 0 final_model stays empty.
    if (size == out.summary.chosen_size) out.final_model = out.sizes.back().forms;
  }
}

}  // namespace

ValidationOutcome run_validation(const SearchData& data, const SearchSettings& settings,
                                 const ValidationRequest& request, const SearchRun& how) {
  ValidationOutcome out;
  SearchInput in(data, settings);
  in.options.cancel = how.cancel;

  boolsplit_validation_options vo;
  boolsplit_validation_options_default(&vo);
  vo.permutations = request.permutations;
  vo.folds = request.folds;
  vo.seed = request.seed;
  vo.best_mean = request.best_mean ? 1 : 0;
  boolsplit_validation* v = nullptr;
  {
    ProgressLine line;  // cleared when the run has ended
    if (how.show_progress && isatty(STDERR_FILENO) == 1) {
      // The library keeps a pointer to line during the call, so line must live until
      // boolsplit_validate returns.
      vo.progress = &ProgressLine::call;
      vo.progress_user = &line;
    }
    const auto start = std::chrono::steady_clock::now();
    out.status = boolsplit_validate(&in.data, &in.options, &vo, &v);
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // The message is taken whatever the status, and before v is freed.
  out.message = boolsplit_validation_message(v);
  // After another status the results keep their defaults.
  if (out.status == 0) read_results(v, data.scaling.score_factor, out);
  boolsplit_validation_free(v);
  return out;
}

}  // namespace boolsplit_cli
