// Lines (opcodes 80 to 82): in each plane of the job, a two-dot-wide block through the span
// fill for a horizontal or vertical line, a styled walk with a dash pattern, or a dithered walk.
#include <utility>

#include "displaylist/imaging_calls.h"
#include "displaylist/line_drawing.h"
#include "displaylist/pen_dither.h"
#include "page/fill_span.h"
#include "page/plane_gate.h"
#include "raster/span_fill.h"

namespace tarn5 {
namespace {

constexpr PatternTile kNoInkTile{};

// The operations of the styled walk, in display-list polarity, for a pen that is solid without
// ink, solid with ink, dashed without ink and dashed with ink. They act only on dots where the
// pen has ink, so the pen operand of the four two-operand rows is 1 there:
// NOT (D OR P) clears, NOT D AND P and NOT (D AND P) invert, NOT D OR P sets.
struct StyledOps {
  uint8_t rop;
  LineDotOp op[4];
};
constexpr LineDotOp kNothing = LineDotOp::Nothing, kSet = LineDotOp::Set, kClear = LineDotOp::Clear,
                    kInvert = LineDotOp::Invert, kNotHandled = LineDotOp::NotHandled;
constexpr StyledOps kStyledOps[] = {
    {0x05, {kClear, kClear, kClear, kClear}},
    {0x0A, {kNothing, kClear, kNothing, kClear}},
    {0x0F, {kNotHandled, kClear, kSet, kClear}},
    {0x50, {kInvert, kInvert, kInvert, kInvert}},
    {0x55, {kSet, kSet, kSet, kSet}},
    {0x5A, {kNothing, kInvert, kNothing, kInvert}},
    {0x5F, {kNotHandled, kInvert, kInvert, kInvert}},
    {0xA0, {kClear, kNothing, kClear, kNothing}},
    {0xA5, {kInvert, kNothing, kInvert, kNothing}},
    {0xAA, {kNothing, kNothing, kNothing, kNothing}},
    {0xAF, {kNotHandled, kNothing, kSet, kNothing}},
    {0xF0, {kClear, kNotHandled, kClear, kSet}},
    {0xF5, {kSet, kNotHandled, kSet, kSet}},
    {0xFA, {kNothing, kNotHandled, kNothing, kSet}},
    {0xFF, {kClear, kClear, kClear, kClear}},
};
constexpr LineDotOp kOtherRops[4] = {kNotHandled, kNotHandled, kSet, kSet};

// A coordinate past the far edge of the page is read as one before the near edge when that
// is nearer: a logical page placed at a negative origin wraps its coordinates round there.
int32_t PageCoordinate(uint16_t c, int32_t extent) {
  if (c < extent) return c;
  return 65536 - int32_t(c) < int32_t(c) - extent + 1 ? int32_t(c) - 65536 : int32_t(c);
}

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

// A horizontal line fills its columns up to (not including) its right end in its row and the
// next; a vertical line fills its rows, both ends included, in its column and the next. The
// block is cut to the page.
void DrawAxisLine(JobState& job, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int plane,
                  int32_t width, int32_t height) {
  int32_t left, right, top, bottom;  // right and bottom inclusive
  if (x0 == x1) {
    left = x0, right = x0 + 1;
    top = Min(y0, y1), bottom = Max(y0, y1);
  } else {
    left = Min(x0, x1), right = Max(x0, x1) - 1;
    top = y0, bottom = y0 + 1;
  }
  left = Max(left, 0), right = Min(right, width - 1);
  top = Max(top, 0), bottom = Min(bottom, height - 1);
  if (left > right || top > bottom) return;

  // The black tile or the brush is drawn in every plane; otherwise each plane has its colour's
  // tile and black none.
  const PatternTile* tile = job.KTile ? job.KTile : job.SpecialTile;
  if (!tile) {
    if (plane == 1) tile = job.CTile;
    if (plane == 2) tile = job.MTile;
    if (plane == 3) tile = job.YTile;
    if (plane == 0) tile = job.ToneTiles[0] ? job.ToneTiles[0] : &kNoInkTile;
  }
  uint8_t* rows = OpenPlaneRows(job, plane, uint32_t(top), uint32_t(bottom));
  if (!rows) return;
  SpanRecord r{};
  r.y = uint16_t(top);
  r.x0 = uint16_t(left);
  r.x1 = uint16_t(right + 1);
  r.height = uint16_t(bottom - top + 1);
  r.rows = r.height;
  r.tile = tile;
  r.phase = uint16_t(top % kTileSize);
  r.stride = PlaneStride(job);
  r.dest = rows + 4 * std::size_t(left / 32);
  const RopSelection& rop = JobRop(job);
  rop.Fill(r, SpanOperands{rop.InkCode});
}

}  // namespace

PenLevels PenLevelsOf(const JobState& job, uint32_t colour) {
  PenLevels pen{};
  const uint8_t high = uint8_t(colour >> 16), mid = uint8_t(colour >> 8), low = uint8_t(colour);
  if (IsMono(job)) {
    const auto& curve = job.ScreenSelect == 0 ? ToneCurve0 : ToneCurve1;
    pen.level[0] = uint8_t(255 - curve[high]);
  } else if ((colour & 0xFF00FFFFu) == 0x81000000u) {
    // A grey pen inks black as the grey brush of a colour job does: brightness 0 is full ink.
    pen.level[0] = uint8_t(255 - high);
  } else {
    // Pens carry cyan in the byte where brushes carry yellow, and yellow where they carry cyan.
    pen.level[1] = uint8_t(255 - high);
    pen.level[2] = uint8_t(255 - mid);
    pen.level[3] = uint8_t(255 - low);
  }
  return pen;
}

PenRows PenRowsOf(const JobState& job, uint8_t level) {
  if (job.ScreenSelect == 0)
    return {kPenDither16.bytes[level], kPenDither16.kRowPeriod, kPenDither16.kBytesPerRow};
  return {kPenDither12.bytes[level], kPenDither12.kRowPeriod, kPenDither12.kBytesPerRow};
}

bool PenDot(const JobState& job, int32_t column, int32_t row, uint8_t level) {
  return PenBit(PenRowsOf(job, level), column, row);
}

LineDotOp StyledLineOp(uint8_t rop, bool styled, bool ink) {
  const int column = (styled ? 2 : 0) + (ink ? 1 : 0);
  for (const StyledOps& row : kStyledOps)
    if (row.rop == rop) return row.op[column];
  return kOtherRops[column];
}

uint8_t DrawnPenStyle(const JobState& job) { return job.PenStyle < 7 ? job.PenStyle : 6; }

bool StyledPathTaken(const JobState& job, uint8_t level) {
  const uint8_t style = DrawnPenStyle(job);
  if (style == kNullPenStyle) return true;
  const bool ink = IsMono(job) ? job.LineStyle != 0 : level != 0;
  return StyledLineOp(job.CurrentRop, style != 0, ink) != kNotHandled;
}

void DrawLine(LineRecord& line, uint32_t colour, uint8_t) {
  JobState& job = Job();
  const int32_t width = 8 * int32_t(job.BytesPerRow), height = job.RowsPerPage;
  if (width == 0 || height == 0 || job.RowsPerChunk == 0) return;

  // End points past the page are not moved onto it: the line is cut at the page's edges and
  // keeps its slope.
  int32_t x0 = PageCoordinate(line.x0, width), y0 = PageCoordinate(line.y0, height);
  int32_t x1 = PageCoordinate(line.x1, width), y1 = PageCoordinate(line.y1, height);
  if (x0 == x1 && y1 < y0) std::swap(y0, y1);
  const RunSlice slice = SetupRunSlice(x0, y0, x1, y1);
  const VisibleDots visible = DotsOnPage(slice, width, height);
  const int32_t dots = visible.last - visible.first + 1;
  SliceCursor from{}, to{};
  if (dots > 0) {
    const bool whole = visible.first == 0 && visible.last == slice.dotCount;
    from = whole ? SliceCursor{slice.x0, slice.y0, 0, slice.firstRun, slice.errorStart}
                 : CursorAt(slice, visible.first);
    to = whole ? SliceCursor{slice.x1, slice.y1, 0, 0, 0} : CursorAt(slice, visible.last);
  }
  const int32_t top = Min(from.y, to.y), bottom = Max(from.y, to.y);

  const PenLevels pen = PenLevelsOf(job, colour);
  const uint8_t style = DrawnPenStyle(job);
  const DashPattern& pattern = DashPatterns[style];
  const uint16_t phase = job.DashPhase;
  const bool axis = x0 == x1 || y0 == y1;
  bool walkedStyled = false, applied = false;
  // The planes that take the same walk are drawn by one: the dithered ones, and the styled
  // ones of each operation.
  struct WalkGroup {
    LinePlane planes[kMaxLinePlanes];
    PenRows pens[kMaxLinePlanes];
    int count = 0;
  };
  WalkGroup dithered, styled[3];  // Set, Clear, Invert
  for (int plane = 0; plane < PlaneCount(job); ++plane) {
    const uint8_t level = pen.level[plane];
    if (axis && !StyledPathTaken(job, level)) {
      DrawAxisLine(job, x0, y0, x1, y1, plane, width, height);
      continue;
    }
    walkedStyled = true;
    // The rows the line crosses are committed in every plane, drawn into or not, as a fill
    // commits the planes it leaves without ink: a page with lines is a colour page.
    uint8_t* rows = dots > 0 ? OpenPlaneRows(job, plane, uint32_t(top), uint32_t(bottom)) : nullptr;
    if (style == kNullPenStyle) continue;
    const bool ink = IsMono(job) ? job.LineStyle != 0 : level != 0;
    const LineDotOp op = StyledLineOp(job.CurrentRop, style != 0, ink);
    if (op == kNothing) continue;
    if (op != kNotHandled) applied = true;
    // A pen without ink in this plane has no dot for the styled operation to act on.
    if (!rows || (op != kNotHandled && level == 0)) continue;
    const LinePlane target{rows, top, PlaneStride(job)};
    const PenRows penRows = PenRowsOf(job, level);
    WalkGroup& group = op == kNotHandled ? dithered
                       : op == kSet      ? styled[0]
                       : op == kClear    ? styled[1]
                                         : styled[2];
    group.planes[group.count] = target;
    group.pens[group.count] = penRows;
    ++group.count;
  }
  if (dithered.count)
    DrawDitheredLines(slice, from, dots, dithered.planes, dithered.pens, dithered.count);
  constexpr LineDotOp kGroupOps[3] = {kSet, kClear, kInvert};
  for (int g = 0; g < 3; ++g) {
    if (!styled[g].count) continue;
    // Every plane's dashes start where the line starts in the pattern, so they fall alike.
    DashWalk dash = pattern.period ? StartDash(pattern, uint32_t(phase) + uint32_t(visible.first))
                                   : DashWalk{nullptr, 0, 0, true};
    DrawStyledLines(slice, from, dots, styled[g].planes, styled[g].pens, styled[g].count,
                    kGroupOps[g], dash);
  }
  if (walkedStyled && pattern.period) {
    uint32_t next = phase % pattern.period;
    if (applied) next = (next + uint32_t(slice.dotCount) + 1) % pattern.period;
    job.DashPhase = uint16_t(next);
  }
}

}  // namespace tarn5
