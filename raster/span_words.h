// The word geometry shared by the span-fill routines: which plane words of a row a block
// covers, with which edge masks, and the operand streams that line source bits and tile bits
// up with those words. Planes, sources and tiles are rows of big-endian 32-bit words.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "include/pattern_tile.h"
#include "raster/edge_masks.h"
#include "raster/span_fill.h"

namespace tarn5::span {

inline uint32_t LoadWord(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  return v;
}
inline void StoreWord(uint8_t* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

// Columns outside the block keep their old bits.
inline uint32_t Blend(uint32_t old, uint32_t result, uint32_t mask) {
  return old ^ ((old ^ result) & mask);
}

struct SpanWords {
  uint8_t* first;      // the first covered word of the first row
  uint32_t fromX0;     // its index counted from the word that holds x0 (the source's word 0)
  uint32_t words;      // covered words per row, at least 1
  uint32_t firstMask;  // of the first word; of the only word when words == 1
  uint32_t lastMask;   // of the last word when words > 1
  uint32_t tileWord;   // tile word (0 to 2) that meets the first covered word
  uint32_t sourceWords;  // n, the source row length in words
};

// Covered columns are x0 + skew up to x1 - 1, cut at the row's end: the record's stride is
// the row length, and only whole words of it are drawn. False when nothing is covered.
inline bool Cover(const SpanRecord& r, SpanWords& g) {
  if (!r.dest || r.rows == 0) return false;
  const uint32_t rowEnd = 32u * (uint32_t(r.stride) / 4);
  const uint32_t a = uint32_t(r.x0) + r.skew;
  const uint32_t b = r.x1 < rowEnd ? r.x1 : rowEnd;
  if (a >= b) return false;
  const uint32_t wa = a / 32, wb = (b - 1) / 32;
  g.fromX0 = wa - r.x0 / 32u;
  g.first = r.dest + 4 * std::size_t(g.fromX0);
  g.words = wb - wa + 1;
  const uint32_t s = a % 32;
  if (g.words == 1) {
    g.firstMask = LeftMask[b - a] >> s;
    g.lastMask = 0;
  } else {
    g.firstMask = ~LeftMask[s];
    g.lastMask = LeftMask[(b - 1) % 32 + 1];
  }
  g.tileWord = wa % 3;
  // x1 > x0 here, since a < b <= x1.
  g.sourceWords = (uint32_t(r.x1) - r.x0 + 31) / 32;
  return true;
}

// Source bits for consecutive plane words of one row. Source bit 0 lies at column x0, so
// plane word i (counted from x0's word) takes the low bits of source word i - 1 and the high
// bits of source word i. Words at or beyond n are never needed for a covered column and are
// not read; the first word needs i - 1 only when i > 0.
struct SourceStream {
  const uint8_t* row;
  uint32_t n, i, shift;
  uint64_t prev;

  void Start(const uint8_t* sourceRow, uint32_t words, uint32_t fromX0, uint32_t x0Bit) {
    row = sourceRow;
    n = words;
    i = fromX0;
    shift = x0Bit;
    prev = i > 0 ? LoadWord(row + 4 * std::size_t(i - 1)) : 0;
  }
  uint32_t Next() {
    const uint32_t cur = i < n ? LoadWord(row + 4 * std::size_t(i)) : 0;
    const uint32_t v = uint32_t(((prev << 32) | cur) >> shift);
    prev = cur;
    ++i;
    return v;
  }
};

// Tile words for consecutive plane words of one row: plane word k meets tile word k mod 3.
struct TileStream {
  uint32_t t[3];
  uint32_t k;

  void Start(const PatternTile& tile, unsigned tileRow, uint32_t firstWord) {
    t[0] = TileWord(tile, tileRow, 0);
    t[1] = TileWord(tile, tileRow, 1);
    t[2] = TileWord(tile, tileRow, 2);
    k = firstWord;
  }
  uint32_t Next() {
    const uint32_t v = t[k];
    k = k == 2 ? 0 : k + 1;
    return v;
  }
};

// One row: `word(old)` gives the result for each covered word in turn, left to right.
template <class Word>
inline void DrawRow(uint8_t* p, const SpanWords& g, Word&& word) {
  uint32_t old = LoadWord(p);
  if (g.words == 1) {
    StoreWord(p, Blend(old, word(old), g.firstMask));
    return;
  }
  StoreWord(p, Blend(old, word(old), g.firstMask));
  p += 4;
  for (uint32_t j = 2; j < g.words; ++j, p += 4) StoreWord(p, word(LoadWord(p)));
  old = LoadWord(p);
  StoreWord(p, Blend(old, word(old), g.lastMask));
}

// Every row of the block under op(S, P, D); operands a family does not use stay zero and are
// not fetched.
template <bool UsesSource, bool UsesTile, class Op>
inline void DrawBlock(const SpanRecord& r, Op op) {
  SpanWords g;
  if (!Cover(r, g)) return;
  if ((UsesSource && !r.source) || (UsesTile && !r.tile)) return;
  const uint32_t x0Bit = r.x0 % 32u;
  const std::size_t sourceRowBytes = 4 * std::size_t(g.sourceWords);
  unsigned tileRow = r.phase % kTileSize;
  uint8_t* p = g.first;
  const uint8_t* sourceRow = r.source;
  for (uint32_t row = 0; row < r.rows; ++row) {
    SourceStream s;
    TileStream t;
    if constexpr (UsesSource) s.Start(sourceRow, g.sourceWords, g.fromX0, x0Bit);
    if constexpr (UsesTile) t.Start(*r.tile, tileRow, g.tileWord);
    DrawRow(p, g, [&](uint32_t d) {
      uint32_t sw = 0, pw = 0;
      if constexpr (UsesSource) sw = s.Next();
      if constexpr (UsesTile) pw = t.Next();
      return op(sw, pw, d);
    });
    p += r.stride;
    if constexpr (UsesSource) sourceRow += sourceRowBytes;
    if (++tileRow == kTileSize) tileRow = 0;
  }
}

}  // namespace tarn5::span
