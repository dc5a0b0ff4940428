// Reports of the bootstrap.
//
// Inputs: a ResultView with a completed bootstrap (its summary, the
// predictors' counts and the term table, all the library's).
// Returns: the text section, or the JSON object.
// Work: the predictors put in order of their counts; shares of B.
#include "bootstrap_report.h"

#include <algorithm>
#include <numeric>

#include "number_format.h"

namespace boolsplit_cli {
namespace {

using Json = nlohmann::ordered_json;

// Rows of the term table the text shows (the JSON has every row).
constexpr size_t kTermsShown = 10;

// A total of zero or less gives 0.0 instead of a division by zero, so no NaN reaches the text or
// the JSON. The cast keeps the division from truncating: 37 of 200 gives 0.185, not 0.
double share(int32_t count, int32_t of) { return of > 0 ? static_cast<double>(count) / of : 0.0; }

std::string percent(int32_t count, int32_t of) {
  return format_number(100.0 * share(count, of), 3) + " %";
}

}  // namespace

// Sorts positions instead of counts, so a caller can use each result to look up both the count and
// the name. Counts {3, 7, 0, 7} give {1, 3, 0, 2}; predictors with a count of 0 stay in the
// result, at its end.
std::vector<int32_t> predictors_by_count(const ResultView& r) {
  std::vector<int32_t> order(r.predictor_counts.size());
  std::iota(order.begin(), order.end(), 0);
  // Stability is what keeps equal counts in the data's order. The comparison must stay strict:
  // with >= two equal counts would each come before the other, which the sort does not allow.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return r.predictor_counts[static_cast<size_t>(a)] > r.predictor_counts[static_cast<size_t>(b)];
  });
  return order;
}

std::vector<ResultView::BootstrapTerm> shown_terms(const ResultView& r, size_t most) {
  std::vector<ResultView::BootstrapTerm> out;
  for (size_t k = 0; k < r.bootstrap_terms.size(); ++k) {
    // The loop runs over the whole table because a reported term may stand anywhere in it, so the
    // result can be longer than `most`: with most = 10 and reported terms at positions 4 and 12,
    // 11 rows come back.
    if (k < most || r.bootstrap_terms[k].reported) out.push_back(r.bootstrap_terms[k]);
  }
  return out;
}

