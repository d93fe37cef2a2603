// Method 6 as the printer reads it: R rows of W bytes, codes never crossing a row; whatever
// follows the last row is padding.
#include <cstring>

#include "include/byte_order.h"
#include "stream/band_codecs.h"

namespace tarn5 {

bool DecodeByteRuns(std::span<const uint8_t> payload, std::span<uint8_t> band, uint16_t rows,
                    uint16_t width) {
  const size_t size = size_t(rows) * width;
  if (band.size() < size) return false;
  const uint8_t* in = payload.data();
  const size_t inSize = payload.size();
  size_t at = 0;
  for (size_t r = 0; r < rows; ++r) {
    uint8_t* row = band.data() + r * width;
    size_t filled = 0;
    while (filled < width) {
      if (at >= inSize) return false;
      const uint8_t x = in[at++];
      size_t count;
      if (x < 0x80) {
        count = x < 0x40 ? size_t(x) + 1 : size_t(0x7F - x) + 2;
      } else {
        if (at >= inSize) return false;
        const size_t field = LoadBe16(in + at - 1) & 0x3FFFu;
        ++at;
        count = x < 0xC0 ? field + 1 : (0x3FFF - field) + 2;
      }
      if (count > width - filled) return false;
      if ((x & 0x40) == 0) {  // literal
        if (count > inSize - at) return false;
        std::memcpy(row + filled, in + at, count);
        at += count;
      } else {
        if (at >= inSize) return false;
        std::memset(row + filled, in[at++], count);
      }
      filled += count;
    }
  }
  return true;
}

}  // namespace tarn5
