// The planes of the current sheet: one reserved range per plane, chunks committed on first touch.
#pragma once

#include <cstdint>

namespace tarn5 {

// The page set-up of a sheet; settings is a 3340-byte record. Returns 1.
uint16_t StartSheet(const uint8_t* settings);
// Address of chunk `chunk` of `plane`, committed and zeroed on first use.
// Null when the sheet has no usable store or the chunk is outside it: the caller draws nothing.
uint8_t* CommitChunk(int plane, uint32_t chunk);
// Interprets what is left of the logical page; with emit, sends and releases the sheet. Returns 1.
uint16_t ClosePage(int16_t rowOrigin, int16_t columnOrigin, bool emit);
// Decommits every committed chunk and releases every plane's range.
void ReleasePlanes();
uint16_t ReleaseJobResources();
uint16_t ReleaseAbortedJob();

}  // namespace tarn5