std::string bootstrap_text(const ResultView& r) {
  if (!r.bootstrapped) return "";
  const boolsplit_bootstrap_summary& b = r.bootstrap;
  const int32_t B = b.resamples;
  std::string s = "Bootstrap (" + format_count(B) + " resamples of the " + format_count(b.units) +
                  " units, seed " + std::to_string(b.seed) + "; each resample's model by the rule "
                  "of the reported one):\n";
  s += "  same expression:   " + format_count(b.same_expression) + " of " + format_count(B) +
       " (" + percent(b.same_expression, B) + ")\n";
  s += "  with a model:      " + format_count(b.with_model) + " of " + format_count(B);
  std::string sizes;
  // Starts at 1 because size 0 counts the resamples without a model, which the JSON gives as
  // without_model. The upper bound is included, so size_count needs BOOLSPLIT_MAX_MODEL + 1
  // entries.
  for (int32_t size = 1; size <= BOOLSPLIT_MAX_MODEL; ++size) {
    if (b.size_count[size] == 0) continue;
    sizes += (sizes.empty() ? "" : ", ") + std::to_string(size) + ": " +
             format_count(b.size_count[size]);
  }
  if (!sizes.empty()) s += "; by size " + sizes;
  s += "\n";
  if (b.penalty_too_large > 0) {
    s += "  penalty too large: " + format_count(b.penalty_too_large) + " resamples\n";
  }
  // The heading is itself a row, so the table has content only when rows.size() is above 1;
  // otherwise "none" is printed.
  std::vector<std::vector<std::string>> rows{{"predictor", "resamples", "share"}};
  for (int32_t p : predictors_by_count(r)) {
    const int32_t count = r.predictor_counts[static_cast<size_t>(p)];
    if (count == 0) continue;
    rows.push_back({boolsplit_fit_name(r.fit, p), format_count(count), percent(count, B)});
  }
  s += "  Predictors in the resamples' models:\n";
  s += rows.size() > 1 ? aligned_table(rows, {18, 10, 8}, {true, false, false}, "    ")
                       : "    none\n";
  // terms and tails must grow together, heading included: the tail at position k is the term's
  // text for row k.
  std::vector<std::vector<std::string>> terms{{"", "resamples", "share"}};
  std::vector<std::string> tails{"  term"};
  for (const ResultView::BootstrapTerm& t : shown_terms(r, kTermsShown)) {
    terms.push_back({t.reported ? "*" : "", format_count(t.count), percent(t.count, B)});
    tails.push_back("  " + t.text);
  }
  if (terms.size() > 1) {
    s += "  Terms of the expression form (* in the reported model)";
    // This wording describes the cut made by shown_terms, so both must use kTermsShown. It also
    // relies on the table arriving with its most frequent terms first, as shown_terms does not
    // sort. With 10 rows or fewer nothing is cut and the phrase is left out.
    if (r.bootstrap_terms.size() > kTermsShown) {
      s += ", the " + std::to_string(kTermsShown) + " most frequent of " +
           std::to_string(r.bootstrap_terms.size()) + " and the reported model's";
    }
    s += ":\n" + aligned_table(terms, {1, 10, 8}, {true, false, false}, "    ", tails);
  }
  s += "Bootstrap:   " + format_count(B) + " searches in " +
       format_number(r.summary.bootstrap_seconds, 3) + " s\n";
  return s;
}

Json bootstrap_json(const ResultView& r) {
  // nullptr converts to a JSON null, not to an empty object.
  if (!r.bootstrapped) return nullptr;
  const boolsplit_bootstrap_summary& b = r.bootstrap;
  Json sizes = Json::array();
  for (int32_t size = 1; size <= BOOLSPLIT_MAX_MODEL; ++size) {
    // A braced list whose elements are all pairs starting with a string becomes a JSON object, so
    // each entry is {"size": ..., "resamples": ...}.
    if (b.size_count[size] > 0) sizes.push_back({{"size", size}, {"resamples", b.size_count[size]}});
  }
  Json predictors = Json::array();
  // Unlike the text, this keeps the data's order and also lists predictors with a count of 0.
  for (size_t p = 0; p < r.predictor_counts.size(); ++p) {
    const int32_t count = r.predictor_counts[p];
    predictors.push_back({{"name", boolsplit_fit_name(r.fit, static_cast<int32_t>(p))},
                          {"resamples", count},
                          {"share", share(count, b.resamples)}});
  }
  Json terms = Json::array();
  for (const auto& t : r.bootstrap_terms) {
    std::vector<std::string> names;
    for (int32_t m : t.members) names.push_back(boolsplit_fit_name(r.fit, m));
    terms.push_back({{"term", names},
                     {"text", t.text},
                     {"resamples", t.count},
                     {"share", share(t.count, b.resamples)},
                     {"reported", t.reported}});
  }
  // ordered_json keeps the order of insertion, so reordering these pairs reorders the output.
  return {{"resamples", b.resamples},
          {"seed", b.seed},
          {"units", b.units},
          {"with_model", b.with_model},
          {"without_model", b.size_count[0]},
          {"same_expression", b.same_expression},
          {"same_expression_share", share(b.same_expression, b.resamples)},
          {"penalty_too_large", b.penalty_too_large},
          {"sizes", std::move(sizes)},
          {"predictors", std::move(predictors)},
          {"terms", std::move(terms)},
          {"seconds", r.summary.bootstrap_seconds}};
}

}  // namespace boolsplit_cli
