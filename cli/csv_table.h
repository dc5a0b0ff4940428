// A CSV file held in memory: the header names and every field of every data
// record, with the line on which each record starts (for messages).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace boolsplit_cli {

class CsvTable {
 public:
  const std::string& file() const { return file_; }
  const std::vector<std::string>& header() const { return header_; }
  int64_t columns() const { return static_cast<int64_t>(header_.size()); }
  int64_t rows() const { return static_cast<int64_t>(row_lines_.size()); }
  // Field of data record r (0-based) in column c (0-based), quotes removed.
  std::string_view field(int64_t r, int64_t c) const;
  // Line of the file on which data record r starts (1-based).
  int64_t line_of_row(int64_t r) const { return row_lines_[static_cast<size_t>(r)]; }

 private:
  friend class CsvBuilder;
  std::string file_;
  std::vector<std::string> header_;
  std::string text_;               // every field's characters, one after another
  std::vector<uint64_t> ends_;     // end of each field in text_, record by record
  std::vector<int64_t> row_lines_;
};

// Reads a comma-separated file with a header row: RFC 4180 quoting (fields
// in double quotes may hold commas, line breaks and doubled quotes), LF or
// CRLF line ends, an optional UTF-8 byte-order mark, blank lines after the
// header skipped (a blank line before it is refused: the first data row
// would otherwise be taken for the header).
// Unquoted fields and header names are trimmed of spaces and tabs.
// Throws InputError naming the file, line and column on: a file that cannot
// be read, an empty file, a header without data records, an empty or
// duplicate column name, a record with more or fewer fields than the
// header, an unterminated quote or text after a closing quote.
// The path "-" reads standard input (named "standard input" in messages).
constexpr const char* kStandardInput = "-";
CsvTable read_csv(const std::string& path);

// The whole text of a file ("-": standard input), with the messages of
// read_csv for a file that cannot be read.
std::string read_file(const std::string& path);

// The same, from text already in memory (path is used in messages).
CsvTable parse_csv(const std::string& path, std::string_view text);

}  // namespace boolsplit_cli
