// Excerpts of the input for messages.
//
// Inputs: a piece of text of any length and content. Returns: it, or at
// most kExcerptLength characters of it, printable. Work: none.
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

// The code point of the valid UTF-8 sequence of `len` bytes at s[i].
uint32_t code_point(std::string_view s, size_t i, size_t len) {
  const auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(s[i + k])); };
  if (len == 1) return byte(0);
  uint32_t cp = byte(0) & (0xFFu >> (len + 1));
  for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (byte(k) & 0x3Fu);
  return cp;
}

// Characters that show as nothing, as a blank or not at all, or that turn
// the text around them: C1 controls, the no-break and other odd spaces,
// the soft hyphen, the zero-width characters and joiners, the direction
// marks and embeddings, the byte-order mark, the tag characters.
bool invisible(uint32_t cp) {
  return (cp >= 0x80 && cp <= 0xA0) || cp == 0xAD || cp == 0x34F || cp == 0x61C ||
         cp == 0x115F || cp == 0x1160 || cp == 0x180E || (cp >= 0x2000 && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202F) || (cp >= 0x205F && cp <= 0x206F) || cp == 0x3000 ||
         cp == 0x3164 || cp == 0xFEFF || cp == 0xFFA0 || (cp >= 0xFFF0 && cp <= 0xFFFB) ||
         (cp >= 0xE0000 && cp <= 0xE0FFF);
}

// Appends the character at text[i] in its printable form and returns the
// number of bytes it took.
size_t append_printable(std::string& out, std::string_view text, size_t i) {
  const size_t len = utf8_length(text, i);
  const auto c = static_cast<unsigned char>(text[i]);
  char buf[16];
  if (len == 0 || c < 0x20 || c == 0x7F) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        std::snprintf(buf, sizeof buf, "\\x%02x", c);
        out += buf;
    }
    return 1;
  }
  const uint32_t cp = code_point(text, i, len);
  if (invisible(cp)) {
    std::snprintf(buf, sizeof buf, cp > 0xFFFF ? "\\U%08x" : "\\u%04x", static_cast<unsigned>(cp));
    out += buf;
  } else {
    out.append(text, i, len);
  }
  return len;
}

// The printable form of the first kExcerptLength characters; `rest` is the
// note on what was cut ("" when nothing was).
std::string shown_part(std::string_view text, std::string& rest) {
  std::string out;
  size_t shown = 0, i = 0;
  for (; i < text.size() && shown < kExcerptLength; ++shown) i += append_printable(out, text, i);
  rest = i < text.size() ? "... (" + std::to_string(text.size()) + " bytes)" : "";
  return out;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) i += append_printable(out, text, i);
  return out;
}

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
