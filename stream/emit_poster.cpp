// A poster page: the store holds the page enlarged n times in each direction, and every one of
// its n x n tiles goes to the printer as a sheet of its own, row of tiles by row of tiles, left
// to right. Each tile's rows are gathered from the store into a staging band of the sheet's
// chunk height and compressed from there; the planes follow the page header directly (no plane
// lines), and the store is only read: tiles get no black knock-out.
//
// Tile (i, o) of a tile of T rows and 8E dots shows the enlarged page from row i x (T - x) and
// dot o x (8E - x) onwards, x being the overlap, so that neighbouring tiles repeat x rows and x
// dots of each other. Rows and dots before or past the store's edges (a very large overlap)
// are white. In half-size mode the store holds the page at half that size: each tile dot shows
// the store's dot at half its coordinates, which doubles every dot in both directions and keeps
// the tiles butting exactly also where a tile's height or its overlap is odd.
#include <array>
#include <cstring>

#include "include/job_state.h"
#include "page/page_geometry.h"
#include "page/plane_gate.h"
#include "platform/heap.h"
#include "stream/band_sink.h"
#include "stream/emit_page.h"
#include "stream/pjl.h"

namespace tarn5 {
namespace {

// Dot d of a byte (the most significant bit leftmost) becomes dots 2d and 2d + 1 of a pair.
constexpr std::array<uint16_t, 256> kDoubledDots = [] {
  std::array<uint16_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned d = 0; d < 8; ++d)
      if (b & (0x80u >> d)) t[b] |= uint16_t(0xC000u >> (2 * d));
  return t;
}();
static_assert(kDoubledDots[0x80] == 0xC000 && kDoubledDots[0x01] == 0x0003 &&
              kDoubledDots[0xA5] == 0xCC33 && kDoubledDots[0xFF] == 0xFFFF);

// Row `row` of a plane of the store, or null when it lies outside the store or its chunk was
// never drawn into (all white).
const uint8_t* StoreRow(const JobState& job, int plane, int64_t row) {
  if (row < 0 || row >= job.RowsPerPage || job.RowsPerChunk == 0) return nullptr;
  const uint32_t chunk = uint32_t(row) / job.RowsPerChunk;
  const uint8_t* dots = ChunkDots(job, plane, chunk);
  if (!dots) return nullptr;
  return dots + std::size_t(uint32_t(row) % job.RowsPerChunk) * job.BytesPerRow;
}

// `bytes` bytes of a row of `rowBytes` bytes, starting `startDot` dots into it (negative:
// before its left edge); dots outside the row are white. Returns whether any dot is set.
bool CopyDots(uint8_t* out, std::size_t bytes, const uint8_t* row, std::size_t rowBytes,
              int64_t startDot) {
  const int64_t first = startDot >= 0 ? startDot / 8 : -((-startDot + 7) / 8);
  const unsigned shift = unsigned(startDot - first * 8);  // 0 to 7
  auto at = [&](int64_t i) -> unsigned {
    return i >= 0 && i < int64_t(rowBytes) ? row[std::size_t(i)] : 0u;
  };
  uint8_t ink = 0;
  if (shift == 0 && first >= 0 && first + int64_t(bytes) <= int64_t(rowBytes)) {
    std::memcpy(out, row + first, bytes);
    for (std::size_t j = 0; j < bytes; ++j) ink |= out[j];
    return ink != 0;
  }
  for (std::size_t j = 0; j < bytes; ++j) {
    const int64_t i = first + int64_t(j);
    out[j] = uint8_t((at(i) << shift) | (at(i + 1) >> (8 - shift)));
    ink |= out[j];
  }
  return ink != 0;
}

struct TileGeometry {
  uint32_t rows;      // T
  uint32_t bytes;     // E, bytes per row of a tile
  uint16_t bandRows;  // F, the staging band's height
  uint32_t overlap;   // x, in the store's dots and rows
  bool halfSize;
};

// Gathers tile row k of tile (i, o) of a plane into `out` (E bytes, all zero on entry).
// `half` is a scratch row of E / 2 bytes. Returns whether the row holds ink.
bool GatherTileRow(const JobState& job, const TileGeometry& g, int plane, uint32_t i, uint32_t o,
                   uint32_t k, uint8_t* out, uint8_t* half) {
  // The tile's first dot in the store: its column's offset from the tile table, moved left by
  // the overlap of the columns before it.
  const int64_t startDot = int64_t(job.PosterTable[i][o].ByteOffset) * 8 - int64_t(o) * g.overlap;
  if (!g.halfSize) {
    const uint8_t* row = StoreRow(job, plane, int64_t(i) * (int64_t(g.rows) - g.overlap) + k);
    return row && CopyDots(out, g.bytes, row, job.BytesPerRow, startDot);
  }
  // The enlarged page's row i x (T - 2x) + k, read from the store at half its number.
  const int64_t doubled = int64_t(i) * (int64_t(g.rows) - 2 * int64_t(g.overlap)) + k;
  const int64_t source = doubled >= 0 ? doubled / 2 : -((-doubled + 1) / 2);
  const uint8_t* row = StoreRow(job, plane, source);
  if (!row || !CopyDots(half, g.bytes / 2, row, job.BytesPerRow, startDot)) return false;
  for (uint32_t j = 0; j < g.bytes / 2; ++j) {
    const uint16_t pair = kDoubledDots[half[j]];
    out[2 * j] = uint8_t(pair >> 8);
    out[2 * j + 1] = uint8_t(pair);
  }
  return true;
}

// One plane of one tile, band by band through a staging area; a band that received no ink
// is not sent. A staging area is all zero when it is handed out and again once it was sent.
void EmitTilePlane(JobState& job, const TileGeometry& g, int plane, uint32_t i, uint32_t o,
                   BandSink& sink, uint8_t* half) {
  const uint32_t bands = (g.rows + g.bandRows - 1) / g.bandRows;
  for (uint32_t b = 0; b < bands; ++b) {
    uint8_t* staging = sink.Staging();
    bool ink = false;
    const uint32_t first = b * g.bandRows;
    const uint32_t end = first + g.bandRows < g.rows ? first + g.bandRows : g.rows;
    for (uint32_t k = first; k < end; ++k)
      ink |=
          GatherTileRow(job, g, plane, i, o, k, staging + std::size_t(k - first) * g.bytes, half);
    // Also the tile's last band has F rows: those below the tile are white.
    if (ink) {
      SentBand band{staging, g.bandRows, uint16_t(g.bytes), uint16_t(b)};
      band.clearAfter = true;
      sink.Send(band);
    }
  }
}

}  // namespace

