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

// Codes the runs in the order they are found and keeps the give-up rules.
template <bool Write>
struct RunCoder {
  uint8_t* out;
  uint64_t size;
  int64_t rowDots;
  uint64_t codes = 0;
  int64_t prevRow = 0;
  int64_t prevColumn = 0;

  // False when the run cannot be coded or the codes no longer pay.
  bool Code(uint32_t row, uint32_t start, uint32_t len) {
    const int64_t a = int64_t(row) - prevRow;
    const int64_t delta = int64_t(start) - prevColumn;
    uint32_t bytes;
    if (a <= 1 && len <= 63 && delta >= -128 && delta <= 127) {
      bytes = 2;
    } else if (a <= 3 && len <= 4095 && delta >= -8192 && delta <= 8191) {
      bytes = 4;
    } else {
      // A run or a jump that no form can hold: the band cannot be coded this way.
      const int64_t offset = a * rowDots + delta;
      if (len > kLongestRun || offset > kOffsetMax || offset < kOffsetMin) return false;
      bytes = 6;
    }
    // The codes only grow, so once they cannot end below the band's size the final rule
    // would give up anyway; stopping here also keeps the output within `size` bytes.
    if (codes + bytes + 4 >= size) return false;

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
    prevRow = row;
    prevColumn = start;
    return true;
  }
};

// Finds the runs of one 64-bit word of dots (bit 63 leftmost) starting at dot `base`; a run
// still open at the word's end stays open in `inRun`/`start` for the next word.
template <typename Coder>
inline bool ScanWord(Coder& coder, uint32_t row, uint64_t w, uint32_t base, bool& inRun,
                     uint32_t& start) {
  uint32_t bit = 0;
  for (;;) {
    if (!inRun) {
      const uint64_t set = w & (~0ull >> bit);
      if (!set) return true;
      bit = uint32_t(std::countl_zero(set));
      start = base + bit;
      inRun = true;
    }
    const uint64_t clear = ~w & (~0ull >> bit);
    if (!clear) return true;
    bit = uint32_t(std::countl_zero(clear));
    inRun = false;
    if (!coder.Code(row, start, base + bit - start)) return false;
  }
}

template <bool Write>
uint32_t Encode(uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width) {
  RunCoder<Write> coder{out, uint64_t(rows) * width, int64_t(width) * 8};
  const uint32_t fullWords = width / 8u;
  const uint32_t tail = width % 8u;
  const uint32_t rowDots = uint32_t(width) * 8;

  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* row = band + size_t(r) * width;
    bool inRun = false;
    uint32_t start = 0;
    // The white start of a row (all of a white row) is passed over four words at a time.
    uint32_t i = 0;
    while (i + 4 <= fullWords &&
           (bandscan::Load64(row + 8 * i) | bandscan::Load64(row + 8 * i + 8) |
            bandscan::Load64(row + 8 * i + 16) | bandscan::Load64(row + 8 * i + 24)) == 0)
      i += 4;
    for (; i < fullWords; ++i) {
      const uint64_t w = bandscan::LoadDots64(row + 8 * i);
      // White words outside a run and black words inside one change nothing.
      if (w == (inRun ? ~0ull : 0ull)) continue;
      if (!ScanWord(coder, r, w, 64 * i, inRun, start)) return kMethodDoesNotApply;
    }
    // The zero fill of a partial last word closes a run at the row's end.
    if (tail) {
      const uint64_t w = bandscan::LoadDotsPartial(row + 8 * fullWords, tail);
      if (!ScanWord(coder, r, w, 64 * fullWords, inRun, start)) return kMethodDoesNotApply;
    }
    if (inRun && !coder.Code(r, start, rowDots - start)) return kMethodDoesNotApply;
    // Every fifth row: give up unless the codes are smaller than the raw rows done so far.
    const uint32_t done = r + 1;
    if (done % 5 == 0 && coder.codes >= uint64_t(done) * width) return kMethodDoesNotApply;
  }
  if (coder.codes + 4 >= coder.size) return kMethodDoesNotApply;

  const uint32_t length = bandscan::PadTo4(uint32_t(coder.codes) + 2);
  if constexpr (Write) std::memset(out + coder.codes, 0, length - coder.codes);
  return length;
}

}  // namespace

uint32_t EncodeRunPositions(uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width,
                            bool sizeOnly) {
  return sizeOnly ? Encode<false>(out, band, rows, width) : Encode<true>(out, band, rows, width);
}

}  // namespace tarn5
