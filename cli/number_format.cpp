// Number formatting for the text report and the plot.
//
// Inputs: a value and a width or precision. Returns: the text. Work: none.
#include "number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace boolsplit_cli {

std::string format_number(double v, int digits, bool keep_zeros) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[64];
  const double magnitude = std::fabs(v);
  // Zero is kept out because it would pass the < 1e-4 test, yet belongs in fixed notation. %g
  // drops trailing zeros by itself, so keep_zeros has no effect on this path.
  if (magnitude != 0.0 && (magnitude >= 1e15 || magnitude < 1e-4)) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
  }
  // Fixed notation with as many decimals as the significant digits allow.
  const int int_digits = magnitude >= 1.0 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 1;
  int decimals = digits - int_digits;
  if (magnitude < 1.0 && magnitude > 0.0) {
    // With 6 digits, 0.00123 has a log10 floor of -3, giving 8 decimals: 0.00123000, the leading
    // zeros not counted as significant.
    decimals = digits - static_cast<int>(std::floor(std::log10(magnitude))) - 1;
  }
  // 1234567 with 6 digits gives -1 here, and printf treats a negative precision as absent, which
  // would print six decimals.
  if (decimals < 0) decimals = 0;
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  // Without a decimal point the zeros are part of the number: 100 must not become 1.
  if (!keep_zeros && s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

std::string format_count(long double v) {
  // Written as a negated comparison so that NaN, which compares false, also leaves here.
  if (!(v < 1e30L)) return format_number(static_cast<double>(v), 3);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0Lf", v);
  std::string digits = buf, out;
  const size_t lead = (digits[0] == '-') ? 1 : 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    out.push_back(digits[i]);
    const size_t left = digits.size() - 1 - i;
    // For 1234567, commas follow the 1 (left 6) and the 4 (left 3). The lead test prevents
    // "-,123".
    if (i >= lead && left > 0 && left % 3 == 0) out.push_back(',');
  }
  return out;
}

std::string pad(const std::string& s, size_t width, bool right_align) {
  // Longer text is returned uncut; this also keeps the unsigned subtraction below from wrapping.
  if (s.size() >= width) return s;
  const std::string fill(width - s.size(), ' ');
  return right_align ? fill + s : s + fill;
}

std::string aligned_table(const std::vector<std::vector<std::string>>& rows,
                          const std::vector<size_t>& widths, const std::vector<bool>& left,
                          const std::string& indent, const std::vector<std::string>& tails) {
  std::vector<size_t> w = widths;
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size() && c < w.size(); ++c) {
      // Cells past the end of widths are ignored here and when printing; left needs an entry for
      // each column reached.
      w[c] = std::max(w[c], row[c].size() + (left[c] ? 0 : 2));
    }
  }
  std::string out;
  for (size_t r = 0; r < rows.size(); ++r) {
    out += indent;
    for (size_t c = 0; c < rows[r].size() && c < w.size(); ++c) out += pad(rows[r][c], w[c], !left[c]);
    out += (r < tails.size() ? tails[r] : "") + "\n";
  }
  return out;
}

}  // namespace boolsplit_cli
