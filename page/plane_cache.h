// Plane ranges kept between jobs of the process. A job that ends parks its planes here, their
// memory committed and left all zero by the emission; the next job of the same geometry takes
// them, so that its first sheet neither faults its planes' pages in nor changes the process's
// mappings (which, with jobs on several threads, stalls every other job while the address
// space is locked). The parked memory is bounded: at most kParkedBytesLimit bytes and two
// jobs' planes per hardware thread; beyond that the oldest parked planes are released.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/job_state.h"

namespace tarn5 {

inline constexpr std::size_t kParkedBytesLimit = std::size_t(64) << 20;

// Parks the job's planes when every chunk that holds memory is known to be all zero and none
// is in use by the sheet; the job then has no regions. False when they cannot be parked (a
// chunk is in use or uncleared, the geometry is unset, or they would never fit the bound):
// the caller releases them as usual.
bool ParkPlanes(JobState& job);

// Gives the job, whose planes have no regions, the parked planes of its geometry (chunk size,
// reserved size and plane count), with their cleared chunks marked for reuse. False when none
// are parked.
bool TakeParkedPlanes(JobState& job, uint32_t chunkSize, uint32_t reservedSize, int planes);

// Releases every parked range (tests, and a host that wants the memory back).
void ReleaseParkedPlanes();

// What is parked now: entries (one per job) and their committed bytes.
struct ParkedPlanesCount {
  std::size_t entries;
  std::size_t bytes;
};
ParkedPlanesCount CountParkedPlanes();

// Tests turn parking off to see the plain path's system calls; on by default.
void AllowParkedPlanes(bool allowed);

}  // namespace tarn5
