// The scaled drawing of bitmap records: nearest-neighbour replication to the target size, an
// optional quarter turn, darkness through the colour table's greys and the tone curve, and
// the job's screen aligned with the page, into the black plane under the raster operation. In
// a colour job each table entry becomes four ink amounts, and each plane is screened with
// the colour screen, aligned with the page, under the same raster operation.
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "colour/colour_screen16.h"
#include "colour/entry_inks.h"
#include "colour/halftone_screens.h"
#include "colour/tone_curves.h"
#include "displaylist/bitmap_drawing.h"
#include "displaylist/raster_column_run.h"
#include "include/byte_order.h"
#include "include/display_list_ops.h"
#include "include/job_state.h"
#include "page/fill_span.h"
#include "page/plane_gate.h"
#include "platform/heap.h"
#include "raster/edge_masks.h"
#include "raster/halftone_words.h"

namespace tarn5 {
namespace {

// The job's monochrome screen with its tone curve. ScreenSelect 0 takes the 16 x 16 screen,
// any other value the 12 x 12 one, as the job's grey tiles do. A tiled threshold row holds
// the cell's row repeated to whole words: 32 values for 16, 96 for 12.
struct MonoScreen {
  const uint8_t* matrix;  // n x n, row by row
  uint32_t n;
  const std::array<uint8_t, 256>* curve;
  uint32_t tiledWidth;
};
MonoScreen ScreenOf(const JobState& job) {
  if (job.ScreenSelect == 0) return {&MonoScreen16[0][0], 16, &ToneCurve0, 32};
  return {&MonoScreen12[0][0], 12, &ToneCurve1, 96};
}
constexpr uint32_t kMaxTiledWidth = 96;
constexpr uint32_t kMaxCell = 16;

// A colour-table entry is blue, green, red and a spare byte.
uint8_t GreyOfEntry(const uint8_t* entry) {
  return uint8_t((11u * entry[0] + 59u * entry[1] + 30u * entry[2]) / 100u);
}

std::size_t SourceRowBytes(const ScaledBitmap& image) {
  return std::size_t(BitmapRowBytes(image.depth, image.skew, image.sourceWidth));
}

// The value of pixel `pixel` of the record's row `row`: a grey at eight bits, a table index
// at one and four (high nibble first; one-bit rows from bit skew on).
uint32_t PixelValue(const ScaledBitmap& image, const uint8_t* rows, std::size_t stride,
                    uint32_t row, uint32_t pixel) {
  const uint8_t* r = rows + std::size_t(row) * stride;
  switch (image.depth) {
    case 8: return r[pixel];
    case 4: return pixel & 1 ? r[pixel / 2] & 0x0F : r[pixel / 2] >> 4;
    default: {
      const uint32_t bit = image.skew + pixel;
      return (r[bit / 8] >> (7 - bit % 8)) & 1;
    }
  }
}

template <typename Pixel>
uint32_t Expand(const Expansion& e, uint32_t pixels, Pixel pixel, uint8_t* out) {
  uint32_t at = e.first;
  const uint32_t end = e.first + e.visible;
  for (uint32_t k = 0; k < pixels && at < end; ++k) {
    uint32_t stop = at + e.counts[k];
    if (stop > end) stop = end;
    if (at == stop) continue;
    const uint8_t darkness = e.darkness[pixel(k)];
    for (; at < stop; ++at) out[HalftoneIndex(at)] = darkness;
  }
  return end;
}

// A row drawn at its own width: pixel k lands on dot first + k, with no counts to walk. Eight
// dots from a multiple of eight are kept reversed, so a group is written as one word whose
// first pixel is its high byte.
template <typename Pixel>
uint32_t ExpandOneToOne(const Expansion& e, Pixel pixel, uint8_t* out) {
  const uint32_t end = e.first + e.visible;
  uint32_t at = e.first, k = 0;
  for (; at < end && at % 8; ++at, ++k) out[HalftoneIndex(at)] = e.darkness[pixel(k)];
  for (; at + 8 <= end; at += 8, k += 8) {
    uint64_t group = 0;
    for (uint32_t j = 0; j < 8; ++j) group = group << 8 | e.darkness[pixel(k + j)];
    if constexpr (std::endian::native == std::endian::big) group = __builtin_bswap64(group);
    std::memcpy(out + at, &group, 8);
  }
  for (; at < end; ++at, ++k) out[HalftoneIndex(at)] = e.darkness[pixel(k)];
  return end;
}

// Calls `expand` with the reader of source row `sourceRow`'s pixels: a plain byte read for an
// eight-bit record, which is most of them, and the packed read otherwise. The expansion loops
// are short and run once a pixel: where they fall against 64-byte lines moves a picture's time
// by up to 20 %, so the routine is kept whole and starts on a line of its own, wherever the
// rest of the library puts it.
template <typename Expander>
[[gnu::noinline, gnu::aligned(64)]] uint32_t WithRowPixels(const ScaledBitmap& image,
                                                           uint32_t sourceRow, Expander expand) {
  const uint8_t* rows = image.data.data() + image.tableBytes;
  const std::size_t stride = SourceRowBytes(image);
  if (image.depth == 8) {
    const uint8_t* r = rows + std::size_t(sourceRow) * stride;
    return expand([r](uint32_t k) { return r[k]; });
  }
  return expand([&](uint32_t k) { return PixelValue(image, rows, stride, sourceRow, k); });
}

// ExpandRow for a record whose row is drawn at its own width.
uint32_t ExpandRowOneToOne(const ScaledBitmap& image, uint32_t sourceRow, const Expansion& e,
                           uint8_t* out) {
  return WithRowPixels(image, sourceRow, [&](auto pixel) { return ExpandOneToOne(e, pixel, out); });
}

}  // namespace

uint32_t ExpandRow(const ScaledBitmap& image, uint32_t sourceRow, const Expansion& e,
                   uint8_t* out) {
  return WithRowPixels(image, sourceRow,
                       [&](auto pixel) { return Expand(e, image.sourceWidth, pixel, out); });
}

uint32_t ExpandColumn(const ScaledBitmap& image, uint32_t r, const Expansion& e, uint8_t* out) {
  const uint8_t* rows = image.data.data() + image.tableBytes;
  const std::size_t stride = SourceRowBytes(image);
  const uint32_t column = image.sourceWidth - 1 - r;
  return Expand(
      e, image.sourceRows, [&](uint32_t k) { return PixelValue(image, rows, stride, k, column); },
      out);
}

void DrawScaledBitmap(const ScaledBitmap& image) {
  DrawScaledBitmapBy(ScaledBitmapPath::kOneToOne, image);
}

void DrawScaledBitmapBy(ScaledBitmapPath path, const ScaledBitmap& image) {
  JobState& job = Job();
  const bool mono = IsMono(job);
  if (image.depth != 1 && image.depth != 4 && image.depth != 8) return;
  // A colour job's eight-bit pixels index a table of 256 entries; a monochrome job's are greys.
  const uint32_t entries = image.depth == 8 ? (mono ? 0 : 256) : 1u << image.depth;
  if (image.tableBytes < 4 * entries) return;
  const std::size_t stride = SourceRowBytes(image);
  if (image.data.size() < image.tableBytes + stride * image.sourceRows) return;

  // Turned, destination row r comes from the record's column sourceWidth - 1 - r.
  const uint32_t pixels = image.turn ? image.sourceRows : image.sourceWidth;
  const uint32_t lines = image.turn ? image.sourceWidth : image.sourceRows;
  const uint32_t width = image.turn ? image.targetRows : image.targetWidth;
  const uint32_t height = image.turn ? image.targetWidth : image.targetRows;
  if (!pixels || !lines || !width || !height) return;

  // Only the part on the page is drawn: rows from RowsPerPage on and columns past the row's
  // last word are left out, and so are the chunks they would commit. Sums are taken wide,
  // so that nothing wraps back onto the page.
  const uint32_t y = image.row;
  const uint32_t rowsPerPage = job.RowsPerPage;
  const uint32_t rowWidth = 32u * (job.BytesPerRow / 4u);
  const uint32_t x = uint32_t(image.column) + image.skew;
  if (y >= rowsPerPage || x >= rowWidth || job.RowsPerChunk == 0) return;
  const uint32_t visible = width < rowWidth - x ? width : rowWidth - x;
  const uint32_t first = x % 32;
  const uint32_t words = (first + visible + 31) / 32;

  platform::HeapBlock<uint16_t> counts(pixels);
  platform::HeapBlock<uint8_t> darkRow(std::size_t(words) * 32);
  if (!counts || !darkRow) return;
  for (uint32_t k = 0; k < pixels; ++k) counts.get()[k] = uint16_t(RepeatCount(k, pixels, width));

  // The chunks from the first row's to that of the row after the image, kept on the page.
  const uint32_t commitTo = y + height < rowsPerPage ? y + height : rowsPerPage - 1;
  const std::size_t planeStride = PlaneStride(job);
  const uint32_t leftmost = x - first;  // page column of the first word's leftmost dot

  // Screens in the kernel's order, one tiled row per cell row: a monochrome job's pair
  // complemented, to meet darkness; the colour screen as it stands, to meet ink amounts.
  uint8_t thresholds[kMaxCell][kMaxTiledWidth];
  uint32_t cell = 16, tiledWidth = 32;
  if (mono) {
    const MonoScreen screen = ScreenOf(job);
    cell = screen.n;
    tiledWidth = screen.tiledWidth;
    for (uint32_t r = 0; r < screen.n; ++r)
      for (uint32_t c = 0; c < screen.tiledWidth; ++c)
        thresholds[r][HalftoneIndex(c)] = uint8_t(255 - screen.matrix[r * screen.n + c % screen.n]);
  } else {
    for (uint32_t r = 0; r < 16; ++r)
      for (uint32_t c = 0; c < 32; ++c) thresholds[r][HalftoneIndex(c)] = ColourScreen16[r][c % 16];
  }

  HalftoneRow row{};
  row.darkness = darkRow.get();
  row.thresholdWidth = uint16_t(tiledWidth);
  row.thresholdStart = uint16_t(leftmost % tiledWidth);
  row.tileWord = uint8_t((leftmost / 32) % kTileWordsPerRow);
  row.words = words;
  row.firstMask = RightMask[first];
  row.lastMask = (first + visible) % 32 ? LeftMask[(first + visible) % 32] : 0xFFFFFFFFu;
  row.inkCode = JobRop(job).InkCode;

  // One pass over the image into one plane, each pixel value drawn with `darkness[value]`
  // (a darkness, or an ink amount in a colour job) and the brush read at `phaseRows`.
  auto drawPlane = [&](int plane, const uint8_t* darkness, const PatternTile* tile,
                       uint32_t phaseRows) {
    uint8_t* const rows = OpenPlaneRows(job, plane, y, commitTo);
    if (!rows) return;
    uint8_t* const firstWord = rows + 4 * std::size_t(x / 32);
    const Expansion expansion{darkness, counts.get(), first, visible};
    const bool ownWidth = path == ScaledBitmapPath::kOneToOne && pixels == width;
    uint32_t pageRow = y;
    for (uint32_t j = 0; j < lines && pageRow < rowsPerPage; ++j) {
      const uint32_t repeat = RepeatCount(j, lines, height);
      if (!repeat) continue;
      if (image.turn)
        ExpandColumn(image, j, expansion, darkRow.get());
      else if (ownWidth)
        ExpandRowOneToOne(image, j, expansion, darkRow.get());
      else
        ExpandRow(image, j, expansion, darkRow.get());
      for (uint32_t t = 0; t < repeat && pageRow < rowsPerPage; ++t, ++pageRow) {
        row.thresholds = thresholds[pageRow % cell];
        row.tileRow = tile ? tile->Bytes + (pageRow % phaseRows) * 12 : nullptr;
        HalftoneRowInto(firstWord + std::size_t(pageRow - y) * planeStride, row);
      }
    }
  };

  uint8_t darkness[256];
  if (mono) {
    // Darkness by pixel value; the greys of the table entries go into their spare bytes.
    const std::array<uint8_t, 256>& curve = *ScreenOf(job).curve;
    if (image.depth == 8) {
      for (uint32_t g = 0; g < 256; ++g) darkness[g] = uint8_t(255 - curve[g]);
    } else {
      for (uint32_t e = 0; e < entries; ++e) {
        uint8_t* entry = image.data.data() + 4 * e;
        entry[3] = GreyOfEntry(entry);
        darkness[e] = uint8_t(255 - curve[entry[3]]);
      }
    }
    drawPlane(0, darkness, image.kTile, kTileSize);
    return;
  }
  // A colour job: each entry's four inks, each plane halftoned with its own ink amounts and
  // its own brush as a raster column reads it. The record is left as it came.
  EntryInks inks[256];
  for (uint32_t e = 0; e < entries; ++e) inks[e] = InksOfEntry(image.data.data() + 4 * e);
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    for (uint32_t e = 0; e < entries; ++e) darkness[e] = InkOfPlane(inks[e], plane);
    const PlaneTile brush = TileOfPlane(job, plane);
    drawPlane(plane, darkness, brush.tile, brush.phaseRows);
  }
}

}  // namespace tarn5
