// Command-line parsing with CLI11.
//
// Inputs: argc, argv.
// Returns: CommandLine (data path, column roles, the fit's options,
// outputs) or the exit status of a finished parse (help, version, usage
// error).
// Work: the CLI11 application.
//
// The tool states no default or range of its own: the options start from
// boolsplit_fit_options_default, the shape is read by
// boolsplit_read_max_sizes and every other value is checked by
// boolsplit_fit_check_options, whose reasons are printed after the
// option's name.
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <iostream>

#include "csv_table.h"
#include "input_error.h"
#include "number_format.h"

namespace boolsplit_cli {
namespace {

// The text of a refusal (at most this many bytes).
constexpr int32_t kReasonSize = 512;

// The shape read by the library, or its reason.
std::string read_sizes(int32_t max_terms, const std::vector<int32_t>& given,
                       boolsplit_fit_options& options) {
  // The buffer is local, but the std::string returned on a refusal copies it first. An empty
  // result therefore means that the shape was accepted.
  char reason[kReasonSize] = "";
  const int32_t status =
      boolsplit_read_max_sizes(max_terms, given.data(), static_cast<int32_t>(given.size()),
                               options.max_sizes, reason, kReasonSize);
  if (status != 0) return reason;
  options.max_terms = max_terms;
  // The count is max_terms and not given.size(), because the library's reading continues a short
  // list with its last size: three terms with the sizes 3,2 store a count of 3.
  options.max_sizes_count = max_terms;
  return "";
}

std::string reason_of(int32_t nv, const boolsplit_fit_options& options) {
  char reason[kReasonSize] = "";
  // A status of 0 gives the empty string, which the callers test as acceptance. The text is copied
  // into the returned string before the local buffer goes away.
  return boolsplit_fit_check_options(nv, &options, reason, kReasonSize) == 0 ? "" : reason;
}

// A whole number of 32 bits for --threads and --size (their ranges are the
// library's).
int32_t whole_number(const std::string& option, const std::string& text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes a leading minus but no plus sign and no leading space, and it ignores the
  // locale. A negative count such as -1 gets through here and is left to the library's range
  // check.
  const auto [stop, fault] = std::from_chars(text.data(), end, value);
  // On overflow from_chars still moves stop past all the digits. So 3000000000 is reported as
  // beyond 32 bits, while 3000000000x leaves stop short of the end and falls to the next message.
  if (fault == std::errc::result_out_of_range && stop == end) {
    throw UsageError(option + ": " + excerpt(text) + " is beyond 32 bits");
  }
  // A parse that succeeds is not enough: 12x yields 12 with stop at the x, so the whole text must
  // have been consumed.
  if (fault != std::errc() || stop != end || text.empty()) {
    throw UsageError(option + ": " + excerpt(text) + " is not a whole number");
  }
  return value;
}

// A name of a list without the spaces and tabs around it: "am, vs" names
// am and vs.
std::string without_spaces(const std::string& name) {
  const auto first = name.find_first_not_of(" \t");
  // A name made of blanks alone becomes the empty string, and the substr below is never reached
  // with npos as its start.
  if (first == std::string::npos) return "";
  return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

// A seed: decimal digits only, 0 to 2^64 - 1 (no sign, no other base).
uint64_t seed_number(const std::string& option, const std::string& text) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  // Every character must be a digit, so a sign, a space or an empty text is refused whatever
  // from_chars makes of it.
  const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  const auto [stop, fault] = std::from_chars(text.data(), end, value);
  // The digit test says nothing about size: 18446744073709551616 consists of digits but sets
  // fault, because it is one above the largest 64-bit value.
  if (!digits || fault != std::errc() || stop != end) {
    throw UsageError(option + ": " + excerpt(text) +
                     " is not a whole number from 0 to 18446744073709551615");
  }
  return value;
}

// The sizes of --max-sizes, every occurrence comma-separated ("3,2,1" or
// "3 2 1"); an empty entry ("3,,1") is refused rather than dropped.
std::vector<int32_t> size_list(const std::vector<std::string>& given) {
  std::vector<int32_t> sizes;
  for (const std::string& text : given) {
    size_t from = 0;
    // For "3,2,1" the passes start at 0, 2 and 4. The last finds no comma, takes the rest of the
    // text and leaves the loop after storing it.
    while (true) {
      const size_t comma = text.find(',', from);
      const std::string item =
          text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
      if (item.empty()) {
        throw UsageError("--max-sizes: " + excerpt(text) + " has an empty entry");
      }
      // Items are not trimmed, so "3, 2" given as one argument is refused at the item " 2". Sizes
      // from repeated arguments are appended in the order given.
      sizes.push_back(whole_number("--max-sizes", item));
      if (comma == std::string::npos) break;
      // After a trailing comma, from equals the text's length. substr allows that and returns an
      // empty item, so "3," is refused on the next pass instead of ending quietly.
      from = comma + 1;
    }
  }
  return sizes;
}

// --statistic: penalised, chosen or size:K (K read as a whole number; its
// range is the library's).
void read_statistic(const std::string& text, boolsplit_fit_options& options) {
  const std::string prefix = "size:";
  if (text == "penalised") {
    options.statistic = BOOLSPLIT_STATISTIC_PENALISED;
  } else if (text == "chosen") {
    options.statistic = BOOLSPLIT_STATISTIC_CHOSEN;
  } else if (text.compare(0, prefix.size(), prefix) == 0) {
    options.statistic = BOOLSPLIT_STATISTIC_SIZE;
    // "size:3" passes "3" on. A bare "size:" passes an empty text, which whole_number refuses, so
    // the statistic never goes on without its size.
    options.statistic_size = whole_number("--statistic", text.substr(prefix.size()));
  } else {
    throw UsageError("--statistic: " + excerpt(text) +
                     " is none of penalised, chosen and size:K");
  }
}

}  // namespace

void read_shape(std::optional<int32_t> max_terms, const std::vector<int32_t>& max_sizes,
                boolsplit_fit_options& options) {
  // Without --max-terms the count already in options is used, so the caller must have loaded the
  // defaults beforehand.
  const int32_t terms = max_terms ? *max_terms : options.max_terms;
  // The term count alone first, so that its reason is told as its own.
  boolsplit_fit_options probe = options;
  // This trial passes no sizes and stores its counts in probe. Whatever is refused here is due to
  // the number of terms, since no size has been given yet.
  const std::string terms_reason = read_sizes(terms, {}, probe);
  if (!terms_reason.empty()) throw UsageError("--max-terms: " + terms_reason);
  // The term count has passed by now, so a refusal at this point is put down to the sizes. This
  // second reading is the one that fills the caller's options.
  const std::string reason = read_sizes(terms, max_sizes, options);
  if (!reason.empty()) throw UsageError("--max-sizes: " + reason);
}

std::string refusal_of(int32_t nv, const boolsplit_fit_options& options) {
  // The full set is checked first, and the probes below run only after a refusal. They serve to
  // find which option to name, not to decide whether the options are acceptable.
  const std::string reason = reason_of(nv, options);
  if (reason.empty()) return "";
  // The option the library refuses on its own, tried one at a time on the
  // defaults with a single predictor.
  struct Probe {
    const char* option;
    boolsplit_fit_options options;
  };
  // The array's length must match the entries filled below. The loop at the end reads every entry,
  // and one left unfilled would have no option name to print.
  Probe single[12];
  // Each probe starts from the defaults, so its refusal can come only from the fields copied into
  // it afterwards.
  for (Probe& p : single) boolsplit_fit_options_default(&p.options);
  single[0].option = "--penalty";
  single[0].options.penalty = options.penalty;
  single[1].option = "--balance";
  single[1].options.balance = options.balance;
  single[2].option = "--threads";
  single[2].options.threads = options.threads;
  single[3].option = "--permutations";
  single[3].options.permutations = options.permutations;
  single[4].option = "--cv";
  single[4].options.folds = options.folds;
  // The size with the folds given: the cross-validation's size needs them.
  single[5].option = "--size";
  single[5].options.size = options.size;
  single[5].options.folds = options.folds;
  single[6].option = "--bootstrap";
  single[6].options.bootstrap = options.bootstrap;
  single[7].option = "--min-group";
  single[7].options.min_group = options.min_group;
  single[8].option = "--min-events";
  // The survival flag goes along with the floor on events, so that the floor is judged for the
  // same kind of response as in the real fit.
  single[8].options.survival = options.survival;
  single[8].options.min_events = options.min_events;
  single[9].option = "--cv-repeats";
  single[9].options.cv_repeats = options.cv_repeats;
  // Repeats concern the dealing of folds, so they are tried together with the folds given instead
  // of the default of none.
  single[9].options.folds = options.folds;
  single[10].option = "--statistic";
  single[10].options.statistic = options.statistic;
  single[10].options.statistic_size = options.statistic_size;
  // The statistic belongs to the permutation test, so the number of permutations is copied with
  // it.
  single[10].options.permutations = options.permutations;
  single[11].option = "--cv-criterion";
  single[11].options.cv_criterion = options.cv_criterion;
  for (const Probe& p : single) {
    const std::string own = reason_of(1, p.options);
    // The first refusing probe names the option, so the order matters. A bad fold count is present
    // in the --cv, --size and --cv-repeats probes, and --cv is blamed because it is tried first.
    // For the same reason --permutations comes before --statistic.
    if (!own.empty()) throw UsageError(std::string(p.option) + ": " + own);
  }
  // Reached when no probe is refused alone: the cause then lies in the shape, in nv or in values
  // that clash together, and the reason is returned without an option's name.
  return reason;
}

std::optional<int> parse_command_line(int argc, char** argv, CommandLine& out) {
  boolsplit_fit_options& options = out.options;
  // The defaults must be loaded before the options are declared. The help texts below print them,
  // and an option bound straight to a field, such as --balance, keeps its default when it is not
  // given.
  boolsplit_fit_options_default(&options);
  CLI::App app{"boolsplit: find the Boolean expression over 0/1 predictors whose two groups "
               "differ most in response (regression) or survival (log-rank)."};
  app.set_version_flag("--version", std::string("boolsplit ") + boolsplit_version());
  // Exactly one subcommand is required, so running the program bare is a parse error and ends with
  // status 2.
  app.require_subcommand(1);
  CLI::App* search = app.add_subcommand("search", "search a CSV file for the best expression");
  search->add_option("DATA.csv", out.data_path, "CSV file with a header row (- for standard input)")
      ->required();

  auto* response = search->add_option("--response", out.roles.response,
                                      "response column (regression: between-group sum of squares)");
  auto* time = search->add_option("--time", out.roles.time, "survival time column (log-rank)");
  auto* event = search->add_option("--event", out.roles.event, "event column: 1 event, 0 censored");
  // CLI11 enforces these rules during the parse: --response cannot be combined with either
  // survival column, and --time and --event are accepted only as a pair.
  response->excludes(time)->excludes(event);
  time->needs(event);
  event->needs(time);
  search->add_option("--weight", out.roles.weight, "integer weight column (default: all 1)");
  search->add_option("--predictors", out.roles.predictors,
                     "predictor columns, comma-separated (default: every other column)")
      ->delimiter(',');

  // Counts are read as text and then as decimal whole numbers only.
  std::optional<std::string> max_terms, permutations, folds, seed;
  std::vector<std::string> max_sizes;
  search->add_option("--max-terms", max_terms,
                     "largest number of terms in a candidate (default " +
                         std::to_string(options.max_terms) + ")");
  std::string default_sizes;
  for (int32_t k = 0; k < options.max_terms; ++k) {
    // The comma goes before each size except the first, so sizes 3, 2 and 1 read as "3,2,1" in the
    // help.
    default_sizes += (k ? "," : "") + std::to_string(options.max_sizes[k]);
  }
  search->add_option("--max-sizes", max_sizes,
                     "largest size of each term, non-increasing, e.g. 3,2,1; a short list "
                     "repeats its last size (default " + default_sizes + ")");
  std::optional<double> penalty;
  search->add_option("--penalty", penalty,
                     "penalty per unit of model size; negative: automatic (default: automatic, " +
                         format_number(BOOLSPLIT_AUTO_PENALTY_FACTOR, 7) +
                         " x the best single-predictor score)");
  search->add_option("--balance", options.balance,
                     "exponent t of the (p(1-p))^t weight that favours balanced groups (default " +
                         format_number(options.balance) + ")");
  search->add_flag("--json", out.json, "write every output as one JSON document");
  // The option's handle is kept because an empty path also means no plot; its count tells an
  // explicit empty path from an absent option.
  auto* plot = search->add_option("--plot", out.plot_path,
                                  "write the hull and the score histogram to FILE.svg (replaced "
                                  "whole, never the input file)");
  search->add_option("--permutations", permutations,
                     "search R permutations of the response too, for a p-value adjusted for "
                     "the whole search (default 0: none)");
  search->add_option("--cv", folds,
                     "cross-validate the model size with K folds (default 0: none)");
  search->add_option("--seed", seed,
                     "seed of the permutations, the folds and the bootstrap (default " +
                         std::to_string(options.seed) + ")");
  std::optional<std::string> size;
  search->add_option("--size", size,
                     "the model reported: K for the best expression of size K, cv for the size "
                     "the cross-validation chooses (needs --cv) (default: the search's choice "
                     "under the penalty)");
  std::optional<std::string> bootstrap;
  search->add_option("--bootstrap", bootstrap,
                     "search B bootstrap resamples of the rows too, for how often each predictor "
                     "and term comes back (with --seed; default 0: none)");
  std::optional<std::string> min_group, min_events, cv_criterion, cv_repeats, statistic;
  search->add_option("--min-group", min_group,
                     "least weight in each group of a model; 0: no floor (default: automatic, " +
                         std::to_string(BOOLSPLIT_FLOOR_SHARE_PERCENT) +
                         " % of the weight with a response, at least " +
                         std::to_string(BOOLSPLIT_FLOOR_LEAST_GROUP) + ")");
  search->add_option("--min-events", min_events,
                     "survival: least scored events in each group of a model; 0: no floor "
                     "(default: automatic, " +
                         std::to_string(BOOLSPLIT_FLOOR_LEAST_EVENTS) + ")");
  bool copies = false;
  search->add_flag("--weights-as-copies", copies,
                   "validate a row of weight k as k independent identical individuals "
                   "(default: a weight of its row; permutations and folds take whole rows)");
  search->add_option("--cv-criterion", cv_criterion,
                     "gain: the held-out gain against no split, which may choose size 0; "
                     "score: the held-out score (default gain)");
  search->add_option("--cv-repeats", cv_repeats,
                     "deal the folds M times anew and average (default 1)");
  search->add_option("--statistic", statistic,
                     "the permutation test's statistic: penalised (the penalised best, the "
                     "default), chosen (the score of the size the penalty chose) or size:K "
                     "(the best score of size K)");
  bool best_mean = false;
  search->add_flag("--cv-best-mean", best_mean,
                   "choose the size of the best cross-validated mean instead of the smallest "
                   "within one standard error of it");
  search->add_flag("-q,--quiet", out.quiet, "no search plan and no progress on standard error");
  std::optional<std::string> threads;
  search->add_option("--threads", threads,
                     "threads of the search, 0 for one per core (default 0); the results are "
                     "the same for any number");

  CLI::App* predict = app.add_subcommand(
      "predict", "the group of every row of a CSV file under the model of a search --json report");
  PredictLine& p = out.predict_line;
  predict->add_option("MODEL.json", p.model_path, "report of boolsplit search --json")->required();
  predict->add_option("DATA.csv", p.data_path,
                      "CSV file with a header row holding the model's predictors (- for "
                      "standard input)")
      ->required();
  // This --size belongs to predict and has its own variable. It takes a whole number only, so the
  // word cv, valid for search, is refused here.
  std::optional<std::string> predict_size;
  predict->add_option("--size", predict_size,
                      "the model of this size from the report's \"models\" (default: the "
                      "chosen model)");
  auto* output = predict->add_option(
      "--output", p.output_path, "write the groups to FILE (replaced whole) instead of standard output");

  try {
    // CLI11 leaves by exception for --help and --version as well as for errors, so the lines below
    // run only after a complete parse.
    app.parse(argc, argv);
    if (predict->parsed()) {
      out.predict = true;
      if (output->count() > 0 && p.output_path.empty()) {
        throw UsageError("--output: the path is empty");
      }
      if (predict_size) p.size = whole_number("--size", *predict_size);
      // Standard input can be read through only once, so one of the two inputs would find nothing
      // left.
      if (p.model_path == kStandardInput && p.data_path == kStandardInput) {
        throw UsageError("the report and the data cannot both come from standard input");
      }
      // Predict returns before the search checks, which would otherwise demand a response column.
      // The fit's options keep their defaults.
      return std::nullopt;
    }
    // The delimiter splits at commas but keeps the blanks, so "am, vs" arrives as "am" and " vs",
    // and the second would not match its column's name.
    for (std::string& name : out.roles.predictors) name = without_spaces(name);
    // The values are tested, not the counts, so an option given with an empty name is treated like
    // a missing one.
    if (out.roles.response.empty() && out.roles.time.empty()) {
      throw UsageError("give --response COL (regression) or --time COL --event COL (survival)");
    }
    // Set before refusal_of runs, because its --min-events probe copies this flag.
    options.survival = out.roles.time.empty() ? 0 : 1;
    if (plot->count() > 0 && out.plot_path.empty()) throw UsageError("--plot: the path is empty");
    std::optional<int32_t> terms;
    if (max_terms) terms = whole_number("--max-terms", *max_terms);
    // The term count is converted before the list of sizes is read, so when both are malformed the
    // message is about --max-terms.
    read_shape(terms, size_list(max_sizes), options);
    if (permutations) options.permutations = whole_number("--permutations", *permutations);
    if (folds) options.folds = whole_number("--cv", *folds);
    if (seed) options.seed = seed_number("--seed", *seed);
    if (bootstrap) options.bootstrap = whole_number("--bootstrap", *bootstrap);
    if (penalty) options.penalty = *penalty;  // negative: the automatic penalty
    if (threads) options.threads = whole_number("--threads", *threads);
    // The word cv is stored as the library's marker constant, and anything else must be a whole
    // number. Whether folds were given too is left to the check at the end.
    if (size) options.size = *size == "cv" ? BOOLSPLIT_FIT_SIZE_CV : whole_number("--size", *size);
    options.best_mean = best_mean ? 1 : 0;
    if (min_group) options.min_group = whole_number("--min-group", *min_group);
    if (min_events) options.min_events = whole_number("--min-events", *min_events);
    if (copies) options.weights_as_copies = 1;
    if (cv_criterion) {
      if (*cv_criterion == "gain") {
        options.cv_criterion = BOOLSPLIT_CV_GAIN;
      } else if (*cv_criterion == "score") {
        options.cv_criterion = BOOLSPLIT_CV_SCORE;
      } else {
        throw UsageError("--cv-criterion: " + excerpt(*cv_criterion) + " is neither gain nor score");
      }
    }
    if (cv_repeats) options.cv_repeats = whole_number("--cv-repeats", *cv_repeats);
    if (statistic) read_statistic(*statistic, options);
    refusal_of(1, options);
  } catch (const CLI::Success& e) {  // --help or --version
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // If the parse failed before a subcommand was recognised, the hint points to the help of
    // search.
    std::cerr << "boolsplit: " << e.what() << "\nRun 'boolsplit " << (predict->parsed() ? "predict" : "search")
              << " --help' for the options.\n";
    return 2;
  } catch (const UsageError& e) {
    std::cerr << "boolsplit: " << e.what() << "\nRun 'boolsplit " << (predict->parsed() ? "predict" : "search")
              << " --help' for the options.\n";
    return 2;
  }
  return std::nullopt;
}

}  // namespace boolsplit_cli
