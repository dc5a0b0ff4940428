// Column selection and validation.
//
// Inputs: a CsvTable (rows x columns fields) and the ColumnRoles.
// Returns: SearchData with x (n x nv bytes), the response (n), the events
// (n, survival) and wt (n) filled and checked.
// Work: a name-to-column map of the header.
#include "column_selection.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "boolsplit_model.h"
#include "input_error.h"

namespace boolsplit_cli {
namespace {

// Bounds the rows, each weight and the sum of the weights, since SearchData keeps n and wt in 32
// bits. It is 64 bits wide so that the row count and the sum are compared before anything is
// narrowed.
constexpr int64_t kInt32Max = 2147483647;

// Returns a view into the caller's text, not a copy, so that text must outlive the result. A field
// of blanks only becomes empty, which is_missing then counts as missing.
std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// The match is exact, so "na" is not missing. NaN is left out on purpose of this list's other
// users: only real_value accepts it, and a weight of NaN is refused.
bool is_missing(std::string_view s) { return s.empty() || s == "NA" || s == "."; }

// 0 or 1 as written by hand or as a logical column (R's write.csv writes
// FALSE and TRUE); -1 for any other text.
int8_t binary_code(std::string_view s) {
  // The text is compared, not its value: "1.0", "01" and "True" all give -1.
  if (s == "0" || s == "FALSE" || s == "false") return 0;
  if (s == "1" || s == "TRUE" || s == "true") return 1;
  return -1;
}

// Digits, an optional point and fraction, an optional exponent, with an
// optional sign: "12", "-0.5", ".5", "3.", "1e-3". Not hexadecimal, not
// "inf" or "nan", no spaces inside.
bool decimal_form(std::string_view s) {
  size_t i = 0;
  // Moves the shared position i past a run of digits and returns the run's length, so that the
  // caller can tell an empty run.
  const auto digits = [&]() {
    const size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i - from;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // The digits on both sides of the point are counted together, so ".5" and "3." pass while "."
  // and "+" fail.
  if (mantissa == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Text left over refuses the field: "0x10" stops at the x and "12 3" at the space.
  return i == s.size();
}

enum class Number { ok, not_decimal, too_large };

// A decimal number as a double; too_large when it is beyond what a double
// holds (the callers' own limits are smaller still).
Number parse_number(std::string_view s, double& out) {
  // The form is checked first because strtod alone would accept "inf" and "0x10" and would stop
  // without complaint at trailing text.
  if (!decimal_form(s)) return Number::not_decimal;
  const std::string copy(s);
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // otherwise be taken for this number's.
  errno = 0;
  out = std::strtod(copy.c_str(), nullptr);
  // ERANGE may also be set for values too close to zero. The size test tells the two apart:
  // "1e400" comes back as infinity and is too large, while "1e-400" comes back as zero or nearly
  // so and is accepted.
  if (errno == ERANGE && std::fabs(out) > 1.0) return Number::too_large;
  return Number::ok;
}

// Turns names into column positions, then fields into checked values. The constructor indexes the
// header; run() claims the response, event and weight columns, picks the predictors from what is
// left, and converts. One object serves one run: claimed_ is not cleared, so a second run would
// find its own claims and throw.
class Converter {
 public:
  Converter(const CsvTable& table, const ColumnRoles& roles) : table_(table), roles_(roles) {
    for (int64_t c = 0; c < table.columns(); ++c) index_[table.header()[static_cast<size_t>(c)]] = c;
  }

  SearchData run() {
    SearchData d;
    d.file = table_.file();
    d.mode = roles_.response.empty() ? Mode::survival : Mode::regression;
    const int64_t response = column(d.mode == Mode::regression ? roles_.response : roles_.time,
                                    d.mode == Mode::regression ? "--response" : "--time");
    const int64_t event = d.mode == Mode::survival ? column(roles_.event, "--event") : -1;
    const int64_t weight = roles_.weight.empty() ? -1 : column(roles_.weight, "--weight");
    // The claims must come before predictor_columns, which leaves claimed columns out of the
    // default list and refuses them in an explicit one.
    claim(response, d.mode == Mode::regression ? "--response" : "--time");
    if (event >= 0) claim(event, "--event");
    if (weight >= 0) claim(weight, "--weight");
    const std::vector<int64_t> predictors = predictor_columns();

    if (table_.rows() > kInt32Max) throw UsageError("the file has more rows than 2147483647");
    d.n = static_cast<int32_t>(table_.rows());
    d.nv = static_cast<int32_t>(predictors.size());
    d.response_name = name(response);
    if (event >= 0) d.event_name = name(event);
    if (weight >= 0) d.weight_name = name(weight);
    for (auto c : predictors) d.predictors.push_back(name(c));

    const size_t n = static_cast<size_t>(d.n);
    d.x.assign(n * predictors.size(), 0);
    d.response.assign(n, 0.0);
    if (event >= 0) d.event.assign(n, 0.0);
    // Without a weight column every weight stays 1 and the sum equals n, already held to the limit
    // above. The check on the sum can therefore only fail when there is a weight column to name.
    d.wt.assign(n, 1);
    d.response_column = response;
    // The matrix is filled column by column: with n = 100, row 3 of predictor 2 (both from 0) goes
    // to x[203]. All predictors are converted before any response, so a bad predictor is reported
    // ahead of a bad response in an earlier row.
    for (size_t j = 0; j < predictors.size(); ++j) {
      for (size_t i = 0; i < n; ++i) d.x[j * n + i] = predictor_value(i, predictors[j]);
    }
    int64_t total_weight = 0;
    for (size_t i = 0; i < n; ++i) {
      d.response[i] = real_value(i, response, d.mode == Mode::regression ? "response" : "time");
      if (event >= 0) d.event[i] = event_value(i, event);
      if (weight >= 0) d.wt[i] = weight_value(i, weight);
      total_weight += d.wt[i];
      // Checked after every row, so the 64-bit sum cannot overflow and the message names the row
      // that crosses the limit: weights 2000000000 and 200000000 fail at the second.
      if (total_weight > kInt32Max) {
        throw InputError(place(i, weight),
                         "the weights add up to more than 2147483647 from this row on "
                         "(the library counts weights in 32 bits)");
      }
    }
    return d;
  }

 private:
  const std::string& name(int64_t c) const { return table_.header()[static_cast<size_t>(c)]; }

  // Columns count from 0 in this class and from 1 in a FilePlace, hence c + 1; a c of -1 gives
  // column 0 and no name.
  FilePlace place(size_t row, int64_t c) const {
    const auto r = static_cast<int64_t>(row);
    return {table_.file(), table_.line_of_row(r), c + 1, c >= 0 ? name(c) : ""};
  }

  // The header's names, the first kListed of them.
  std::string column_list() const {
    constexpr size_t kListed = 20;
    const auto& header = table_.header();
    std::string s;
    for (size_t c = 0; c < header.size() && c < kListed; ++c) {
      s += (s.empty() ? "" : ", ") + plain_excerpt(header[c]);
    }
    if (header.size() > kListed) s += " and " + std::to_string(header.size() - kListed) + " more";
    return s;
  }

  int64_t column(const std::string& wanted, const char* option) const {
    const auto it = index_.find(wanted);
    if (it == index_.end()) {
      throw InputError({table_.file(), 1, 0, ""},
                       std::string("no column named ") + excerpt(wanted) + " (given to " + option +
                           "); the columns are: " + column_list());
    }
    return it->second;
  }

  // A column may play one part only.
  void claim(int64_t c, const char* option) {
    // emplace leaves an existing entry alone, so on a clash it->second is still the first option
    // and `option` the second. Only the pointer is stored, so callers must pass text that outlives
    // the object, such as a literal.
    auto [it, fresh] = claimed_.emplace(c, option);
    if (!fresh) {
      throw UsageError("column " + excerpt(name(c)) + " is given to both " + it->second + " and " +
                       option);
    }
  }

  // Without a list, the unclaimed columns are taken in file order; with one, the list's order is
  // kept. That order becomes the order of the matrix columns and of the predictors' names.
  std::vector<int64_t> predictor_columns() {
    std::vector<int64_t> cols;
    if (roles_.predictors.empty()) {
      for (int64_t c = 0; c < table_.columns(); ++c) {
        if (claimed_.count(c) == 0) cols.push_back(c);
      }
    } else {
      std::set<int64_t> listed;
      for (const auto& p : roles_.predictors) {
        const int64_t c = column(p, "--predictors");
        if (!listed.insert(c).second) {
          throw UsageError("predictor " + excerpt(p) + " is listed twice in --predictors");
        }
        const auto it = claimed_.find(c);
        if (it != claimed_.end()) {
          throw UsageError("column " + excerpt(p) + " is given to " + it->second +
                           " and cannot also be a predictor");
        }
        cols.push_back(c);
      }
    }
    if (cols.empty()) throw UsageError("no predictor columns are left to search over");
    return cols;
  }

  int8_t predictor_value(size_t row, int64_t c) const {
    const auto s = table_.field(static_cast<int64_t>(row), c);
    // Tests whether a code is present, not its value, so 0 and -1 (missing) are both accepted.
    if (const auto code = predictor_code(s)) return *code;
    throw InputError(place(row, c),
                     "predictor value " + excerpt(trimmed(s)) + " is not " + kPredictorValues);
  }

  // NaN for a missing value (empty, NA, . or NaN).
  double real_value(size_t row, int64_t c, const char* what) const {
    const auto s = trimmed(table_.field(static_cast<int64_t>(row), c));
    // Must come before parse_number, which refuses "nan" and empty text. A missing response is
    // stored, not refused.
    if (is_missing(s) || s == "NaN" || s == "nan") return NAN;
    double v = 0.0;
    const Number form = parse_number(s, v);
    if (form == Number::not_decimal) {
      throw InputError(place(row, c), std::string(what) + " " + excerpt(s) +
                                          " is not a decimal number");
    }
    if (form == Number::too_large) {
      throw InputError(place(row, c), std::string(what) + " " + excerpt(s) +
                                          " is beyond the range of 64-bit floats");
    }
    return v;
  }

  int32_t event_value(size_t row, int64_t c) const {
    const auto s = trimmed(table_.field(static_cast<int64_t>(row), c));
    if (const int8_t b = binary_code(s); b >= 0) return b;
    if (is_missing(s)) throw InputError(place(row, c), "the event indicator is missing");
    throw InputError(place(row, c), "event value " + excerpt(s) + " is not 0 or 1");
  }

  int32_t weight_value(size_t row, int64_t c) const {
    const auto s = trimmed(table_.field(static_cast<int64_t>(row), c));
    if (is_missing(s)) throw InputError(place(row, c), "the weight is missing");
    double v = 0.0;
    const Number form = parse_number(s, v);
    if (form == Number::not_decimal) {
      throw InputError(place(row, c), "weight " + excerpt(s) + " is not a decimal number");
    }
    // An infinity with the sign kept lets the checks below choose the message: "-1e999" is
    // negative, while "1e999" equals its own floor and is reported as above 2147483647.
    if (form == Number::too_large) v = std::copysign(HUGE_VAL, v);
    if (v < 0.0) throw InputError(place(row, c), "weight " + excerpt(s) + " is negative");
    // The value is tested, not the spelling, so "3.0" and "1e3" are valid weights and "2.5" is
    // not. Zero passes too.
    if (v != std::floor(v)) {
      throw InputError(place(row, c), "weight " + excerpt(s) + " is not a whole number");
    }
    // A double holds 2147483647 exactly, so the comparison is exact. It must precede the cast,
    // which is undefined for values outside 32 bits.
    if (v > static_cast<double>(kInt32Max)) {
      throw InputError(place(row, c), "weight " + excerpt(s) + " is above 2147483647");
    }
    return static_cast<int32_t>(v);
  }

  const CsvTable& table_;
  const ColumnRoles& roles_;
  std::map<std::string, int64_t> index_;
  std::map<int64_t, const char*> claimed_;
};

}  // namespace

// The two uses of -1 must not be mixed: from binary_code it means "no match", from here it means
// "missing". Unreadable text gives nullopt instead.
std::optional<int8_t> predictor_code(std::string_view field) {
  const auto s = trimmed(field);
  if (const int8_t b = binary_code(s); b >= 0) return b;
  if (is_missing(s)) return -1;
  return std::nullopt;
}

SearchData select_columns(const CsvTable& table, const ColumnRoles& roles) {
  return Converter(table, roles).run();
}

// Returns without throwing when the status is another one or no row is named, so the caller still
// has to report the refusal itself.
void locate_refused_response(const CsvTable& table, const SearchData& d, int32_t input_status) {
  if (input_status != BOOLSPLIT_INPUT_NEGATIVE_TIME && input_status != BOOLSPLIT_INPUT_NOT_FINITE) {
    return;
  }
  // The library's own check again, for the row it stopped at.
  const bool survival = d.mode == Mode::survival;
  // SearchData holds the events as doubles, while this call takes 32-bit integers; the values are
  // 0 or 1, so the copy loses nothing.
  std::vector<int32_t> events;
  if (survival) events.assign(d.event.begin(), d.event.end());
  std::vector<float> unused(d.response.size());
  boolsplit_response info{};
  boolsplit_prepare_response(d.n, d.response.data(), d.wt.data(), survival ? events.data() : nullptr,
                             survival ? 1 : 0, unused.data(), &info);
  // Only first_bad is used from this second call; the prepared values in `unused` are dropped.
  if (info.first_bad < 0 || info.first_bad >= d.n) return;
  const auto row = static_cast<int64_t>(info.first_bad);
  // Read again from the table so that the message quotes the field as written, not the parsed
  // double. The row number fits both, as SearchData keeps every table row in order.
  const std::string field(trimmed(table.field(row, d.response_column)));
  const std::string& name = table.header()[static_cast<size_t>(d.response_column)];
  throw InputError({table.file(), table.line_of_row(row), d.response_column + 1, name},
                   std::string(boolsplit_input_text(input_status)) + ": " + excerpt(field));
}

}  // namespace boolsplit_cli
