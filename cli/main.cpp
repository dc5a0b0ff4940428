// boolsplit: the command-line tool.
//
//   boolsplit search DATA.csv --response y [options]
//   boolsplit search DATA.csv --time t --event died [options]
//
// Reads and checks the whole file ("-": standard input), runs one search
// through the library's boolsplit_search on --threads threads, then prints
// the report (text, or JSON with --json) and writes the plot (--plot).
// Every report is built completely before any of it is printed, and the
// plot file is replaced whole or not at all, so a failure never leaves half
// an output; a plot that cannot be written after the search still leaves
// the report printed.
//
// Exit status: 0 on success, 2 for a bad command line, a bad input file or
// settings the library refuses (the plot's path among them, checked before
// the search), 1 when the library or an output fails, 130 after Ctrl-C
// (nothing on standard output).
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "boolsplit_model.h"
#include "candidate_counts.h"
#include "command_line.h"
#include "csv_table.h"
#include "input_error.h"
#include "interrupt.h"
#include "json_report.h"
#include "number_format.h"
#include "output_file.h"
#include "result_view.h"
#include "search_call.h"
#include "svg_plot.h"
#include "text_report.h"
#include "validation_call.h"
#include "validation_report.h"

namespace boolsplit_cli {
namespace {

constexpr int kBadInput = 2;
constexpr int kFailure = 1;
// Above this many row visits (scorings x rows) the plan is shown even when
// standard error is not a terminal.
constexpr long double kLongSearch = 5e9L;

// Rows a search visits per second, roughly (scorings x rows over the
// seconds of the bundled example's searches on an ordinary machine); the
// estimate of the plan is no more than its order of magnitude.
constexpr long double kRowVisitsPerSecond = 1e9L;

std::string duration_text(long double seconds) {
  if (seconds < 1) return "under a second";
  if (seconds < 120) return "about " + format_number(static_cast<double>(seconds), 2) + " s";
  if (seconds < 7200) return "about " + format_number(static_cast<double>(seconds / 60), 2) + " min";
  if (seconds < 172800) return "about " + format_number(static_cast<double>(seconds / 3600), 2) + " h";
  return "about " + format_number(static_cast<double>(seconds / 86400), 2) + " days";
}

// From convergence in step 2 to all eleven steps.
std::string estimate(const CandidatePlan& plan, int32_t n) {
  const long double fastest = (plan.first_step_scorings + plan.later_step_scorings) * n;
  const long double slowest = (plan.first_step_scorings + 10 * plan.later_step_scorings) * n;
  const std::string low = duration_text(fastest / kRowVisitsPerSecond);
  const std::string high = duration_text(slowest / kRowVisitsPerSecond);
  if (low == high) return low;
  return low + " if the search converges in step 2, " + high + " if it runs all eleven steps";
}

void warn(const std::string& text) { std::cerr << "boolsplit: note: " << text << "\n"; }

void show_plan(const SearchData& data, const SearchSettings& settings, bool quiet) {
  if (quiet) return;
  const CandidatePlan plan = plan_candidates(data.nv, settings);
  const long double visits = (plan.first_step_scorings + plan.later_step_scorings) * data.n;
  if (visits < kLongSearch && isatty(STDERR_FILENO) != 1) return;
  std::cerr << "Search plan (at most; sets in which a term contains another are skipped):\n"
            << "  step 1:       " << format_count(plan.first_step_sets) << " term sets over "
            << data.nv << " predictors, " << format_count(plan.first_step_scorings)
            << " scorings\n"
            << "  steps 2-11:   " << format_count(plan.later_step_sets)
            << " term sets each, " << format_count(plan.later_step_scorings)
            << " scorings of those that contain the previous best\n"
            << "  estimated time: " << estimate(plan, data.n) << "\n\n";
}

// Statuses after which the search wrote no results.
void check_status(const SearchOutcome& o, const SearchData& data, const SearchSettings& settings) {
  if (o.status == 2) {
    char text[512];
    boolsplit_penalty_message(settings.penalty, o.best_single, text, sizeof text);
    throw UsageError("--penalty: " + std::string(text) + " (the automatic penalty would be " +
                     format_number(0.03 * o.best_single, 7) + ")");
  }
  if (o.status == 5) {
    throw UsageError("the library refused the search (status 5): " +
                     (o.message.empty() ? status_text(5) : o.message) + " (" +
                     std::to_string(data.nv) + " predictors, --max-terms " +
                     std::to_string(settings.max_terms) + ")");
  }
}

int run(const CommandLine& cl) {
  const CsvTable table = read_csv(cl.data_path);
  SearchData data = select_columns(table, cl.roles);
  check_search_limits(data, cl.settings);
  if (!cl.plot_path.empty()) check_output_path(cl.plot_path, cl.data_path);
  if (data.scaling.negative > 0) {
    const int64_t k = data.scaling.negative;
    warn(format_count(k) + " row" + (k == 1 ? " has" : "s have") + " a " + data.response_name +
         " below 0: the search sees " + data.response_name + " - (" +
         format_number(data.scaling.shift, 7) +
         "), whose minimum is 0 (scores do not change; means are in the file's units)");
  }
  show_plan(data, cl.settings, cl.quiet);

  SearchRun how;
  how.cancel = interrupt_flag();
  how.show_progress = !cl.quiet;
  SearchOutcome outcome;
  {
    const SearchSpan span;
    outcome = run_search(data, cl.settings, how);
  }
  if (outcome.status == BOOLSPLIT_STATUS_CANCELLED || interrupted()) {
    std::cerr << "boolsplit: interrupted\n";
    return kInterrupted;
  }

  check_status(outcome, data, cl.settings);
  if (outcome.status == 6) {
    std::cerr << "boolsplit: " << status_text(6) << " (status 6)\n";
    return kFailure;
  }
  if (!outcome.has_results()) {
    std::cerr << "boolsplit: " << status_text(outcome.status) << "\n";
    return kFailure;
  }

  ValidationOutcome validation;
  if (cl.validation.wanted()) {
    {
      const SearchSpan span;
      validation = run_validation(data, cl.settings, cl.validation, how);
    }
    if (validation.status == BOOLSPLIT_STATUS_CANCELLED || interrupted()) {
      std::cerr << "boolsplit: interrupted\n";
      return kInterrupted;
    }
    if (validation.status == 5) throw UsageError("cannot validate: " + validation.message);
    if (validation.status != 0) {
      std::cerr << "boolsplit: the validation failed (status " << validation.status
                << "): " << validation.message << "\n";
      return kFailure;
    }
  }

  ResultView view = view_result(data, cl.settings, outcome);
  if (cl.validation.wanted()) view.validation = &validation;
  const std::string report =
      cl.json ? json_report(view) : text_report(view) + (view.validation ? "\n" : "") + validation_text(view);
  std::cout << report << std::flush;
  int status = 0;
  if (!std::cout) {
    std::cerr << "boolsplit: cannot write to standard output\n";
    status = kFailure;
  }
  // The report stands whether or not the plot can be written.
  if (!cl.plot_path.empty()) {
    try {
      replace_file(cl.plot_path, svg_plot(view));
    } catch (const OutputError& e) {
      std::cerr << "boolsplit: " << e.what() << " (any old file there is left as it was)\n";
      status = kFailure;
    }
  }
  return status;
}

}  // namespace
}  // namespace boolsplit_cli

int main(int argc, char** argv) {
  using namespace boolsplit_cli;
  catch_interrupts();
  CommandLine cl;
  if (const auto code = parse_command_line(argc, argv, cl)) return *code;
  try {
    return run(cl);
  } catch (const InputError& e) {
    std::cerr << "boolsplit: " << e.what() << "\n";
  } catch (const UsageError& e) {
    std::cerr << "boolsplit: " << e.what() << "\n";
  } catch (const std::bad_alloc&) {
    std::cerr << "boolsplit: out of memory\n";
    return kFailure;
  } catch (const std::exception& e) {
    std::cerr << "boolsplit: " << e.what() << "\n";
    return kFailure;
  }
  return kBadInput;
}
