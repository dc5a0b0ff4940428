// boolsplit: the command-line tool.
//
//   boolsplit search DATA.csv --response y [options]
//   boolsplit search DATA.csv --time t --event died [options]
//
// Reads and checks the whole file, runs one search through the library's
// boolsplit_search on --threads threads, then prints the report (text, or
// JSON with --json) and writes the plot (--plot). Every report is built
// completely before any of it is printed, so a failure never leaves half an
// output.
//
// Exit status: 0 on success, 2 for a bad command line, a bad input file or
// settings the library refuses, 1 when the library or the output fails,
// 130 after Ctrl-C (nothing on standard output).
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "candidate_counts.h"
#include "command_line.h"
#include "csv_table.h"
#include "input_error.h"
#include "interrupt.h"
#include "json_report.h"
#include "number_format.h"
#include "result_view.h"
#include "search_call.h"
#include "svg_plot.h"
#include "text_report.h"

namespace boolsplit_cli {
namespace {

constexpr int kBadInput = 2;
constexpr int kFailure = 1;
// Above this many row visits (scorings x rows) the plan is shown even when
// standard error is not a terminal.
constexpr long double kLongSearch = 5e9L;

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
            << " scorings of those that contain the previous best\n\n";
}

// The directory of a plot file must exist and be writable before a long
// search starts.
void check_plot_path(const std::string& path) {
  if (path.empty()) return;
  const auto slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  if (access(dir.c_str(), W_OK) != 0) {
    throw UsageError("cannot write the plot to " + path + ": the folder " + dir +
                     " does not exist or is not writable");
  }
}

// Statuses after which the search wrote no results.
void check_status(const SearchOutcome& o, const SearchData& data, const SearchSettings& settings) {
  if (o.status == 2) {
    // best holds the best single-predictor score minus the penalty once.
    const double single = static_cast<double>(o.best) + settings.penalty;
    throw UsageError("--penalty " + format_number(settings.penalty, 7) +
                     " is too large for these data: the best single predictor scores " +
                     format_number(single, 7) + ", so the penalty may be at most " +
                     format_number(single / 2, 7) + " (the automatic penalty would be " +
                     format_number(0.03 * single, 7) + ")");
  }
  if (o.status == 5) {
    throw UsageError("the library refused the search (status 5): " +
                     (o.message.empty() ? status_text(5) : o.message) + "; " +
                     std::to_string(data.nv) + " predictors, --max-terms " +
                     std::to_string(settings.max_terms));
  }
}

int run(const CommandLine& cl) {
  const CsvTable table = read_csv(cl.data_path);
  SearchData data = select_columns(table, cl.roles);
  check_search_limits(data, cl.settings);
  check_plot_path(cl.plot_path);
  if (data.negative_y > 0) {
    warn(format_count(data.negative_y) + " row" + (data.negative_y == 1 ? " has" : "s have") +
         " a " + data.response_name + " below 0 and take" + (data.negative_y == 1 ? "s" : "") +
         " no part in the search");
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

  const ResultView view = view_result(data, cl.settings, outcome);
  const std::string report = cl.json ? json_report(view) : text_report(view);
  if (!cl.plot_path.empty()) write_file(cl.plot_path, svg_plot(view));
  std::cout << report << std::flush;
  if (!std::cout) {
    std::cerr << "boolsplit: cannot write to standard output\n";
    return kFailure;
  }
  return 0;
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
