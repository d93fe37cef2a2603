// A descriptor that closes itself, and the read/write loops every caller in platform/ uses.
// Internal to platform/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tarn5::platform {

class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const noexcept { return fd_; }
  bool Valid() const noexcept { return fd_ >= 0; }
  int Release() noexcept { return std::exchange(fd_, -1); }
  // Closes now; false when close reported an error (data may not have reached the disk).
  bool Close() noexcept;
  void Reset() noexcept { (void)Close(); }

 private:
  int fd_ = -1;
};

// Writes all `length` bytes, going on after EINTR and short writes. Returns the bytes written:
// less than `length` only when the system refused (errno tells why).
std::size_t WriteAll(int fd, const void* bytes, std::size_t length);
// Reads until `length` bytes or the end of the file, going on after EINTR and short reads.
// Returns the bytes read; sets *failed when a read failed (other than EINTR).
std::size_t ReadAll(int fd, void* bytes, std::size_t length, bool* failed);
// The same from byte `offset` of the file (at most INT64_MAX), leaving its position as it was.
std::size_t ReadAllAt(int fd, void* bytes, std::size_t length, uint64_t offset, bool* failed);

}  // namespace tarn5::platform
