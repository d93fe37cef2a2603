// The glyph rows of the S | D fill with their source lined up four rows at a time in 256-bit
// vectors: a row of the scalar loop turns its source word into memory order, shifts it and turns
// it back (some fifteen instructions a row), where a vector does that for four rows in a handful
// and each row is left one load and one OR into the plane. The same dots as OrGlyphRows.
#pragma once

#include "raster/span_fill.h"
#include "raster/span_words.h"

namespace tarn5::span {

// Rows of one or two source words meeting two or three plane words, as OrGlyphRows serves them;
// null when the processor lacks AVX2 or the vectors are turned off.
using GlyphRowsRoutine = void (*)(const SpanRecord& record, const SpanWords& words);
GlyphRowsRoutine VectorGlyphRows(unsigned sourceWords, unsigned words);

// Tests turn the vectors off to compare the planes with the scalar rows.
void AllowVectorGlyphRows(bool allowed);

}  // namespace tarn5::span
