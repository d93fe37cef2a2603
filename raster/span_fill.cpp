#include "raster/span_fill.h"

#include <cstddef>

#include "include/job_state.h"
#include "page/plane_store.h"
#include "raster/rop_select.h"

namespace tarn5 {
namespace {

// Stands in for the job's tone tile 0 (no ink) while that slot is empty.
constexpr PatternTile kEmptyTile{};

// The colour planes take their tone tiles at the 16-row phase, the black plane and the
// special tile at the tile's own 96-row phase.
constexpr uint16_t kTonePhase = 16;

void DrawPlane(SpanRecord& r, int plane, const PatternTile* tile, uint16_t phase,
               const uint8_t* source) {
  r.tile = tile;
  r.phase = phase;
  r.source = source;
  FillPlaneSpan(r, plane);
}

}  // namespace

void FillPlaneSpan(SpanRecord& r, int plane) {
  JobState& job = Job();
  if (job.RowsPerChunk == 0) return;
  r.stride = job.BytesPerRow;
  const uint32_t first = r.y / job.RowsPerChunk;
  // Up to the chunk of row y + height, not y + height - 1: FillSpan keeps that row on the page.
  const uint32_t last = (uint32_t(r.y) + r.height) / job.RowsPerChunk;
  for (uint32_t chunk = first; chunk <= last; ++chunk)
    if (!CommitChunk(plane, chunk)) return;
  // The chunks of a plane lie one after the other in its region, so rows are reached from the
  // region's start whichever chunk holds them.
  uint8_t* base = job.Planes[plane].Region;
  if (!base) return;
  r.dest = base + std::size_t(r.y) * r.stride + 4 * std::size_t(r.x0 / 32);
  r.rows = r.height;
  if (CurrentSpanFill) CurrentSpanFill(r);
}

uint16_t FillSpan(SpanRecord& r) {
  JobState& job = Job();
  if (r.x0 >= r.x1) return 1;
  // Worked out wide: a 16-bit sum would wrap and let a block below the page through.
  if (uint32_t(r.y) + r.height >= job.RowsPerPage) return 1;
  if (job.RowsPerChunk == 0 || job.BytesPerRow < 4) return 1;
  // A block is cut at the row's end; one that starts there has nothing left.
  if (r.x0 >= 32u * (job.BytesPerRow / 4u)) return 1;

  r.stride = job.BytesPerRow;
  r.phase = uint16_t(r.y % kTileSize);
  r.kTile = job.KTile;
  r.cTile = job.CTile;
  r.mTile = job.MTile;
  r.yTile = job.YTile;
  r.specialTile = job.SpecialTile;
  // Every plane reads the same source bits from the first row.
  const uint8_t* source = r.source;
  const uint16_t fullPhase = uint16_t(r.y % kTileSize);
  const uint16_t tonePhase = uint16_t(r.y % kTonePhase);

  if (IsMono(job)) {
    DrawPlane(r, 0, r.kTile, fullPhase, source);
    return 0;
  }
  const PatternTile* noInk = job.ToneTiles[0] ? job.ToneTiles[0] : &kEmptyTile;
  if (r.kTile) {
    DrawPlane(r, 0, r.kTile, fullPhase, source);
    DrawPlane(r, 3, noInk, tonePhase, source);
    DrawPlane(r, 2, noInk, tonePhase, source);
    DrawPlane(r, 1, noInk, tonePhase, source);
  } else if (r.specialTile) {
    DrawPlane(r, 0, r.specialTile, fullPhase, source);
  } else {
    DrawPlane(r, 0, noInk, tonePhase, source);
    DrawPlane(r, 3, r.yTile, tonePhase, source);
    DrawPlane(r, 2, r.mTile, tonePhase, source);
    DrawPlane(r, 1, r.cTile, tonePhase, source);
  }
  return 0;
}

}  // namespace tarn5
