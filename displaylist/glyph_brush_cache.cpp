#include "displaylist/glyph_brush_cache.h"

#include <cstring>

#include "displaylist/accumulator.h"
#include "displaylist/imaging_calls.h"
#include "include/job_state.h"
#include "platform/heap.h"
#include "stream/band_sink.h"

namespace tarn5 {

void StoreGlyph(uint16_t slot, uint16_t rows, uint16_t width, std::span<const uint8_t> image) {
  JobState& job = Job();
  if (slot >= kGlyphSlots) return;
  platform::FreeBlock(job.GlyphSlots[slot]);
  job.GlyphSlots[slot] = nullptr;
  const std::size_t imageBytes = GlyphImageBytes(rows, width);
  if (image.size() < imageBytes) return;
  auto* block = static_cast<uint8_t*>(platform::AllocZeroed(8 + imageBytes));
  if (!block) return;
  std::memcpy(block, &rows, 2);
  std::memcpy(block + 2, &width, 2);
  if (imageBytes) std::memcpy(block + 4, image.data(), imageBytes);
  job.GlyphSlots[slot] = block;  // the last four bytes stay zero
  job.GlyphShapes[slot] = {rows, width};
}

GlyphView LookUpGlyph(uint16_t slot) { return GlyphInSlot(Job(), slot); }

void StoreBrush(uint8_t slot, uint8_t format, std::span<const uint8_t> pattern) {
  JobState& job = Job();
  // A slot downloaded again keeps its tile block and takes the new pattern in place: the
  // brush state may still point at the tile (a brush colour chosen earlier), and it must
  // then see the new pattern rather than freed memory.
  PatternTile* tile = job.BrushSlots[slot];
  if (!tile) {
    tile = static_cast<PatternTile*>(platform::AllocZeroed(sizeof(PatternTile)));
    if (!tile) return;
    job.BrushSlots[slot] = tile;
  } else {
    std::memset(tile->Bytes, 0, kTileBytes);
  }
  if (format == 0) {
    // 32 rows of one 32-bit word: each row three times across, the rows three times down.
    if (pattern.size() < 128) return;
    for (int r = 0; r < kTileSize; ++r) {
      const uint8_t* source = pattern.data() + (r % 32) * 4;
      for (int w = 0; w < kTileWordsPerRow; ++w)
        std::memcpy(tile->Bytes + r * 12 + w * 4, source, 4);
    }
    return;
  }
  ConvertBrush(pattern, format, *tile);
}

void ReleaseDisplayListCaches() {
  JobState& job = Job();
  // A run of raster columns may still be drawing with one of the brushes.
  AwaitJobWorkers(job);
  for (uint8_t*& glyph : job.GlyphSlots) {
    if (!glyph) continue;  // most slots are never used
    platform::FreeBlock(glyph);
    glyph = nullptr;
  }
  for (PatternTile*& tile : job.BrushSlots) {
    if (!tile) continue;
    // The brush state must not keep pointing at a tile that is gone.
    if (job.KTile == tile) job.KTile = nullptr;
    if (job.SpecialTile == tile) job.SpecialTile = nullptr;
    platform::FreeBlock(tile);
    tile = nullptr;
  }
}

}  // namespace tarn5
