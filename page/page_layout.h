// Where each logical page lands on the sheet, and the frame drawn around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "include/job_state.h"

namespace tarn5 {

struct HalfSheetFit {
  uint32_t rowOffset, columnOffset, scale;
};

// Margin factors of the several-up grids: column and row margin, upright and turned, as shares
// of the paper's width and rows. The CUPS filter lays its pages into the same cells.
struct MarginFactors {
  double column, row, turnedColumn, turnedRow;
};
inline constexpr MarginFactors kMargins4 = {0.011554015020219527, 0.01100594320933304,
                                            0.009453582907922102, 0.00880514220304658};
inline constexpr MarginFactors kMargins9 = {0.00676818950930626, 0.0066041474045700705,
                                            0.0067226890756302525, 0.0066041474045700705};
inline constexpr MarginFactors kMargins16 = {0.009873617693522907, 0.00983284169124877,
                                             0.009873617693522907, 0.00983284169124877};
// The factors of n pages per sheet (4, 9 or 16; any other count the 16-up grid's).
constexpr const MarginFactors& MarginFactorsOf(int n) {
  return n == 4 ? kMargins4 : n == 9 ? kMargins9 : kMargins16;
}

// Sets RowOrigin and ColumnOrigin for the page that comes next.
void PlacePage();
// The fit of a page turned by a quarter into half a sheet of a rows by b dots.
HalfSheetFit FitHalfSheet(uint32_t a, uint32_t b);

// The origin PlacePage gives the job's next page, before it is kept in 16 bits.
struct PageOrigin {
  int32_t row, column;
};
PageOrigin PlacementOf(const JobState& job);
// The column and row margins of the 4, 9 and 16 grids for the page's orientation (halved at
// 300 dpi); 0 for other counts per sheet.
struct GridMargins {
  int32_t column, row;
};
GridMargins SeveralUpMargins(const JobState& job);
// Two per sheet: the placement paper's rows and width at the job's resolution, and their fit.
struct HalfSheet {
  uint32_t rows, width;
  HalfSheetFit fit;
};
HalfSheet HalfSheetOf(const JobState& job);

// The frame of a logical page: rows top .. bottom - 1 and columns left .. right - 1, relative
// to the page's origin.
struct PageFrame {
  int32_t top, bottom, left, right;
};
PageFrame PageBorderFrame(const JobState& job);

// The display-list commands that draw the current page's frame, 16-bit operands relative to
// the page's origin: the raster operation and colour, then a row, a column and a rectangle
// for each of the frame's eight pieces. A piece is cut to the sheet and left out when nothing
// of it is on the sheet; a frame too small to hold its sides, or wholly off the sheet, has no
// commands at all.
inline constexpr std::size_t kBorderCommandsMax = 25;
inline constexpr std::size_t kBorderBytesMax = 6 + 8 * 11;
struct BorderCommands {
  uint8_t bytes[kBorderBytesMax];
  uint8_t end[kBorderCommandsMax];  // where each command ends in `bytes`
  uint8_t count;
  std::span<const uint8_t> Command(std::size_t i) const {
    const std::size_t from = i ? end[i - 1] : 0;
    return {bytes + from, std::size_t(end[i] - from)};
  }
};
BorderCommands PageBorderCommands(const JobState& job);

}  // namespace tarn5
