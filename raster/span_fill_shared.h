// The colour job's glyph path: a narrow block's source rows are lined up with the plane words
// once for all four planes, either in one pass that draws every plane's row as its source row
// is lined up (codes that read no tile), or ahead of the planes' own passes, which then read
// them.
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

// Draws the four planes (dest of each placed) as four passes of routine(record) would, in
// one pass over the rows; the record gives the rows, source and stride.
using FourPlaneFill = void (*)(SpanRecord& record, const span::SpanWords& columns,
                               const span::FourPlanes& planes);

// The four-plane form of a span-fill routine under an ink code: only the source-destination
// routine has one; null otherwise.
FourPlaneFill FourPlaneFillFor(SpanFillRoutine routine, uint8_t inkCode);

}  // namespace tarn5
