// boolsplit: the command-line tool.
//
//   boolsplit search DATA.csv --response y [options]
//   boolsplit search DATA.csv --time t --event died [options]
//   boolsplit predict MODEL.json DATA.csv [--size K] [--output FILE]
//
// Reads and checks the whole file ("-": standard input), runs the whole
// analysis in one call of the library (boolsplit_fit_run: the search on
// --threads threads, then the validation run and the bootstrap when
// asked), then prints the
// report (text, or JSON with --json) and writes the plot (--plot). Every
// report is built completely before any of it is printed, and the plot
// file is replaced whole or not at all, so a failure never leaves half an
// output; a plot that cannot be written after the search still leaves the
// report printed.
//
// Exit status: 0 on success, 2 for a bad command line, a bad input file or
// settings the library refuses (the plot's path among them, checked before
// the search), 1 when the library or an output fails, 130 after Ctrl-C
// (nothing on standard output; but Ctrl-C in the validation run reports
// the whole-data search in full, JSON with the validation marked
// interrupted, and the plot, then "validation interrupted after r of R
// searches" on standard error). predict (predict.cpp) classifies the rows
// of a file under a saved report's model, with the same exit statuses.
#include "tool.h"

#include <unistd.h>

#include <cmath>
#include <iostream>

#include "bootstrap_report.h"
#include "command_line.h"
#include "csv_table.h"
#include "fit_call.h"
#include "fit_view.h"
#include "input_error.h"
#include "interrupt.h"
#include "json_report.h"
#include "number_format.h"
#include "output_file.h"
#include "predict.h"
#include "svg_plot.h"
#include "text_report.h"
#include "validation_report.h"