void EmitPosterPage(uint16_t tiles) {
  JobState& job = Job();
  // The tile table has room for 6 x 6 tiles; the geometry refuses more.
  const uint32_t n = tiles < 6 ? tiles : 6;
  if (n == 0) return;
  TileGeometry g{};
  g.halfSize = PosterHalfSize(uint16_t(n), job.Resolution);
  // The halved overlap stays with the job until the next sheet takes it from the settings.
  if (g.halfSize) job.PosterOverlap = uint16_t(job.PosterOverlap / 2);
  g.rows = job.RowsPerPage / n;
  g.bytes = job.BytesPerRow / n;
  g.bandRows = job.ChunkRowsConfigured;
  g.overlap = job.PosterOverlap;

  const std::size_t bandBytes = std::size_t(g.bandRows) * g.bytes;
  BandSink sink(job, bandBytes, true);
  platform::HeapBlock<uint8_t> half(g.bytes / 2 + 1);
  // Without its areas every tile still reaches the printer, blank, so that no sheet goes
  // missing from the poster; the failed request is counted against the job.
  const bool canGather = g.rows && sink.Usable() && half;

  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t o = 0; o < n; ++o) {
      WritePageHeader();
      for (int p = 0; canGather && p < PlaneCount(job); ++p)
        EmitTilePlane(job, g, p, i, o, sink, half.get());
      // The tile's blocks end before its page end.
      sink.Flush();
      WritePageEnd();
    }
}

}  // namespace tarn5
