// Command-line parsing with CLI11.
//
// Inputs: argc, argv.
// Returns: CommandLine (data path, column roles, settings, outputs) or the
// exit status of a finished parse (help, version, usage error).
// Work: the CLI11 application.
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iostream>

#include "input_error.h"

namespace boolsplit_cli {

SearchSettings resolve_shape_limits(std::optional<int32_t> max_terms,
                                    const std::vector<int32_t>& max_sizes) {
  SearchSettings s;
  if (!max_terms) {
    s.max_terms = max_sizes.empty() ? kDefaultMaxTerms : static_cast<int32_t>(max_sizes.size());
  } else {
    s.max_terms = *max_terms;
  }
  if (s.max_terms < 1 || s.max_terms > BOOLSPLIT_MAX_SHAPE) {
    throw UsageError("--max-terms must be from 1 to " + std::to_string(BOOLSPLIT_MAX_SHAPE) +
                     ", not " + std::to_string(s.max_terms));
  }
  std::vector<int32_t> sizes = max_sizes;
  if (sizes.empty()) sizes = {kDefaultFirstSize, 1};
  if (max_sizes.size() > static_cast<size_t>(s.max_terms)) {
    throw UsageError("--max-sizes lists " + std::to_string(max_sizes.size()) +
                     " sizes but --max-terms is " + std::to_string(s.max_terms));
  }
  sizes.resize(static_cast<size_t>(s.max_terms), sizes.back());
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i] < 1) {
      throw UsageError("--max-sizes: every size must be at least 1 (size " +
                       std::to_string(i + 1) + " is " + std::to_string(sizes[i]) + ")");
    }
    if (i > 0 && sizes[i] > sizes[i - 1]) {
      throw UsageError("--max-sizes must not increase from one term to the next (" +
                       std::to_string(sizes[i - 1]) + " then " + std::to_string(sizes[i]) + ")");
    }
  }
  s.max_sizes = sizes;
  return s;
}

int32_t parse_threads(const std::string& text) {
  int64_t value = -1;
  const char* end = text.data() + text.size();
  const auto [stop, fault] = std::from_chars(text.data(), end, value);
  if (fault != std::errc() || stop != end || value < 0 || value > kMaxThreads) {
    throw UsageError("--threads must be a whole number from 0 (one thread per core) to " +
                     std::to_string(kMaxThreads) + "; not " + excerpt(text));
  }
  return static_cast<int32_t>(value);
}

std::optional<int> parse_command_line(int argc, char** argv, CommandLine& out) {
  CLI::App app{"boolsplit: find the Boolean expression over 0/1 predictors whose two groups "
               "differ most in response (regression) or survival (log-rank)."};
  app.set_version_flag("--version", "boolsplit 0.1.0");
  app.require_subcommand(1);
  CLI::App* search = app.add_subcommand("search", "search a CSV file for the best expression");
  search->add_option("DATA.csv", out.data_path, "CSV file with a header row (- for standard input)")
      ->required();

  auto* response = search->add_option("--response", out.roles.response,
                                      "response column (regression: between-group sum of squares)");
  auto* time = search->add_option("--time", out.roles.time, "survival time column (log-rank)");
  auto* event = search->add_option("--event", out.roles.event, "event column: 1 event, 0 censored");
  response->excludes(time)->excludes(event);
  time->needs(event);
  event->needs(time);
  search->add_option("--weight", out.roles.weight, "integer weight column (default: all 1)");
  search->add_option("--predictors", out.roles.predictors,
                     "predictor columns, comma-separated (default: every other column)")
      ->delimiter(',');

  std::optional<int32_t> max_terms;
  std::vector<int32_t> max_sizes;
  search->add_option("--max-terms", max_terms,
                     "largest number of terms in a candidate, 1 to 10 (default " +
                         std::to_string(kDefaultMaxTerms) + ")");
  search->add_option("--max-sizes", max_sizes,
                     "largest size of each term, non-increasing, e.g. 3,2,1 (default " +
                         std::to_string(kDefaultFirstSize) + ",1)")
      ->delimiter(',');
  float penalty = -1.0f, balance = 0.0f;
  search->add_option("--penalty", penalty,
                     "penalty per unit of model size (default: automatic, 0.03 x the best "
                     "single-predictor score)");
  search->add_option("--balance", balance,
                     "exponent t of the (p(1-p))^t weight that favours balanced groups (default 0)");
  search->add_flag("--json", out.json, "write every output as one JSON document");
  search->add_option("--plot", out.plot_path,
                     "write the hull and the score histogram to FILE.svg (replaced whole, never "
                     "the input file)");
  search->add_option("--permutations", out.validation.permutations,
                     "search R permutations of the response too, for a p-value adjusted for "
                     "the whole search (default 0: none)");
  search->add_option("--cv", out.validation.folds,
                     "cross-validate the model size with K folds (default 0: none)");
  search->add_option("--seed", out.validation.seed,
                     "seed of the permutations and the folds (default 1)");
  search->add_flag("--cv-best-mean", out.validation.best_mean,
                   "choose the size of the best cross-validated mean instead of the smallest "
                   "within one standard error of it");
  search->add_flag("-q,--quiet", out.quiet, "no search plan and no progress on standard error");
  std::optional<std::string> threads;
  search->add_option("--threads", threads,
                     "threads of the search, 0 for one per core, at most " +
                         std::to_string(kMaxThreads) +
                         " (default 0); the results are the same for any number");

  try {
    app.parse(argc, argv);
    if (out.roles.response.empty() && out.roles.time.empty()) {
      throw UsageError("give --response COL (regression) or --time COL --event COL (survival)");
    }
    if (!std::isfinite(penalty)) throw UsageError("--penalty must be a finite number");
    if (!std::isfinite(balance) || balance < 0.0f) {
      throw UsageError("--balance must be a number of 0 or more");
    }
    out.settings = resolve_shape_limits(max_terms, max_sizes);
    out.settings.penalty = penalty < 0.0f ? -1.0f : penalty;
    out.settings.balance = balance;
    out.settings.threads = threads ? parse_threads(*threads) : 0;
  } catch (const CLI::Success& e) {  // --help or --version
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "boolsplit: " << e.what() << "\nRun 'boolsplit search --help' for the options.\n";
    return 2;
  } catch (const UsageError& e) {
    std::cerr << "boolsplit: " << e.what() << "\nRun 'boolsplit search --help' for the options.\n";
    return 2;
  }
  return std::nullopt;
}

}  // namespace boolsplit_cli
