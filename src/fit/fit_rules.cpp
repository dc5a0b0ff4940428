// The rules of a fit that need no data: the version, the sizes of the
// interface's structs, the reading of the term-size limits, the option
// checks with their texts, the defaults, the plan of a search and the
// time it takes at a given rate.
//
// Inputs: options and nv as boolsplit_fit.h says.
// Outputs: texts into the caller's buffers; the plan.
// Work: none beyond the texts.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "boolsplit_version.h"
#include "api/search_rules.h"
#include "core/capacity.h"
#include "fit/fit_object.h"
#include "search/argument_check.h"
#include "search/step_count.h"

namespace boolsplit {
namespace {

// Holds the rules that turn a fit's options into a verdict, a plan and a time before a search is
// made. The checks share one convention: an empty string means accepted, otherwise the string
// gives the first rule broken, and the C functions turn that into status 0 or 5 plus a text in the
// caller's buffer. The option check, the public size reader and the plan all resolve the term
// sizes through one helper, so they agree on what a short or empty list means. The plan's step
// counts then feed the time estimate, which needs a measured rate as well. Nothing here keeps
// state between calls.
constexpr int32_t kLargestTermSize = 10;

std::string text_of(int64_t v) { return std::to_string(v); }

// The reading of the term-size limits, or why it fails.
std::string size_problem(int32_t max_terms, const int32_t* given, int32_t count, int32_t* out) {
  // This check has to come first: max_terms bounds the loops that fill the fixed array below and
  // the copy at the end.
  const std::string terms = max_terms_problem(max_terms);
  if (!terms.empty()) return terms;
  if (count < 0) return "max_sizes: the count of sizes given must be 0 or more, not " + text_of(count);
  // With count no larger than max_terms, the copy of the given sizes stays within the entries the
  // result uses.
  if (count > max_terms) {
    return "max_sizes lists " + text_of(count) + " sizes but max_terms is " + text_of(max_terms);
  }
  if (count > 0 && given == nullptr) return "max_sizes: no sizes given";
  int32_t sizes[BOOLSPLIT_MAX_SHAPE];
  // With no sizes given the defaults apply and the list is never read, so it may be NULL here.
  if (count == 0) {
    sizes[0] = BOOLSPLIT_DEFAULT_FIRST_SIZE;
    for (int32_t i = 1; i < max_terms; ++i) sizes[i] = BOOLSPLIT_DEFAULT_OTHER_SIZE;
  } else {
    // Sizes 3, 2 with max_terms 4 read as 3, 2, 2, 2. Repeating the last value keeps the list from
    // increasing, so the filled entries need no check of their own.
    for (int32_t i = 0; i < count; ++i) {
      if (given[i] < 1 || given[i] > kLargestTermSize) {
        return "max_sizes: every size must be from 1 to " + text_of(kLargestTermSize) +
               " (size " + text_of(i + 1) + " is " + text_of(given[i]) + ")";
      }
      // Equal neighbours pass: 3, 2, 2 is accepted, while 2, 3 is refused at the second size.
      if (i > 0 && given[i] > given[i - 1]) {
        return "max_sizes must not increase from one term to the next (" +
               text_of(given[i - 1]) + " then " + text_of(given[i]) + ")";
      }
      sizes[i] = given[i];
    }
    // One value, or a short list, stands for every later term too.
    for (int32_t i = count; i < max_terms; ++i) sizes[i] = sizes[count - 1];
  }
  // Reached only on success, so a refusal leaves out as it was. Exactly max_terms entries are
  // written, and later ones keep their old contents.
  if (out != nullptr) std::memcpy(out, sizes, sizeof(int32_t) * static_cast<size_t>(max_terms));
  return "";
}

}  // namespace

// Writes nothing without a buffer or with a size of 0 or less. Otherwise the text is cut to fit
// and always terminated: "options" into 5 bytes becomes "opti".
void copy_text(const std::string& from, char* text, int32_t size) {
  if (text == nullptr || size <= 0) return;
  // The text goes in as an argument, not as the format, because it can quote a predictor's name
  // and a percent sign there would be read as a conversion.
  std::snprintf(text, static_cast<size_t>(size), "%s", from.c_str());
}

// Returns a name unchanged if it is made of ASCII letters, digits, underscores and dots and is not
// one of the five reserved words; any other name is put in double quotes with escapes. The
// reserved words match in capitals only, so and stays bare while AND is quoted. An empty name
// becomes a pair of quotes.
std::string shown_name(const std::string& name) {
  bool plain = !name.empty() && name != "AND" && name != "OR" && name != "NOT" &&
               name != "FALSE" && name != "TRUE";
  for (unsigned char c : name) {
    plain = plain && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                      (c >= 'A' && c <= 'Z') || c == '_' || c == '.');
  }
  if (plain) return name;
  std::string out = "\"";
  // The unsigned type matters: as negative chars, bytes from 0x80 up would pass the test for
  // control characters below. As it is they are copied unchanged, which keeps UTF-8 names
  // readable.
  for (unsigned char c : name) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", c);
          out += code;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Returns the first problem found, or an empty string. When sizes is given it needs room for
// BOOLSPLIT_MAX_SHAPE entries, is written only on success, and has meaning only in its first
// max_terms entries. Negative min_group and min_events are not refused, since the fit reads them
// as a request for its automatic floors.
std::string option_problem(int32_t nv, const boolsplit_fit_options* o, int32_t* sizes) {
  if (o == nullptr) return "no options given";
  if (o->survival != 0 && o->survival != 1) {
    return "survival must be 0 (regression) or 1 (survival), not " + text_of(o->survival);
  }
  if (nv < 1) return "the data need at least 1 predictor, not " + text_of(nv);
  int32_t read[BOOLSPLIT_MAX_SHAPE];
  std::string problem = size_problem(o->max_terms, o->max_sizes, o->max_sizes_count, read);
  if (!problem.empty()) return problem;
  problem = penalty_problem(o->penalty);
  if (problem.empty()) problem = balance_problem(o->balance);
  if (!problem.empty()) return problem;
  if (o->threads < 0) {
    return "threads must be 0 (one thread per core) or more, not " + text_of(o->threads);
  }
  if (o->size < BOOLSPLIT_FIT_SIZE_CV || o->size > BOOLSPLIT_MAX_MODEL) {
    return "size must be 0 (the search's choice), -1 (the cross-validation's choice) or from 1 "
           "to " + text_of(BOOLSPLIT_MAX_MODEL) + ", not " + text_of(o->size);
  }
  // The run with folds is what picks this size; without folds the fit would have no model to
  // report.
  if (o->size == BOOLSPLIT_FIT_SIZE_CV && o->folds == 0) {
    return "size -1 (the cross-validation's choice) needs folds (2 or more)";
  }
  if (o->permutations < 0 || o->permutations > BOOLSPLIT_MAX_PERMUTATIONS) {
    return "permutations must be from 0 to " + text_of(BOOLSPLIT_MAX_PERMUTATIONS) + ", not " +
           text_of(o->permutations);
  }
  // A single fold is refused by name because it lies inside the range but would leave no rows to
  // train on.
  if (o->folds < 0 || o->folds == 1 || o->folds > BOOLSPLIT_MAX_FOLDS) {
    return "folds must be 0 (no cross-validation) or from 2 to " + text_of(BOOLSPLIT_MAX_FOLDS) +
           ", not " + text_of(o->folds);
  }
  if (o->bootstrap < 0 || o->bootstrap > BOOLSPLIT_MAX_BOOTSTRAP) {
    return "bootstrap must be from 0 to " + text_of(BOOLSPLIT_MAX_BOOTSTRAP) + ", not " +
           text_of(o->bootstrap);
  }
  if (o->weights_as_copies != 0 && o->weights_as_copies != 1) {
    return "weights_as_copies must be 0 or 1, not " + text_of(o->weights_as_copies);
  }
  if (o->cv_criterion != BOOLSPLIT_CV_SCORE && o->cv_criterion != BOOLSPLIT_CV_GAIN) {
    return "cv_criterion must be 0 (the held-out score) or 1 (the held-out gain), not " +
           text_of(o->cv_criterion);
  }
  if (o->cv_repeats < 0 || o->cv_repeats > BOOLSPLIT_MAX_CV_REPEATS) {
    return "cv_repeats must be from 0 to " + text_of(BOOLSPLIT_MAX_CV_REPEATS) + ", not " +
           text_of(o->cv_repeats);
  }
  if (o->statistic < BOOLSPLIT_STATISTIC_PENALISED || o->statistic > BOOLSPLIT_STATISTIC_CHOSEN) {
    return "statistic must be 0, 1 or 2, not " + text_of(o->statistic);
  }
  // The size is checked only for the statistic that uses it, so the 0 left by the defaults passes
  // with the other statistics.
  if (o->statistic == BOOLSPLIT_STATISTIC_SIZE &&
      (o->statistic_size < 1 || o->statistic_size > BOOLSPLIT_MAX_MODEL)) {
    return "statistic_size must be from 1 to " + text_of(BOOLSPLIT_MAX_MODEL) + ", not " +
           text_of(o->statistic_size);
  }
  // Comes last because it needs the sizes already resolved in read and nv known to be at least 1.
  problem = argument_problem(0, nv, nullptr, o->max_terms, read);
  if (!problem.empty()) {
    return "too many predictors for the term sizes: " + problem +
           " (give smaller max_sizes or fewer predictors)";
  }
  if (sizes != nullptr) std::memcpy(sizes, read, sizeof read);
  return "";
}

}  // namespace boolsplit

