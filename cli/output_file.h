// The files the tool writes (search --plot, predict --output): checked
// before any work, then written whole or not at all.
#pragma once

#include <stdexcept>
#include <string>

namespace boolsplit_cli {

// A file that could not be written; the message gives the path and why.
class OutputError : public std::runtime_error {
 public:
  explicit OutputError(const std::string& message) : std::runtime_error(message) {}
};

// Throws UsageError when `path` cannot take the output: its folder is
// missing or not writable, it names a folder or anything but a regular
// file, or it is the input file itself (by name or through a link).
// `input` is the data path ("-" for standard input, which no path can be);
// the messages name the option and what the file was to hold.
void check_output_path(const std::string& path, const std::string& input,
                       const std::string& option = "--plot", const std::string& what = "the plot");

// Writes `text` to a new file in the folder of `path` and renames it onto
// `path`, so that `path` holds either its old content or all of `text`.
// A link at `path` is followed: the file it points to is replaced. The new
// file gets the old file's permissions, or those of a newly created one.
// Throws OutputError, leaving no temporary file behind.
void replace_file(const std::string& path, const std::string& text,
                  const std::string& what = "the plot");

}  // namespace boolsplit_cli
