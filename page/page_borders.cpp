#include <algorithm>
#include <cstdint>

#include "include/byte_order.h"
#include "include/display_list_ops.h"
#include "include/job_state.h"
#include "page/page_layout.h"

namespace tarn5 {
namespace {

// Every side of the frame is four dots wide.
constexpr int32_t kSide = 4;
// The frame runs this far inside the boundaries of the cell the layout gives the page.
constexpr int32_t kInset = 16;

int32_t GridSize(uint16_t pagesPerSheet) {
  switch (pagesPerSheet) {
    case 4: return 2;
    case 9: return 3;
    case 16: return 4;
    default: return 0;
  }
}

// Rows [top, bottom) and columns [left, right) of one piece, relative to the page's origin.
struct Piece {
  int32_t top, bottom, left, right;
};

uint8_t* Put16(uint8_t* p, int32_t v) {
  StoreLe16(p, uint16_t(v));  // negative values in two's complement
  return p + 2;
}

}  // namespace

PageFrame PageBorderFrame(const JobState& job) {
  const int32_t W = int32_t(job.BytesPerRow) * 8;
  const int32_t H = job.RowsPerPage;
  const bool upright = job.Orientation == 0;

  if (job.PagesPerSheet == 2) {
    // The turned page reduced into half the sheet, as the placement fits it.
    const HalfSheet half = HalfSheetOf(job);
    const int32_t cw = int32_t(half.rows * half.fit.scale / 100);
    const int32_t ch = int32_t(half.width * half.fit.scale / 100);
    const int32_t r = int32_t(half.rows);
    if (upright) return {0, ch, 0, cw};
    return {r - ch, r, 0, cw};
  }

  // The grids of 4, 9 and 16; any other count frames the whole page, 16 dots inside its edges.
  const int32_t k = GridSize(job.PagesPerSheet);
  const int32_t cw = k ? (W - 2 * kInset * k) / k : W - 2 * kInset;
  const int32_t ch = k ? (H - 2 * kInset * k) / k : H - 2 * kInset;
  // A turned page's frame is measured up from the sheet's last row, for every count: a turned
  // page that no grid places is framed where an upright one is, not above the sheet.
  const int32_t d = H - kInset;
  const GridMargins m = SeveralUpMargins(job);
  const int32_t left = kInset - m.column;
  if (upright) return {kInset - m.row, ch + kInset - m.row, left, cw + left};
  return {d - m.row - ch, d - m.row, left, cw + left};
}

BorderCommands PageBorderCommands(const JobState& job) {
  BorderCommands out{};
  const PageFrame f = PageBorderFrame(job);
  // A frame narrower than its two sides (a sheet far too small for its count per sheet)
  // would only be a smudge of overlapping corners.
  if (f.bottom - f.top < 2 * kSide || f.right - f.left < 2 * kSide) return out;

  // Where the page lies on the sheet. The wide placement says it for sheets taller or wider
  // than a signed 16-bit origin can hold; the job's own origin stands if the two disagree.
  PageOrigin origin = PlacementOf(job);
  if (int16_t(origin.row) != job.RowOrigin || int16_t(origin.column) != job.ColumnOrigin)
    origin = {job.RowOrigin, job.ColumnOrigin};
  const int32_t H = job.RowsPerPage;
  const int32_t W = int32_t(job.BytesPerRow) * 8;

  const int32_t t = f.top, b = f.bottom, l = f.left, r = f.right;
  const Piece pieces[8] = {
      {t, t + kSide, l, l + kSide},          // top-left corner
      {t + kSide, b - kSide, l, l + kSide},  // left edge
      {t, t + kSide, l + kSide, r - kSide},  // top edge
      {t, t + kSide, r - kSide, r},          // top-right corner
      {t + kSide, b - kSide, r - kSide, r},  // right edge
      {b - kSide, b, r - kSide, r},          // bottom-right corner
      {b - kSide, b, l, l + kSide},          // bottom-left corner
      {b - kSide, b, l + kSide, r - kSide},  // bottom edge
  };

  uint8_t* p = out.bytes;
  *p++ = op::SetRopColour;
  *p++ = 0xF0;
  StoreLe32(p, 0x81000000);  // black
  p += 4;
  out.end[out.count++] = uint8_t(p - out.bytes);
  for (const Piece& piece : pieces) {
    // Cut to the sheet: a column past the row's end would be taken as column 0 and draw the
    // piece at the sheet's left edge, and a fill that reaches the sheet's last row is dropped
    // whole, so a piece stops a row short of it.
    const int32_t top = std::max(piece.top + origin.row, 0);
    const int32_t bottom = std::min(piece.bottom + origin.row, H - 1);
    const int32_t left = std::max(piece.left + origin.column, 0);
    const int32_t right = std::min(piece.right + origin.column, W);
    if (top >= bottom || left >= right) continue;
    *p++ = op::SetRow;
    p = Put16(p, top - origin.row);
    out.end[out.count++] = uint8_t(p - out.bytes);
    *p++ = op::SetColumn;
    p = Put16(p, left - origin.column);
    out.end[out.count++] = uint8_t(p - out.bytes);
    *p++ = op::FillRect;
    p = Put16(p, bottom - top);
    p = Put16(p, right - left);
    out.end[out.count++] = uint8_t(p - out.bytes);
  }
  // Nothing of the frame is on the sheet: its colour and raster operation are not set either.
  if (out.count == 1) out.count = 0;
  return out;
}

}  // namespace tarn5
