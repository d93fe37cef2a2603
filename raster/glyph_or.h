// The glyph fill under source OR destination, the code nearly every text glyph is drawn with:
// row by row (raster/glyph_row.h), with no per-word stream and no per-row test. Blocks of any
// other shape take the general source loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/byte_order.h"
#include "raster/glyph_or_vectors.h"
#include "raster/glyph_row.h"
#include "raster/span_words.h"

namespace tarn5::span {

// Rows of `SourceWords` (1 or 2) source words meeting `Words` (2 or 3) plane words, the first
// of them the one holding x0 (no skew past it).
template <unsigned SourceWords, unsigned Words>
inline void OrGlyphRows(const SpanRecord& r, const SpanWords& g) {
  const GlyphRowMasks<Words> masks(r, g);
  const std::size_t stride = r.stride;
  const uint8_t* source = r.source;
  uint8_t* p = g.first;
  for (uint32_t row = 0; row < r.rows; ++row, source += 4 * SourceWords, p += stride) {
    // Glyphs along a line come left to right: the plane's next line of bytes in this row is
    // the one the glyphs after this one will meet, fetched while they are still to come.
    __builtin_prefetch(p + 64, 1);
    OrGlyphRow<SourceWords, Words>(p, source, masks);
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
