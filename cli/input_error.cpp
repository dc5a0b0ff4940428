// Excerpts of the input for messages.
//
// Inputs: a piece of text of any length and content. Returns: at most
// kExcerptLength characters of it, printable. Work: none.
#include "input_error.h"

#include <cstdio>

namespace boolsplit_cli {

size_t utf8_length(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return len;
}

namespace {

// The printable form of the first kExcerptLength characters; `rest` is the
// note on what was cut ("" when nothing was).
std::string shown_part(std::string_view text, std::string& rest) {
  std::string out;
  size_t shown = 0, i = 0;
  for (; i < text.size() && shown < kExcerptLength; ++shown) {
    const size_t len = utf8_length(text, i);
    const auto c = static_cast<unsigned char>(text[i]);
    if (len == 0 || c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
      ++i;
      continue;
    }
    out.append(text, i, len);
    i += len;
  }
  rest = i < text.size() ? "... (" + std::to_string(text.size()) + " bytes)" : "";
  return out;
}

}  // namespace

std::string plain_excerpt(std::string_view text) {
  std::string rest;
  const std::string shown = shown_part(text, rest);
  return shown + rest;
}

std::string excerpt(std::string_view text) {
  std::string rest;
  const std::string shown = shown_part(text, rest);
  return "\"" + shown + "\"" + rest;
}

}  // namespace boolsplit_cli
