// The dot-by-dot line drawers: the walk of a run slice drawn into one plane, either dithered
// (every dot set or cleared by the pen's dither bit) or styled (a dash pattern and one
// operation on the dots where the dash is on and the pen has ink). They know no job: the caller
// hands them the plane's rows, the pen's dither rows and the dash state.
#pragma once

#include <cstdint>

#include "raster/dash_patterns.h"
#include "raster/run_slice.h"

namespace tarn5 {

// The rows of a plane that a line touches: `rows` is the address of row `top`, rows are
// `stride` bytes apart, one bit per dot, most significant bit leftmost.
struct LinePlane {
  uint8_t* rows;
  int32_t top;
  uint16_t stride;
};

// A pen's dither: dot (c, r) has ink when bit 7 - c mod 8 of
// bytes[(r mod rowPeriod) * bytesPerRow + (c / 8) mod bytesPerRow] is set.
struct PenRows {
  const uint8_t* bytes;
  uint8_t rowPeriod;
  uint8_t bytesPerRow;
};

inline bool PenBit(const PenRows& pen, int32_t column, int32_t row) {
  const uint8_t byte =
      pen.bytes[(row % pen.rowPeriod) * pen.bytesPerRow + (column / 8) % pen.bytesPerRow];
  return (byte >> (7 - column % 8)) & 1;
}

// What a styled line does to a dot where its dash is on and its pen has ink.
enum class LineDotOp : uint8_t { Nothing, Set, Clear, Invert, NotHandled };

// Where a dash pattern stands: the run, the dots left in it, whether it draws.
struct DashWalk {
  const DashPattern* pattern;
  uint8_t run;
  uint32_t left;
  bool on;
};
// The pattern from its first run, `skip` dots already counted.
DashWalk StartDash(const DashPattern& pattern, uint32_t skip);

// Draw `dots` dots of the walk from `from` (all of them inside `plane`'s rows). Lines whose run
// and separator steps are no orientation of a run slice draw nothing.
void DrawDitheredLine(const RunSlice& slice, const SliceCursor& from, int32_t dots,
                      const LinePlane& plane, const PenRows& pen);
// `dash` carries on from where it stands and is left where the walk ended.
void DrawStyledLine(const RunSlice& slice, const SliceCursor& from, int32_t dots,
                    const LinePlane& plane, const PenRows& pen, LineDotOp op, DashWalk& dash);

// The same walk drawn into several planes at once (up to kMaxLinePlanes), each with its own
// pen: their rows lie alike (the same top and stride) and their pens' dithers have the same
// size. One walk meets the rows of every plane together, instead of once per plane.
constexpr int kMaxLinePlanes = 4;
void DrawDitheredLines(const RunSlice& slice, const SliceCursor& from, int32_t dots,
                       const LinePlane* planes, const PenRows* pens, int count);
void DrawStyledLines(const RunSlice& slice, const SliceCursor& from, int32_t dots,
                     const LinePlane* planes, const PenRows* pens, int count, LineDotOp op,
                     DashWalk& dash);

}  // namespace tarn5
