#include "page/plane_store.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "include/job_settings.h"
#include "include/job_state.h"
#include "page/page_geometry.h"
#include "page/plane_cache.h"
#include "page/plane_gate.h"
#include "platform/heap.h"
#include "platform/virtual_memory.h"

namespace tarn5 {

uint32_t ChunksOfRegion(uint32_t chunkSize, uint32_t reservedSize) {
  const uint32_t n = chunkSize ? (reservedSize + chunkSize - 1) / chunkSize : 0;
  return n < uint32_t(kMaxChunks) ? n : uint32_t(kMaxChunks);
}

namespace {

// Whether any chunk of `plane` lying partly or wholly in bytes [from, from + bytes) of its
// region holds memory: this sheet's, or an earlier sheet's kept for reuse. Every page of the
// region that holds memory belongs to such a chunk.
bool ChunksHoldMemory(const JobState& job, int plane, std::size_t from, std::size_t bytes) {
  const uint32_t chunkSize = job.Planes[0].ChunkSize;
  const uint32_t chunks = ChunksOfRegion(chunkSize, job.ReservedSize);
  const std::size_t last = std::min<std::size_t>((from + bytes - 1) / chunkSize, chunks - 1);
  for (std::size_t k = from / chunkSize; k <= last; ++k)
    if (job.Planes[plane].ChunkAddress[k] || job.StaleChunks[plane][k]) return true;
  return false;
}

// The huge page's span of a plane's region that byte `at` of it lies in, as the byte range
// [from, from + bytes) of the region; bytes is 0 when `at` lies in no span and commits in small
// pages. Only the black plane has spans: text fills it densely, from the top down, while colour
// on a text page is mostly a heading or a logo, which in spans would take up to four times a
// huge page of memory for a few chunks. The region has spans only when it is a huge region (at
// least a huge page long, and aligned). The last span, reaching past the plane's end, counts
// when the plane fills half of it: a shorter end costs fewer small pages than a huge page's
// memory.
struct Span {
  std::size_t from, bytes;
};
Span SpanAt(const JobState& job, int plane, std::size_t at) {
  const std::size_t huge = platform::HugePageSize();
  const auto base = reinterpret_cast<std::uintptr_t>(job.Planes[plane].Region);
  if (plane != 0 || !huge || job.ReservedSize < huge || base % huge) return {at, 0};
  const std::size_t from = at & ~(huge - 1);
  return from + huge / 2 <= job.ReservedSize ? Span{from, huge} : Span{at, 0};
}

}  // namespace

bool CommitFreshChunk(JobState& job, int plane, uint32_t chunk) {
  const uint32_t chunkSize = job.Planes[0].ChunkSize;
  uint8_t* region = job.Planes[plane].Region;
  // A chunk may lie across the boundary of two spans: each part is committed in its own.
  std::size_t from = std::size_t(chunk) * chunkSize;
  const std::size_t end = from + chunkSize;
  while (from < end) {
    const Span span = SpanAt(job, plane, from);
    const std::size_t partEnd = span.bytes ? std::min(end, span.from + span.bytes) : end;
    const bool ok =
        span.bytes && !ChunksHoldMemory(job, plane, span.from, span.bytes)
            ? platform::CommitRangeInFreshSpan(region + span.from, region + from, partEnd - from)
            : platform::CommitRange(region + from, partEnd - from);
    if (!ok) return false;
    from = partEnd;
  }
  return true;
}

std::size_t PlaneMemoryBytes(const JobState& job, int plane) {
  const uint32_t chunkSize = job.Planes[0].ChunkSize;
  const uint32_t chunks = ChunksOfRegion(chunkSize, job.ReservedSize);
  if (!job.Planes[plane].Region) return 0;
  std::size_t bytes = 0;
  std::size_t counted = SIZE_MAX;  // the span counted last: chunks come in order
  for (uint32_t k = 0; k < chunks; ++k) {
    if (!job.Planes[plane].ChunkAddress[k] && !job.StaleChunks[plane][k]) continue;
    std::size_t from = std::size_t(k) * chunkSize;
    const std::size_t end = from + chunkSize;
    while (from < end) {
      const Span span = SpanAt(job, plane, from);
      if (!span.bytes) {
        bytes += end - from;
        break;
      }
      if (span.from != counted) bytes += span.bytes, counted = span.from;
      from = std::min(end, span.from + span.bytes);
    }
  }
  return bytes;
}

namespace {

// Gives a plane's memory back at once: releasing the range returns every chunk that holds
// memory, this sheet's or one left from an earlier sheet, in one call. (Decommitting the chunks
// one by one first would flush the TLB of every core the process runs on twice per chunk.)
// Every plane, not only the job's: a monochrome job never reserves planes 1 to 3, and a job
// whose MonoMode changed between sheets releases all. Should the release fail, the region's
// memory still goes back (ReleaseHugeRegion decommits it).
void ReleasePlane(JobState& job, int p, uint32_t chunkSize, uint32_t reservedSize) {
  PlaneDescriptor& plane = job.Planes[p];
  if (!plane.Region) return;  // nothing was committed, marked or mirrored without a region
  const uint32_t chunks = ChunksOfRegion(chunkSize, reservedSize);
  (void)platform::ReleaseHugeRegion(plane.Region, reservedSize);
  std::memset(plane.Committed, 0, chunks * sizeof plane.Committed[0]);
  std::memset(plane.ChunkAddress, 0, chunks * sizeof plane.ChunkAddress[0]);
  std::memset(job.StaleChunks[p], 0, chunks * sizeof job.StaleChunks[p][0]);
  plane.Region = nullptr;
}

// Ends the sheet's use of a plane but keeps its range and memory for the next sheet of the
// same geometry: the committed chunks become stale, cleared already when the emission left
// them so. Faulting a whole plane's pages in afresh for every sheet costs more than drawing a
// page of text. The memory is not offered back to the system between sheets either: that
// advice flushes the TLB of every core the process runs on, at every sheet of every job; the
// job gives it back at its end.
void RetirePlane(JobState& job, int p, uint32_t chunkSize, uint32_t reservedSize) {
  PlaneDescriptor& plane = job.Planes[p];
  const uint32_t chunks = ChunksOfRegion(chunkSize, reservedSize);
  for (uint32_t k = 0; k < chunks; ++k) {
    if (plane.ChunkAddress[k])
      job.StaleChunks[p][k] = job.StaleChunks[p][k] == kStaleClear ? kStaleClear : kStaleDirty;
  }
  std::memset(plane.Committed, 0, chunks * sizeof plane.Committed[0]);
  std::memset(plane.ChunkAddress, 0, chunks * sizeof plane.ChunkAddress[0]);
}

}  // namespace

void ReleasePlanes() {
  JobState& job = Job();
  // Planes whose memory the emission left all zero wait for the process's next job of the same
  // geometry; any others go back to the system.
  (void)ParkPlanes(job);
  for (int p = 0; p < kPlaneCount; ++p)
    ReleasePlane(job, p, job.Planes[0].ChunkSize, job.ReservedSize);
  std::memset(job.MirroredChunks, 0, sizeof job.MirroredChunks);
  // The emission's work area lives as long as the planes it compresses.
  platform::FreeBlock(job.BandWorkArea);
  job.BandWorkArea = nullptr;
  job.BandWorkAreaSize = 0;
}

void RetirePlanes() {
  JobState& job = Job();
  for (int p = 0; p < kPlaneCount; ++p)
    RetirePlane(job, p, job.Planes[0].ChunkSize, job.ReservedSize);
  std::memset(job.MirroredChunks, 0, sizeof job.MirroredChunks);
}

uint16_t StartSheet(const uint8_t* settings) {
  JobState& job = Job();
  job.FillCount = 0;
  job.ResumePending = 0;
  job.SheetDrawingLost = 0;
  job.PosterOverlap = TakeSetting<settings::PosterOverlap, SettingsMoment::PageStart>(settings);
  job.Orientation = TakeSetting<settings::Orientation, SettingsMoment::PageStart>(settings);
  job.Copies = TakeSetting<settings::Copies, SettingsMoment::PageStart>(settings);

  const uint32_t oldChunkSize = job.Planes[0].ChunkSize;
  const uint32_t oldReserved = job.ReservedSize;
  const bool fits = DeriveGeometry() != 0;
  const uint32_t chunkSize = uint32_t(job.BytesPerRow) * job.RowsPerChunk;
  const uint32_t reserved = SheetChunkCount(job) * chunkSize;

  // A region of the same geometry is kept, its chunks' flags forgotten and their memory
  // marked stale, so that every chunk reads as zero when first committed. After a change of
  // paper or resolution it would have the wrong size: it is given back and reserved afresh.
  const bool sameStore = fits && chunkSize == oldChunkSize && reserved == oldReserved;
  std::memset(job.MirroredChunks, 0, sizeof job.MirroredChunks);
  for (int p = 0; p < kPlaneCount; ++p) {
    if (sameStore && p < PlaneCount(job) && job.Planes[p].Region)
      RetirePlane(job, p, oldChunkSize, oldReserved);
    else
      ReleasePlane(job, p, oldChunkSize, oldReserved);
  }
  job.Planes[0].ChunkSize = chunkSize;
  job.ReservedSize = reserved;
  job.SheetUnusable = fits ? 0 : 1;

  // A job's first sheet takes the planes an earlier job parked, their memory committed already.
  if (fits && !job.Planes[0].Region)
    (void)TakeParkedPlanes(job, chunkSize, reserved, PlaneCount(job));
  for (int p = 0; fits && p < PlaneCount(job); ++p) {
    if (!job.Planes[p].Region)
      job.Planes[p].Region = static_cast<uint8_t*>(platform::ReserveHugeRegion(reserved));
    // Without address space the sheet cannot be drawn; it is still sent, blank, and reported.
    // Reason: no memory.
    if (!job.Planes[p].Region) job.SheetUnusable = 1, job.SheetDrawingLost = 1;
  }
  return 1;
}

}  // namespace tarn5
