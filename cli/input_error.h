// The two kinds of problem the tool reports with exit status 2: a fault in
// the data file (with the place it was found) and a fault in the command
// line or the settings. Both carry a finished, readable message.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace boolsplit_cli {

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t utf8_length(std::string_view s, size_t i);

// Text from the input (a name, a value, a path) as the tool prints it
// anywhere: a line break, a carriage return and a tab as \n, \r, \t, any
// other control byte (NUL among them) and each byte of invalid UTF-8 as
// \xNN, and characters that do not show (C1 controls, the no-break space,
// zero-width characters, direction marks, the byte-order mark...) as \uNNNN
// (\UNNNNNNNN beyond U+FFFF); everything else as it is.
std::string printable(std::string_view text);

// A piece of the input fit to stand in a message: in double quotes, at most
// kExcerptLength characters (longer text is cut and its length in bytes
// given), in its printable form.
constexpr size_t kExcerptLength = 40;
std::string excerpt(std::string_view text);

// Where in a CSV file a problem lies; line and column count from 1, and 0
// means "not about one line" or "not about one column".
struct FilePlace {
  std::string file;
  int64_t line = 0;
  int64_t column = 0;
  std::string column_name;  // the header name of that column, when known
};

// The same without the quotes (for names that stand in parentheses).
std::string plain_excerpt(std::string_view text);

class InputError : public std::runtime_error {
 public:
  InputError(const FilePlace& place, const std::string& message)
      : std::runtime_error(describe(place, message)) {}

  // "FILE: line L, column C (NAME): MESSAGE", leaving out what is unknown.
  static std::string describe(const FilePlace& place, const std::string& message) {
    std::string text = printable(place.file);
    if (place.line > 0) text += ": line " + std::to_string(place.line);
    if (place.column > 0) {
      text += place.line > 0 ? ", column " : ": column ";
      text += std::to_string(place.column);
      if (!place.column_name.empty()) text += " (" + plain_excerpt(place.column_name) + ")";
    }
    return text + ": " + message;
  }
};

class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace boolsplit_cli
