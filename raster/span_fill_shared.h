// The colour job's glyph path: a narrow block's source rows are lined up with the plane words
// once, and each plane's pass reads them instead of aligning the same bits again.
#pragma once

#include <cstdint>

#include "raster/rop_select.h"
#include "raster/span_fill.h"
#include "raster/span_words.h"

namespace tarn5 {

// Draws one plane as routine(record) would, the source operands coming from `source`
// (AlignNarrowSource on `columns`, at least record.rows rows) rather than record.source.
using AlignedSpanFill = void (*)(SpanRecord& record, const span::SpanWords& columns,
                                 const span::NarrowSource* source);

// The aligned form of a span-fill routine under an ink code, or null for a routine that does
// not read the source (or is not one of the four).
AlignedSpanFill AlignedFillFor(SpanFillRoutine routine, uint8_t inkCode);

}  // namespace tarn5
