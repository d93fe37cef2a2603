#include <cstdint>

#include "include/job_state.h"
#include "include/paper_tables.h"
#include "page/page_layout.h"

namespace tarn5 {
namespace {

// Slot order of a sheet whose pages are turned against its first page, by pages per sheet
// and by the sheet's own orientation.
constexpr uint8_t kTurned2[2][2] = {{1, 0}, {1, 0}};
constexpr uint8_t kTurned4[2][4] = {{1, 3, 0, 2}, {2, 0, 3, 1}};
constexpr uint8_t kTurned9[2][9] = {{2, 5, 8, 1, 4, 7, 0, 3, 6}, {6, 3, 0, 7, 4, 1, 8, 5, 2}};
constexpr uint8_t kTurned16[2][16] = {{3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0, 4, 8, 12},
                                      {12, 8, 4, 0, 13, 9, 5, 1, 14, 10, 6, 2, 15, 11, 7, 3}};

const PaperEntry& PlacementPaper(uint16_t index) {
  return kPlacementPaper[index < kPaperCount ? index : 0];
}

// Example for 4 per sheet on an upright sheet: slot 0 becomes 1, which for a turned page is one
// cell up from the bottom in the first column, so the first page still lands top left.
uint16_t TurnedSlot(uint16_t pagesPerSheet, bool turnedSheet, uint16_t slot) {
  const int o = turnedSheet ? 1 : 0;
  switch (pagesPerSheet) {
    case 2: return slot < 2 ? kTurned2[o][slot] : slot;
    case 4: return slot < 4 ? kTurned4[o][slot] : slot;
    case 9: return slot < 9 ? kTurned9[o][slot] : slot;
    case 16: return slot < 16 ? kTurned16[o][slot] : slot;
    default: return slot;
  }
}

}  // namespace

// The scale is a whole percentage, the smaller of the two sides' fits, and the page is centred
// along the other side. For 6400 by 4800, e is 71 and f is 61, so the scale is 61, the row offset
// 128 and the column offset 2400 - 1952 = 448.
HalfSheetFit FitHalfSheet(uint32_t a, uint32_t b) {
  const uint32_t L = a > b ? a : b;
  const uint32_t S = a > b ? b : a;
  HalfSheetFit fit{};
  // Also keeps the unsigned subtractions below from wrapping and the divisors from being zero.
  if (S <= 256 || L / 2 <= 256) return fit;  // no sheet this small can hold half a page
  const uint32_t e = (S - 256) * 100 / L;
  const uint32_t f = (L / 2 - 256) * 100 / S;
  if (e < f) {
    fit.rowOffset = L / 4 - e * S / 200;
    fit.columnOffset = 128;
  } else {
    fit.rowOffset = 128;
    fit.columnOffset = S / 2 - f * L / 200;
  }
  fit.scale = e < f ? e : f;
  return fit;
}

GridMargins SeveralUpMargins(const JobState& job) {
  const uint16_t n = job.PagesPerSheet;
  if (n != 4 && n != 9 && n != 16) return {0, 0};
  const MarginFactors& m = MarginFactorsOf(n);
  const PaperEntry& paper = PlacementPaper(job.PaperIndex);
  const bool upright = job.Orientation == 0;
  GridMargins margins;
  margins.column = int32_t(paper.Width * (upright ? m.column : m.turnedColumn));
  margins.row = upright ? int32_t(paper.Rows * m.row) : -int32_t(paper.Rows * m.turnedRow);
  if (job.Resolution == 300) {
    margins.column >>= 1;  // arithmetic: a negative margin rounds toward minus infinity
    margins.row >>= 1;
  }
  return margins;
}

HalfSheet HalfSheetOf(const JobState& job) {
  // The geometry treats resolutions other than 300 and 1200 as 600 dpi; so does the fit,
  // which would otherwise divide by a sheet of no size.
  const uint32_t dpi = job.Resolution == 300 || job.Resolution == 1200 ? job.Resolution : 600;
  const PaperEntry& paper = PlacementPaper(job.PaperIndex);
  HalfSheet half;
  half.rows = uint32_t(paper.Rows) * dpi / 600;
  half.width = uint32_t(paper.Width) * dpi / 600;
  half.fit = FitHalfSheet(half.rows, half.width);
  return half;
}

PageOrigin PlacementOf(const JobState& job) {
  const uint16_t n = job.PagesPerSheet ? job.PagesPerSheet : 1;
  uint16_t slot = IsBooklet(job) ? (job.PagesOnSheet % 2 == 0 ? 1 : 0) : job.PagesOnSheet % n;
  if (job.SheetOrientation != job.Orientation)
    slot = TurnedSlot(n, job.SheetOrientation != 0, slot);

  const int32_t H = job.RowsPerPage;
  const int32_t W = int32_t(job.BytesPerRow) * 8;
  const bool upright = job.Orientation == 0;

  if (n == 4 || n == 9 || n == 16) {
    const int32_t k = n == 4 ? 2 : n == 9 ? 3 : 4;
    const int32_t i = slot / k, j = slot % k;
    const GridMargins m = SeveralUpMargins(job);
    if (upright) return {m.row + (H / k) * i, m.column + (W / k) * j};
    return {m.row - (H / k) * j, m.column + (W / k) * i};
  }
  if (n == 2) {
    const HalfSheet half = HalfSheetOf(job);
    const int32_t a = int32_t(half.fit.rowOffset);
    const int32_t lower = slot == 1 ? int32_t(half.rows / 2) : 0;
    return {upright ? a + lower : -a - lower, int32_t(half.fit.columnOffset)};
  }
  return {0, 0};
}

void PlacePage() {
  JobState& job = Job();
  const PageOrigin origin = PlacementOf(job);
  // Values beyond 16 bits wrap, 40000 becoming -25536; PageBorderCommands therefore recomputes the
  // wide origin and compares its low 16 bits with these.
  job.RowOrigin = int16_t(origin.row);
  job.ColumnOrigin = int16_t(origin.column);
}

}  // namespace tarn5
