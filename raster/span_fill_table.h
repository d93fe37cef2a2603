// Which span-fill routine serves which raster operation, in one table: a row names the family
// (and the code, unless it serves every code of its family), how the routine reads the source,
// how many words per row it serves and how many planes it draws at once. A look-up takes the
// first row that fits and falls back to the general routine, so a look-up in an empty table
// draws everything with the general routine: tests run every specialisation against it.
#pragma once

#include <cstdint>
#include <span>

#include "include/rop_selection.h"
#include "raster/rop_tables.h"
#include "raster/span_fill.h"

namespace tarn5 {

enum class OperandShape : uint8_t {
  InPlace,  // the source rows read from record.source (or no source)
  LinedUp,  // the source rows lined up with the plane words beforehand (operands.aligned)
};

struct SpanFillEntry {
  RopFamily family;
  bool anyCode;     // serves every ink code of the family
  uint8_t inkCode;  // otherwise only this one
  OperandShape shape;
  uint8_t words;   // the most covered words per row it serves; 0 for any number
  uint8_t planes;  // 1, or 4 drawn in one pass
  SpanKernel routine;
};

// The narrow blocks (glyphs, runs) that the lined-up and four-plane routines serve.
inline constexpr uint8_t kNarrowWords = 3;

// Every specialisation there is.
extern const std::span<const SpanFillEntry> SpanFillTable;

// The first row of `table` for `inkCode` that draws `planes` planes of the shape, serving
// blocks of up to `words` words per row (0: of any width); null when none fits.
constexpr const SpanFillEntry* LookUpSpanFill(std::span<const SpanFillEntry> table, uint8_t inkCode,
                                              OperandShape shape, uint8_t words, uint8_t planes) {
  const RopFamily family = FamilyOf(inkCode);
  for (const SpanFillEntry& row : table) {
    if (row.family != family || (!row.anyCode && row.inkCode != inkCode)) continue;
    if (row.shape != shape || row.planes != planes) continue;
    if (row.words != 0 && (words == 0 || words > row.words)) continue;
    return &row;
  }
  return nullptr;
}

// The selection for display-list code `code` (already reduced for the brush), from `table`.
constexpr RopSelection SelectRop(uint8_t code, std::span<const SpanFillEntry> table) {
  RopSelection s{};
  s.InkCode = InkRopTable[code];
  s.Chosen = 1;
  const SpanFillEntry* fill = LookUpSpanFill(table, s.InkCode, OperandShape::InPlace, 0, 1);
  s.Fill = fill ? fill->routine : FillGeneral;
  const SpanFillEntry* aligned =
      LookUpSpanFill(table, s.InkCode, OperandShape::LinedUp, kNarrowWords, 1);
  s.AlignedFill = aligned ? aligned->routine : nullptr;
  const SpanFillEntry* four =
      LookUpSpanFill(table, s.InkCode, OperandShape::InPlace, kNarrowWords, 4);
  s.FourPlaneFill = four ? four->routine : nullptr;
  return s;
}

// The same from SpanFillTable, worked out once for every code.
const RopSelection& SelectRop(uint8_t code);

}  // namespace tarn5
