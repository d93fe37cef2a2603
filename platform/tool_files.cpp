/*
 * Opens, reads, writes and closes the files a tool is given by path, and makes its output
 * directories. OpenToolInput and CreateToolOutput build a ToolFile through ToolFiles::Make, which
 * records whether the descriptor is the tool's to close. Failures come back as errno values or a
 * false result, not as exceptions of this code's own.
 */
#include "platform/tool_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_calls.h"
#include "platform/unique_fd.h"

namespace tarn5::platform {

// A friend of ToolFile, so that the open functions can fill its private fields without a public
// constructor taking a descriptor.
struct ToolFiles {
  static ToolFile Make(int fd, bool owned, int64_t size) {
    ToolFile f;
    f.fd_ = fd;
    f.owned_ = owned;
    f.size_ = size;
    return f;
  }
};

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

ToolFile& ToolFile::operator=(ToolFile&& other) noexcept {
  // Without this check, assigning a file to itself would close it. The result of closing the old
  // file is dropped, so call Close first where a late write error matters.
  if (this != &other) {
    (void)Close();
    fd_ = std::exchange(other.fd_, -1);
    owned_ = other.owned_;
    size_ = other.size_;
  }
  return *this;
}

int64_t ToolFile::Read(std::span<uint8_t> into) {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  for (;;) {
    const ssize_t n = Sys().read(fd_, into.data(), into.size());
    if (n >= 0) return int64_t(n);
    if (errno != EINTR) return -1;
  }
}

bool ToolFile::Write(std::span<const uint8_t> bytes) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  // A count short of the request means that the write failed part way.
  return WriteAll(fd_, bytes.data(), bytes.size()) == bytes.size();
}

bool ToolFile::Close() noexcept {
  const int fd = std::exchange(fd_, -1);
  // Standard streams report success and stay open, but this object lets go of them too. A second
  // Close finds -1 and returns false.
  if (fd < 0 || !owned_) return fd >= 0;
  UniqueFd owner(fd);
  return owner.Close();
}

bool IsTerminal(StandardStream stream) {
  return isatty(stream == StandardStream::Input ? STDIN_FILENO : STDOUT_FILENO) == 1;
}

ToolFileOpened OpenToolInput(const std::string& path) {
  ToolFileOpened out;
  if (path == "-") {
    out.file = ToolFiles::Make(STDIN_FILENO, false, -1);
    return out;
  }
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one. It changes
  // nothing for the regular files that are read.
  UniqueFd fd(
      Sys().openat(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0));
  if (!fd.Valid()) {
    out.error = errno;
    return out;
  }
  struct stat status {};
  if (Sys().fstat(fd.Get(), &status) != 0) {
    out.error = errno;
    return out;
  }
  if (!S_ISREG(status.st_mode)) {
    // Here error stays 0, so callers must look at kind as well to explain the refusal.
    out.kind = KindOf(status.st_mode);
    return out;
  }
  out.file = ToolFiles::Make(fd.Release(), true, int64_t(status.st_size));
  return out;
}

ToolFileOpened CreateToolOutput(const std::string& path) {
  ToolFileOpened out;
  if (path == "-") {
    out.file = ToolFiles::Make(STDOUT_FILENO, false, -1);
    return out;
  }
  // O_TRUNC empties an existing file at once, before anything is written.
  const int fd = Sys().openat(AT_FDCWD, path.c_str(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    out.error = errno;
    return out;
  }
  out.file = ToolFiles::Make(fd, true, -1);
  return out;
}

bool RemoveToolOutput(const std::string& path) {
  // Only a regular file: an output may be a device (/dev/full), which is not ours to remove.
  struct stat status {};
  // lstat looks at a link itself, so a link is refused rather than removed.
  if (path == "-" || Sys().lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return false;
  return Sys().unlink(path.c_str()) == 0;
}

int CreateToolDirectories(const std::string& path) {
  if (path.empty()) return ENOENT;
  // Each prefix ending before a '/', then the whole path.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    // For "/a/b" this gives "/a", then "/a/b"; the search starts at 1 so that a leading slash
    // yields no empty part.
    const std::string part = path.substr(0, end);
    if (Sys().mkdir(part.c_str(), 0777) != 0) {
      if (errno != EEXIST) return errno;
      // Something is there: it must be a directory (a link to one will do).
      UniqueFd dir(Sys().openat(AT_FDCWD, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
      if (!dir.Valid()) return errno;
    }
    if (end == std::string::npos) return 0;
  }
}

}  // namespace tarn5::platform
