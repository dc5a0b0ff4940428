// Checked, all-or-nothing writing of an output file (the plot, the groups).
//
// Inputs: the path asked for, the input's path, the text.
// Returns: nothing; throws UsageError (before the search) or OutputError.
// Work: one temporary file beside the target, removed on failure.
#include "output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "csv_table.h"
#include "input_error.h"

namespace boolsplit_cli {
namespace {

std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The path a write lands on: a link's target (resolved), else the path.
std::string write_target(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      std::string out = real;
      std::free(real);
      return out;
    }
  }
  return path;
}

// True when `path` is the input: the file named `input`, or for "-" the
// file standard input reads (`- < data.csv`).
bool is_input(const std::string& path, const std::string& input) {
  struct stat sa, sb;
  if (stat(path.c_str(), &sa) != 0) return false;
  const int got = input == kStandardInput ? fstat(STDIN_FILENO, &sb) : stat(input.c_str(), &sb);
  return got == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// While it lives, a write past the file-size limit (ulimit -f) fails with
// EFBIG instead of ending the process by SIGXFSZ, so that the temporary is
// removed and the failure is reported.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    restore_ = sigaction(SIGXFSZ, &ignore, &old_) == 0;
  }
  ~FileSizeSignalIgnored() {
    if (restore_) sigaction(SIGXFSZ, &old_, nullptr);
  }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction old_ {};
  bool restore_ = false;
};

mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void check_output_path(const std::string& path, const std::string& input, const std::string& option,
                       const std::string& what) {
  const std::string target = write_target(path);
  const std::string dir = folder_of(target);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw UsageError("cannot write " + what + " to " + path + ": the folder " + dir +
                     " does not exist");
  }
  if (access(dir.c_str(), W_OK) != 0) {
    throw UsageError("cannot write " + what + " to " + path + ": the folder " + dir +
                     " is not writable");
  }
  if (stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      throw UsageError("cannot write " + what + " to " + path + ": it is a folder");
    }
    if (!S_ISREG(st.st_mode)) {
      throw UsageError("cannot write " + what + " to " + path +
                       ": it is not a regular file (a device, pipe or socket)");
    }
    if (access(target.c_str(), W_OK) != 0) {
      throw UsageError("cannot write " + what + " to " + path + ": the file is read-only");
    }
    if (is_input(target, input)) {
      throw UsageError(option + " " + path + " is the input file " +
                       (input == kStandardInput ? std::string("(standard input)") : input) + "; " +
                       what + " must go to another file");
    }
  }
}

void replace_file(const std::string& path, const std::string& text, const std::string& what) {
  const std::string target = write_target(path);
  const auto slash = target.find_last_of('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string name = (slash == std::string::npos ? "" : target.substr(0, slash + 1)) + "." + base +
                     ".XXXXXX";
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  const auto fail = [&](int error, bool remove) {
    if (remove) unlink(buf.data());
    throw OutputError("cannot write " + what + " to " + path + ": " + std::strerror(error));
  };
  const FileSizeSignalIgnored no_sigxfsz;
  const int fd = mkstemp(buf.data());
  if (fd < 0) fail(errno, false);
  struct stat old;
  const mode_t mode = stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : new_file_mode();
  if (fchmod(fd, mode) != 0) {
    const int e = errno;
    close(fd);
    fail(e, true);
  }
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      const int e = put < 0 ? errno : EIO;
      close(fd);
      fail(e, true);
    }
    done += static_cast<size_t>(put);
  }
  if (fsync(fd) != 0) {
    const int e = errno;
    close(fd);
    fail(e, true);
  }
  if (close(fd) != 0) fail(errno, true);
  if (rename(buf.data(), target.c_str()) != 0) fail(errno, true);
}

}  // namespace boolsplit_cli
