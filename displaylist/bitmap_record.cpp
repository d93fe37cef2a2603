// Bitmap records (display-list opcode 3): plain two-colour one-bit images at their own size go
// to the span fill as a one-bit source, after an optional quarter turn; one-bit images without
// a colour table at another size are enlarged or reduced to one-bit rows first; every other
// drawable record goes to the scaled halftoning. The record is read where the command-set
// layout puts its table and rows, and only inside its payload.
#include <cstddef>
#include <cstring>

#include "displaylist/bitmap_drawing.h"
#include "displaylist/imaging_calls.h"
#include "include/byte_order.h"
#include "include/display_list_ops.h"
#include "include/job_state.h"
#include "page/fill_span.h"
#include "platform/heap.h"

namespace tarn5 {
namespace {

inline bool Bit(const uint8_t* row, uint32_t bit) { return (row[bit / 8] >> (7 - bit % 8)) & 1; }
inline void SetBit(uint8_t* row, uint32_t bit) { row[bit / 8] |= uint8_t(0x80 >> (bit % 8)); }
inline void PutBit(uint8_t* row, uint32_t bit, bool on) {
  const uint8_t mask = uint8_t(0x80 >> (bit % 8));
  row[bit / 8] = on ? uint8_t(row[bit / 8] | mask) : uint8_t(row[bit / 8] & ~mask);
}
inline uint8_t Nibble(const uint8_t* row, uint32_t k) {
  return k & 1 ? row[k / 2] & 0x0F : row[k / 2] >> 4;
}
inline void PutNibble(uint8_t* row, uint32_t k, uint8_t v) {
  row[k / 2] = k & 1 ? uint8_t((row[k / 2] & 0xF0) | v) : uint8_t((row[k / 2] & 0x0F) | v << 4);
}

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

struct Header {
  uint8_t firstBit, depth, table, flags;
  uint16_t sourceRows, sourceWidth, targetRows, targetWidth;
  bool Turned() const { return flags & 1; }
  bool Mirrored() const { return flags & 2; }
};
Header ReadHeader(const uint8_t* p) {
  return {
      p[1], p[2], p[3], p[4], LoadLe16(p + 5), LoadLe16(p + 7), LoadLe16(p + 9), LoadLe16(p + 11)};
}

// A one-bit image of `height` rows from `source` (rows of 4 ceil((skew + width) / 32) bytes,
// pixels from bit skew on) drawn through the span fill: columns column + skew …, in every
// plane of the job, under its raster operation.
void FillOneBit(uint16_t row, uint16_t column, uint16_t width, uint16_t height, uint8_t skew,
                const uint8_t* source) {
  SpanRecord span{};
  span.y = row;
  span.x0 = column;
  span.x1 = uint16_t(column + width + skew);
  span.height = height;
  span.source = source;
  span.skew = skew;
  FillSpan(span);
}

void DrawDirect(const Header& h, uint16_t row, uint16_t column, std::span<const uint8_t> rows) {
  if (!h.Turned()) {
    FillOneBit(row, column, h.sourceWidth, h.sourceRows, h.firstBit, rows.data());
    return;
  }
  const std::size_t turnedBytes =
      std::size_t(h.sourceWidth) * TurnedRowBytes(h.sourceRows, h.firstBit);
  // An empty image still takes the span fill's word, as one with rows would.
  platform::HeapBlock<uint8_t> work(turnedBytes ? turnedBytes : 4);
  if (!work) return;
  if (!TurnOneBit(rows, {work.get(), work.size()}, h.sourceRows, h.sourceWidth, h.firstBit)) return;
  FillOneBit(row, column, h.sourceRows, h.sourceWidth, h.firstBit, work.get());
}

// A one-bit image without a colour table whose target size is not its own: every pixel is
// repeated by its count (nearest-neighbour, as the scaled halftoning counts), into one-bit rows
// that go to the span fill in bands, so that the image keeps its ink, its raster operation and
// its planes at any size. As the span fill treats any block, an image that would reach the
// page's last row is not drawn. A turned image is turned first and then scaled; the target
// sizes describe it before the turn.
void DrawResized(const Header& h, uint16_t row, uint16_t column, std::span<const uint8_t> rows) {
  JobState& job = Job();
  const uint8_t skew = h.firstBit;
  const uint8_t* source = rows.data();
  uint32_t sourceRows = h.sourceRows, sourceWidth = h.sourceWidth;
  uint32_t height = h.targetRows, width = h.targetWidth;
  std::size_t sourceStride = std::size_t(BitmapRowBytes(1, skew, h.sourceWidth));
  platform::HeapBlock<uint8_t> turned;
  if (h.Turned()) {
    sourceStride = TurnedRowBytes(h.sourceRows, skew);
    turned = platform::HeapBlock<uint8_t>(std::size_t(h.sourceWidth) * sourceStride);
    if (!turned ||
        !TurnOneBit(rows, {turned.get(), turned.size()}, h.sourceRows, h.sourceWidth, skew))
      return;
    source = turned.get();
    sourceRows = h.sourceWidth;
    sourceWidth = h.sourceRows;
    height = h.targetWidth;
    width = h.targetRows;
  }
  if (!sourceRows || !sourceWidth || !height || !width) return;
  if (uint32_t(row) + height >= job.RowsPerPage) return;

  // Only the columns up to the row's end are built; the span fill would cut the rest.
  // Columns are 16-bit: a row wider than that ends at column 65535.
  const uint32_t rowWidth =
      32u * (job.BytesPerRow / 4u) < 0xFFFFu ? 32u * (job.BytesPerRow / 4u) : 0xFFFFu;
  const uint32_t start = uint32_t(column) + skew;
  if (start >= rowWidth) return;
  const uint32_t visible = width < rowWidth - start ? width : rowWidth - start;
  const std::size_t stride = std::size_t(BitmapRowBytes(1, skew, visible));

  // Bands of whole tile heights: each band's tile rows then run on from the last band's, as
  // in one block, at the black plane's 96-row phase and the colour planes' 16-row one alike.
  constexpr std::size_t kBandBytes = 64 * 1024;
  const uint32_t tiles = uint32_t(kBandBytes / (kTileSize * stride));
  const uint32_t bandRows = kTileSize * (tiles ? tiles : 1);
  platform::HeapBlock<uint16_t> counts(sourceWidth);
  platform::HeapBlock<uint8_t> line(stride);
  platform::HeapBlock<uint8_t> band(std::size_t(bandRows) * stride);
  if (!counts || !line || !band) return;
  for (uint32_t k = 0; k < sourceWidth; ++k)
    counts.get()[k] = uint16_t(RepeatCount(k, sourceWidth, width));

  uint32_t drawn = 0, inBand = 0;
  auto flush = [&] {
    if (!inBand) return;
    FillOneBit(uint16_t(row + drawn), column, uint16_t(visible), uint16_t(inBand), skew,
               band.get());
    drawn += inBand;
    inBand = 0;
  };
  for (uint32_t j = 0; j < sourceRows; ++j) {
    const uint32_t repeat = RepeatCount(j, sourceRows, height);
    if (!repeat) continue;
    const uint8_t* in = source + j * sourceStride;
    uint8_t* out = line.get();
    std::memset(out, 0, stride);
    for (uint32_t k = 0, at = 0; k < sourceWidth && at < visible; ++k) {
      uint32_t stop = at + counts.get()[k];
      if (stop > visible) stop = visible;
      if (Bit(in, skew + k))
        for (uint32_t d = at; d < stop; ++d) SetBit(out, skew + d);
      at = stop;
    }
    for (uint32_t t = 0; t < repeat; ++t) {
      std::memcpy(band.get() + std::size_t(inBand) * stride, out, stride);
      if (++inBand == bandRows) flush();
    }
  }
  flush();
}

}  // namespace

void MirrorRows(std::span<uint8_t> rows, uint8_t depth, uint8_t firstBit, uint16_t sourceRows,
                uint16_t sourceWidth) {
  const std::size_t stride = std::size_t(BitmapRowBytes(depth, firstBit, sourceWidth));
  if (!stride || rows.size() < stride * sourceRows) return;
  for (uint32_t r = 0; r < sourceRows; ++r) {
    uint8_t* row = rows.data() + r * stride;
    for (uint32_t a = 0, b = sourceWidth ? sourceWidth - 1u : 0; a < b; ++a, --b) {
      if (depth == 8) {
        const uint8_t t = row[a];
        row[a] = row[b];
        row[b] = t;
      } else if (depth == 4) {
        const uint8_t t = Nibble(row, a);
        PutNibble(row, a, Nibble(row, b));
        PutNibble(row, b, t);
      } else {
        const bool t = Bit(row, firstBit + a);
        PutBit(row, firstBit + a, Bit(row, firstBit + b));
        PutBit(row, firstBit + b, t);
      }
    }
  }
}

bool TurnOneBit(std::span<const uint8_t> rows, std::span<uint8_t> work, uint16_t sourceRows,
                uint16_t sourceWidth, uint8_t firstBit) {
  const std::size_t stride = std::size_t(BitmapRowBytes(1, firstBit, sourceWidth));
  const std::size_t turned = TurnedRowBytes(sourceRows, firstBit);
  if (rows.size() < stride * sourceRows || work.size() < turned * sourceWidth) return false;
  for (uint32_t k = 0; k < sourceRows; ++k) {
    const uint8_t* in = rows.data() + k * stride;
    for (uint32_t c = 0; c < sourceWidth; ++c)
      if (Bit(in, firstBit + c)) SetBit(work.data() + (sourceWidth - 1 - c) * turned, firstBit + k);
  }
  return true;
}

void DrawBitmapRecord(std::span<uint8_t> record) {
  JobState& job = Job();
  if (record.size() < kBitmapHeaderBytes) return;
  const bool mono = IsMono(job);
  const BitmapLayout layout = LayoutBitmap(record.data(), mono);
  const Header h = ReadHeader(record.data());
  std::span<uint8_t> payload = record.subspan(kBitmapHeaderBytes);
  // The interpreter measured the record whole; a shorter one is not drawn.
  if (!layout.measurable || payload.size() < layout.Payload()) return;
  // 24-bit records carry no pixels and are skipped.
  if (h.depth == 24) return;
  const std::span<uint8_t> rows =
      payload.subspan(std::size_t(layout.table), std::size_t(layout.rows * layout.rowBytes));
  // The rows are mirrored where the layout puts them, whatever the table flag says.
  if (h.Mirrored()) MirrorRows(rows, h.depth, h.firstBit, h.sourceRows, h.sourceWidth);

  const uint16_t row = job.ResumeRow, column = job.ResumeColumn;
  ScaledBitmap scaled{
      payload,      row,           column,       h.firstBit,    h.depth,
      h.sourceRows, h.sourceWidth, h.targetRows, h.targetWidth, uint16_t(layout.table),
      job.KTile,    h.Turned()};
  if (h.depth != 1) {
    if (row < job.RowsPerPage) DrawScaledBitmap(scaled);
    return;
  }

  const bool ownSize = h.targetWidth == h.sourceWidth && h.targetRows == h.sourceRows;
  if (!layout.table) {
    if (ownSize)
      DrawDirect(h, row, column, rows);
    else
      DrawResized(h, row, column, rows);
    return;
  }
  uint8_t* const table = payload.data();
  if (ownSize) {
    table[3] = 0;
    table[7] = 0;
  }
  const uint32_t entry0 = LoadLe32(table) & 0xFFFFFF, entry1 = LoadLe32(table + 4) & 0xFFFFFF;
  const bool whiteBlack = entry0 == kWhite && entry1 == kBlack;
  const bool blackWhite = entry0 == kBlack && entry1 == kWhite;
  if (ownSize && (whiteBlack || blackWhite)) {
    // A set bit is black when drawn.
    if (blackWhite)
      for (uint8_t& b : rows) b = uint8_t(~b);
    DrawDirect(h, row, column, rows);
    return;
  }
  if (row < job.RowsPerPage) DrawScaledBitmap(scaled);
}

}  // namespace tarn5
