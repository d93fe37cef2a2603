#include "cups/sheet_layout.h"

#include <algorithm>
#include <cstring>

#include "include/paper_tables.h"
#include "page/page_layout.h"

namespace tarn5::cups_filter {
namespace {

// The plane's width in dots: the area's width in whole 32-bit words, as the driver lays it.
uint32_t PlaneWidth(const PageFormat& f) { return (f.areaWidth + 31) / 32 * 32; }

// The share of what is left of a cell that the page leaves clear, so that it touches neither
// its neighbour nor its frame.
constexpr double kCellGap = 0.02;

// Bytes and white of each pixel kind (the halftoned kinds have one bit a colour).
uint32_t Channels(PixelKind k) {
  switch (k) {
    case PixelKind::Rgb8: return 3;
    case PixelKind::Cmyk8:
    case PixelKind::Cmyk1Chunky:
    case PixelKind::Cmyk1Banded: return 4;
    default: return 1;
  }
}
uint8_t WhiteByte(PixelKind k) { return k == PixelKind::Grey8 || k == PixelKind::Rgb8 ? 255 : 0; }

uint32_t LineBytes(PixelKind k, uint32_t width) {
  if (!IsHalftoned(k)) return width * Channels(k);
  if (k == PixelKind::Cmyk1Chunky) return (4 * width + 7) / 8;
  if (k == PixelKind::Cmyk1Banded) return 4 * ((width + 7) / 8);
  return (width + 7) / 8;
}

bool GetBit(const uint8_t* line, uint32_t bit) { return line[bit / 8] & (0x80 >> (bit % 8)); }
void PutBit(uint8_t* line, uint32_t bit, bool on) {
  if (on) line[bit / 8] |= uint8_t(0x80 >> (bit % 8));
}

// Copies pixel `sx` of a source line to pixel `dx` of a destination line (zeroed beforehand
// for one-bit kinds).
void CopyPixel(PixelKind k, const uint8_t* src, uint32_t srcWidth, uint32_t sx, uint8_t* dst,
               uint32_t dstWidth, uint32_t dx) {
  switch (k) {
    case PixelKind::Grey1:
    case PixelKind::Black1: PutBit(dst, dx, GetBit(src, sx)); return;
    case PixelKind::Cmyk1Chunky:
      for (uint32_t c = 0; c < 4; ++c) PutBit(dst, 4 * dx + c, GetBit(src, 4 * sx + c));
      return;
    case PixelKind::Cmyk1Banded:
      for (uint32_t c = 0; c < 4; ++c)
        PutBit(dst + c * ((dstWidth + 7) / 8), dx, GetBit(src + c * ((srcWidth + 7) / 8), sx));
      return;
    default: {
      const uint32_t n = Channels(k);
      std::memcpy(dst + dx * n, src + sx * n, n);
    }
  }
}

void WhitePixel(PixelKind k, uint8_t* dst, uint32_t dstWidth, uint32_t dx) {
  if (k == PixelKind::Grey1) PutBit(dst, dx, true);
  if (IsHalftoned(k)) return;
  const uint32_t n = Channels(k);
  std::memset(dst + dx * n, WhiteByte(k), n);
}

bool ReadLaidOutLine(void* context, uint8_t* line, uint32_t bytes) {
  LaidOutPage& p = *static_cast<LaidOutPage*>(context);
  const PageFormat& s = p.source;
  const PageFormat& d = p.format;
  if (p.next >= d.height || bytes != d.bytesPerLine) return false;
  const uint32_t y = p.next++;
  // One-bit lines start without bits; each pixel then puts its own.
  std::memset(line, IsHalftoned(d.kind) ? 0 : WhiteByte(d.kind), bytes);
  // The area's row (or, turned, column) this line comes from.
  const uint32_t along = p.layout.turned
                             ? s.areaWidth - 1 - uint32_t(uint64_t(y) * s.areaWidth / d.height)
                             : uint32_t(uint64_t(y) * s.areaRows / d.height);
  for (uint32_t x = 0; x < d.width; ++x) {
    const uint32_t ax = p.layout.turned ? along : p.across[x];
    const uint32_t ay = p.layout.turned ? p.across[x] : along;
    // Within the area but outside the raster's window: paper.
    if (ax < s.column || ax - s.column >= s.windowWidth || ay < s.row ||
        ay - s.row >= s.windowRows) {
      WhitePixel(d.kind, line, d.width, x);
      continue;
    }
    const uint8_t* src = p.lines.data() + std::size_t(ay - s.row + s.skipRows) * s.bytesPerLine;
    CopyPixel(d.kind, src, s.width, ax - s.column + s.skipColumns, line, d.width, x);
  }
  return true;
}

}  // namespace

bool LayOutPage(const PageFormat& f, const JobOptions& o, SheetLayout& l, std::string& error) {
  l = SheetLayout{};
  const uint32_t W = PlaneWidth(f), H = f.areaRows;
  if (o.posterTiles > 1) {
    const uint32_t n = o.posterTiles;
    if (uint64_t(H) * n > 0xFFFF || uint64_t(W / 8) * n > 0xFFFF) {
      error = "a poster of " + std::to_string(n) + " x " + std::to_string(n) + " sheets at " +
              std::to_string(f.dpi) + " dpi is larger than the printer's page store; choose a " +
              "lower resolution or fewer sheets";
      return false;
    }
    l.width = f.areaWidth * n;
    l.rows = f.areaRows * n;
    l.clipWidth = W * n;
    l.clipRows = H * n;
    // The raster holds no more detail than one sheet's worth.
    l.sampleRows = n * (f.dpi / kColourSamplesPerInch);
    return true;
  }
  const uint32_t k = o.pagesPerSheet == 4    ? 2
                     : o.pagesPerSheet == 9  ? 3
                     : o.pagesPerSheet == 16 ? 4
                                             : 0;
  if (k) {
    const PaperEntry& e = kPlacementPaper[f.paperIndex < kPaperCount ? f.paperIndex : 5];
    // The driver's margins of portrait sheets: each page starts this share of the paper's width
    // and rows into its cell.
    const MarginFactors& margins = MarginFactorsOf(int(k * k));
    uint32_t columnMargin = uint32_t(e.Width * margins.column);
    uint32_t rowMargin = uint32_t(e.Rows * margins.row);
    if (f.dpi == 300) columnMargin >>= 1, rowMargin >>= 1;
    const double cellWidth =
        double(W / k > columnMargin ? W / k - columnMargin : 1) * (1 - kCellGap);
    const double cellRows = double(H / k > rowMargin ? H / k - rowMargin : 1) * (1 - kCellGap);
    const double s = std::min(cellWidth / f.areaWidth, cellRows / f.areaRows);
    l.width = std::max<uint32_t>(1, uint32_t(f.areaWidth * s));
    l.rows = std::max<uint32_t>(1, uint32_t(f.areaRows * s));
    l.clipWidth = W / k > columnMargin ? W / k - columnMargin : 1;
    l.clipRows = H / k > rowMargin ? H / k - rowMargin : 1;
    return true;
  }
  if (o.pagesPerSheet == 2) {
    // The driver places the turned page at its half sheet's offsets; the page fills what the
    // fit leaves it.
    const PaperEntry& e = kPlacementPaper[f.paperIndex < kPaperCount ? f.paperIndex : 5];
    const uint32_t r = uint32_t(e.Rows) * f.dpi / 600, w = uint32_t(e.Width) * f.dpi / 600;
    const auto [rowOffset, columnOffset, scale] = FitHalfSheet(r, w);
    l.turned = true;
    l.width = std::max<uint32_t>(1, f.areaRows * scale / 100);
    l.rows = std::max<uint32_t>(1, f.areaWidth * scale / 100);
    l.clipWidth = W > columnOffset ? W - columnOffset : 1;
    l.clipRows = r / 2 > rowOffset ? r / 2 - rowOffset : 1;
    return true;
  }
  return false;
}

void PrepareLaidOutPage(const PageFormat& f, const SheetLayout& l, LaidOutPage& out) {
  out.source = f;
  out.layout = l;
  out.next = 0;
  PageFormat& d = out.format;
  d = f;
  d.width = l.width;
  d.height = l.rows;
  d.bytesPerLine = LineBytes(f.kind, l.width);
  d.areaWidth = l.clipWidth;
  d.areaRows = l.clipRows;
  d.skipColumns = d.skipRows = 0;
  d.column = d.row = 0;
  d.windowWidth = std::min(l.width, l.clipWidth);
  d.windowRows = std::min(l.rows, l.clipRows);
  d.sampleRows = l.sampleRows;
  // Across a line: the area's column of each dot, or, turned, the area's row.
  out.across.resize(l.width);
  for (uint32_t x = 0; x < l.width; ++x)
    out.across[x] = l.turned ? uint32_t(uint64_t(x) * f.areaRows / l.width)
                             : uint32_t(uint64_t(x) * f.areaWidth / l.width);
  out.lines.assign(std::size_t(f.height) * f.bytesPerLine, 0);
}

LineSource LinesOf(LaidOutPage& page) { return LineSource{&page, ReadLaidOutLine}; }

}  // namespace tarn5::cups_filter
