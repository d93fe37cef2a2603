// The page geometry of a sheet: the plane store's rows, bytes per row and chunk height, derived
// from the paper, the resolution, the custom size and the poster tiles the job holds.
#pragma once

#include <cstdint>

namespace tarn5 {

// Computes RowsPerPage, BytesPerRow, RowsPerChunk, ChunkRowsConfigured and the poster tile
// table from the job's PaperIndex, Resolution, CustomWidth, CustomHeight and PosterTiles.
// Returns 1 when the plane store can hold that geometry, 0 when it cannot (the values are
// then not usable for drawing).
uint16_t DeriveGeometry();

struct GeometryInputs {
  uint16_t PaperIndex, Resolution, CustomWidth, CustomHeight, PosterTiles;
};
// Whether settings with these values give a geometry the store can hold.
bool GeometryFits(const GeometryInputs& in);

// Large posters above 300 dpi are read from the store at half size and every dot is doubled
// on the way out: the tile table then holds half offsets and the emission halves the overlap.
constexpr bool PosterHalfSize(uint16_t tiles, uint16_t resolution) {
  return (tiles == 5 || tiles == 6) && resolution > 300;
}

}  // namespace tarn5
