// Method 4 as the printer reads it: each code moves the position on from the previous run's
// start (dots numbered row × 8W + column) and paints a run there; 00 00 ends the band.
#include <cstring>

#include "include/byte_order.h"
#include "stream/band_codecs.h"
#include "stream/band_scan.h"

namespace tarn5 {
namespace {

// Sets dots [column, column + len) of a row; the caller has checked that they lie inside it.
void PaintRun(uint8_t* row, uint32_t column, uint32_t len) {
  uint32_t byte = column >> 3;
  const uint32_t lead = column & 7;
  if (lead) {
    const uint32_t take = len < 8 - lead ? len : 8 - lead;
    row[byte++] |= uint8_t((0xFFu >> lead) & ~(0xFFu >> (lead + take)));
    len -= take;
  }
  const uint32_t whole = len >> 3;
  std::memset(row + byte, 0xFF, whole);
  byte += whole;
  len &= 7;
  if (len) row[byte] |= uint8_t(0xFF00u >> len);
}

int64_t SignExtend(uint32_t value, int bits) {
  const uint32_t sign = 1u << (bits - 1);
  return int64_t(value ^ sign) - int64_t(sign);
}

}  // namespace

bool DecodeRunPositions(std::span<const uint8_t> payload, std::span<uint8_t> band, uint16_t rows,
                        uint16_t width) {
  const size_t size = size_t(rows) * width;
  if (band.size() < size) return false;
  if (size) std::memset(band.data(), 0, size);
  const int64_t rowDots = int64_t(width) * 8;
  const int64_t bandDots = rowDots * rows;
  const uint8_t* in = payload.data();
  const size_t inSize = payload.size();
  size_t at = 0;
  int64_t previous = 0;
  for (;;) {
    if (inSize - at < 2) return false;
    const uint8_t b0 = in[at];
    int64_t offset;
    uint32_t len;
    if ((b0 & 0x80) == 0) {
      const uint8_t b1 = in[at + 1];
      at += 2;
      len = b0 & 0x3F;
      if (len == 0) return b0 == 0 && b1 == 0;  // the terminator is exactly 00 00
      offset = (b0 & 0x40 ? rowDots : 0) + int8_t(b1);
    } else if ((b0 & 0x40) == 0) {
      if (inSize - at < 4) return false;
      const uint32_t first = LoadBe16(in + at);
      const uint32_t second = LoadBe16(in + at + 2);
      at += 4;
      if ((second & 0xC000) != 0x8000) return false;
      len = second & 0x0FFF;
      offset = int64_t((second >> 12) & 3) * rowDots + SignExtend(first & 0x3FFF, 14);
    } else {
      if (inSize - at < 6) return false;
      const uint32_t first = LoadBe32(in + at);
      const uint32_t second = LoadBe16(in + at + 4);
      at += 6;
      if ((second & 0xC000) != 0xC000) return false;
      len = second & 0x3FFF;
      offset = SignExtend(first & 0x3FFFFFFF, 30);
    }
    if (len == 0) return false;
    const int64_t start = previous + offset;
    if (start < 0 || start >= bandDots) return false;
    const int64_t r = start / rowDots;
    const uint32_t column = uint32_t(start - r * rowDots);
    if (column + int64_t(len) > rowDots) return false;
    PaintRun(band.data() + size_t(r) * width, column, len);
    previous = start;
  }
}

}  // namespace tarn5
