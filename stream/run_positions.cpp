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
// Runs are found from the transitions of 64-bit words (where a dot differs from the one before
// it), taken by counting leading zeros, which yields exactly the maximal runs of set bits of
// each row in order; a word without a transition costs one test.
#include <bit>
#include <cstring>

#include "include/byte_order.h"
#include "stream/band_codecs.h"
#include "stream/band_scan.h"

namespace tarn5 {
namespace {

constexpr uint32_t kLongestRun = 0x3FFF;       // the 14-bit length field of the 6-byte form
constexpr int64_t kOffsetMax = (1 << 29) - 1;  // 30-bit two's complement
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

  // The codes only grow, so once they cannot end below the band's size the final rule
  // would give up anyway; stopping here also keeps the output within `size` bytes. A row
  // that cannot reach that point (see Encode) is coded without asking.
  template <bool Checked>
  bool Fits(uint32_t bytes) const {
    return !Checked || codes + bytes + 4 < size;
  }

  void Put(uint32_t bytes, int64_t a, int64_t delta, uint32_t len) {
    if constexpr (Write) {
      uint8_t* p = out + codes;
      if (bytes == 2) {
        p[0] = uint8_t(a << 6 | len);
        p[1] = uint8_t(delta);
      } else if (bytes == 4) {
        StoreBe16(p, 0x8000u | (uint32_t(delta) & 0x3FFFu));
        StoreBe16(p + 2, 0x8000u | uint32_t(a) << 12 | len);
      } else {
        const int64_t offset = a * rowDots + delta;
        StoreBe32(p, 0xC0000000u | (uint32_t(offset) & 0x3FFFFFFFu));
        StoreBe16(p + 4, 0xC000u | len);
      }
    }
    codes += bytes;
  }

  // The first run of a row. False when the run cannot be coded or the codes no longer pay.
  template <bool Checked>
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
    if (!Fits<Checked>(bytes)) return false;
    Put(bytes, a, delta, len);
    prevRow = row;
    prevColumn = start;
    return true;
  }

  // A later run of the same row: no row boundary, and it starts right of the previous run,
  // so its jump is positive and below the row's width (which the 6-byte form always holds).
  template <bool Checked>
  bool CodeInRow(uint32_t start, uint32_t len) {
    const uint32_t delta = start - uint32_t(prevColumn);
    uint32_t bytes;
    if (len <= 63 && delta <= 127) {
      bytes = 2;
    } else if (len <= 4095 && delta <= 8191) {
      bytes = 4;
    } else {
      if (len > kLongestRun) return false;
      bytes = 6;
    }
    if (!Fits<Checked>(bytes)) return false;
    Put(bytes, 0, delta, len);
    prevColumn = start;
    return true;
  }
};

// The row being scanned: an open run and whether the row has coded a run yet.
struct RowScan {
  uint32_t row;
  uint32_t start = 0;
  bool inRun = false;
  bool coded = false;
};

template <bool Checked, typename Coder>
inline bool CloseRun(Coder& coder, RowScan& scan, uint32_t end) {
  scan.inRun = false;
  const uint32_t len = end - scan.start;
  if (scan.coded) return coder.template CodeInRow<Checked>(scan.start, len);
  scan.coded = true;
  return coder.template Code<Checked>(scan.row, scan.start, len);
}

// Finds the run ends in one 64-bit word of dots (bit 63 leftmost) starting at dot `base`:
// bit 63 - i of the word's transitions is set where dot i differs from the dot before it, so
// the set bits, taken from the left, alternately start and end runs. A run still open at the
// word's end stays open in the scan for the next word.
template <bool Checked, typename Coder>
inline bool ScanWord(Coder& coder, RowScan& scan, uint64_t w, uint32_t base) {
  constexpr uint64_t kLeft = uint64_t(1) << 63;
  uint64_t t = w ^ (w >> 1 | (scan.inRun ? kLeft : 0));
  while (t) {
    const uint32_t at = uint32_t(std::countl_zero(t));
    t ^= kLeft >> at;
    if (!scan.inRun) {
      scan.start = base + at;
      scan.inRun = true;
    } else if (!CloseRun<Checked>(coder, scan, base + at)) {
      return false;
    }
  }
  return true;
}

template <bool Checked, typename Coder>
bool ScanRow(Coder& coder, const uint8_t* row, uint32_t r, uint16_t width) {
  const uint32_t fullWords = width / 8u;
  const uint32_t tail = width % 8u;
  RowScan scan{r};
  // The white start of a row (all of a white row) is passed over four words at a time.
  uint32_t i = 0;
  while (i + 4 <= fullWords &&
         (bandscan::Load64(row + 8 * i) | bandscan::Load64(row + 8 * i + 8) |
          bandscan::Load64(row + 8 * i + 16) | bandscan::Load64(row + 8 * i + 24)) == 0)
    i += 4;
  for (; i < fullWords; ++i)
    if (!ScanWord<Checked>(coder, scan, bandscan::LoadDots64(row + 8 * i), 64 * i)) return false;
  // The zero fill of a partial last word closes a run at the row's end.
  if (tail) {
    const uint64_t w = bandscan::LoadDotsPartial(row + 8 * fullWords, tail);
    if (!ScanWord<Checked>(coder, scan, w, 64 * fullWords)) return false;
  }
  return !scan.inRun || CloseRun<Checked>(coder, scan, uint32_t(width) * 8);
}

template <bool Write>
uint32_t Encode(uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width) {
  RunCoder<Write> coder{out, uint64_t(rows) * width, int64_t(width) * 8};
  // A row holds at most 4W + 1 runs of at most 6 bytes each.
  const uint64_t rowMost = 6 * (4 * uint64_t(width) + 1);
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* row = band + size_t(r) * width;
    const bool roomy = coder.codes + rowMost + 4 < coder.size;
    if (!(roomy ? ScanRow<false>(coder, row, r, width) : ScanRow<true>(coder, row, r, width)))
      return kMethodDoesNotApply;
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
