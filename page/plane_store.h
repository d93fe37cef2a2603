// The planes of the current sheet: one reserved range per plane, chunks committed on first touch
// (through page/plane_gate.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/job_state.h"

namespace tarn5 {

// The page set-up of a sheet; settings is a 3340-byte record. Returns 1.
uint16_t StartSheet(const uint8_t* settings);
// Ends the sheet: forgets every committed chunk but keeps the memory of the job's planes for
// the next sheet of the same geometry.
void RetirePlanes();
// Gives up every plane's range: parked for the process's next job of the same geometry when
// all its memory is known to be zero (page/plane_cache.h), else released with its memory.
void ReleasePlanes();
// The chunks of a region reserved for `reservedSize` bytes: only these can hold memory or be
// marked, so only these need looking at when a sheet's planes are given up or parked (a small
// page has a few, and the rest of the tables is never touched).
uint32_t ChunksOfRegion(uint32_t chunkSize, uint32_t reservedSize);
// Commits the memory of a chunk of `plane` that holds none, zeroed. A huge page's span of the
// region in which no chunk holds memory comes in whole, in one fault, though only the chunk
// becomes usable; the next chunks in it find their memory there. False when the memory cannot
// be had.
bool CommitFreshChunk(JobState& job, int plane, uint32_t chunk);
// The memory a plane's region holds: its chunks', and all of every huge page's span that one of
// them lies in.
std::size_t PlaneMemoryBytes(const JobState& job, int plane);

}  // namespace tarn5
