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
// Runs are found from the edges of each 64-bit word of dots: w ^ (w >> 1 | last dot of the
// word before) has a bit wherever a dot differs from its left neighbour, and within a row
// these edges alternate start, end, start, end (an end is the first white dot after a run).
// That yields exactly the maximal runs of set bits of each row in order, and a word without
// edges (white outside a run, black inside one) costs one test.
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

// A row's edges are gathered and their runs coded once a batch is full. Before a word, fewer
// than kEdgeBatch edges are held; a word adds at most 64 and the row's end one more.
constexpr uint32_t kEdgeBatch = 256;
constexpr uint32_t kEdgeSlots = kEdgeBatch - 1 + 64 + 1;

// Appends the edges of one word of dots (bit 63 leftmost) starting at dot `base`; `left` is
// the dot to the left of the word, in bit 63.
inline uint32_t WordEdges(uint64_t w, uint64_t left, uint32_t base, uint32_t* edges,
                          uint32_t n) {
  uint64_t t = w ^ (w >> 1 | left);
  // t is shifted so that its bit 63 is always dot `at`; each edge found is shifted out.
  uint32_t at = base;
  while (t) {
    const uint32_t k = uint32_t(std::countl_zero(t));
    at += k;
    edges[n++] = at;
    t = t << k << 1;
    ++at;
  }
  return n;
}

// Codes the runs edges[0..1], edges[2..3], ... of row `row`; `pairs` runs.
template <bool Write>
inline bool CodeRuns(RunCoder<Write>& coder, uint32_t row, const uint32_t* edges,
                     uint32_t pairs) {
  if (pairs == 0) return true;
  uint32_t k = 0;
  // The first run of a row may come rows below the previous one.
  if (row != coder.prevRow) {
    if (!coder.Code(row, edges[0], edges[1] - edges[0])) return false;
    k = 1;
  }
  // Without room for the longest form of every run, each run is checked against the size.
  if (coder.codes + 6 * uint64_t(pairs) + 4 >= coder.size) {
    for (; k < pairs; ++k)
      if (!coder.Code(row, edges[2 * k], edges[2 * k + 1] - edges[2 * k])) return false;
    return true;
  }
  // The rest lie in the same row (a = 0) to the right of the previous run, so the 2-byte form
  // fits when delta < 128 and len < 64, which is one test.
  uint64_t codes = coder.codes;
  uint32_t previous = uint32_t(coder.prevColumn);
  for (; k < pairs; ++k) {
    const uint32_t start = edges[2 * k];
    const uint32_t len = edges[2 * k + 1] - start;
    const uint32_t delta = start - previous;
    if ((delta | len << 1) >= 128) {
      coder.codes = codes;
      coder.prevColumn = previous;
      if (!coder.Code(row, start, len)) return false;
      codes = coder.codes;
    } else {
      if constexpr (Write) {
        coder.out[codes] = uint8_t(len);
        coder.out[codes + 1] = uint8_t(delta);
      }
      codes += 2;
    }
    previous = start;
  }
  coder.codes = codes;
  coder.prevColumn = previous;
  return true;
}

template <bool Write>
uint32_t Encode(uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width) {
  RunCoder<Write> coder{out, uint64_t(rows) * width, int64_t(width) * 8};
  const uint32_t fullWords = width / 8u;
  const uint32_t tail = width % 8u;
  const uint32_t rowDots = uint32_t(width) * 8;
  uint32_t edges[kEdgeSlots];

  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* row = band + size_t(r) * width;
    // The white start of a row (all of a white row) is passed over four words at a time.
    uint32_t i = 0;
    while (i + 4 <= fullWords &&
           (bandscan::Load64(row + 8 * i) | bandscan::Load64(row + 8 * i + 8) |
            bandscan::Load64(row + 8 * i + 16) | bandscan::Load64(row + 8 * i + 24)) == 0)
      i += 4;
    uint32_t n = 0;
    uint64_t left = 0;  // the dot left of the row counts as white
    for (; i < fullWords; ++i) {
      const uint64_t w = bandscan::LoadDots64(row + 8 * i);
      n = WordEdges(w, left, 64 * i, edges, n);
      left = w << 63;
      if (n >= kEdgeBatch) {
        if (!CodeRuns(coder, r, edges, n / 2)) return kMethodDoesNotApply;
        // An odd count leaves a run open: its start opens the next batch.
        edges[0] = edges[n - 1];
        n &= 1;
      }
    }
    // The zero fill of a partial last word closes a run at the row's end; otherwise a run
    // still open ends with the row.
    if (tail)
      n = WordEdges(bandscan::LoadDotsPartial(row + 8 * fullWords, tail), left, 64 * fullWords,
                    edges, n);
    if (n & 1) edges[n++] = rowDots;
    if (!CodeRuns(coder, r, edges, n / 2)) return kMethodDoesNotApply;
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
