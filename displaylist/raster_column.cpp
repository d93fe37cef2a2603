// Raster columns: a column of samples halftoned into dots, and a column of dots drawn upwards
// into one plane under the job's raster operation, dot by dot.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "colour/select_screen.h"
#include "displaylist/imaging_calls.h"
#include "displaylist/raster_column_run.h"
#include "include/job_state.h"
#include "page/fill_span.h"
#include "page/plane_gate.h"
#include "raster/rop_tables.h"

namespace tarn5 {
namespace {

// Each byte with its bits in the opposite order: the compare gives dot k in bit k, the column
// holds it in bit 7 - k % 8.
constexpr std::array<uint8_t, 256> kReversed = [] {
  std::array<uint8_t, 256> r{};
  for (int v = 0; v < 256; ++v)
    for (int b = 0; b < 8; ++b)
      if (v & (1 << b)) r[std::size_t(v)] |= uint8_t(0x80 >> b);
  return r;
}();

inline unsigned TileBit(const PatternTile& tile, unsigned row, unsigned column) {
  return (tile.Bytes[row * 12 + column / 8] >> (7 - column % 8)) & 1u;
}

}  // namespace

void HalftoneColumn(uint16_t startRow, uint16_t column, uint16_t n, uint16_t m,
                    std::span<const uint8_t> samples, uint8_t* bits) {
  HalftoneColumnOf(Job(), startRow, column, n, m, samples, bits);
}

void HalftoneColumnOf(const JobState& job, uint16_t startRow, uint16_t column, uint16_t n,
                      uint16_t m, std::span<const uint8_t> samples, uint8_t* bits) {
  if (m == 0) return;
  std::memset(bits, 0, (std::size_t(m) + 7) / 8);
  const std::size_t stride = IsMono(job) ? 1 : 4;
  // Never past the samples given: a shorter span resamples what it holds.
  const std::size_t held = (samples.size() + stride - 1) / stride;
  const uint32_t count = n < held ? n : uint32_t(held);
  if (count == 0) return;  // nothing to resample

  // The m values: sample j repeated floor((j + 1) m / n) - floor(j m / n) times, through the
  // curve. The raster column takes the monochrome pair in both kinds of job.
  const Screen screen = MonoScreenPair(job.ScreenSelect);
  const std::array<uint8_t, 256>& curve = *screen.toneCurve;
  alignas(16) uint8_t values[65536 + 8];  // m values and room for a last 8-byte store
  uint32_t k = 0;
  if (count == m) {
    for (; k < m; ++k) values[k] = curve[samples[k * stride]];
  } else {
    // floor((j + 1) m / n) kept as a quotient and a remainder, without a division per sample.
    const uint32_t whole = m / count, part = m % count;
    uint32_t end = 0, remainder = 0;
    for (uint32_t j = 0; j < count; ++j) {
      end += whole;
      remainder += part;
      if (remainder >= count) {
        remainder -= count;
        ++end;
      }
      const uint8_t value = curve[samples[j * stride]];
      if (end - k <= 8) {
        // Eight at once; the ones past this sample's are written again by the next.
        const uint64_t eight = value * 0x0101010101010101ull;
        std::memcpy(values + k, &eight, 8);
        k = end;
      }
      for (; k < end; ++k) values[k] = value;
    }
  }

  // Value k is the dot of row startRow - k, set below the threshold in row (startRow - k) mod
  // N: the column's thresholds from the start row upwards repeat every N dots, laid out over
  // a whole number of 16-dot steps (16 or 48).
  const unsigned cell = screen.cellSize;
  const unsigned period = cell == 16 ? 16 : 48;
  uint8_t thresholds[48];
  for (unsigned t = 0; t < period; ++t)
    thresholds[t] = ThresholdAt(screen, (startRow + 48u * cell - t) % cell, column);
  k = 0;
#if defined(__SSE2__)
  // Unsigned order as signed order once both sides have their top bit flipped.
  const __m128i bias = _mm_set1_epi8(char(0x80));
  __m128i biased[3];
  for (unsigned t = 0; t < period / 16; ++t)
    biased[t] =
        _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(thresholds + 16 * t)), bias);
  for (unsigned t = 0; k + 16 <= m; k += 16) {
    const __m128i v =
        _mm_xor_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(values + k)), bias);
    const unsigned set = unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(v, biased[t])));
    const uint16_t two = uint16_t(kReversed[set & 0xFF] | kReversed[set >> 8] << 8);
    std::memcpy(bits + k / 8, &two, 2);  // the first byte holds dots k to k + 7
    if (++t == period / 16) t = 0;
  }
#endif
  for (; k < m; ++k)
    if (values[k] < thresholds[k % period]) bits[k >> 3] |= uint8_t(0x80u >> (k & 7));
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
