// Booklet printing: every sheet carries four pages, two on each side, so that the printed
// stack, folded down the middle, reads in order. The fronts go out in a first pass, the backs
// in a second pass from the manual feed.
#pragma once

#include <cstdint>

#include "modes/two_pass.h"

namespace tarn5 {

// The two pages of one side, as page numbers counted from 1 in recording order; 0 is a blank
// page (the job is filled up to a multiple of four).
struct BookletSide {
  uint32_t first = 0;   // the first several-up position (an even page)
  uint32_t second = 0;  // the second position (an odd page)
  friend constexpr bool operator==(const BookletSide&, const BookletSide&) = default;
};

// Sheets of a booklet of `pages` pages: four pages to a sheet, the last one filled up.
constexpr uint32_t BookletSheets(uint32_t pages) { return uint32_t((uint64_t(pages) + 3) / 4); }

// Entry e of the side table (0 <= e < 2 * sheets). Entries 0 .. sheets - 1 are the fronts of
// sheets 1 .. sheets; entry 2 * sheets - 1 - i is the back of sheet i + 1. The odd pages run up
// the second positions from entry 0; the even pages run up the first positions from the last
// entry backwards.
constexpr BookletSide BookletSideEntry(uint32_t pages, uint32_t e) {
  const uint64_t padded = 4 * uint64_t(BookletSheets(pages));
  BookletSide side;
  const uint64_t odd = 2 * uint64_t(e) + 1;
  if (odd <= pages) side.second = uint32_t(odd);
  const uint64_t twice = 2 * uint64_t(e);
  if (twice < padded && padded - twice <= pages) side.first = uint32_t(padded - twice);
  return side;
}

// The worked example of eight pages: sheet 1 carries 8 and 1 on its front and 2 and 7 on its
// back, sheet 2 carries 6 and 3 on its front and 4 and 5 on its back.
static_assert(BookletSideEntry(8, 0) == BookletSide{8, 1});
static_assert(BookletSideEntry(8, 1) == BookletSide{6, 3});
static_assert(BookletSideEntry(8, 2) == BookletSide{4, 5});
static_assert(BookletSideEntry(8, 3) == BookletSide{2, 7});

// The percentage, less 2, at which a page of sides a and b (either order), turned by a
// quarter, fits into half a sheet of the same size. 0 for a side of no size, which has no
// such fit.
int32_t BookletScale(uint32_t a, uint32_t b);

// The rows by which the first pass moves an upright page along the row axis, so that the
// reduced pages sit against the fold: RowsPerPage / 2 - (w * r) / 100 - 16 with w the width
// in dots and r = BookletScale(w, RowsPerPage). The product w * r is taken whole (a 16-bit
// product would wrap for every common paper): A4 at 600 dpi gives 197.
int16_t BookletRowShift(uint16_t bytesPerRow, uint16_t rowsPerPage);

// The end of a booklet job: the optional instruction page, the fronts, the turn, the backs in
// the direction SecondPassForward gives, then the booklet file is deleted.
TwoPassEnd BookletEndJob();

}  // namespace tarn5
