// The scratch text area a PJL piece is assembled in before it goes to the spooler channel.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "spool/spool_output.h"

namespace tarn5::pjl {

// A zeroed 512-byte area that never takes more than it holds (the longest piece is near
// 300 bytes, so nothing is ever cut in practice). Send hands the whole piece to SpoolWrite
// in one call, without the terminating zero: the printer reads each piece as one unit.
class PieceText {
 public:
  static constexpr uint32_t kCapacity = 512;

  PieceText& operator<<(std::string_view text) {
    const uint32_t room = kCapacity - 1 - length_;
    const uint32_t n = text.size() < room ? uint32_t(text.size()) : room;
    std::memcpy(text_ + length_, text.data(), n);
    length_ += n;
    return *this;
  }

  PieceText& Decimal(int64_t value) {
    char digits[24];
    int n = 0;
    uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    do digits[sizeof digits - 1 - n++] = char('0' + magnitude % 10);
    while ((magnitude /= 10) != 0);
    if (value < 0) digits[sizeof digits - 1 - n++] = '-';
    return *this << std::string_view(digits + sizeof digits - n, std::size_t(n));
  }

  std::string_view View() const { return {text_, length_}; }
  void Send() const { SpoolWrite(text_, length_); }

 private:
  char text_[kCapacity] = {};
  uint32_t length_ = 0;
};

}  // namespace tarn5::pjl
