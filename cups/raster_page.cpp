/*
 * Turns a raster page header into a PageFormat, or into a message saying why the page is refused.
 * ReadPageFormat works in an order where later steps rely on earlier ones: pixel kind, resolution,
 * page size in points, raster size, byte counts, paper, and last the overlap of the raster with
 * the printable area. Bounding the page and raster sizes early keeps the later dot and byte
 * arithmetic in range. After a false result the format is only partly filled and must not be used.
 */
#include "cups/raster_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "include/paper_tables.h"

namespace tarn5::cups_filter {
namespace {

// The papers of the paper table by their size in points; a page within 3 points of one of
// them prints on it.
struct PaperSize {
  uint8_t index;
  uint16_t widthPt, lengthPt;
};
// The lengths differ by at least 20 points from one another, so with a tolerance of 3 a page
// matches at most one entry and the order of the table does not matter. A new entry closer than
// that would make the first match win.
constexpr PaperSize kPaperSizes[] = {
    {1, 612, 792},  {2, 612, 1008}, {3, 522, 756},  {4, 612, 936}, {5, 595, 842},
    {6, 516, 729},  {7, 420, 595},  {8, 297, 684},  {9, 279, 540}, {10, 312, 624},
    {11, 459, 649}, {12, 323, 459}, {13, 499, 709},
};
// Also widens the size limits in ReadPageFormat, which therefore accepts pages from 213 x 357 to
// 615 x 1011 points.
constexpr double kPaperTolerancePt = 3.0;
// A custom page keeps a sixth of an inch clear on every side, as letter does.
constexpr uint32_t kCustomMarginPer600 = 100;

// Prints without trailing zeros: 612 gives "612" and 595.276 gives "595.276".
std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// Returns false so that a check can set its message and leave in one statement.
bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

bool KindOf(const cups_page_header2_t& h, PixelKind& kind, uint32_t& channels, std::string& error) {
  // Space and order are taken as raw numbers because the stream may hold values outside their
  // enumerations; the checks below refuse those.
  const uint32_t space = RawField(h.cupsColorSpace), bits = h.cupsBitsPerColor,
                 order = RawField(h.cupsColorOrder);
  if (bits != 1 && bits != 8)
    return Fail(error, "cupsBitsPerColor " + std::to_string(bits) + " is not 1 or 8");
  if (order > CUPS_ORDER_PLANAR)
    return Fail(error, "cupsColorOrder " + std::to_string(order) + " is unknown");
  // The one-colour spaces return without a test of the order, since with a single colour chunky,
  // banded and planar lines hold the same bytes.
  switch (space) {
    case CUPS_CSPACE_W:
    case CUPS_CSPACE_SW:
      kind = bits == 8 ? PixelKind::Grey8 : PixelKind::Grey1;
      channels = 1;
      return true;
    case CUPS_CSPACE_K:
      kind = bits == 8 ? PixelKind::Black8 : PixelKind::Black1;
      channels = 1;
      return true;
    case CUPS_CSPACE_RGB:
    case CUPS_CSPACE_SRGB:
      if (bits != 8) return Fail(error, "an RGB raster needs 8 bits per colour, not 1");
      kind = PixelKind::Rgb8;
      channels = 3;
      break;
    case CUPS_CSPACE_CMYK:
      channels = 4;
      if (bits == 8)
        kind = PixelKind::Cmyk8;
      else if (order == CUPS_ORDER_CHUNKED)
        kind = PixelKind::Cmyk1Chunky;
      else if (order == CUPS_ORDER_BANDED)
        kind = PixelKind::Cmyk1Banded;
      else
        return Fail(error, "a one-bit CMYK raster must be chunky or banded, not planar");
      return true;
    default:
      return Fail(error, "cupsColorSpace " + std::to_string(space) +
                             " is not printed (W, K, RGB, CMYK, sGray or sRGB)");
  }
  if (order != CUPS_ORDER_CHUNKED)
    return Fail(error, "an eight-bit colour raster must be chunky (cupsColorOrder " +
                           std::to_string(order) + ")");
  return true;
}

}  // namespace

bool ReadPageFormat(const cups_page_header2_t& h, PageFormat& f, std::string& error) {
  // Starts from the defaults, so a reused format carries nothing over from an earlier page.
  f = PageFormat{};
  uint32_t channels = 1;
  if (!KindOf(h, f.kind, channels, error)) return false;

  if (h.HWResolution[0] != h.HWResolution[1])
    return Fail(error, "the resolution " + std::to_string(h.HWResolution[0]) + "x" +
                           std::to_string(h.HWResolution[1]) + " dpi is not square");
  f.dpi = h.HWResolution[0];
  if (f.dpi != 300 && f.dpi != 600 && f.dpi != 1200)
    return Fail(error, "the resolution " + std::to_string(f.dpi) + " dpi is not 300, 600 or 1200");

  // The paper, from the page size in points.
  double widthPt = h.cupsPageSize[0], lengthPt = h.cupsPageSize[1];
  // Falls back to the whole-point PageSize when either floating-point size is missing. Written as
  // a negated comparison, the test also catches NaN, which compares false with everything.
  if (!(widthPt > 0) || !(lengthPt > 0)) {
    widthPt = h.PageSize[0];
    lengthPt = h.PageSize[1];
  }
  if (!(widthPt >= kMinCustomWidthPt - kPaperTolerancePt) ||
      !(lengthPt >= kMinCustomLengthPt - kPaperTolerancePt) ||
      !(widthPt <= kMaxPaperWidthPt + kPaperTolerancePt) ||
      !(lengthPt <= kMaxPaperLengthPt + kPaperTolerancePt))
    return Fail(error, "the page size " + Num(widthPt) + " x " + Num(lengthPt) +
                           " points is outside the paper limits (" +
                           std::to_string(kMinCustomWidthPt) + " x " +
                           std::to_string(kMinCustomLengthPt) + " to " +
                           std::to_string(kMaxPaperWidthPt) + " x " +
                           std::to_string(kMaxPaperLengthPt) + ")");
  // Points to dots, rounded to nearest: letter at 600 dpi gives 612 * 600 / 72 = 5100 by 6600
  // dots, and a width of 595 points gives 4958.
  const uint32_t paperWidth = uint32_t(std::lround(widthPt * f.dpi / 72));
  const uint32_t paperRows = uint32_t(std::lround(lengthPt * f.dpi / 72));

  f.width = h.cupsWidth;
  f.height = h.cupsHeight;
  if (f.width == 0 || f.height == 0)
    return Fail(error, "the page has no pixels (" + std::to_string(f.width) + " x " +
                           std::to_string(f.height) + ")");
  // A raster a few pixels larger than its paper is a rounding of the page size.
  constexpr uint32_t kSlack = 8;
  // Letter at 600 dpi thus takes up to 5108 x 6608 pixels. This bound also keeps the line size
  // below well inside 32 bits.
  if (f.width > paperWidth + kSlack || f.height > paperRows + kSlack)
    return Fail(error, "the raster of " + std::to_string(f.width) + " x " +
                           std::to_string(f.height) + " pixels is larger than its page of " +
                           std::to_string(paperWidth) + " x " + std::to_string(paperRows) +
                           " dots at " + std::to_string(f.dpi) + " dpi");

  const bool banded = f.kind == PixelKind::Cmyk1Banded;
  // In a banded line each row carries one colour, so a pixel counts as one bit there and the four
  // rows are multiplied in afterwards.
  const uint32_t bitsPerPixel = h.cupsBitsPerColor * (banded ? 1 : channels);
  if (h.cupsBitsPerPixel != bitsPerPixel)
    return Fail(error, "cupsBitsPerPixel " + std::to_string(h.cupsBitsPerPixel) +
                           " does not match " + std::to_string(channels) + " colours of " +
                           std::to_string(h.cupsBitsPerColor) + " bits");
  // Each banded row is rounded up to whole bytes by itself: 5100 pixels take 638 bytes a row and
  // 2552 a line, while the same line in chunky form takes 20400 bits, or 2550 bytes.
  const uint64_t lineBytes = (uint64_t(f.width) * bitsPerPixel + 7) / 8 * (banded ? channels : 1);
  if (h.cupsBytesPerLine != lineBytes)
    return Fail(error, "cupsBytesPerLine " + std::to_string(h.cupsBytesPerLine) + " is not the " +
                           std::to_string(lineBytes) + " bytes of " + std::to_string(f.width) +
                           " pixels");
  f.bytesPerLine = uint32_t(lineBytes);

  // Each miss sets the custom index and a later match overwrites it, so custom remains only when
  // no entry fits.
  for (const PaperSize& p : kPaperSizes) {
    if (std::fabs(widthPt - p.widthPt) <= kPaperTolerancePt &&
        std::fabs(lengthPt - p.lengthPt) <= kPaperTolerancePt) {
      f.paperIndex = p.index;
      break;
    }
    f.paperIndex = kCustomPaper;
  }
  const PaperEntry& largest = kGeometryPaper[2];  // legal: the widest and longest area
  if (f.paperIndex == kCustomPaper) {
    // The margin is 50 dots at 300 dpi, 100 at 600 and 200 at 1200. Even the narrowest accepted
    // page, 888 dots at 300 dpi, is far wider than two margins, so the subtractions below cannot
    // wrap.
    const uint32_t margin = kCustomMarginPer600 * f.dpi / 600;
    f.areaWidth = std::min<uint32_t>(paperWidth - 2 * margin, largest.Width * f.dpi / 600);
    f.areaRows = std::min<uint32_t>(paperRows - 2 * margin, largest.Rows * f.dpi / 600);
    // The module doubles a custom size at 1200 dpi and takes it as it is at 300 and 600.
    const uint32_t per = f.dpi == 1200 ? 2 : 1;
    f.customWidth = uint16_t(f.areaWidth / per);
    f.customHeight = uint16_t(f.areaRows / per);
    // The area is taken back from the stored size so that both describe the same dots: at 1200 dpi
    // an area 5001 dots wide stores 2500 and becomes 5000.
    f.areaWidth = f.customWidth * per;
    f.areaRows = f.customHeight * per;
  } else {
    // The table counts in dots at 600 dpi, hence the scaling to the page's resolution.
    const PaperEntry& e = kGeometryPaper[f.paperIndex];
    f.areaWidth = uint32_t(e.Width) * f.dpi / 600;
    f.areaRows = uint32_t(e.Rows) * f.dpi / 600;
  }

  // Where the raster lies on the paper: a whole-page raster from its corner, a smaller one
  // from its imaging box.
  int64_t rasterLeft = 0, rasterTop = 0;
  // A raster within 8 pixels of the paper's width keeps left edge 0. For a narrower one the box's
  // left edge is converted to dots, 18 points giving 150 at 600 dpi, and clamped so that the
  // raster stays on the paper.
  if (f.width + kSlack < paperWidth)
    rasterLeft = std::clamp<int64_t>(int64_t(h.ImagingBoundingBox[0]) * f.dpi / 72, 0,
                                     int64_t(paperWidth - f.width));
  // The box is measured up from the bottom of the page, so the top offset is the length minus the
  // box's top: 792 - 780 = 12 points, or 100 dots at 600 dpi. A box reaching more than 3 points
  // above the page is ignored and the raster starts at the top.
  if (f.height + kSlack < paperRows && h.ImagingBoundingBox[3] <= lengthPt + kPaperTolerancePt)
    rasterTop = std::clamp<int64_t>(
        (int64_t(std::lround(lengthPt)) - int64_t(h.ImagingBoundingBox[3])) * f.dpi / 72, 0,
        int64_t(paperRows - f.height));
  // The printable area is taken as centred on the paper.
  const int64_t areaLeft = (int64_t(paperWidth) - f.areaWidth) / 2;
  const int64_t areaTop = (int64_t(paperRows) - f.areaRows) / 2;
  // At most one of skipColumns and column is non-zero, and likewise for the rows. With 5100 dots
  // of paper and an area of 4900, areaLeft is 100: a whole-page raster skips 100 pixels and starts
  // at column 0, while one starting at dot 150 skips none and starts at column 50.
  f.skipColumns = uint32_t(std::max<int64_t>(0, areaLeft - rasterLeft));
  f.skipRows = uint32_t(std::max<int64_t>(0, areaTop - rasterTop));
  f.column = uint32_t(std::max<int64_t>(0, rasterLeft - areaLeft));
  f.row = uint32_t(std::max<int64_t>(0, rasterTop - areaTop));
  // The comparisons come first because the unsigned subtractions would wrap. A raster lying wholly
  // in the margin gets an empty window, and the page is still accepted.
  f.windowWidth = f.width > f.skipColumns && f.areaWidth > f.column
                      ? std::min(f.width - f.skipColumns, f.areaWidth - f.column)
                      : 0;
  f.windowRows = f.height > f.skipRows && f.areaRows > f.row
                     ? std::min(f.height - f.skipRows, f.areaRows - f.row)
                     : 0;
  // A header with 0 copies prints one; counts above 999 are cut to 999.
  f.copies = std::clamp<uint32_t>(h.NumCopies, 1, 999);
  return true;
}

}  // namespace tarn5::cups_filter
