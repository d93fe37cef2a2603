// Method 4: the band's black runs, row by row and left to right, each coded by its length and
// its start relative to the previous run's start, in a 2-, 4- or 6-byte form:
//
//   2 bytes  0 a len(6)               delta(8)                     a <= 1, len <= 63
//   4 bytes  10 delta(14)             10 a(2) len(12)              a <= 3, len <= 4095
//   6 bytes  11 (a*8W + delta)(30)    11 len(14)                   anything else
//
// where a counts the row boundaries since the previous run and delta is the difference of the
// start columns (both against row 0, column 0 for the first run). 00 00 ends the list.
//
// Runs are found by counting leading zeros and ones of 64-bit words, which yields exactly the
// maximal runs of set bits of each row in order, and skips white words in one step.
#include <bit>
#include <cstring>

#include "stream/band_codecs.h"
#include "stream/band_scan.h"

namespace tarn5 {
namespace {

constexpr uint32_t kLongestRun = 0x3FFF;          // the 14-bit length field of the 6-byte form
constexpr int64_t kOffsetMax = (1 << 29) - 1;     // 30-bit two's complement
constexpr int64_t kOffsetMin = -(int64_t(1) << 29);

struct Row {
  const uint8_t* bytes;
  uint32_t width;  // bytes
  uint32_t words;  // 64-bit words, the last one possibly partial
  uint32_t dots;

  uint64_t Word(uint32_t i) const {
    const uint32_t at = i * 8;
    if (at + 8 <= width) return bandscan::LoadDots64(bytes + at);
    return bandscan::LoadDotsPartial(bytes + at, width - at);
  }
  // First set dot at or after pos (pos < dots), or dots.
  uint32_t NextSet(uint32_t pos) const {
    uint32_t i = pos >> 6;
    uint64_t w = Word(i) & (~0ull >> (pos & 63));
    while (!w) {
      if (++i >= words) return dots;
      w = Word(i);
    }
    return i * 64 + uint32_t(std::countl_zero(w));
  }
  // First white dot at or after pos, or dots; the zero fill past the row's end counts as white.
  uint32_t NextClear(uint32_t pos) const {
    if (pos >= dots) return dots;
    uint32_t i = pos >> 6;
    uint64_t w = ~Word(i) & (~0ull >> (pos & 63));
    while (!w) {
      if (++i >= words) return dots;
      w = ~Word(i);
    }
    const uint32_t at = i * 64 + uint32_t(std::countl_zero(w));
    return at < dots ? at : dots;
  }
};

template <bool Write>
uint32_t Encode(uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width) {
  const uint64_t size = uint64_t(rows) * width;
  const int64_t rowDots = int64_t(width) * 8;
  uint64_t codes = 0;
  int64_t prevRow = 0;
  int64_t prevColumn = 0;
  Row row{nullptr, width, (uint32_t(width) + 7) / 8, uint32_t(width) * 8};

  for (uint32_t r = 0; r < rows; ++r) {
    row.bytes = band + size_t(r) * width;
    uint32_t pos = 0;
    while (pos < row.dots) {
      const uint32_t start = row.NextSet(pos);
      if (start >= row.dots) break;
      const uint32_t end = row.NextClear(start + 1);
      const uint32_t len = end - start;
      const int64_t a = int64_t(r) - prevRow;
      const int64_t delta = int64_t(start) - prevColumn;

      uint32_t bytes;
      if (a <= 1 && len <= 63 && delta >= -128 && delta <= 127) {
        bytes = 2;
      } else if (a <= 3 && len <= 4095 && delta >= -8192 && delta <= 8191) {
        bytes = 4;
      } else {
        // A run or a jump that no form can hold: the band cannot be coded this way.
        const int64_t offset = a * rowDots + delta;
        if (len > kLongestRun || offset > kOffsetMax || offset < kOffsetMin)
          return kMethodDoesNotApply;
        bytes = 6;
      }
      // The codes only grow, so once they cannot end below the band's size the final rule
      // would give up anyway; stopping here also keeps the output within `size` bytes.
      if (codes + bytes + 4 >= size) return kMethodDoesNotApply;

      if constexpr (Write) {
        uint8_t* p = out + codes;
        if (bytes == 2) {
          p[0] = uint8_t(a << 6 | len);
          p[1] = uint8_t(delta);
        } else if (bytes == 4) {
          bandscan::PutBE16(p, 0x8000u | (uint32_t(delta) & 0x3FFFu));
          bandscan::PutBE16(p + 2, 0x8000u | uint32_t(a) << 12 | len);
        } else {
          const int64_t offset = a * rowDots + delta;
          bandscan::PutBE32(p, 0xC0000000u | (uint32_t(offset) & 0x3FFFFFFFu));
          bandscan::PutBE16(p + 4, 0xC000u | len);
        }
      }
      codes += bytes;
      prevRow = r;
      prevColumn = start;
      pos = end;
    }
    // Every fifth row: give up unless the codes are smaller than the raw rows done so far.
    const uint32_t done = r + 1;
    if (done % 5 == 0 && codes >= uint64_t(done) * width) return kMethodDoesNotApply;
  }
  if (codes + 4 >= size) return kMethodDoesNotApply;

  const uint32_t length = bandscan::PadTo4(uint32_t(codes) + 2);
  if constexpr (Write) std::memset(out + codes, 0, length - codes);
  return length;
}

}  // namespace

uint32_t EncodeRunPositions(uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width,
                            bool sizeOnly) {
  return sizeOnly ? Encode<false>(out, band, rows, width) : Encode<true>(out, band, rows, width);
}

}  // namespace tarn5
