#include "displaylist/raster_column_run.h"

#include <cstring>

#include "displaylist/column_spread.h"
#include "displaylist/imaging_calls.h"
#include "include/byte_order.h"
#include "include/display_list_ops.h"
#include "include/job_state.h"
#include "page/fill_span.h"
#include "page/plane_gate.h"
#include "platform/heap.h"
#include "raster/bit_transpose.h"
#include "raster/rop_eval.h"
#include "raster/rop_tables.h"

namespace tarn5 {
namespace {

constexpr int kWordDots = 32;
// The colour planes read their tone tiles at the 16-row phase, as a fill does.
constexpr unsigned kTonePhase = 16;
// Columns gathered into one pass, and the words they can span.
constexpr int kMaxRun = 512;
constexpr uint32_t kFetchAhead = 16;
constexpr int kMaxWords = kMaxRun / kWordDots + 1;

// What one column command draws: the planes, in drawing order, and the dots of each.
struct ColumnShape {
  uint8_t format;
  uint16_t n, m;
  uint16_t dots;  // dots drawn per plane; 0: nothing
  int planes;     // how many of kPlaneOrder
};
constexpr int kPlaneOrder[4] = {0, 3, 2, 1};  // sample bytes 0 to 3

ColumnShape ShapeOf(const uint8_t* p, bool mono) {
  ColumnShape s{p[2], LoadLe16(p + 3), LoadLe16(p + 5), 0, 1};
  if (s.format == 1) {
    // The data carry n dots; a column asking for more draws only those.
    s.dots = s.m < s.n ? s.m : s.n;
  } else if (mono) {
    s.dots = s.n ? s.m : 0;
  } else {
    // Four-byte samples, n / 4 of them for each plane: without one there is nothing to draw.
    s.dots = s.n / 4 ? s.m : 0;
    s.planes = 4;
  }
  return s;
}

// The bits plane kPlaneOrder[b] receives from the command at p, into `bits` (ceil(dots / 8)
// bytes, the rest left as it is).
void ColumnBits(const uint8_t* p, std::size_t length, const ColumnShape& s, bool mono, int b,
                uint16_t row, uint16_t column, uint8_t* bits) {
  const uint8_t* data = p + 7;
  const std::size_t dataBytes = length - 7;
  if (s.format == 1) {
    std::memcpy(bits, data, (std::size_t(s.dots) + 7) / 8);
    return;
  }
  if (mono) {
    HalftoneColumn(row, column, s.n, s.m, {data, dataBytes}, bits);
    return;
  }
  HalftoneColumn(row, column, uint16_t(s.n / 4), s.m, {data + b, dataBytes - std::size_t(b)}, bits);
}

// The samples HalftoneColumn resamples for plane b of a command of `length` bytes, as
// ColumnBits hands them to it: n (n / 4 in a colour job, from byte b of each four), never
// more than the data hold.
uint32_t SamplesOf(const ColumnShape& s, bool mono, std::size_t length, int b) {
  const std::size_t dataBytes = length - 7;
  const uint32_t asked = mono ? s.n : uint32_t(s.n / 4);
  const std::size_t stride = mono ? 1 : 4;
  const std::size_t span = mono                         ? dataBytes
                           : dataBytes > std::size_t(b) ? dataBytes - std::size_t(b)
                                                        : 0;
  const std::size_t held = (span + stride - 1) / stride;
  return asked < held ? asked : uint32_t(held);
}

void DrawOneColumn(uint16_t row, uint16_t column, const uint8_t* p, std::size_t length,
                   const ColumnShape& s, bool mono) {
  if (!s.dots) return;
  if (s.format == 1) {
    WriteColumn(row, column, s.dots, p + 7, 0);
    return;
  }
  uint8_t bits[8192];  // ceil(65535 / 8) bytes: any m fits
  for (int b = 0; b < s.planes; ++b) {
    ColumnBits(p, length, s, mono, b, row, column, bits);
    WriteColumn(row, column, s.dots, bits, mono ? 0 : kPlaneOrder[b]);
  }
}

}  // namespace

PlaneTile TileOfPlane(const JobState& job, int plane) {
  static constexpr PatternTile kNoInk{};
  if (IsMono(job)) return {job.KTile, kTileSize};
  const PatternTile* noInk = job.ToneTiles[0] ? job.ToneTiles[0] : &kNoInk;
  if (plane == 0) {
    if (job.KTile) return {job.KTile, kTileSize};
    if (job.SpecialTile) return {job.SpecialTile, kTileSize};
    return {noInk, kTonePhase};
  }
  if (job.KTile) return {noInk, kTonePhase};
  return {plane == 1 ? job.CTile : plane == 2 ? job.MTile : job.YTile, kTonePhase};
}

void WriteColumnWords(uint16_t startRow, const uint16_t* columns, int count, uint16_t m,
                      const uint32_t* words, int plane) {
  JobState& job = Job();
  if (m == 0 || count <= 0 || count > kMaxRun || job.RowsPerChunk == 0 || job.RowsPerPage == 0)
    return;
  if (plane < 0 || plane >= PlaneCount(job)) return;
  const int32_t lowest = int32_t(startRow) - int32_t(m) + 1;
  const uint32_t first = lowest < 0 ? 0u : uint32_t(lowest);
  const uint32_t last = startRow < job.RowsPerPage ? startRow : job.RowsPerPage - 1u;
  if (first > last) return;

  // The words the columns lie in, from the left; words at or past the row's end are left out.
  const uint32_t rowWords = job.BytesPerRow / 4u;
  const uint32_t leftWord = columns[count - 1] / kWordDots;
  if (leftWord >= rowWords) return;
  const uint32_t rightWord =
      columns[0] / kWordDots < rowWords ? columns[0] / kWordDots : rowWords - 1;
  const int spanned = int(rightWord - leftWord) + 1;
  uint32_t masks[kMaxWords] = {};
  for (int i = 0; i < count; ++i) {
    const uint32_t w = columns[i] / kWordDots - leftWord;
    if (int(w) < spanned) masks[w] |= 0x80000000u >> (columns[i] % kWordDots);
  }
  uint8_t* rows = OpenPlaneRows(job, plane, first, last);
  if (!rows) return;

  const uint8_t ink = JobRop(job).InkCode;
  const RopMux mux = RopMux::For(ink);
  const PlaneTile brush = TileOfPlane(job, plane);
  const PatternTile* tile = RopUsesPattern(ink) ? brush.tile : nullptr;
  const std::size_t stride = PlaneStride(job);
  uint8_t* const leftOfFirst = rows + 4 * std::size_t(leftWord);
  const bool wide = BitTransposeWide();

  // Dot k of the columns lies in row startRow - k; 32 of them at a time are turned into the
  // 32 rows' words of the columns' bits, and each row's words are drawn side by side.
  const uint32_t kFirst = startRow - last, kLast = startRow - first;
  for (uint32_t k0 = kFirst & ~31u; k0 <= kLast; k0 += 32) {
    // Every word between the run's first and last holds 32 of its columns; only those two
    // may have dots of no column.
    uint32_t block[kMaxWords][32];
    std::memset(block[0], 0, sizeof block[0]);
    std::memset(block[spanned - 1], 0, sizeof block[0]);
    const uint32_t* dotsOfBlock = words + std::size_t(k0 / 32) * std::size_t(count);
    for (int i = 0; i < count; ++i) {
      const uint32_t w = columns[i] / kWordDots - leftWord;
      if (int(w) < spanned) block[w][columns[i] % kWordDots] = dotsOfBlock[i];
    }
    if (wide)
      for (int w = 0; w < spanned; ++w) Transpose32Wide(block[w]);
    else
      for (int w = 0; w < spanned; ++w) Transpose32(block[w]);
    for (uint32_t j = 0; j < 32; ++j) {
      const uint32_t k = k0 + j;
      if (k < kFirst) continue;
      if (k > kLast) break;
      const uint32_t row = startRow - k;
      uint8_t* dest = leftOfFirst + std::size_t(row - first) * stride;
      // The walk goes up the page a plane row at a time: ask for the rows ahead early.
      if (row >= first + kFetchAhead) __builtin_prefetch(dest - kFetchAhead * stride, 1);
      for (int w = 0; w < spanned; ++w, dest += 4) {
        const uint32_t d = LoadBe32(dest);
        const uint32_t p =
            tile ? TileWord(*tile, row % brush.phaseRows, (leftWord + uint32_t(w)) % 3) : 0u;
        const uint32_t result = mux.Eval<uint32_t>(block[w][j], p, d);
        StoreBe32(dest, (d & ~masks[w]) | (result & masks[w]));
      }
    }
  }
}

std::size_t DrawRasterColumns(uint16_t row, uint16_t& column, const uint8_t* buffer,
                              std::size_t pos, std::size_t end, bool mono) {
  const uint8_t* first = buffer + pos;
  const std::size_t firstLength = std::size_t(MeasureCommand({first, end - pos}, mono).length);
  const ColumnShape shape = ShapeOf(first, mono);

  // The columns that follow: each whole, alike, one dot further left in the same word.
  const uint8_t* commands[kMaxRun] = {first};
  std::size_t lengths[kMaxRun] = {firstLength};
  uint16_t columns[kMaxRun] = {column};
  int count = 1;
  std::size_t next = pos + firstLength;
  // Column 0 is drawn again by the column after it: a run stops there.
  while (count < kMaxRun && next < end && buffer[next] == op::RasterColumn &&
         columns[count - 1] != 0) {
    const CommandSize size = MeasureCommand({buffer + next, end - next}, mono);
    if (size.fit != CommandFit::Whole) break;
    const ColumnShape s = ShapeOf(buffer + next, mono);
    if (s.format != shape.format || s.n != shape.n || s.m != shape.m) break;
    commands[count] = buffer + next;
    lengths[count] = std::size_t(size.length);
    columns[count] = uint16_t(columns[count - 1] - 1);
    ++count;
    next += std::size_t(size.length);
  }

  // Each column's dots in 32-bit words, the words of all columns for dots 32b to 32b + 31
  // side by side, so that a pass reads them in order; the words of every plane, then how the
  // run's samples spread over its dots, in one block.
  const std::size_t blocks = (std::size_t(shape.dots) + 31) / 32;
  const bool gather = count > 1 && shape.dots;
  const std::size_t wordCount = blocks * std::size_t(count);
  const uint32_t samples = SamplesOf(shape, mono, lengths[0], 0);
  const bool halftoned = shape.format != 1;
  const std::size_t spreadBytes = halftoned ? ColumnSpreadBytes(samples, shape.dots) : 0;
  // Words are 4 bytes and the spread wants 16-byte alignment: round the words up to 4.
  const std::size_t spreadAt = (std::size_t(shape.planes) * wordCount + 3) & ~std::size_t(3);
  platform::HeapBlock<uint32_t> scratch(gather ? spreadAt + (spreadBytes + 3) / 4 : 0);
  if (!gather || !scratch) {
    // Column by column: a lone column, nothing to draw, or no memory to gather them.
    for (int i = 0; i < count; ++i) {
      DrawOneColumn(row, columns[i], commands[i], lengths[i], shape, mono);
      if (column != 0) --column;
    }
    return next;
  }
  ColumnSpread spread;
  const bool spreadOnce =
      halftoned && PlanColumnSpread(samples, shape.dots,
                                    reinterpret_cast<uint8_t*>(scratch.get() + spreadAt), spread);
  uint8_t bits[8192 + 4];  // ceil(65535 / 8) bytes and a word past them
  const std::size_t used = (std::size_t(shape.dots) + 7) / 8;
  for (int i = 0; i < count; ++i) {
    // A column whose data hold every sample of every plane takes the run's spread.
    const std::size_t dataBytes = lengths[i] - 7;
    const bool spreadHere = spreadOnce && SamplesOf(shape, mono, lengths[i], 0) == samples &&
                            (mono || 4 * std::size_t(samples) <= dataBytes);
    if (spreadHere) GatherColumnSamples(spread, commands[i] + 7, mono);
    for (int b = 0; b < shape.planes; ++b) {
      uint32_t* words = scratch.get() + std::size_t(b) * wordCount + std::size_t(i);
      if (spreadHere) {
        HalftoneColumnWords(spread, b, row, columns[i], words, std::size_t(count));
        continue;
      }
      ColumnBits(commands[i], lengths[i], shape, mono, b, row, columns[i], bits);
      std::memset(bits + used, 0, 4);
      for (std::size_t k = 0; k < blocks; ++k)
        words[k * std::size_t(count)] = LoadBe32(bits + 4 * k);
    }
  }
  for (int b = 0; b < shape.planes; ++b)
    WriteColumnWords(row, columns, count, shape.dots, scratch.get() + std::size_t(b) * wordCount,
                     mono ? 0 : kPlaneOrder[b]);
  for (int i = 0; i < count; ++i)
    if (column != 0) --column;
  return next;
}

}  // namespace tarn5