namespace boolsplit_cli {
namespace {

constexpr int kBadInput = 2;
constexpr int kFailure = 1;
// Off a terminal the plan is shown only before a long search: its time is
// measured when the plan's scorings visit at least kMeasuredSearch rows,
// and the plan shown when the search may take kLongSearch seconds or more
// (running every step).
constexpr double kMeasuredSearch = 5e8;
constexpr double kLongSearch = 1.0;

std::string duration_text(double seconds) {
  if (seconds < 1) return "under a second";
  if (seconds < 120) return "about " + format_number(seconds, 2) + " s";
  if (seconds < 7200) return "about " + format_number(seconds / 60, 2) + " min";
  if (seconds < 172800) return "about " + format_number(seconds / 3600, 2) + " h";
  return "about " + format_number(seconds / 86400, 2) + " days";
}

// From convergence in step 2 to all eleven steps, on the search's threads.
std::string estimate_text(const boolsplit_estimate& e) {
  if (!(e.passes_per_second > 0)) return "not measured";
  const std::string low = duration_text(e.fastest_seconds);
  const std::string high = duration_text(e.slowest_seconds);
  const std::string threads =
      " on " + std::to_string(e.threads) + (e.threads == 1 ? " thread" : " threads");
  if (low == high) return low + threads;
  return low + " if the search converges in step 2, " + high + " if it runs all eleven steps" +
         threads;
}

// The library's plan of the search and its time, before a long one or on
// a terminal. Its candidates are those the progress line counts.
void show_plan(const SearchData& data, const boolsplit_fit_options& options, bool quiet) {
  if (quiet) return;
  boolsplit_plan plan{};
  if (boolsplit_fit_plan(data.nv, &options, &plan) != 1) return;
  const bool terminal = isatty(STDERR_FILENO) == 1;
  const double visits = (plan.first_step_scorings + plan.later_step_scorings) * data.n;
  if (!terminal && visits < kMeasuredSearch) return;
  boolsplit_estimate e{};
  if (!estimate_fit(data, options, interrupt_flag(), e)) return;
  if (!terminal && e.slowest_seconds < kLongSearch) return;
  const std::string at_most = e.plan.exact == 1 ? "" : "at most ";
  std::cerr << "Search plan (candidates: term sets in which no term lies inside another, each "
               "scored for both literal values):\n"
            << "  step 1:       " << at_most << format_count(e.plan.first_step_sets)
            << " candidates over " << data.nv << " predictors, "
            << format_count(e.plan.first_step_scorings) << " scorings\n"
            << "  steps 2-11:   " << at_most << format_count(e.plan.later_step_sets)
            << " candidates each (those that hold the previous best), "
            << format_count(e.plan.later_step_scorings) << " scorings\n"
            << "  estimated time: " << estimate_text(e) << " (at "
            << format_count(std::floor(e.passes_per_second)) << " scorings a second on one)\n\n";
}

int interrupted_exit() {
  std::cerr << "boolsplit: interrupted\n";
  return kInterrupted;
}

int run(const CommandLine& cl, boolsplit_search_fn search, FitRunFn fit_run) {
  const CsvTable table = read_csv(cl.data_path);
  const SearchData data = select_columns(table, cl.roles);
  const FilePlace file{data.file, 0, 0, ""};
  // The shape with this many predictors, in the library's words.
  const std::string refused = refusal_of(data.nv, cl.options);
  if (!refused.empty()) throw InputError(file, refused);
  if (!cl.plot_path.empty()) check_output_path(cl.plot_path, cl.data_path);
  show_plan(data, cl.options, cl.quiet);

  Fit fit;
  {
    const SearchSpan span;
    fit = run_fit(data, cl.options, interrupt_flag(), search, !cl.quiet, fit_run);
  }
  if (!fit) throw std::bad_alloc();
  boolsplit_fit_summary s{};
  boolsplit_fit_summary_get(fit.get(), &s);
  // Ctrl-C in the validation run keeps the whole-data search's results:
  // they are reported, then the interruption, with status 130. Anywhere
  // else it leaves no report.
  const bool run_stopped = s.validation_status == BOOLSPLIT_STATUS_CANCELLED &&
                           s.status != BOOLSPLIT_STATUS_CANCELLED;
  if (s.status == BOOLSPLIT_STATUS_CANCELLED || s.bootstrap_status == BOOLSPLIT_STATUS_CANCELLED ||
      (interrupted() && !run_stopped)) {
    return interrupted_exit();
  }
  const std::string message = boolsplit_fit_message(fit.get());
  if (s.status == 2) {
    // No model, but a permutation test asked for still has its statistic
    // (that of status 2): its p-value is reported beside the message.
    if (run_stopped) {
      std::cerr << "boolsplit: note: --penalty: " << printable(message) << "\n";
      const ResultView view = view_fit(data, cl, fit.get());
      if (cl.json) std::cout << json_report(view) << std::flush;
      std::cerr << "boolsplit: " << interrupted_validation_text(view) << "\n";
      return kInterrupted;
    }
    if (s.validated != 1) throw UsageError("--penalty: " + message);
    std::cerr << "boolsplit: note: --penalty: " << printable(message) << "\n";
    const ResultView view = view_fit(data, cl, fit.get());
    std::cout << (cl.json ? json_report(view) : validation_text(view)) << std::flush;
    if (!std::cout) {
      std::cerr << "boolsplit: cannot write to standard output\n";
      return kFailure;
    }
    return 0;
  }
  if (s.status == 5) {
    // A value the library refuses is shown where it stands in the file.
    locate_refused_response(table, data, s.input_status);
    throw InputError(file, message);
  }
  if (s.has_results == 0) {
    std::cerr << "boolsplit: " << boolsplit_fit_status_text(fit.get()) << " (status " << s.status
              << ")\n";
    return kFailure;
  }
  if (s.validation_status != -1 && s.validated == 0 && !run_stopped) {
    if (s.validation_status == 5) throw UsageError("cannot validate: " + message);
    std::cerr << "boolsplit: the validation failed (status " << s.validation_status
              << "): " << message << "\n";
    return kFailure;
  }
  if (s.bootstrap_status != -1 && s.bootstrapped == 0) {
    std::cerr << "boolsplit: the bootstrap failed (status " << s.bootstrap_status
              << "): " << message << "\n";
    return kFailure;
  }
  for (int32_t k = 0; const char* note = boolsplit_fit_note(fit.get(), k); ++k) {
    std::cerr << "boolsplit: note: " << printable(note) << "\n";
  }

  const ResultView view = view_fit(data, cl, fit.get());
  const std::string report =
      cl.json ? json_report(view)
              : text_report(view) + (view.validated ? "\n" : "") + validation_text(view) +
                    (view.bootstrapped ? "\n" : "") + bootstrap_text(view);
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
  if (run_stopped) {
    std::cerr << "boolsplit: " << interrupted_validation_text(view) << "\n";
    return kInterrupted;
  }
  return status;
}

}  // namespace

int run_tool(int argc, char** argv, boolsplit_search_fn search, FitRunFn fit_run) {
  catch_interrupts();
  CommandLine cl;
  if (const auto code = parse_command_line(argc, argv, cl)) return *code;
  try {
    if (cl.predict) return run_predict(cl.predict_line);
    return run(cl, search, fit_run);
  } catch (const InputError& e) {
    std::cerr << "boolsplit: " << e.what() << "\n";
  } catch (const UsageError& e) {
    std::cerr << "boolsplit: " << e.what() << "\n";
  } catch (const OutputError& e) {
    std::cerr << "boolsplit: " << e.what() << " (any old file there is left as it was)\n";
    return kFailure;
  } catch (const std::bad_alloc&) {
    std::cerr << "boolsplit: out of memory\n";
    return kFailure;
  } catch (const std::exception& e) {
    std::cerr << "boolsplit: " << e.what() << "\n";
    return kFailure;
  }
  return kBadInput;
}

}  // namespace boolsplit_cli
