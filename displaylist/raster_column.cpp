// Raster columns: a column of samples halftoned into dots, and a column of dots drawn upwards
// into one plane under the job's raster operation, dot by dot.
#include <cstring>

#include "colour/select_screen.h"
#include "displaylist/imaging_calls.h"
#include "include/job_state.h"
#include "page/fill_span.h"
#include "page/plane_gate.h"
#include "raster/rop_tables.h"

namespace tarn5 {
namespace {

// The colour planes read their tone tiles at the 16-row phase, as a fill does.
constexpr unsigned kTonePhase = 16;

// The tile a fill at this plane reads, and the rows it repeats at (96, or 16 for the colour
// planes' tone tiles); a plane whose own tile is none gives no tile, and its dots P = 0.
struct PlaneTile {
  const PatternTile* tile;
  unsigned phaseRows;
};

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
  const PatternTile* own = plane == 1 ? job.CTile : plane == 2 ? job.MTile : job.YTile;
  return {own, kTonePhase};
}

inline unsigned TileBit(const PatternTile& tile, unsigned row, unsigned column) {
  return (tile.Bytes[row * 12 + column / 8] >> (7 - column % 8)) & 1u;
}

}  // namespace

void HalftoneColumn(uint16_t startRow, uint16_t column, uint16_t n, uint16_t m,
                    std::span<const uint8_t> samples, uint8_t* bits) {
  if (m == 0) return;
  std::memset(bits, 0, (std::size_t(m) + 7) / 8);
  const JobState& job = Job();
  const std::size_t stride = IsMono(job) ? 1 : 4;
  // Never past the samples given: a shorter span resamples what it holds.
  const std::size_t held = (samples.size() + stride - 1) / stride;
  const uint32_t count = n < held ? n : uint32_t(held);
  if (count == 0) return;  // nothing to resample

  // The raster column takes the monochrome pair in both kinds of job.
  const Screen screen = MonoScreenPair(job.ScreenSelect);
  const std::array<uint8_t, 256>& curve = *screen.toneCurve;
  const unsigned cell = screen.cellSize;
  uint8_t thresholds[16];
  for (unsigned r = 0; r < cell; ++r) thresholds[r] = ThresholdAt(screen, r, column);
  // Value k is the dot of row startRow - k, its threshold in row (startRow - k) mod N.
  unsigned phase = startRow % cell;

  uint32_t k = 0;
  for (uint32_t j = 0; j < count; ++j) {
    const uint32_t end = count == m ? j + 1 : uint32_t((uint64_t(j) + 1) * m / count);
    const uint8_t value = curve[samples[j * stride]];
    for (; k < end; ++k) {
      if (value < thresholds[phase]) bits[k >> 3] |= uint8_t(0x80u >> (k & 7));
      phase = phase ? phase - 1 : cell - 1;
    }
  }
}

uint16_t WriteColumn(uint16_t startRow, uint16_t column, uint16_t m, const uint8_t* bits,
                     int plane) {
  const uint16_t consumed = uint16_t((uint32_t(m) + 7) / 8);
  JobState& job = Job();
  if (m == 0 || job.RowsPerChunk == 0 || job.RowsPerPage == 0) return consumed;
  if (plane < 0 || plane >= PlaneCount(job)) return consumed;
  // A column at or past the row's end has no dots on the page.
  if (column >= 32u * (job.BytesPerRow / 4u)) return consumed;
  // Dots above row 0 and at RowsPerPage and below are not drawn, and their chunks are not
  // committed: the rows drawn are clipped to the plane before anything is opened.
  const int32_t lowest = int32_t(startRow) - int32_t(m) + 1;
  const uint32_t first = lowest < 0 ? 0u : uint32_t(lowest);
  const uint32_t last = startRow < job.RowsPerPage ? startRow : job.RowsPerPage - 1u;
  if (first > last) return consumed;
  uint8_t* rows = OpenPlaneRows(job, plane, first, last);
  if (!rows) return consumed;

  const uint8_t ink = JobRop(job).InkCode;
  const PlaneTile brush = TileOfPlane(job, plane);
  const PatternTile* tile = RopUsesPattern(ink) ? brush.tile : nullptr;
  const unsigned tileColumn = column % kTileSize;
  const std::size_t stride = PlaneStride(job);
  const uint8_t dotMask = uint8_t(0x80u >> (column % 8));
  uint8_t* dot = rows + column / 8;
  for (uint32_t row = first; row <= last; ++row, dot += stride) {
    const uint32_t k = startRow - row;
    const unsigned s = (bits[k >> 3] >> (7 - (k & 7))) & 1u;
    const unsigned p = tile ? TileBit(*tile, row % brush.phaseRows, tileColumn) : 0u;
    const unsigned d = (*dot & dotMask) != 0;
    // Bit 4P + 2S + D of the ink code is the dot's new value.
    if ((ink >> (4 * p + 2 * s + d)) & 1u)
      *dot |= dotMask;
    else
      *dot &= uint8_t(~dotMask);
  }
  return consumed;
}

}  // namespace tarn5
