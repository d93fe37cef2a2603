#include "platform/unique_fd.h"

#include <cerrno>

#include "platform/system_calls.h"

namespace tarn5::platform {

bool UniqueFd::Close() noexcept {
  if (fd_ < 0) return true;
  // Linux releases the descriptor even when close fails, EINTR included: never retry it.
  const int result = Sys().close(std::exchange(fd_, -1));
  return result == 0 || errno == EINTR;
}

std::size_t WriteAll(int fd, const void* bytes, std::size_t length) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = Sys().write(fd, p + done, length - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // A write that takes nothing would loop for ever; the disk is full in practice.
    if (n == 0) {
      errno = ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

namespace {

// Reads until `length` bytes or the end of the file; readAt(done) reads the part from byte
// `done` on, as read(2) answers.
template <typename ReadAt>
std::size_t ReadLoop(std::size_t length, bool* failed, ReadAt readAt) {
  std::size_t done = 0;
  if (failed != nullptr) *failed = false;
  while (done < length) {
    const ssize_t n = readAt(done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (failed != nullptr) *failed = true;
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

std::size_t ReadAll(int fd, void* bytes, std::size_t length, bool* failed) {
  auto* p = static_cast<uint8_t*>(bytes);
  return ReadLoop(length, failed,
                  [&](std::size_t done) { return Sys().read(fd, p + done, length - done); });
}

std::size_t ReadAllAt(int fd, void* bytes, std::size_t length, uint64_t offset, bool* failed) {
  auto* p = static_cast<uint8_t*>(bytes);
  return ReadLoop(length, failed, [&](std::size_t done) {
    return Sys().pread(fd, p + done, length - done, off_t(offset + done));
  });
}

}  // namespace tarn5::platform
