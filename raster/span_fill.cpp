#include "raster/span_fill.h"

#include <cstddef>

#include "include/job_state.h"
#include "page/plane_store.h"
#include "raster/rop_select.h"
#include "raster/rop_tables.h"
#include "raster/span_fill_shared.h"
#include "raster/span_words.h"

namespace tarn5 {
namespace {

// Stands in for the job's tone tile 0 (no ink) while that slot is empty.
constexpr PatternTile kEmptyTile{};

// The colour planes take their tone tiles at the 16-row phase, the black plane and the
// special tile at the tile's own 96-row phase.
constexpr uint16_t kTonePhase = 16;

struct ChunkRange {
  uint32_t first, last;
};

// Up to the chunk of row y + height, not y + height - 1: FillSpan keeps that row on the page.
ChunkRange ChunksOf(const SpanRecord& r, const JobState& job) {
  return {uint32_t(r.y) / job.RowsPerChunk, (uint32_t(r.y) + r.height) / job.RowsPerChunk};
}

// Commits the chunks the block's rows touch in a plane (unless the caller has) and points
// dest at the block's first row there; false when a chunk cannot be had, and then the plane
// is not drawn.
bool PlacePlane(SpanRecord& r, int plane, bool committed = false) {
  JobState& job = Job();
  if (job.RowsPerChunk == 0) return false;
  r.stride = job.BytesPerRow;
  const ChunkRange chunks = ChunksOf(r, job);
  for (uint32_t chunk = chunks.first; !committed && chunk <= chunks.last; ++chunk)
    if (!CommitChunk(plane, chunk)) return false;
  // The chunks of a plane lie one after the other in its region, so rows are reached from the
  // region's start whichever chunk holds them.
  uint8_t* base = job.Planes[plane].Region;
  if (!base) return false;
  r.dest = base + std::size_t(r.y) * r.stride + 4 * std::size_t(r.x0 / 32);
  r.rows = r.height;
  return true;
}

struct PlaneDraw {
  int plane;
  const PatternTile* tile;
  uint16_t phase;
};

// The planes a block is drawn into, in drawing order, with their tiles and phases; returns
// how many.
int PlanesToDraw(const SpanRecord& r, const JobState& job, PlaneDraw (&draws)[kPlaneCount]) {
  const uint16_t fullPhase = uint16_t(r.y % kTileSize);
  const uint16_t tonePhase = uint16_t(r.y % kTonePhase);
  if (IsMono(job)) {
    draws[0] = {0, r.kTile, fullPhase};
    return 1;
  }
  const PatternTile* noInk = job.ToneTiles[0] ? job.ToneTiles[0] : &kEmptyTile;
  if (r.kTile) {
    draws[0] = {0, r.kTile, fullPhase};
    draws[1] = {3, noInk, tonePhase};
    draws[2] = {2, noInk, tonePhase};
    draws[3] = {1, noInk, tonePhase};
    return 4;
  }
  if (r.specialTile) {
    draws[0] = {0, r.specialTile, fullPhase};
    return 1;
  }
  draws[0] = {0, noInk, tonePhase};
  draws[1] = {3, r.yTile, tonePhase};
  draws[2] = {2, r.mTile, tonePhase};
  draws[3] = {1, r.cTile, tonePhase};
  return 4;
}

// A narrow block with a source drawn into the four planes of a colour job: its source rows are
// lined up with the plane words once, either in one pass over the rows that draws all four
// planes (codes that read no tile) or ahead of the planes' own passes. Every plane's chunks
// are committed first, in drawing order, as the planes' passes would commit them. False, with
// nothing done, for a block this does not serve (no source, wider than three words, nothing
// covered, a routine that does not read the source).
bool DrawSharingSource(SpanRecord& r, const PlaneDraw* draws, int count, const uint8_t* source) {
  if (!source || count != kPlaneCount) return false;
  const AlignedSpanFill fill = AlignedFillFor(CurrentSpanFill, CurrentInkRop);
  if (!fill) return false;
  span::SpanWords columns;
  if (!span::CoverColumns(r, columns) || columns.words > 3) return false;

  span::FourPlanes planes;
  bool allPlaced = true;
  for (int i = 0; i < kPlaneCount; ++i) {
    planes.dest[i] = PlacePlane(r, draws[i].plane) ? r.dest : nullptr;
    allPlaced = allPlaced && planes.dest[i];
  }
  r.source = source;
  r.rows = r.height;
  const FourPlaneFill four = FourPlaneFillFor(CurrentSpanFill, CurrentInkRop);
  if (four && allPlaced) {
    r.tile = draws[kPlaneCount - 1].tile;
    r.phase = draws[kPlaneCount - 1].phase;
    four(r, columns, planes);
    return true;
  }

  span::NarrowSource aligned[span::kMaxAlignedRows];
  const bool lineUp = r.height <= span::kMaxAlignedRows;
  if (lineUp) span::AlignNarrowSource(r, columns, r.height, aligned);
  for (int i = 0; i < kPlaneCount; ++i) {
    if (!planes.dest[i]) continue;
    r.tile = draws[i].tile;
    r.phase = draws[i].phase;
    r.dest = planes.dest[i];
    r.rows = r.height;
    r.source = source;
    // A block too tall to line up ahead reads its source in each pass.
    if (lineUp)
      fill(r, columns, aligned);
    else
      CurrentSpanFill(r);
  }
  return true;
}

uint16_t FillSpanAs(SpanRecord& r, bool shareSource) {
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
  PlaneDraw draws[kPlaneCount];
  const int count = PlanesToDraw(r, job, draws);
  // Every plane gets the same function of source and plane: the colour planes are held as
  // copies of black where they have had nothing else, and only black is drawn.
  const ChunkRange chunks = ChunksOf(r, job);
  if (count == kPlaneCount && !RopUsesPattern(CurrentInkRop) &&
      MirrorColourChunks(chunks.first, chunks.last)) {
    r.tile = draws[0].tile;
    r.phase = draws[0].phase;
    if (PlacePlane(r, 0, true) && CurrentSpanFill) CurrentSpanFill(r);
    return 0;
  }
  if (shareSource && count > 1 && DrawSharingSource(r, draws, count, source)) return 0;
  for (int i = 0; i < count; ++i) {
    r.tile = draws[i].tile;
    r.phase = draws[i].phase;
    r.source = source;
    FillPlaneSpan(r, draws[i].plane);
  }
  return 0;
}

}  // namespace

void FillPlaneSpan(SpanRecord& r, int plane) {
  if (PlacePlane(r, plane) && CurrentSpanFill) CurrentSpanFill(r);
}

uint16_t FillSpan(SpanRecord& r) { return FillSpanAs(r, true); }

uint16_t FillSpanPlaneByPlane(SpanRecord& r) { return FillSpanAs(r, false); }

}  // namespace tarn5
