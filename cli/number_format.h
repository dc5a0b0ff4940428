// Numbers written for people: significant digits without trailing noise,
// and counts with thousands separators.
#pragma once

#include <cstdint>
#include <string>

namespace boolsplit_cli {

// v with `digits` significant digits, in fixed notation for ordinary
// magnitudes; trailing zeros are dropped unless keep_zeros (for columns).
std::string format_number(double v, int digits = 6, bool keep_zeros = false);

// 1234567 -> "1,234,567".
std::string format_count(long double v);

// Pads s on the left (right_align) or right to width characters.
std::string pad(const std::string& s, size_t width, bool right_align = true);

}  // namespace boolsplit_cli
