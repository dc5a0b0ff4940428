// CSV reading.
//
// Inputs: the path of a file (or its text and a name for messages).
// Returns: a CsvTable with the header names and all data fields.
// Work: the file's text once, the table's own buffers; nothing else.
#include "csv_table.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "input_error.h"

namespace boolsplit_cli {

std::string_view CsvTable::field(int64_t r, int64_t c) const {
  // Fields are numbered row by row. With 3 columns, row 1 and column 2 give k = 5, whose text runs
  // from ends_[4] to ends_[5]. The caller keeps r and c in range, and the view lasts only as long
  // as the table's text.
  const size_t k = static_cast<size_t>(r * columns() + c);
  const size_t begin = k == 0 ? 0 : static_cast<size_t>(ends_[k - 1]);
  return std::string_view(text_).substr(begin, static_cast<size_t>(ends_[k]) - begin);
}

// Fills a CsvTable record by record while the parser walks the text.
class CsvBuilder {
 public:
  explicit CsvBuilder(const std::string& path) { table_.file_ = path; }

  void add_field(std::string_view value, bool quoted, int64_t line, int64_t column) {
    // Fields count as column names until end_record closes the first record, so a quoted line
    // break inside a name does not end the header.
    if (!has_header_) {
      header_field(value, quoted, line, column);
      return;
    }
    // A surplus field is refused as it arrives, which lets the message give its exact column. Too
    // few fields can be noticed only when the record ends.
    if (column > table_.columns()) {
      throw InputError({table_.file_, line, column, ""},
                       "this record has more fields than the header's " +
                           std::to_string(table_.columns()) + " columns");
    }
    // The text is appended before its end is noted. An empty field adds nothing and repeats the
    // previous end. Quoted values keep their outer blanks.
    table_.text_.append(quoted ? value : trimmed(value));
    table_.ends_.push_back(table_.text_.size());
  }

  void end_record(int64_t line, int64_t fields) {
    if (!has_header_) {
      has_header_ = true;
      return;
    }
    if (fields < table_.columns()) {
      // With 2 fields under a header of 4, the message points to column 3 and names it from
      // header_[2].
      const auto missing = fields + 1;
      throw InputError({table_.file_, line, missing, table_.header_[static_cast<size_t>(missing - 1)]},
                       "this record has " + std::to_string(fields) + " field" +
                           (fields == 1 ? "" : "s") + " but the header has " +
                           std::to_string(table_.columns()) + " columns");
    }
    // The row count is the length of this list, so a record counts as a row only once its number
    // of fields has been checked.
    table_.row_lines_.push_back(line);
  }

  bool has_header() const { return has_header_; }

  CsvTable finish(int64_t last_line) {
    if (!has_header_) {
      throw InputError({table_.file_, 0, 0, ""}, "the file is empty (a header row is needed)");
    }
    if (table_.rows() == 0) {
      throw InputError({table_.file_, last_line, 0, ""},
                       "the file has a header row but no data rows");
    }
    // A member is not moved implicitly on return, so without std::move the whole text would be
    // copied. The builder must not be used afterwards.
    return std::move(table_);
  }

 private:
  static std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
  }

  void header_field(std::string_view value, bool quoted, int64_t line, int64_t column) {
    std::string name(quoted ? value : trimmed(value));
    if (name.empty()) {
      throw InputError({table_.file_, line, column, ""},
                       "this column has no name (row names written by R's write.csv? "
                       "write the file with row.names = FALSE)");
    }
    if (name.find('\0') != std::string::npos) {
      throw InputError({table_.file_, line, column, ""},
                       "the column name " + excerpt(name) + " holds a NUL byte");
    }
    // emplace keeps an existing entry, so on a duplicate it->second is the column where the name
    // first appeared. The map holds its own copy, which lets the name be moved into the header
    // below.
    auto [it, fresh] = seen_.emplace(name, column);
    if (!fresh) {
      throw InputError({table_.file_, line, column, name},
                       "duplicate column name: column " + std::to_string(it->second) +
                           " has the same name");
    }
    table_.header_.push_back(std::move(name));
  }

  CsvTable table_;
  bool has_header_ = false;
  std::map<std::string, int64_t> seen_;
};

