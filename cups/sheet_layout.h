// Pages on shared sheets and posters: the front end draws each logical page at the size the
// driver's placement gives it. With 4, 9 or 16 pages per sheet a page is reduced into its
// cell; with 2 it is turned a quarter anticlockwise and reduced to the half sheet's scale;
// a poster page is enlarged onto the poster's whole plane. The raster page is resampled
// (nearest pixel) into a page of that size, which is then sent as any other page.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cups/job_options.h"
#include "cups/page_list.h"
#include "cups/raster_page.h"

namespace tarn5::cups_filter {

struct SheetLayout {
  bool turned = false;
  uint32_t width = 0, rows = 0;          // the drawn page, in dots
  uint32_t clipWidth = 0, clipRows = 0;  // what the logical page may cover from its origin
  uint32_t sampleRows = 0;               // rows of one colour-column sample
};

// The layout of a page of `format` under `options`; false when the page is drawn as it is
// (one page per sheet, no poster). `error` is set (and the result false) when the layout
// cannot be drawn: a poster larger than the plane store can hold.
bool LayOutPage(const PageFormat& format, const JobOptions& options, SheetLayout& layout,
                std::string& error);

// The resampled page: its format, and its lines made one by one, as they are read, from the
// raster page's lines (all of them, `format.height` x `format.bytesPerLine` bytes, held here).
struct LaidOutPage {
  PageFormat source, format;
  SheetLayout layout;
  std::vector<uint8_t> lines;
  std::vector<uint32_t> across;  // for each dot of a line, the area's column (turned: row)
  uint32_t next = 0;             // the line the LineSource makes next
};
// Sets up `out` for `layout`; the caller then fills out.lines with the raster page's lines.
void PrepareLaidOutPage(const PageFormat& format, const SheetLayout& layout, LaidOutPage& out);
LineSource LinesOf(LaidOutPage& page);

}  // namespace tarn5::cups_filter
