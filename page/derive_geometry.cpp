#include <cstdint>

#include "include/job_state.h"
#include "include/paper_tables.h"
#include "page/page_geometry.h"

namespace tarn5 {
namespace {

struct Geometry {
  uint32_t rows = 0, bytes = 0, rowsPerChunk = 0, chunkRowsConfigured = 0;
  uint32_t tileBytes = 0;  // bytes per row of one poster tile
};

// Computed wide, so that a value the 16-bit fields cannot hold is seen rather than wrapped.
Geometry Compute(const GeometryInputs& in) {
  Geometry g;
  // An index beyond the table prints as LETTER in the page header; the plane follows suit.
  const PaperEntry& paper = kGeometryPaper[in.PaperIndex < kPaperCount ? in.PaperIndex : 0];
  const bool custom = in.PaperIndex == kCustomPaper;
  uint32_t baseRows = custom ? in.CustomHeight : paper.Rows;
  uint32_t baseBytes = custom ? (uint32_t(in.CustomWidth) + 31) / 32 * 4 : paper.BytesPerRow;
  if (in.Resolution == 300) {
    g.rows = custom ? baseRows : baseRows / 2;
    g.bytes = custom ? baseBytes : (baseBytes / 2 + 3) / 4 * 4;
    g.rowsPerChunk = g.chunkRowsConfigured = 256;
  } else if (in.Resolution == 1200) {
    g.rows = baseRows * 2;
    g.bytes = baseBytes * 2;
    g.rowsPerChunk = g.chunkRowsConfigured = 128;
  } else {
    g.rows = baseRows;
    g.bytes = baseBytes;
    g.rowsPerChunk = g.chunkRowsConfigured = 128;
  }
  g.tileBytes = g.bytes;
  if (uint32_t n = in.PosterTiles) {
    g.rowsPerChunk = (g.rowsPerChunk + n - 1) / n;
    g.rows *= n;
    g.bytes *= n;
  }
  return g;
}

// The store's limits: 16-bit rows and bytes per row, a row the raster block's 16-bit width
// field can name in dots, at most 2291 chunks, and a poster table of 6 x 6 tiles.
bool Fits(const Geometry& g, const GeometryInputs& in) {
  if (in.PosterTiles > 6) return false;
  if (g.rows == 0 || g.bytes == 0 || g.rows > 0xFFFF || g.bytes > 0xFFFF / 8) return false;
  uint32_t chunks = (g.rows + g.rowsPerChunk - 1) / g.rowsPerChunk;
  return chunks <= kMaxChunks;
}

}  // namespace

bool GeometryFits(const GeometryInputs& in) { return Fits(Compute(in), in); }

uint16_t DeriveGeometry() {
  JobState& job = Job();
  GeometryInputs in{job.PaperIndex, job.Resolution, job.CustomWidth, job.CustomHeight,
                    job.PosterTiles};
  Geometry g = Compute(in);
  job.RowsPerChunk = uint16_t(g.rowsPerChunk);
  job.ChunkRowsConfigured = uint16_t(g.chunkRowsConfigured);
  if (in.PosterTiles) {
    // The printer finds each tile's columns by this offset into a row of the enlarged plane;
    // the half-size tiles of large posters are read at half the offset.
    const uint16_t n = in.PosterTiles < 6 ? in.PosterTiles : 6;
    const bool halfSize = PosterHalfSize(n, job.Resolution);
    for (uint16_t i = 0; i < n; ++i)
      for (uint16_t j = 0; j < n; ++j) {
        uint16_t offset = uint16_t(j * g.tileBytes);
        job.PosterTable[i][j].ByteOffset = halfSize ? uint16_t(offset / 2) : offset;
      }
  }
  job.RowsPerPage = uint16_t(g.rows);
  job.BytesPerRow = uint16_t(g.bytes);
  return Fits(g, in) ? 1 : 0;
}

}  // namespace tarn5
