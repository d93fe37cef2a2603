// The planes of the current sheet: one reserved range per plane, chunks committed on first touch.
#pragma once

#include <cstdint>

namespace tarn5 {

// The page set-up of a sheet; settings is a 3340-byte record. Returns 1.
uint16_t StartSheet(const uint8_t* settings);
// Address of chunk `chunk` of `plane`, committed and zeroed on first use.
// Null when the sheet has no usable store or the chunk is outside it: the caller draws nothing.
uint8_t* CommitChunk(int plane, uint32_t chunk);
// The dots of a chunk for reading: its own memory, the black chunk's while it is a copy of
// black, or null when it is not committed.
const uint8_t* ChunkDots(int plane, uint32_t chunk);
// For a block that every plane receives alike (the same raster operation, whose result does
// not depend on the tile), over the chunks first to last: when each of them is either
// untouched in all four planes or already held with its colour chunks as copies of black, the
// colour chunks become (or stay) copies and black's chunks are committed; the caller then
// draws the black plane alone. False when the block must be drawn plane by plane.
bool MirrorColourChunks(uint32_t first, uint32_t last);
// Tests turn the copies off to compare the printer stream with the plane-by-plane drawing.
void AllowMirroredChunks(bool allowed);
// Ends the sheet: forgets every committed chunk but keeps the memory of the job's planes for
// the next sheet of the same geometry.
void RetirePlanes();
// Decommits every chunk that holds memory and releases every plane's range.
void ReleasePlanes();

}  // namespace tarn5
