// One row of a text glyph under source OR destination, the row loops' shared piece: a glyph row
// of one or two source words is one 64-bit value, shifted once into the two or three plane words
// it meets and ORed into them where the edge masks allow.
#pragma once

#include <cstdint>

#include "include/byte_order.h"
#include "raster/span_fill.h"
#include "raster/span_words.h"

namespace tarn5::span {

// The shift of a block's source into its plane words, and the masks of the first pair and of the
// third word, in memory order. OR with the masks leaves the columns outside the block as they
// were, which is what the blend of S | D gives.
template <unsigned Words>
struct GlyphRowMasks {
  unsigned shift;
  uint64_t pair;
  uint32_t last;
  GlyphRowMasks(const SpanRecord& r, const SpanWords& g)
      : shift(r.x0 % 32u),
        pair(InMemoryOrder(uint64_t{g.firstMask} << 32 | (Words == 2 ? g.lastMask : ~0u))),
        last(InMemoryOrder(g.lastMask)) {}
};

// Draws the source row at `source` (`SourceWords` words) into the plane words from `p`.
template <unsigned SourceWords, unsigned Words>
inline void OrGlyphRow(uint8_t* p, const uint8_t* source, const GlyphRowMasks<Words>& m) {
  static_assert(SourceWords >= 1 && SourceWords <= 2 && Words >= 2 && Words <= 3);
  // The source row with its first dot in bit 63.
  const uint64_t s = SourceWords == 2 ? LoadBe64(source) : uint64_t{LoadBe32(source)} << 32;
  StoreRawPair(p, LoadRawPair(p) | (InMemoryOrder(s >> m.shift) & m.pair));
  if constexpr (Words == 3) {
    // Reached only when the block crosses two word boundaries, so shift is not zero.
    const uint32_t third = uint32_t(s << (32 - m.shift));
    StoreRawWord(p + 8, LoadRawWord(p + 8) | (InMemoryOrder(third) & m.last));
  }
}

}  // namespace tarn5::span