extern "C" {

BOOLSPLIT_API const char* boolsplit_version(void) { return BOOLSPLIT_VERSION; }

// Lets a caller with its own declarations of these structs compare its sizes with the library's.
// The name must match exactly; NULL or an unknown name gives 0, which no struct can have as its
// size. A struct missing from the table reads as unknown, so a new one needs an entry.
BOOLSPLIT_API size_t boolsplit_struct_size(const char* name) {
  if (name == nullptr) return 0;
  struct Entry {
    const char* name;
    size_t size;
  };
  static const Entry kSizes[] = {
      {"boolsplit_fit_data", sizeof(boolsplit_fit_data)},
      {"boolsplit_fit_options", sizeof(boolsplit_fit_options)},
      {"boolsplit_fit_summary", sizeof(boolsplit_fit_summary)},
      {"boolsplit_fit_model", sizeof(boolsplit_fit_model)},
      {"boolsplit_plan", sizeof(boolsplit_plan)},
      {"boolsplit_estimate", sizeof(boolsplit_estimate)},
      {"boolsplit_response", sizeof(boolsplit_response)},
      {"boolsplit_group", sizeof(boolsplit_group)},
      {"boolsplit_groups", sizeof(boolsplit_groups)},
      {"boolsplit_data", sizeof(boolsplit_data)},
      {"boolsplit_options", sizeof(boolsplit_options)},
      {"boolsplit_summary", sizeof(boolsplit_summary)},
      {"boolsplit_validation_options", sizeof(boolsplit_validation_options)},
      {"boolsplit_validation_summary", sizeof(boolsplit_validation_summary)},
      {"boolsplit_cv_row", sizeof(boolsplit_cv_row)},
      {"boolsplit_size_row", sizeof(boolsplit_size_row)},
      {"boolsplit_partix", sizeof(boolsplit_partix)},
      {"boolsplit_effect", sizeof(boolsplit_effect)},
      {"boolsplit_bootstrap_summary", sizeof(boolsplit_bootstrap_summary)},
  };
  for (const Entry& e : kSizes) {
    if (std::strcmp(e.name, name) == 0) return e.size;
  }
  return 0;
}

// Status 2, a penalty too large for the data, counts as no results, although the fit may still
// make its validation run after it.
BOOLSPLIT_API int32_t boolsplit_status_has_results(int32_t status) {
  return status == 0 || status == 1 || status == 3 || status == 4 ? 1 : 0;
}

// Returns 0 with an empty text, or 5 with the reason and out untouched. On success out receives
// max_terms entries, not just count.
BOOLSPLIT_API int32_t boolsplit_read_max_sizes(int32_t max_terms, const int32_t* given,
                                               int32_t count, int32_t* out, char* text,
                                               int32_t size) {
  int32_t sizes[BOOLSPLIT_MAX_SHAPE];
  const std::string problem = boolsplit::size_problem(max_terms, given, count, sizes);
  boolsplit::copy_text(problem, text, size);
  if (!problem.empty()) return 5;
  if (out != nullptr) std::memcpy(out, sizes, sizeof(int32_t) * static_cast<size_t>(max_terms));
  return 0;
}

BOOLSPLIT_API void boolsplit_fit_options_default(boolsplit_fit_options* options) {
  if (options == nullptr) return;
  // Clearing first leaves the callbacks and the cancel flag unset and the permutations, folds and
  // bootstrap at 0, so those runs are off until asked for.
  std::memset(options, 0, sizeof *options);
  options->max_terms = BOOLSPLIT_DEFAULT_MAX_TERMS;
  // A count of 0 already selects the default sizes; the array filled below shows the same values
  // but is not read until the count is raised.
  options->max_sizes_count = 0;
  options->max_sizes[0] = BOOLSPLIT_DEFAULT_FIRST_SIZE;
  for (int32_t i = 1; i < BOOLSPLIT_MAX_SHAPE; ++i) {
    options->max_sizes[i] = BOOLSPLIT_DEFAULT_OTHER_SIZE;
  }
  // Any negative penalty asks for the automatic one, as the -1 floors below do for theirs.
  options->penalty = -1.0;
  options->balance = 0.0;
  options->threads = 0;
  options->size = BOOLSPLIT_FIT_SIZE_CHOSEN;
  options->seed = 1;
  options->min_group = -1;
  options->min_events = -1;
  options->weights_as_copies = 0;
  options->cv_criterion = BOOLSPLIT_CV_GAIN;
  options->cv_repeats = 1;
}

// Sees no data, so a fit can still refuse options accepted here, for example more folds than the
// weights have units.
BOOLSPLIT_API int32_t boolsplit_fit_check_options(int32_t nv, const boolsplit_fit_options* options,
                                                  char* text, int32_t size) {
  const std::string problem = boolsplit::option_problem(nv, options, nullptr);
  boolsplit::copy_text(problem, text, size);
  return problem.empty() ? 0 : 5;
}

// Returns 0 only for a NULL pointer. Sizes or an nv that cannot be planned still return 1, with
// all counts at 0. Other options are not checked.
BOOLSPLIT_API int32_t boolsplit_fit_plan(int32_t nv, const boolsplit_fit_options* options,
                                         boolsplit_plan* plan) {
  if (options == nullptr || plan == nullptr) return 0;
  *plan = boolsplit_plan{0.0, 0.0, 0.0, 0.0, 1};
  int32_t sizes[BOOLSPLIT_MAX_SHAPE];
  // The order matters: sizes is filled only when its reading succeeds, and the counting below
  // relies on that. The limit on nv keeps nv plus the row padding within 32 bits.
  if (!boolsplit::size_problem(options->max_terms, options->max_sizes, options->max_sizes_count,
                               sizes).empty() ||
      nv < 1 || nv > boolsplit::kInt32Max - BOOLSPLIT_ROW_PAD) {
    return 1;
  }
  // the counts the search's progress calls report (search/step_count.h)
  const boolsplit::StepCount first = boolsplit::count_step(options->max_terms, sizes, nv, false);
  const boolsplit::StepCount later = boolsplit::count_step(options->max_terms, sizes, nv, true);
  plan->first_step_sets = static_cast<double>(first.candidates);
  plan->first_step_scorings = static_cast<double>(first.passes);
  plan->later_step_sets = static_cast<double>(later.candidates);
  plan->later_step_scorings = static_cast<double>(later.passes);
  plan->exact = first.exact && later.exact ? 1 : 0;
  return 1;
}

// The rate is per thread and is taken to scale evenly with the threads. The fastest case is the
// first step and one later step, the slowest every step up to BOOLSPLIT_MAX_STEPS. With 100 and
// 300 scorings, 50 passes per second and 2 threads, the fastest is 400 / 100 = 4 seconds.
BOOLSPLIT_API void boolsplit_plan_seconds(const boolsplit_plan* plan, double passes_per_second,
                                          int32_t threads, double* fastest, double* slowest) {
  double low = 0.0, high = 0.0;
  // A missing plan or a rate that is zero, negative or not finite gives 0 for both times, which
  // also avoids the division; an estimate that timed no passes arrives here with rate 0.
  if (plan != nullptr && std::isfinite(passes_per_second) && passes_per_second > 0.0) {
    const double rate = passes_per_second * boolsplit_search_threads(threads);
    low = (plan->first_step_scorings + plan->later_step_scorings) / rate;
    high = (plan->first_step_scorings + (BOOLSPLIT_MAX_STEPS - 1) * plan->later_step_scorings) /
           rate;
  }
  if (fastest != nullptr) *fastest = low;
  if (slowest != nullptr) *slowest = high;
}

}  // extern "C"
