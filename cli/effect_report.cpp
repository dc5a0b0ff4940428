// Reports of the effect of the two groups.
//
// Inputs: a ResultView (the fit's whole-data and held-out effects).
// Returns: the text lines, or the JSON objects.
// Work: none: every figure is the library's (boolsplit_fit_effect).
#include "effect_report.h"

#include <cmath>

#include "number_format.h"

namespace boolsplit_cli {
namespace {

using Json = nlohmann::ordered_json;

// Significant digits of an effect and its interval.
constexpr int kDigits = 4;

const char* status_text(int32_t status) {
  switch (status) {
    case BOOLSPLIT_EFFECT_OK:
      return "ok";
    case BOOLSPLIT_EFFECT_TOO_FEW:
      return "too few rows or events in a group to estimate it";
    case BOOLSPLIT_EFFECT_NO_SPREAD:
      return "no spread: both groups are constant, so there is no interval";
    case BOOLSPLIT_EFFECT_UNBOUNDED:
      return "unbounded: one group has no event while the other is at risk, so there is no "
             "interval";
    case BOOLSPLIT_EFFECT_NOT_CONVERGED:
      return "not converged in 100 Newton steps: the last value, no interval";
    default:
      return "unknown status";
  }
}

// "14.89 (95 % CI 13.92 to 15.85; Welch)", or the estimate with the
// status when there is no interval.
std::string estimate_text(const boolsplit_effect& e) {
  const bool ratio = e.kind == BOOLSPLIT_EFFECT_HAZARD_RATIO;
  std::string s = format_number(e.estimate, kDigits);
  if (e.status == BOOLSPLIT_EFFECT_OK) {
    s += " (95 % CI " + format_number(e.lower, kDigits) + " to " + format_number(e.upper, kDigits) +
         (ratio ? "; Cox, Efron ties, Wald" : "; Welch") + ", p " + format_number(e.p_value, 2) + ")";
  } else {
    s += " (" + std::string(status_text(e.status)) + ")";
  }
  return s;
}

Json finite(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

}  // namespace

std::string effect_text(const ResultView& r) {
  boolsplit_effect whole{};
  if (boolsplit_fit_effect(r.fit, BOOLSPLIT_EFFECT_WHOLE_DATA, &whole) != 1) return "";
  const bool ratio = whole.kind == BOOLSPLIT_EFFECT_HAZARD_RATIO;
  std::string s = std::string("  effect:      ") +
                  (ratio ? "hazard ratio of the expression group " : "mean difference ") +
                  estimate_text(whole) + ", not adjusted for the search\n";
  boolsplit_effect held{};
  if (boolsplit_fit_effect(r.fit, BOOLSPLIT_EFFECT_HELD_OUT, &held) == 1) {
    s += "  held out:    " + estimate_text(held) + ", each row grouped by the size-" +
         std::to_string(r.summary.size) + " model of the folds that did not see it\n";
  }
  return s;
}

Json effect_json(const ResultView& r, int32_t which) {
  boolsplit_effect e{};
  if (boolsplit_fit_effect(r.fit, which, &e) != 1) return nullptr;
  const bool ratio = e.kind == BOOLSPLIT_EFFECT_HAZARD_RATIO;
  Json j;
  j["kind"] = ratio ? "hazard ratio" : "mean difference";
  j["status"] = e.status;
  j["status_text"] = status_text(e.status);
  j["adjusted"] = e.adjusted != 0;
  j["estimate"] = finite(e.estimate);
  j["lower"] = finite(e.lower);
  j["upper"] = finite(e.upper);
  j["coefficient"] = finite(e.coefficient);
  j["std_error"] = finite(e.std_error);
  j["statistic"] = finite(e.statistic);
  j["df"] = finite(e.df);
  j["p_value"] = finite(e.p_value);
  j["iterations"] = e.iterations;
  // [expression group, complement group], as the group table lists them
  j["rows"] = {e.rows[1], e.rows[0]};
  j["weight"] = {e.weight[1], e.weight[0]};
  if (ratio) {
    j["events"] = {e.events[1], e.events[0]};
    j["log_likelihood"] = {finite(e.log_likelihood[0]), finite(e.log_likelihood[1])};
  } else {
    j["mean"] = {finite(e.mean[1]), finite(e.mean[0])};
    j["sd"] = {finite(e.sd[1]), finite(e.sd[0])};
  }
  return j;
}

}  // namespace boolsplit_cli
