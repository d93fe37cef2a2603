#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/system_calls.h"
#include "platform/unique_fd.h"
#include "platform/utf16.h"

namespace tarn5::platform {
namespace {

// A failed call leaves its reason in errno, as the system calls beneath it do, for the caller
// to read at once.
template <typename T>
T Fail(int error, T result) {
  errno = error;
  return result;
}

// A handle is the descriptor plus one, so that descriptor 0 is not mistaken for "not opened".
FileHandle ToHandle(int fd) { return FileHandle(fd) + 1; }
int ToFd(FileHandle file) {
  return IsValidFile(file) && file - 1 <= FileHandle(INT_MAX) ? int(file - 1) : -1;
}

// The path as the system wants it, in UTF-8. Longer than the system takes, a path could not be
// opened anyway.
using SystemName = char[PATH_MAX];

// False (errno set) for an empty path, one with a zero inside, or one too long.
bool SystemPath(std::u16string_view path, SystemName& out) {
  if (path.empty() || path.find(u'\0') != std::u16string_view::npos) {
    errno = ENOENT;
    return false;
  }
  if (!Utf16ToUtf8Into(path, out, nullptr)) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

bool LockExclusive(int fd) {
  for (;;) {
    if (Sys().flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// A regular file (EISDIR for a directory, EINVAL for anything else), locked for its holder;
// false with errno set otherwise.
bool LockRegularFile(int fd) {
  struct stat status {};
  if (Sys().fstat(fd, &status) != 0) return false;
  if (!S_ISREG(status.st_mode)) return Fail(S_ISDIR(status.st_mode) ? EISDIR : EINVAL, false);
  return LockExclusive(fd);
}

}  // namespace

FileHandle OpenFile(const char16_t* path, FileAccess access, FileDisposition disposition,
                    FilePlace place) {
  if (path == nullptr) return Fail(EINVAL, kInvalidFile);
  const std::size_t length = BoundedLength(path, kMaxPathUnits + 1);
  if (length > kMaxPathUnits) return Fail(ENAMETOOLONG, kInvalidFile);
  return OpenFile(std::u16string_view(path, length), access, disposition, place);
}

FileHandle OpenFile(std::u16string_view path, FileAccess access, FileDisposition disposition,
                    FilePlace place) {
  SystemName name;
  if (!SystemPath(path, name)) return Fail(errno, kInvalidFile);
  // Truncation waits until the lock is held, so a refused open leaves another job's file whole.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  // O_NONBLOCK: a FIFO must not hang the job
  flags |= access == FileAccess::Read && disposition != FileDisposition::CreateAlways ? O_RDONLY
                                                                                      : O_RDWR;
  if (disposition != FileDisposition::OpenExisting) flags |= O_CREAT;
  if (place == FilePlace::Private) flags |= O_NOFOLLOW;
  const mode_t mode = place == FilePlace::Private ? 0600 : 0666;

  UniqueFd fd(Sys().openat(AT_FDCWD, name, flags, mode));
  if (!fd.Valid()) return Fail(errno, kInvalidFile);
  if (!LockRegularFile(fd.Get())) return Fail(errno, kInvalidFile);
  if (disposition == FileDisposition::CreateAlways && Sys().ftruncate(fd.Get(), 0) != 0)
    return Fail(errno, kInvalidFile);
  return ToHandle(fd.Release());
}

FileHandle CreateUnnamedFile(std::u16string_view path) {
  SystemName name;
  if (!SystemPath(path, name)) return Fail(errno, kInvalidFile);
  char* slash = std::strrchr(name, '/');
  SystemName directory;
  if (slash == nullptr) {
    std::strcpy(directory, ".");
  } else if (slash == name) {
    std::strcpy(directory, "/");
  } else {
    std::memcpy(directory, name, std::size_t(slash - name));
    directory[slash - name] = '\0';
  }
  const int flags = O_RDWR | O_CLOEXEC | O_NOCTTY;
  UniqueFd fd(Sys().openat(AT_FDCWD, directory, flags | O_TMPFILE, 0600));
  if (fd.Valid())
    return LockRegularFile(fd.Get()) ? ToHandle(fd.Release()) : Fail(errno, kInvalidFile);
  // File systems without unnamed files: a name no one else picks, made exclusively and
  // removed at once, so that neither a crash nor another job ever finds it.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Fail(errno, kInvalidFile);
  static std::atomic<uint32_t> serial{0};
  for (int attempt = 0; attempt < 64; ++attempt) {
    SystemName unique;
    const int n = std::snprintf(unique, sizeof unique, "%s.%ld.%u", name, long(getpid()),
                                unsigned(serial.fetch_add(1, std::memory_order_relaxed)));
    if (n < 0 || std::size_t(n) >= sizeof unique) return Fail(ENAMETOOLONG, kInvalidFile);
    UniqueFd named(Sys().openat(AT_FDCWD, unique, flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0600));
    if (!named.Valid()) {
      if (errno == EEXIST) continue;
      return Fail(errno, kInvalidFile);
    }
    if (Sys().unlink(unique) != 0) return Fail(errno, kInvalidFile);
    return LockRegularFile(named.Get()) ? ToHandle(named.Release()) : Fail(errno, kInvalidFile);
  }
  return Fail(EEXIST, kInvalidFile);
}

bool ReadFile(FileHandle file, std::span<uint8_t> into, uint32_t* read) {
  if (read != nullptr) *read = 0;
  const int fd = ToFd(file);
  if (fd < 0) return Fail(EBADF, false);
  if (into.size() > UINT32_MAX) into = into.first(UINT32_MAX);
  bool failed = false;
  const std::size_t done = ReadAll(fd, into.data(), into.size(), &failed);
  if (read != nullptr) *read = static_cast<uint32_t>(done);
  return failed ? Fail(errno, false) : true;
}

bool ReadFileAt(FileHandle file, uint64_t offset, std::span<uint8_t> into, uint32_t* read) {
  if (read != nullptr) *read = 0;
  const int fd = ToFd(file);
  if (fd < 0) return Fail(EBADF, false);
  if (offset > uint64_t(INT64_MAX)) return Fail(EINVAL, false);
  if (into.size() > UINT32_MAX) into = into.first(UINT32_MAX);
  bool failed = false;
  const std::size_t done = ReadAllAt(fd, into.data(), into.size(), offset, &failed);
  if (read != nullptr) *read = static_cast<uint32_t>(done);
  return failed ? Fail(errno, false) : true;
}

bool WriteFile(FileHandle file, std::span<const uint8_t> bytes, uint32_t* written) {
  if (written != nullptr) *written = 0;
  const int fd = ToFd(file);
  if (fd < 0) return Fail(EBADF, false);
  if (bytes.size() > UINT32_MAX) return Fail(EFBIG, false);
  const std::size_t done = WriteAll(fd, bytes.data(), bytes.size());
  if (written != nullptr) *written = static_cast<uint32_t>(done);
  return done == bytes.size() ? true : Fail(errno, false);
}

int64_t SetFilePointer(FileHandle file, int64_t distance, FileMove method) {
  const int fd = ToFd(file);
  if (fd < 0) return Fail(EBADF, int64_t(-1));
  const int whence = method == FileMove::Begin     ? SEEK_SET
                     : method == FileMove::Current ? SEEK_CUR
                                                   : SEEK_END;
  const off_t position = Sys().lseek(fd, off_t(distance), whence);
  return position < 0 ? Fail(errno, int64_t(-1)) : int64_t(position);
}

bool CloseFile(FileHandle file) {
  const int fd = ToFd(file);
  if (fd < 0) return Fail(EBADF, false);
  UniqueFd owner(fd);
  return owner.Close() ? true : Fail(errno, false);
}

bool DeleteFile(const char16_t* path) {
  if (path == nullptr) return Fail(EINVAL, false);
  const std::size_t length = BoundedLength(path, kMaxPathUnits + 1);
  if (length > kMaxPathUnits) return Fail(ENAMETOOLONG, false);
  return DeleteFile(std::u16string_view(path, length));
}

bool DeleteFile(std::u16string_view path) {
  SystemName name;
  if (!SystemPath(path, name)) return Fail(errno, false);
  UniqueFd fd(
      Sys().openat(AT_FDCWD, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0));
  if (!fd.Valid()) {
    // ELOOP: the name is a symbolic link, which goes by itself.
    if (errno != ELOOP) return Fail(errno, false);
  } else if (!LockExclusive(fd.Get())) {
    return Fail(errno, false);  // held open by a job: not ours to pull away
  }
  // The lock is held across the unlink, so no job can open the file in between.
  if (Sys().unlink(name) != 0) return Fail(errno, false);
  return true;
}

}  // namespace tarn5::platform
