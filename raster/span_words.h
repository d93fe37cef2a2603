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

// Two neighbouring plane words as one: the left word in the high half.
inline uint64_t LoadPair(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}
inline void StorePair(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

// A plane word or pair as its bytes lie in memory, and a word or pair put into that order. A
// bitwise function of words gives the same bytes whichever order all its operands are in.
inline uint32_t LoadRawWord(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint64_t LoadRawPair(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void StoreRawWord(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void StoreRawPair(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }
inline uint32_t InMemoryOrder(uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  return v;
}
inline uint64_t InMemoryOrder(uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// Columns outside the block keep their old bits.
template <class Word>
inline Word Blend(Word old, Word result, Word mask) {
  return Word(old ^ ((old ^ result) & mask));
}

// The 96 bits high:low shifted right by `shift` (0 to 31), low 64 bits kept.
inline uint64_t FunnelRight(uint32_t high, uint64_t low, unsigned shift) {
  return shift ? uint64_t{high} << (64 - shift) | low >> shift : low;
}

struct SpanWords {
  uint8_t* first;        // the first covered word of the first row
  uint32_t fromX0;       // its index counted from the word that holds x0 (the source's word 0)
  uint32_t words;        // covered words per row, at least 1
  uint32_t firstMask;    // of the first word; of the only word when words == 1
  uint32_t lastMask;     // of the last word when words > 1
  uint32_t tileWord;     // tile word (0 to 2) that meets the first covered word
  uint32_t sourceWords;  // n, the source row length in words
};

// Covered columns are x0 + skew up to x1 - 1, cut at the row's end: the record's stride is
// the row length, and only whole words of it are drawn. False when nothing is covered. Reads
// neither dest nor rows, so a block's columns can be worked out once for all its planes;
// `first` is left for Cover to place.
inline bool CoverColumns(const SpanRecord& r, SpanWords& g) {
  const uint32_t rowEnd = 32u * (uint32_t(r.stride) / 4);
  const uint32_t a = uint32_t(r.x0) + r.skew;
  const uint32_t b = r.x1 < rowEnd ? r.x1 : rowEnd;
  if (a >= b) return false;
  const uint32_t wa = a / 32, wb = (b - 1) / 32;
  g.fromX0 = wa - r.x0 / 32u;
  g.first = nullptr;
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

inline bool Cover(const SpanRecord& r, SpanWords& g) {
  if (!r.dest || r.rows == 0) return false;
  if (!CoverColumns(r, g)) return false;
  g.first = r.dest + 4 * std::size_t(g.fromX0);
  return true;
}

// Source bits for consecutive plane words of one row, one word or a pair of words at a time.
// Source bit 0 lies at column x0, so plane word i (counted from x0's word) takes the low bits
// of source word i - 1 and the high bits of source word i. Words at or beyond n are never
// needed for a covered column and are not read; the first word needs i - 1 only when i > 0.
struct SourceStream {
  const uint8_t* row;
  uint32_t n, i, shift;
  uint32_t prev;  // source word i - 1

  void Start(const uint8_t* sourceRow, uint32_t words, uint32_t fromX0, uint32_t x0Bit) {
    row = sourceRow;
    n = words;
    i = fromX0;
    shift = x0Bit;
    prev = i > 0 ? LoadWord(row + 4 * std::size_t(i - 1)) : 0;
  }
  uint32_t Fetch(uint32_t k) const { return k < n ? LoadWord(row + 4 * std::size_t(k)) : 0; }
  uint32_t Next32() {
    const uint32_t a = Fetch(i);
    const uint32_t v = uint32_t((uint64_t{prev} << 32 | a) >> shift);
    prev = a;
    i += 1;
    return v;
  }
  uint64_t Next64() {
    const uint32_t a = Fetch(i), b = Fetch(i + 1);
    const uint64_t v = ((uint64_t{prev} << 32 | a) << (32 - shift)) | (b >> shift);
    prev = b;
    i += 2;
    return v;
  }
};

// Tile words for consecutive plane words of one row: plane word k meets tile word k mod 3.
struct TileStream {
  uint32_t t[3];
  uint64_t pair[3];  // tile words k, k + 1 (mod 3)
  uint32_t k;

  void Start(const PatternTile& tile, unsigned tileRow, uint32_t firstWord) {
    for (unsigned w = 0; w < 3; ++w) t[w] = TileWord(tile, tileRow, w);
    pair[0] = uint64_t{t[0]} << 32 | t[1];
    pair[1] = uint64_t{t[1]} << 32 | t[2];
    pair[2] = uint64_t{t[2]} << 32 | t[0];
    k = firstWord;
  }
  uint32_t Next32() {
    const uint32_t v = t[k];
    k = k == 2 ? 0 : k + 1;
    return v;
  }
  uint64_t Next64() {
    const uint64_t v = pair[k];
    k = k == 0 ? 2 : k - 1;
    return v;
  }
};

// One row, left to right: the covered words two at a time, the masked edges included; a
// single word where one is left over. word32(old) and word64(old pair) give the results and
// take their operands from the streams in the same order.
template <class Word32, class Word64>
inline void DrawRow(uint8_t* p, const SpanWords& g, Word32& word32, Word64& word64) {
  if (g.words == 1) {
    const uint32_t d = LoadWord(p);
    StoreWord(p, Blend(d, word32(d), g.firstMask));
    return;
  }
  uint32_t left = g.words;
  const uint64_t firstPair = uint64_t{g.firstMask} << 32 | (left == 2 ? g.lastMask : ~0u);
  uint64_t d = LoadPair(p);
  StorePair(p, Blend(d, word64(d), firstPair));
  p += 8;
  left -= 2;
  for (; left > 2; left -= 2, p += 8) StorePair(p, word64(LoadPair(p)));
  if (left == 2) {
    d = LoadPair(p);
    StorePair(p, Blend(d, word64(d), ~uint64_t{0} << 32 | g.lastMask));
  } else if (left == 1) {
    const uint32_t last = LoadWord(p);
    StoreWord(p, Blend(last, word32(last), g.lastMask));
  }
}

// The source operands of one row of a narrow block (one to three covered words): the first
// two plane words' bits as a pair, the first word in the high half, and the third word's bits.
struct NarrowSource {
  uint64_t pair;
  uint32_t third;
};

// Blocks of one to three words per row (glyphs, runs, narrow bitmaps) read their source rows
// through this, with the word count fixed at compile time: each row is a single pass with no
// test. The source words a row can need, fromX0 - 1 to fromX0 + Words - 1, are fetched at
// offsets fixed for the block. A word before the row or at n or beyond would only put bits
// into columns outside the block, which the edge masks drop, so its offset is clamped into the
// row: nothing outside the source is read and no test is needed. Without skew (glyphs) word
// fromX0 - 1 lies before the row and is not fetched at all (HasPrevious false).
template <unsigned Words, bool HasPrevious>
struct NarrowSourceRows {
  static_assert(Words >= 1 && Words <= 3);
  static constexpr unsigned K = Words + 1;
  uint32_t offset[K];
  unsigned shift;
  std::size_t rowBytes;
  const uint8_t* row;

  // Both are forced inline into the row loops: the four-plane loop is large enough that the
  // compiler would otherwise call Next once a row, which costs as much as the alignment.
  [[gnu::always_inline]] NarrowSourceRows(const SpanRecord& r, const SpanWords& g) {
    for (unsigned k = 0; k < K; ++k) {
      const int64_t index = int64_t(g.fromX0) - 1 + k;
      const int64_t last = int64_t(g.sourceWords) - 1;
      offset[k] = 4 * uint32_t(index < 0 ? 0 : index > last ? last : index);
    }
    shift = r.x0 % 32u;
    rowBytes = 4 * std::size_t(g.sourceWords);
    row = r.source;
  }

  [[gnu::always_inline]] NarrowSource Next() {
    uint32_t w[K];
    w[0] = HasPrevious ? LoadWord(row + offset[0]) : 0;
    for (unsigned k = 1; k < K; ++k) w[k] = LoadWord(row + offset[k]);
    row += rowBytes;
    // Every alignment is a right shift by the same count, x0 mod 32, of neighbouring
    // source words put side by side.
    NarrowSource s{0, 0};
    if constexpr (Words == 1) {
      s.pair = (uint64_t{w[0]} << 32 | w[1]) >> shift;
    } else {
      const uint64_t low = uint64_t{w[1]} << 32 | w[2];
      s.pair = HasPrevious ? FunnelRight(w[0], low, shift) : low >> shift;
      if constexpr (Words == 3) s.third = uint32_t((uint64_t{w[2]} << 32 | w[3]) >> shift);
    }
    return s;
  }
};

// A row's source operands in memory order, as the plane words they meet are loaded raw.
template <unsigned Words>
inline NarrowSource InMemoryOrder(const NarrowSource& s) {
  const uint64_t pair = Words == 1 ? InMemoryOrder(uint32_t(s.pair)) : InMemoryOrder(s.pair);
  return {pair, InMemoryOrder(s.third)};
}

// Two neighbouring words loaded raw, side by side as one raw pair load would hold them.
inline uint64_t RawPair(uint32_t rawLeft, uint32_t rawRight) {
  if constexpr (std::endian::native == std::endian::little)
    return uint64_t{rawRight} << 32 | rawLeft;
  else
    return uint64_t{rawLeft} << 32 | rawRight;
}

// The most rows a block's source is lined up for ahead of its planes' passes; taller blocks
// read their source in each pass.
inline constexpr uint32_t kMaxAlignedRows = 256;

// Lines up the rows of a narrow block's source (g from CoverColumns, 1 to 3 words) with
// its covered plane words, `rows` of them into `out`, in memory order.
template <unsigned Words, bool HasPrevious>
inline void AlignRows(const SpanRecord& r, const SpanWords& g, uint32_t rows, NarrowSource* out) {
  NarrowSourceRows<Words, HasPrevious> in(r, g);
  for (uint32_t row = 0; row < rows; ++row) out[row] = InMemoryOrder<Words>(in.Next());
}
inline void AlignNarrowSource(const SpanRecord& r, const SpanWords& g, uint32_t rows,
                              NarrowSource* out) {
  const bool previous = g.fromX0 > 0;
  switch (g.words) {
    case 1:
      return previous ? AlignRows<1, true>(r, g, rows, out) : AlignRows<1, false>(r, g, rows, out);
    case 2:
      return previous ? AlignRows<2, true>(r, g, rows, out) : AlignRows<2, false>(r, g, rows, out);
    case 3:
      return previous ? AlignRows<3, true>(r, g, rows, out) : AlignRows<3, false>(r, g, rows, out);
    default: return;
  }
}

// The tile operands of one row of a narrow block, as NarrowSource holds the source's: tile
// words tileWord[0] and [1] as a pair, tileWord[2] alone.
template <unsigned Words>
inline NarrowSource NarrowTileRow(const uint8_t* tileRowBytes, const unsigned (&tileWord)[Words]) {
  NarrowSource t{0, 0};
  const uint32_t t0 = LoadWord(tileRowBytes + 4 * tileWord[0]);
  if constexpr (Words == 1) {
    t.pair = t0;
  } else {
    t.pair = uint64_t{t0} << 32 | LoadWord(tileRowBytes + 4 * tileWord[1]);
    if constexpr (Words == 3) t.third = LoadWord(tileRowBytes + 4 * tileWord[2]);
  }
  return t;
}

// The covered words of one row of a narrow block at p under op(S, P, D).
template <unsigned Words, class Op>
inline void DrawNarrowRow(uint8_t* p, const NarrowSource& s, const NarrowSource& t,
                          uint32_t firstMask, uint64_t pairMask, uint32_t lastMask, Op& op) {
  if constexpr (Words == 1) {
    const uint32_t d = LoadWord(p);
    StoreWord(p, Blend(d, op(uint32_t(s.pair), uint32_t(t.pair), d), firstMask));
  } else {
    const uint64_t d = LoadPair(p);
    StorePair(p, Blend(d, op(s.pair, t.pair, d), pairMask));
    if constexpr (Words == 3) {
      const uint32_t d3 = LoadWord(p + 8);
      StoreWord(p + 8, Blend(d3, op(s.third, t.third, d3), lastMask));
    }
  }
}

template <unsigned Words>
inline void NarrowTileWords(const SpanWords& g, unsigned (&tileWord)[Words]) {
  for (unsigned j = 0; j < Words; ++j) tileWord[j] = (g.tileWord + j) % 3;
}

// One narrow block, source rows from `in` (a NarrowSourceRows).
template <unsigned Words, bool UsesSource, bool UsesTile, class Rows, class Op>
inline void DrawNarrowBlock(const SpanRecord& r, const SpanWords& g, Rows& in, Op& op) {
  static_assert(Words >= 1 && Words <= 3);
  unsigned tileWord[Words];
  NarrowTileWords(g, tileWord);
  const uint32_t firstMask = g.firstMask, lastMask = g.lastMask;
  const uint64_t pairMask = uint64_t{firstMask} << 32 | (Words == 2 ? lastMask : ~0u);
  const std::size_t stride = r.stride;
  const uint32_t rows = r.rows;
  const uint8_t* tileBase = UsesTile ? r.tile->Bytes : nullptr;
  unsigned tileRow = r.phase % kTileSize;
  uint8_t* p = g.first;

  for (uint32_t row = 0; row < rows; ++row) {
    NarrowSource s{0, 0}, t{0, 0};
    if constexpr (UsesSource) s = in.Next();
    if constexpr (UsesTile) {
      t = NarrowTileRow(tileBase + tileRow * (4 * kTileWordsPerRow), tileWord);
      if (++tileRow == kTileSize) tileRow = 0;
    }
    DrawNarrowRow<Words>(p, s, t, firstMask, pairMask, lastMask, op);
    p += stride;
  }
}

template <unsigned Words, bool UsesSource, bool UsesTile, class Op>
inline void DrawNarrow(const SpanRecord& r, const SpanWords& g, Op& op) {
  if (UsesSource && g.fromX0 > 0) {
    NarrowSourceRows<Words, true> in(r, g);
    DrawNarrowBlock<Words, UsesSource, UsesTile>(r, g, in, op);
  } else {
    NarrowSourceRows<Words, false> in(r, g);
    DrawNarrowBlock<Words, UsesSource, UsesTile>(r, g, in, op);
  }
}

// The loop of DrawNarrowBlock on source rows lined up by AlignNarrowSource. Every code is a
// bitwise function of its operands, so plane and tile bytes are combined as they lie in
// memory, with the source rows and the masks in memory order too.
template <unsigned Words, bool UsesTile, class Op>
inline void DrawAlignedNarrow(const SpanRecord& r, const SpanWords& g, const NarrowSource* source,
                              Op& op) {
  unsigned tileWord[Words];
  NarrowTileWords(g, tileWord);
  const uint32_t firstMask = InMemoryOrder(g.firstMask), lastMask = InMemoryOrder(g.lastMask);
  const uint64_t pairMask =
      InMemoryOrder(uint64_t{g.firstMask} << 32 | (Words == 2 ? g.lastMask : ~0u));
  const std::size_t stride = r.stride;
  const uint32_t rows = r.rows;
  const uint8_t* tileBase = UsesTile ? r.tile->Bytes : nullptr;
  unsigned tileRow = r.phase % kTileSize;
  uint8_t* p = g.first;

  for (uint32_t row = 0; row < rows; ++row) {
    const NarrowSource s = source[row];
    uint64_t t2 = 0;
    uint32_t t1 = 0, t3 = 0;
    if constexpr (UsesTile) {
      const uint8_t* tileBytes = tileBase + tileRow * (4 * kTileWordsPerRow);
      t1 = LoadRawWord(tileBytes + 4 * tileWord[0]);
      if constexpr (Words > 1) t2 = RawPair(t1, LoadRawWord(tileBytes + 4 * tileWord[1]));
      if constexpr (Words == 3) t3 = LoadRawWord(tileBytes + 4 * tileWord[2]);
      if (++tileRow == kTileSize) tileRow = 0;
    }
    if constexpr (Words == 1) {
      const uint32_t d = LoadRawWord(p);
      StoreRawWord(p, Blend(d, op(uint32_t(s.pair), t1, d), firstMask));
    } else {
      const uint64_t d = LoadRawPair(p);
      StoreRawPair(p, Blend(d, op(s.pair, t2, d), pairMask));
      if constexpr (Words == 3) {
        const uint32_t d3 = LoadRawWord(p + 8);
        StoreRawWord(p + 8, Blend(d3, op(s.third, t3, d3), lastMask));
      }
    }
    p += stride;
  }
}

// A narrow block whose source rows were lined up by AlignNarrowSource: g from CoverColumns,
// `first` placed here from the record's dest. Draws nothing where DrawBlock would not.
template <bool UsesTile, class Op>
inline void DrawAlignedBlock(const SpanRecord& r, const SpanWords& columns,
                             const NarrowSource* source, Op op) {
  if (!r.dest || r.rows == 0 || (UsesTile && !r.tile)) return;
  SpanWords g = columns;
  g.first = r.dest + 4 * std::size_t(g.fromX0);
  switch (g.words) {
    case 1: return DrawAlignedNarrow<1, UsesTile>(r, g, source, op);
    case 2: return DrawAlignedNarrow<2, UsesTile>(r, g, source, op);
    case 3: return DrawAlignedNarrow<3, UsesTile>(r, g, source, op);
    default: return;
  }
}

// The four planes of a colour job, drawn together: each plane's word holding column x0 of
// the block's first row, in drawing order.
struct FourPlanes {
  uint8_t* dest[4];
};

// A narrow block in four planes in one pass over the rows, under a code that reads no tile:
// each source row is lined up once and met with the row of every plane. The planes are
// separate memory, so the order in which their rows are drawn does not show. The code is a
// bitwise function, so the plane bytes are combined as they lie in memory: the source row
// and the masks are put into memory order once, and the four planes' words not at all.
// (With a tile per plane as well, the loop holds more than the registers can, and the planes'
// own passes over source rows lined up beforehand come out faster.)
template <unsigned Words, class Rows, class Op>
inline void DrawNarrowPlanes(const SpanRecord& r, const SpanWords& g, const FourPlanes& planes,
                             Rows& in, Op& op) {
  const uint32_t firstMask = InMemoryOrder(g.firstMask), lastMask = InMemoryOrder(g.lastMask);
  const uint64_t pairMask =
      InMemoryOrder(uint64_t{g.firstMask} << 32 | (Words == 2 ? g.lastMask : ~0u));
  const std::size_t stride = r.stride;
  const uint32_t rows = r.rows;
  uint8_t* p[4];
  for (unsigned j = 0; j < 4; ++j) p[j] = planes.dest[j] + 4 * std::size_t(g.fromX0);
  for (uint32_t row = 0; row < rows; ++row) {
    const NarrowSource s = InMemoryOrder<Words>(in.Next());
    for (unsigned j = 0; j < 4; ++j) {
      if constexpr (Words == 1) {
        const uint32_t d = LoadRawWord(p[j]);
        StoreRawWord(p[j], Blend(d, op(uint32_t(s.pair), uint32_t{0}, d), firstMask));
      } else {
        const uint64_t d = LoadRawPair(p[j]);
        StoreRawPair(p[j], Blend(d, op(s.pair, uint64_t{0}, d), pairMask));
        if constexpr (Words == 3) {
          const uint32_t d3 = LoadRawWord(p[j] + 8);
          StoreRawWord(p[j] + 8, Blend(d3, op(s.third, uint32_t{0}, d3), lastMask));
        }
      }
      p[j] += stride;
    }
  }
}

template <unsigned Words, class Op>
inline void DrawFourPlanesOf(const SpanRecord& r, const SpanWords& g, const FourPlanes& planes,
                             Op& op) {
  if (g.fromX0 > 0) {
    NarrowSourceRows<Words, true> in(r, g);
    DrawNarrowPlanes<Words>(r, g, planes, in, op);
  } else {
    NarrowSourceRows<Words, false> in(r, g);
    DrawNarrowPlanes<Words>(r, g, planes, in, op);
  }
}

// A narrow block with a source (g from CoverColumns; rows, source and stride in the record)
// in four planes under op(S, D).
template <class Op>
inline void DrawFourPlanes(const SpanRecord& r, const SpanWords& g, const FourPlanes& planes,
                           Op op) {
  switch (g.words) {
    case 1: return DrawFourPlanesOf<1>(r, g, planes, op);
    case 2: return DrawFourPlanesOf<2>(r, g, planes, op);
    case 3: return DrawFourPlanesOf<3>(r, g, planes, op);
    default: return;
  }
}

// Every row of the block under op(S, P, D), a generic function of 32- or 64-bit words;
// operands a family does not use stay zero and are not fetched.
template <bool UsesSource, bool UsesTile, class Op>
inline void DrawBlock(const SpanRecord& r, Op op) {
  SpanWords g;
  if (!Cover(r, g)) return;
  if ((UsesSource && !r.source) || (UsesTile && !r.tile)) return;
  switch (g.words) {
    case 1: return DrawNarrow<1, UsesSource, UsesTile>(r, g, op);
    case 2: return DrawNarrow<2, UsesSource, UsesTile>(r, g, op);
    case 3: return DrawNarrow<3, UsesSource, UsesTile>(r, g, op);
    default: break;
  }
  const uint32_t x0Bit = r.x0 % 32u;
  const std::size_t sourceRowBytes = 4 * std::size_t(g.sourceWords);
  unsigned tileRow = r.phase % kTileSize;
  uint8_t* p = g.first;
  const uint8_t* sourceRow = r.source;
  SourceStream s{};
  TileStream t{};
  auto word32 = [&](uint32_t d) {
    uint32_t sw = 0, pw = 0;
    if constexpr (UsesSource) sw = s.Next32();
    if constexpr (UsesTile) pw = t.Next32();
    return op(sw, pw, d);
  };
  auto word64 = [&](uint64_t d) {
    uint64_t sw = 0, pw = 0;
    if constexpr (UsesSource) sw = s.Next64();
    if constexpr (UsesTile) pw = t.Next64();
    return op(sw, pw, d);
  };
  const std::size_t stride = r.stride;
  const uint32_t rows = r.rows;
  for (uint32_t row = 0; row < rows; ++row) {
    if constexpr (UsesSource) s.Start(sourceRow, g.sourceWords, g.fromX0, x0Bit);
    if constexpr (UsesTile) t.Start(*r.tile, tileRow, g.tileWord);
    DrawRow(p, g, word32, word64);
    p += stride;
    if constexpr (UsesSource) sourceRow += sourceRowBytes;
    if (++tileRow == kTileSize) tileRow = 0;
  }
}

}  // namespace tarn5::span
