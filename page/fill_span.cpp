#include "page/fill_span.h"

#include <cstddef>

#include "page/plane_gate.h"
#include "raster/rop_tables.h"
#include "raster/span_fill_table.h"
#include "raster/span_words.h"

namespace tarn5 {
namespace {

// Stands in for the job's tone tile 0 (no ink) while that slot is empty.
constexpr PatternTile kEmptyTile{};

// The colour planes take their tone tiles at the 16-row phase, the black plane and the
// special tile at the tile's own 96-row phase.
constexpr uint16_t kTonePhase = 16;

// A block's rows up to row y + height, not y + height - 1: FillSpan keeps that row on the page,
// and its chunk is committed with the block's.
uint32_t LastRow(const SpanRecord& r) { return uint32_t(r.y) + r.height; }

// Points the record at the block's first row in the plane, the rows opened through the gate
// (unless `rows` already holds them); false when they cannot be had, and then the plane is not
// drawn.
bool PlacePlane(JobState& job, SpanRecord& r, int plane, uint8_t* rows = nullptr) {
  if (!rows) rows = OpenPlaneRows(job, plane, r.y, LastRow(r));
  if (!rows) return false;
  r.stride = PlaneStride(job);
  r.dest = rows + 4 * std::size_t(r.x0 / 32);
  r.rows = r.height;
  return true;
}

void RunFill(const RopSelection& rop, SpanRecord& r) { rop.Fill(r, SpanOperands{rop.InkCode}); }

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
// planes (codes that read no tile) or ahead of the planes' own passes. Every plane's rows are
// opened first, in drawing order, as the planes' passes would open them. False, with nothing
// done, for a block this does not serve (no source, wider than the narrow routines serve,
// nothing covered, a code without a lined-up routine).
bool DrawSharingSource(JobState& job, const RopSelection& rop, SpanRecord& r,
                       const PlaneDraw* draws, int count, const uint8_t* source) {
  if (!source || count != kPlaneCount || !rop.AlignedFill) return false;
  span::SpanWords columns;
  if (!span::CoverColumns(r, columns) || columns.words > kNarrowWords) return false;

  span::FourPlanes planes;
  bool allPlaced = true;
  for (int i = 0; i < kPlaneCount; ++i) {
    planes.dest[i] = PlacePlane(job, r, draws[i].plane) ? r.dest : nullptr;
    allPlaced = allPlaced && planes.dest[i];
  }
  r.source = source;
  r.rows = r.height;
  if (rop.FourPlaneFill && allPlaced) {
    r.tile = draws[kPlaneCount - 1].tile;
    r.phase = draws[kPlaneCount - 1].phase;
    SpanOperands four{rop.InkCode};
    four.columns = &columns;
    four.planes = &planes;
    rop.FourPlaneFill(r, four);
    return true;
  }

  span::NarrowSource aligned[span::kMaxAlignedRows];
  const bool lineUp = r.height <= span::kMaxAlignedRows;
  if (lineUp) span::AlignNarrowSource(r, columns, r.height, aligned);
  SpanOperands lined{rop.InkCode};
  lined.columns = &columns;
  lined.aligned = aligned;
  for (int i = 0; i < kPlaneCount; ++i) {
    if (!planes.dest[i]) continue;
    r.tile = draws[i].tile;
    r.phase = draws[i].phase;
    r.dest = planes.dest[i];
    r.rows = r.height;
    r.source = source;
    // A block too tall to line up ahead reads its source in each pass.
    if (lineUp)
      rop.AlignedFill(r, lined);
    else
      RunFill(rop, r);
  }
  return true;
}

}  // namespace

const RopSelection& JobRop(const JobState& job) {
  return job.Rop.Chosen ? job.Rop : SelectRop(0x88);
}

uint16_t FillSpan(SpanRecord& r) { return FillSpan(Job(), r); }

uint16_t FillSpan(JobState& job, SpanRecord& r) {
  if (r.x0 >= r.x1) return 1;
  // Worked out wide: a 16-bit sum would wrap and let a block below the page through.
  if (uint32_t(r.y) + r.height >= job.RowsPerPage) return 1;
  if (job.RowsPerChunk == 0 || job.BytesPerRow < 4) return 1;
  // A block is cut at the row's end; one that starts there has nothing left.
  if (r.x0 >= 32u * (job.BytesPerRow / 4u)) return 1;

  const RopSelection& rop = JobRop(job);
  r.stride = PlaneStride(job);
  r.phase = uint16_t(r.y % kTileSize);
  // Black alone decides the drawing (a one-plane job, or a colour whose colour planes take
  // the no-ink tile under a code that reads no tile): text glyphs nearly always. The planes'
  // tiles need not be sorted out, and the black plane is drawn as below.
  const bool blackAlone = IsMono(job) || (job.KTile && !RopUsesPattern(rop.InkCode));
  if (blackAlone && !job.QuickDrawRefused) {
    uint8_t* black = OpenBlackRows(job, r.y, LastRow(r));
    if (black || IsMono(job)) {
      r.tile = job.KTile;
      if (black && PlacePlane(job, r, 0, black)) RunFill(rop, r);
      return 0;
    }
  }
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
  // copies of black where they have had nothing else, and only black is drawn (unless the
  // copies were just refused above).
  if (count == kPlaneCount && !RopUsesPattern(rop.InkCode) &&
      !(blackAlone && !job.QuickDrawRefused)) {
    if (uint8_t* black = OpenRowsForAllPlanes(job, r.y, LastRow(r))) {
      r.tile = draws[0].tile;
      r.phase = draws[0].phase;
      if (PlacePlane(job, r, 0, black)) RunFill(rop, r);
      return 0;
    }
  }
  if (count > 1 && DrawSharingSource(job, rop, r, draws, count, source)) return 0;
  for (int i = 0; i < count; ++i) {
    r.tile = draws[i].tile;
    r.phase = draws[i].phase;
    r.source = source;
    if (PlacePlane(job, r, draws[i].plane)) RunFill(rop, r);
  }
  return 0;
}

void FillPlaneSpan(JobState& job, SpanRecord& r, int plane) {
  if (PlacePlane(job, r, plane)) RunFill(JobRop(job), r);
}

}  // namespace tarn5