namespace {

// Walks the text character by character; one instance per parse.
class CsvParser {
 public:
  // The path is held by reference and the text as a view, so both must outlive the parser.
  CsvParser(const std::string& path, std::string_view text) : path_(path), text_(text), out_(path) {
    // A byte-order mark left in place would become part of the first column's name.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }

  CsvTable run() {
    while (pos_ < text_.size()) read_record();
    return out_.finish(line_);
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  // Consumes a line end (LF, CRLF or a lone CR) if one is next.
  bool take_line_end() {
    if (at_end()) return false;
    if (peek() == '\n') {
      ++pos_;
    } else if (peek() == '\r') {
      // CR and LF together are consumed as one line end and raise line_ by one, which keeps the
      // line numbers right for files with CRLF.
      ++pos_;
      if (!at_end() && peek() == '\n') ++pos_;
    } else {
      return false;
    }
    ++line_;
    return true;
  }

  bool blank_line_next() const {
    size_t p = pos_;
    while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t')) ++p;
    // The end of the text counts as blank too, so trailing spaces after the last line do not
    // become a record. Nothing is consumed here.
    return p >= text_.size() || text_[p] == '\n' || text_[p] == '\r';
  }

  bool only_blank_lines_left() const {
    return text_.find_first_not_of(" \t\r\n", pos_) == std::string_view::npos;
  }

  void read_record() {
    if (blank_line_next()) {
      // A file holding nothing but blank lines is let through, so that finish reports it as empty
      // instead of complaining about its first line.
      if (!out_.has_header() && !only_blank_lines_left()) {
        throw InputError({path_, line_, 0, ""},
                         "the first line is blank: the header row (the column names) must "
                         "come first, with no blank line before it");
      }
      while (!at_end() && (peek() == ' ' || peek() == '\t')) ++pos_;
      take_line_end();
      return;
    }
    // Kept because a quoted field may span several lines and move line_ on before the record ends.
    const int64_t record_line = line_;
    int64_t column = 0;
    for (;;) {
      ++column;
      read_field(column);
      // A comma always promises another field, so "a," is read as two fields, the second empty,
      // even at the very end of the text.
      if (!at_end() && peek() == ',') {
        ++pos_;
        continue;
      }
      break;
    }
    out_.end_record(record_line, column);
    take_line_end();
  }

  void read_field(int64_t column) {
    size_t p = pos_;
    while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t')) ++p;
    // Blanks before an opening quote are skipped. For an unquoted field pos_ has not moved, and
    // the builder trims the blanks later.
    if (p < text_.size() && text_[p] == '"') {
      pos_ = p;
      read_quoted(column);
      return;
    }
    const size_t begin = pos_;
    while (!at_end() && peek() != ',' && peek() != '\n' && peek() != '\r') {
      if (peek() == '"') {
        throw InputError({path_, line_, column, ""},
                         "a double quote inside an unquoted field (quote the whole field "
                         "and double the quote)");
      }
      ++pos_;
    }
    out_.add_field(text_.substr(begin, pos_ - begin), false, line_, column);
  }

  void read_quoted(int64_t column) {
    // Errors and the stored field refer to the line where the quote opened; for an unclosed quote
    // line_ would by then be at the end of the file.
    const int64_t open_line = line_;
    ++pos_;  // the opening quote
    value_.clear();
    for (;;) {
      if (at_end()) {
        throw InputError({path_, open_line, column, ""},
                         "the quoted field opened here is never closed");
      }
      const char c = peek();
      if (c == '"') {
        ++pos_;
        // A doubled quote stands for one quote character and the field goes on, so "a""b" gives
        // a"b. A single quote closes the field.
        if (!at_end() && peek() == '"') {
          value_.push_back('"');
          ++pos_;
          continue;
        }
        break;
      }
      if (c == '\n' || c == '\r') {
        // Going through take_line_end counts the line and turns CRLF or a lone CR inside the field
        // into a single LF.
        take_line_end();
        value_.push_back('\n');
        continue;
      }
      value_.push_back(c);
      ++pos_;
    }
    while (!at_end() && (peek() == ' ' || peek() == '\t')) ++pos_;
    if (!at_end() && peek() != ',' && peek() != '\n' && peek() != '\r') {
      throw InputError({path_, line_, column, ""},
                       "unexpected text after the closing quote of this field");
    }
    out_.add_field(value_, true, open_line, column);
  }

  const std::string& path_;
  std::string_view text_;
  CsvBuilder out_;
  size_t pos_ = 0;
  int64_t line_ = 1;
  std::string value_;
};

}  // namespace

CsvTable parse_csv(const std::string& path, std::string_view text) {
  // The parser is a temporary, but the table it returns owns its characters, so the text may be
  // released afterwards.
  return CsvParser(path, text).run();
}

namespace {

// Why a file could not be opened or read, in words.
std::string open_failure(int error) {
  switch (error) {
    case ENOENT: return "no such file";
    case EACCES:
    case EPERM: return "permission denied: the file cannot be read by this user";
    case EISDIR: return "this is a folder, not a CSV file";
    default: return std::string("cannot read the file: ") + std::strerror(error);
  }
}

std::string read_all(std::FILE* in, const std::string& name) {
  std::string text;
  char buf[1 << 16];
  size_t got = 0;
  while ((got = std::fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, got);
  // fread returns 0 both at the end and on an error, and ferror tells them apart.
  if (std::ferror(in)) throw InputError({name, 0, 0, ""}, open_failure(errno));
  return text;
}

}  // namespace

CsvTable read_csv(const std::string& path) {
  // The text and the name are temporaries that live until the end of this full expression, long
  // enough for the parser's view and reference.
  return parse_csv(path == kStandardInput ? "standard input" : path, read_file(path));
}

std::string read_file(const std::string& path) {
  if (path == kStandardInput) return read_all(stdin, "standard input");
  std::error_code ec;
  // On some platforms a folder can be opened and fails only when read, so it is tested first. With
  // ec a missing path does not throw here but goes on to fopen, which supplies the reason.
  if (std::filesystem::is_directory(path, ec)) throw InputError({path, 0, 0, ""}, open_failure(EISDIR));
  errno = 0;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) throw InputError({path, 0, 0, ""}, open_failure(errno));
  std::string text;
  try {
    text = read_all(in, path);
  } catch (...) {
    // A FILE pointer does not close itself, so the file is closed here before the exception goes
    // on to the caller.
    std::fclose(in);
    throw;
  }
  std::fclose(in);
  return text;
}

}  // namespace boolsplit_cli
