// The glyph fill under source OR destination, the code nearly every text glyph is drawn with:
// a glyph row of one or two source words is one 64-bit load, shifted once into the two or
// three plane words it meets and ORed into them where the edge masks allow, with no per-word
// stream and no per-row test. Blocks of any other shape take the general source loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/byte_order.h"
#include "raster/glyph_or_vectors.h"
#include "raster/span_words.h"

namespace tarn5::span {

// Rows of `SourceWords` (1 or 2) source words meeting `Words` (2 or 3) plane words, the first
// of them the one holding x0 (no skew past it). OR with the block's masks leaves the columns
// outside the block as they were, which is what the blend of S | D gives.
template <unsigned SourceWords, unsigned Words>
inline void OrGlyphRows(const SpanRecord& r, const SpanWords& g) {
  static_assert(SourceWords >= 1 && SourceWords <= 2 && Words >= 2 && Words <= 3);
  const unsigned shift = r.x0 % 32u;
  const uint64_t pairMask =
      InMemoryOrder(uint64_t{g.firstMask} << 32 | (Words == 2 ? g.lastMask : ~0u));
  const uint32_t lastMask = InMemoryOrder(g.lastMask);
  const std::size_t stride = r.stride;
  const uint8_t* source = r.source;
  const uint32_t rows = r.rows;
  uint8_t* p = g.first;
  for (uint32_t row = 0; row < rows; ++row, source += 4 * SourceWords, p += stride) {
    // Glyphs along a line come left to right: the plane's next line of bytes in this row is
    // the one the glyphs after this one will meet, fetched while they are still to come.
    __builtin_prefetch(p + 64, 1);
    // The source row with its first dot in bit 63.
    const uint64_t s = SourceWords == 2 ? LoadBe64(source) : uint64_t{LoadBe32(source)} << 32;
    const uint64_t pair = s >> shift;
    StoreRawPair(p, LoadRawPair(p) | (InMemoryOrder(pair) & pairMask));
    if constexpr (Words == 3) {
      // Reached only when the block crosses two word boundaries, so shift is not zero.
      const uint32_t third = uint32_t(s << (32 - shift));
      StoreRawWord(p + 8, LoadRawWord(p + 8) | (InMemoryOrder(third) & lastMask));
    }
  }
}

// The block under S | D; op is that code's word function, for the shapes this does not serve.
template <class Op>
inline void DrawOrGlyph(const SpanRecord& r, Op op) {
  SpanWords g;
  if (!r.source || !Cover(r, g)) return;
  if (g.fromX0 == 0) {
    // Four rows at a time in the processor's vectors where it has them.
    if (const GlyphRowsRoutine vectors = VectorGlyphRows(g.sourceWords, g.words))
      return vectors(r, g);
    // One source word meets at most two plane words, two at most three.
    if (g.sourceWords == 2 && g.words == 2) return OrGlyphRows<2, 2>(r, g);
    if (g.sourceWords == 2 && g.words == 3) return OrGlyphRows<2, 3>(r, g);
    if (g.sourceWords == 1 && g.words == 2) return OrGlyphRows<1, 2>(r, g);
  }
  DrawBlock<true, false>(r, op);
}

}  // namespace tarn5::span
