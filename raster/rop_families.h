// Which span-fill routine serves which raster-operation family, in one place.
#pragma once

#include <array>
#include <cstdint>

#include "raster/rop_select.h"
#include "raster/rop_tables.h"
#include "raster/span_fill.h"

namespace tarn5 {

struct FamilyRoutine {
  RopFamily family;
  SpanFillRoutine routine;
};

// RoutineOf takes the first entry that matches, so a second one for the same family would never be
// reached.
inline constexpr FamilyRoutine kFamilyRoutines[] = {
    {RopFamily::Constant, FillConstant},
    {RopFamily::PatternDest, FillPatternDest},
    {RopFamily::SourceDest, FillSourceDest},
    {RopFamily::General, FillGeneral},
};

namespace detail {
constexpr SpanFillRoutine RoutineOf(RopFamily family) {
  for (const FamilyRoutine& entry : kFamilyRoutines)
    if (entry.family == family) return entry.routine;
  // A family left out of the list is still served, because the general routine evaluates any code,
  // though it may fetch operands the code ignores.
  return FillGeneral;
}
constexpr std::array<SpanFillRoutine, 256> MakeSpanFillTable() {
  std::array<SpanFillRoutine, 256> table{};
  for (int code = 0; code < 256; ++code) table[code] = RoutineOf(RopFamilyTable[code]);
  return table;
}
}  // namespace detail

// Indexed by the display list's code (after the brush reduction).
inline constexpr std::array<SpanFillRoutine, 256> SpanFillTable = detail::MakeSpanFillTable();

static_assert(SpanFillTable[0x88] == FillSourceDest && SpanFillTable[0xCC] == FillSourceDest);
static_assert(SpanFillTable[0xF0] == FillPatternDest && SpanFillTable[0x5A] == FillPatternDest);
// 0xAA keeps D: its two nibbles match, so P is unused, and 0xAA & 0x33 equals 0x2A & 0x33 (both
// 0x22), so S is unused too.
static_assert(SpanFillTable[0x00] == FillConstant && SpanFillTable[0xAA] == FillConstant);
static_assert(SpanFillTable[0xB8] == FillGeneral && SpanFillTable[0xCA] == FillGeneral);

}  // namespace tarn5
