// Taking the settings over into the job and deriving the page geometry from them.
#pragma once

#include <cstdint>

namespace tarn5 {

// Copies the settings into the current job, derives the geometry, sets up the display-list
// buffer and the caches. `buffer`, when given, is a zeroed 4 MB block to use instead of
// allocating one. Nonzero when the job has its display-list buffer.
uint16_t TakeOverSettings(const uint8_t* settings, uint8_t* buffer = nullptr);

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

}  // namespace tarn5
