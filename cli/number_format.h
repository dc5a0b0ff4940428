// Numbers written for people: significant digits without trailing noise,
// and counts with thousands separators.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace boolsplit_cli {

// v with `digits` significant digits, in fixed notation for ordinary
// magnitudes; trailing zeros are dropped unless keep_zeros (for columns).
std::string format_number(double v, int digits = 6, bool keep_zeros = false);

// 1234567 -> "1,234,567".
std::string format_count(long double v);

// Pads s on the left (right_align) or right to width characters.
std::string pad(const std::string& s, size_t width, bool right_align = true);

// Rows of cells as lines of aligned columns: column c at least widths[c]
// wide and as wide as its longest cell, left-aligned where left[c], else
// right-aligned and 2 wider than its longest cell, so that neighbours never
// touch. Each line starts with `indent`, ends with
// tails[r] (when given) and "\n". A row may have fewer cells than others.
std::string aligned_table(const std::vector<std::vector<std::string>>& rows,
                          const std::vector<size_t>& widths, const std::vector<bool>& left,
                          const std::string& indent, const std::vector<std::string>& tails = {});

}  // namespace boolsplit_cli
