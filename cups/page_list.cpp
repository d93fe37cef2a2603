#include "cups/page_list.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "dltext/dl_writer.h"
#include "include/tarn5um.h"

namespace tarn5::cups_filter {
namespace {

using tools::BitmapHeader;
using tools::DisplayListWriter;

constexpr uint8_t kRopSource = 0xCC;  // the picture replaces what lies under it
// In the graphics interface's polarity D AND (P OR S): a plane gets ink where the source and
// its brush both have it, and keeps what it had elsewhere. Each plane of a halftoned page is
// laid this way with a brush that inks that plane alone.
constexpr uint8_t kRopInkOver = 0xA8;
// Full ink in one plane: cyan, magenta and yellow by colour words with the other two
// components white; black by a downloaded brush, which a colour job lays in the black plane
// alone (black as a colour word would ink all four planes).
constexpr uint32_t kBlackWord = 0x81000000;
constexpr uint8_t kBlackBrushSlot = 0;
constexpr uint32_t kPlaneWords[4] = {0x91000000 | kBlackBrushSlot, 0x87FFFF00, 0x87FF00FF,
                                     0x8700FFFF};
// Flush the writer's full blocks once it holds this much.
constexpr std::size_t kFlushBytes = 256 * 1024;
// Columns drawn as one group with one range of samples (the printer draws up to 512 at once).
constexpr uint32_t kColumnGroup = 256;

bool Cancelled(const PageSink& sink) { return sink.cancel && *sink.cancel; }

bool Send(DisplayListWriter& dl, const PageSink& sink, bool all, std::string& error) {
  if (!all && dl.Size() < kFlushBytes) return true;
  for (DisplayListWriter::OwnedBlock& b : all ? dl.TakeAllBlocks() : dl.TakeFullBlocks()) {
    if (b.bytes.empty()) continue;
    if (DrvFBWritePrinter(sink.job, b.bytes.size(), b.tag, 0, 0,
                          reinterpret_cast<uintptr_t>(b.bytes.data())) == 0) {
      error = std::string("the driver refused a display-list block: ") +
              Tarn5FailureText(Tarn5LastFailure(sink.job, nullptr));
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReadLine(LineSource lines, std::span<uint8_t> line, uint32_t y, std::string& error) {
  if (lines.read(lines.context, line.data(), uint32_t(line.size()))) return true;
  error = "the raster ends in line " + std::to_string(y + 1) + " of the page";
  return false;
}

namespace {

// ---- grey pages -----------------------------------------------------------------------------

// The first and last grey that is not white (255) in a row, eight at a time; `width` when
// the row is all white.
uint32_t FirstInked(const uint8_t* row, uint32_t width) {
  uint32_t x = 0;
  for (uint64_t v; x + 8 <= width; x += 8) {
    std::memcpy(&v, row + x, 8);
    if (v != ~uint64_t(0)) break;
  }
  while (x < width && row[x] == 255) ++x;
  return x;
}
uint32_t LastInked(const uint8_t* row, uint32_t width) {
  uint32_t end = width;
  for (uint64_t v; end >= 8; end -= 8) {
    std::memcpy(&v, row + end - 8, 8);
    if (v != ~uint64_t(0)) break;
  }
  while (end > 0 && row[end - 1] == 255) --end;
  return end - 1;
}

PageOutcome SendGrey(const PageFormat& f, LineSource lines, const PageSink& sink,
                     std::string& error) {
  DisplayListWriter dl(true);
  dl.SetRop(kRopSource);
  const uint32_t ww = f.windowWidth;
  const uint32_t rowBytes = (ww + 3) / 4 * 4;
  std::vector<uint8_t> line(f.bytesPerLine), strip(std::size_t(kStripRows) * rowBytes, 255);
  std::vector<uint8_t> payload;
  uint32_t minX = ww, maxX = 0, firstRow = kStripRows, lastRow = 0;
  bool greys = false;  // the strip holds a grey other than black and white
  const bool black = f.kind == PixelKind::Black8;
  for (uint32_t y = 0; y < f.height; ++y) {
    if (!ReadLine(lines, line, y, error)) return PageOutcome::Failed;
    if (y < f.skipRows || y - f.skipRows >= f.windowRows || ww == 0) continue;
    const uint32_t r = y - f.skipRows, sr = r % kStripRows;
    uint8_t* out = strip.data() + std::size_t(sr) * rowBytes;
    const uint8_t* in = line.data() + f.skipColumns;
    if (black) {
      for (uint32_t x = 0; x < ww; ++x) out[x] = uint8_t(255 - in[x]);
    } else {
      std::memcpy(out, in, ww);
    }
    const uint32_t lo = FirstInked(out, ww);
    const uint32_t hi = lo < ww ? LastInked(out, ww) : 0;
    // Any grey but black and white: (g + 1) / 2 is 0 for exactly those two.
    uint8_t mid = 0;
    for (uint32_t x = lo; x <= hi && lo < ww; ++x) mid |= uint8_t(uint8_t(out[x] + 1) >> 1);
    greys |= mid != 0;
    if (lo < ww) {
      minX = std::min(minX, lo);
      maxX = std::max(maxX, hi);
      firstRow = std::min(firstRow, sr);
      lastRow = sr;
    }
    if (sr + 1 < kStripRows && r + 1 < f.windowRows) continue;
    if (firstRow < kStripRows) {
      const uint32_t w = maxX - minX + 1, rows = lastRow - firstRow + 1;
      const uint32_t top = f.row + r - sr + firstRow;
      BitmapHeader h;
      // Black and white alone screen to themselves: such a strip goes as one bit a dot, which
      // the printer lays directly (a span never reaches the plane's last row, so a strip
      // there keeps its greys).
      if (!greys && top + rows < f.areaRows) {
        const uint32_t bitBytes = (w + 31) / 32 * 4;
        payload.assign(std::size_t(rows) * bitBytes, 0);
        for (uint32_t i = 0; i < rows; ++i) {
          const uint8_t* g = strip.data() + std::size_t(firstRow + i) * rowBytes + minX;
          uint8_t* bits = payload.data() + std::size_t(i) * bitBytes;
          for (uint32_t x = 0; x < w; x += 8) {
            uint8_t b = 0;
            for (uint32_t k = 0; k < 8 && x + k < w; ++k) b |= uint8_t((g[x + k] == 0) << (7 - k));
            bits[x / 8] = b;
          }
        }
        h.depth = 1;
      } else {
        const uint32_t wBytes = (w + 3) / 4 * 4;
        payload.assign(std::size_t(rows) * wBytes, 255);
        for (uint32_t i = 0; i < rows; ++i)
          std::memcpy(payload.data() + std::size_t(i) * wBytes,
                      strip.data() + std::size_t(firstRow + i) * rowBytes + minX, w);
        h.depth = 8;
      }
      h.sourceRows = h.targetRows = uint16_t(rows);
      h.sourceWidth = h.targetWidth = uint16_t(w);
      dl.SetRow(uint16_t(top));
      dl.SetColumn(uint16_t(f.column + minX));
      if (!dl.Bitmap(h, payload)) {
        error = "the display-list writer refused a bitmap record";
        return PageOutcome::Failed;
      }
      if (!Send(dl, sink, true, error)) return PageOutcome::Failed;
    }
    minX = ww, maxX = 0, firstRow = kStripRows, lastRow = 0, greys = false;
    if (Cancelled(sink)) return PageOutcome::Cancelled;
  }
  return Send(dl, sink, true, error) ? PageOutcome::Sent : PageOutcome::Failed;
}

// ---- colour pages ---------------------------------------------------------------------------

PageOutcome SendColour(const PageFormat& f, LineSource lines, const PageSink& sink,
                       std::string& error) {
  const uint32_t ww = f.windowWidth, wr = f.windowRows;
  const uint32_t q =
      f.sampleRows ? f.sampleRows : f.dpi / kColourSamplesPerInch;  // rows of a sample
  const uint32_t ns = (wr + q - 1) / q;
  const bool cmyk = f.kind == PixelKind::Cmyk8;
  const uint32_t channels = cmyk ? 4 : 3;
  // The page's samples, column by column, bottom sample first: the order a column sends them.
  // Every sample is written once, by the blocks below, before a column reads it.
  const std::unique_ptr<uint8_t[]> samplesStore(new uint8_t[std::size_t(ww) * ns * 4]);
  uint8_t* const samplesData = samplesStore.get();
  std::vector<uint32_t> sums(std::size_t(ww) * channels, 0);
  std::vector<uint8_t> line(f.bytesPerLine), mean(std::size_t(ww) * channels);
  // Converted sample rows wait here, kBlock at a time, to be turned into the columns in
  // runs of adjacent bytes rather than one scattered sample each.
  constexpr uint32_t kBlock = 16;
  std::vector<uint8_t> block(std::size_t(kBlock) * ww * 4);
  uint32_t inSample = 0, j = 0, blocked = 0;
  auto flush = [&] {
    for (uint32_t x = 0; x < ww; ++x) {
      uint8_t* col = samplesData + std::size_t(x) * ns * 4;
      for (uint32_t b = 0; b < blocked; ++b)
        std::memcpy(col + std::size_t(ns - 1 - (j - blocked + b)) * 4,
                    block.data() + (std::size_t(b) * ww + x) * 4, 4);
    }
    blocked = 0;
  };
  for (uint32_t y = 0; y < f.height; ++y) {
    if (!ReadLine(lines, line, y, error)) return PageOutcome::Failed;
    if (y < f.skipRows || y - f.skipRows >= wr || ww == 0) continue;
    const uint8_t* in = line.data() + std::size_t(f.skipColumns) * channels;
    for (std::size_t i = 0; i < std::size_t(ww) * channels; ++i) sums[i] += in[i];
    ++inSample;
    if (inSample < q && y - f.skipRows + 1 < wr) continue;
    // Samples of a power-of-two count of rows (all but perhaps the last) divide by a shift.
    if ((inSample & (inSample - 1)) == 0) {
      const uint32_t shift = uint32_t(__builtin_ctz(inSample)), half = inSample / 2;
      for (std::size_t i = 0; i < sums.size(); ++i) mean[i] = uint8_t((sums[i] + half) >> shift);
    } else {
      for (std::size_t i = 0; i < sums.size(); ++i)
        mean[i] = uint8_t((sums[i] + inSample / 2) / inSample);
    }
    std::fill(sums.begin(), sums.end(), 0);
    uint8_t* converted = block.data() + std::size_t(blocked) * ww * 4;
    if (cmyk)
      CmykSamples(mean.data(), converted, ww);
    else
      sink.convert.rgb(sink.convert.context, mean.data(), converted, ww);
    inSample = 0;
    ++j;
    if (++blocked == kBlock) flush();
    if ((j & 63) == 0 && Cancelled(sink)) return PageOutcome::Cancelled;
  }
  flush();
  if (ww == 0 || wr == 0) return PageOutcome::Sent;

  DisplayListWriter dl(false);
  dl.SetRop(kRopSource);
  // The bottom sample may cover fewer rows than the others; it is drawn in a pass of its own
  // so that every other sample covers q rows exactly.
  const uint32_t lastRows = wr - (ns - 1) * q;
  const uint32_t uniform = lastRows < q ? ns - 1 : ns;  // samples of q rows
  auto blank = [](const uint8_t* s) {
    uint32_t v;
    std::memcpy(&v, s, 4);
    return v == 0xFFFFFFFFu;
  };
  // The printer draws side-by-side columns of equal counts together, so the columns go in
  // groups that share one range of samples: the group's inked columns and rows.
  for (uint32_t groupEnd = ww; groupEnd > 0;) {
    const uint32_t groupStart = groupEnd > kColumnGroup ? groupEnd - kColumnGroup : 0;
    uint32_t top = ns, bottom = 0, right = 0, left = ww;
    for (uint32_t x = groupStart; x < groupEnd; ++x) {
      const uint8_t* col = samplesData + std::size_t(x) * ns * 4;
      bool inked = false;
      for (uint32_t k = 0; k < ns; ++k)
        if (!blank(col + 4 * k)) {
          top = std::min(top, ns - 1 - k);
          bottom = std::max(bottom, ns - 1 - k);
          inked = true;
        }
      if (inked) {
        left = std::min(left, x);
        right = x;
      }
    }
    groupEnd = groupStart;
    if (top == ns) continue;
    // Samples [from, to] of columns right .. left, drawn upwards from `bottomRow`.
    auto pass = [&](uint32_t from, uint32_t to, uint32_t bottomRow, uint32_t dots) {
      dl.SetRow(uint16_t(bottomRow));
      dl.SetColumn(uint16_t(f.column + right));
      for (uint32_t x = right + 1; x-- > left;) {
        const uint8_t* col = samplesData + std::size_t(x) * ns * 4;
        const std::span<const uint8_t> column(col + 4 * std::size_t(ns - 1 - to),
                                              4 * std::size_t(to - from + 1));
        if (!dl.RasterColumnSamples(uint16_t(dots), column)) return false;
        if (!Send(dl, sink, false, error)) return false;
      }
      return true;
    };
    bool ok = true;
    if (top < uniform) {
      const uint32_t to = std::min(bottom, uniform - 1);
      ok = pass(top, to, f.row + (to + 1) * q - 1, (to - top + 1) * q);
    }
    if (ok && bottom == ns - 1 && uniform < ns) ok = pass(ns - 1, ns - 1, f.row + wr - 1, lastRows);
    if (!ok) {
      if (error.empty()) error = "the display-list writer refused a raster column";
      return PageOutcome::Failed;
    }
    if (Cancelled(sink)) return PageOutcome::Cancelled;
  }
  return Send(dl, sink, true, error) ? PageOutcome::Sent : PageOutcome::Failed;
}

// ---- halftoned pages ------------------------------------------------------------------------

// `count` bits from bit `first` of `src` (`srcBytes` long), most significant bit first, into
// `dst`; the bits past `count` in the last byte are 0.
void CopyBits(const uint8_t* src, uint32_t srcBytes, uint32_t first, uint8_t* dst, uint32_t count,
              bool invert) {
  const uint32_t shift = first % 8, bytes = (count + 7) / 8;
  for (uint32_t i = 0; i < bytes; ++i) {
    const uint32_t a = first / 8 + i;
    uint32_t v = a < srcBytes ? src[a] : 0;
    v <<= shift;
    if (shift && a + 1 < srcBytes) v |= src[a + 1] >> (8 - shift);
    dst[i] = uint8_t(invert ? ~v : v);
  }
  if (count % 8) dst[bytes - 1] &= uint8_t(0xFF00 >> (count % 8));
}

PageOutcome SendHalftoned(const PageFormat& f, LineSource lines, const PageSink& sink,
                          std::string& error) {
  const bool mono = !IsColour(f.kind);
  const int planes = mono ? 1 : 4;
  DisplayListWriter dl(mono);
  if (mono) {
    dl.SetRopColour(kRopInkOver, kBlackWord);
  } else {
    const std::vector<uint8_t> solid(128, 0xFF);
    dl.BrushDownload(kBlackBrushSlot, 0, solid);
  }
  const uint32_t ww = f.windowWidth;
  // The span fill leaves out a block that reaches the last row of the plane.
  const uint32_t wr = std::min(f.windowRows, f.areaRows > f.row ? f.areaRows - f.row - 1 : 0);
  const uint32_t rowBytes = (ww + 31) / 32 * 4;
  const uint32_t bandBytes = (f.width + 7) / 8;
  std::vector<uint8_t> line(f.bytesPerLine);
  std::vector<std::vector<uint8_t>> strip(planes,
                                          std::vector<uint8_t>(std::size_t(kStripRows) * rowBytes));
  std::vector<uint8_t> unpacked(mono ? 0 : bandBytes);
  for (uint32_t y = 0; y < f.height; ++y) {
    if (!ReadLine(lines, line, y, error)) return PageOutcome::Failed;
    if (y < f.skipRows || y - f.skipRows >= wr || ww == 0) continue;
    const uint32_t r = y - f.skipRows, sr = r % kStripRows;
    for (int p = 0; p < planes; ++p) {
      uint8_t* out = strip[p].data() + std::size_t(sr) * rowBytes;
      std::memset(out, 0, rowBytes);
      if (mono) {
        CopyBits(line.data(), f.bytesPerLine, f.skipColumns, out, ww, f.kind == PixelKind::Grey1);
        continue;
      }
      // Bands and chunky pixels hold C, M, Y, K in turn; the planes are K, C, M, Y.
      const uint32_t channel = p == 0 ? 3 : uint32_t(p - 1);
      const uint8_t* band = line.data() + std::size_t(channel) * bandBytes;
      if (f.kind == PixelKind::Cmyk1Chunky) {
        std::fill(unpacked.begin(), unpacked.end(), 0);
        for (uint32_t x = 0; x < f.width; ++x) {
          const uint32_t bit = 4 * x + channel;
          if (line[bit / 8] & (0x80 >> (bit % 8))) unpacked[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
        band = unpacked.data();
      }
      CopyBits(band, bandBytes, f.skipColumns, out, ww, false);
    }
    if (sr + 1 < kStripRows && r + 1 < wr) continue;
    const uint32_t stripTop = r - sr, stripRows = sr + 1;
    for (int p = 0; p < planes; ++p) {
      const std::vector<uint8_t>& s = strip[p];
      uint32_t first = stripRows, last = 0;
      for (uint32_t i = 0; i < stripRows; ++i) {
        const uint8_t* row = s.data() + std::size_t(i) * rowBytes;
        if (std::any_of(row, row + rowBytes, [](uint8_t b) { return b != 0; })) {
          first = std::min(first, i);
          last = i;
        }
      }
      if (first == stripRows) continue;
      const uint32_t rows = last - first + 1;
      if (!mono) dl.SetRopColour(kRopInkOver, kPlaneWords[p]);
      BitmapHeader h;
      h.depth = 1;
      h.sourceRows = h.targetRows = uint16_t(rows);
      h.sourceWidth = h.targetWidth = uint16_t(ww);
      dl.SetRow(uint16_t(f.row + stripTop + first));
      dl.SetColumn(uint16_t(f.column));
      if (!dl.Bitmap(h, std::span<const uint8_t>(s.data() + std::size_t(first) * rowBytes,
                                                 std::size_t(rows) * rowBytes))) {
        error = "the display-list writer refused a bitmap record";
        return PageOutcome::Failed;
      }
    }
    if (!Send(dl, sink, true, error)) return PageOutcome::Failed;
    if (Cancelled(sink)) return PageOutcome::Cancelled;
  }
  return Send(dl, sink, true, error) ? PageOutcome::Sent : PageOutcome::Failed;
}

}  // namespace

PageOutcome SendPageList(const PageFormat& f, LineSource lines, const PageSink& sink,
                         std::string& error) {
  if (IsHalftoned(f.kind)) return SendHalftoned(f, lines, sink, error);
  if (IsColour(f.kind)) return SendColour(f, lines, sink, error);
  return SendGrey(f, lines, sink, error);
}

}  // namespace tarn5::cups_filter
