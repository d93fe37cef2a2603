#include "page/plane_store.h"

#include <cstring>

#include "colour/colour_module.h"
#include "displaylist/accumulator.h"
#include "displaylist/drawing_state.h"
#include "entry/job_setup.h"
#include "include/job_settings.h"
#include "include/job_state.h"
#include "platform/heap.h"
#include "platform/virtual_memory.h"
#include "stream/emit_page.h"
#include "stream/pjl.h"

namespace tarn5 {
namespace {

// Set by tests that compare drawing with and without the colour planes' copies of black.
thread_local bool MirroringAllowed = true;

uint32_t ChunkCount(const JobState& job) {
  return job.RowsPerChunk ? (uint32_t(job.RowsPerPage) + job.RowsPerChunk - 1) / job.RowsPerChunk
                          : 0;
}

// The chunks of a region reserved for `reservedSize` bytes: only these can hold memory or be
// marked, so only these need looking at when a sheet's planes are given up (a small page has
// a few, and the rest of the tables is never touched).
uint32_t ChunksOfRegion(uint32_t chunkSize, uint32_t reservedSize) {
  const uint32_t n = chunkSize ? (reservedSize + chunkSize - 1) / chunkSize : 0;
  return n < uint32_t(kMaxChunks) ? n : uint32_t(kMaxChunks);
}

constexpr uint8_t PlaneBit(int plane) { return uint8_t(1u << plane); }
constexpr uint8_t kColourBits = PlaneBit(1) | PlaneBit(2) | PlaneBit(3);

// Gives a plane's memory back at once: every chunk that holds memory, this sheet's or one left
// from an earlier sheet, is decommitted and the range released. Every plane, not only the
// job's: a monochrome job never reserves planes 1 to 3, so the loop finds nothing there, and
// a job whose MonoMode changed between sheets releases all.
void ReleasePlane(JobState& job, int p, uint32_t chunkSize, uint32_t reservedSize) {
  PlaneDescriptor& plane = job.Planes[p];
  if (!plane.Region) return;  // nothing was committed, marked or mirrored without a region
  const uint32_t chunks = ChunksOfRegion(chunkSize, reservedSize);
  for (uint32_t k = 0; k < chunks; ++k) {
    if (plane.ChunkAddress[k] || job.StaleChunks[p][k])
      platform::DecommitRange(plane.Region + std::size_t(k) * chunkSize, chunkSize);
  }
  platform::ReleaseRegion(plane.Region, reservedSize);
  std::memset(plane.Committed, 0, chunks * sizeof plane.Committed[0]);
  std::memset(plane.ChunkAddress, 0, chunks * sizeof plane.ChunkAddress[0]);
  std::memset(job.StaleChunks[p], 0, chunks * sizeof job.StaleChunks[p][0]);
  plane.Region = nullptr;
}

// Ends the sheet's use of a plane but keeps its range and memory for the next sheet of the
// same geometry: the committed chunks become stale, and the system may take their pages
// back whenever it needs them. Faulting a whole plane's pages in afresh for every sheet costs
// more than drawing a page of text.
void RetirePlane(JobState& job, int p, uint32_t chunkSize, uint32_t reservedSize) {
  PlaneDescriptor& plane = job.Planes[p];
  bool held = false;
  const uint32_t chunks = ChunksOfRegion(chunkSize, reservedSize);
  for (uint32_t k = 0; k < chunks; ++k) {
    if (plane.ChunkAddress[k]) job.StaleChunks[p][k] = 1, held = true;
  }
  std::memset(plane.Committed, 0, chunks * sizeof plane.Committed[0]);
  std::memset(plane.ChunkAddress, 0, chunks * sizeof plane.ChunkAddress[0]);
  if (held && plane.Region) platform::OfferRange(plane.Region, reservedSize);
}

// The chunk's own memory, committed (or, when stale, cleared) on first use in the sheet.
// A mirrored chunk has none yet; this gives it its own, which the caller fills.
uint8_t* CommitOwnChunk(JobState& job, int plane, uint32_t chunk) {
  PlaneDescriptor& desc = job.Planes[plane];
  if (!desc.Region) return nullptr;
  if (desc.ChunkAddress[chunk]) return desc.ChunkAddress[chunk];
  const uint32_t chunkSize = job.Planes[0].ChunkSize;
  uint8_t* address = desc.Region + std::size_t(chunk) * chunkSize;
  if (job.StaleChunks[plane][chunk]) {
    std::memset(address, 0, chunkSize);
    job.StaleChunks[plane][chunk] = 0;
  } else if (!platform::CommitRange(address, chunkSize)) {
    // A fresh range reads as zero when first committed: no clearing needed.
    return nullptr;
  }
  desc.Committed[chunk] = 1;
  desc.ChunkAddress[chunk] = address;
  return address;
}

// Gives the mirrored colour chunks named by `planes` their own memory, holding the black
// chunk's dots. False when memory cannot be had; those chunks then stay copies of black.
bool Unmirror(JobState& job, uint32_t chunk, uint8_t planes) {
  const uint8_t* black = job.Planes[0].ChunkAddress[chunk];
  const uint32_t chunkSize = job.Planes[0].ChunkSize;
  for (int p = 1; p < kPlaneCount; ++p) {
    if (!(job.MirroredChunks[chunk] & planes & PlaneBit(p))) continue;
    uint8_t* own = CommitOwnChunk(job, p, chunk);
    if (!own) return false;
    if (black) std::memcpy(own, black, chunkSize);
    job.MirroredChunks[chunk] &= uint8_t(~PlaneBit(p));
  }
  return true;
}

bool ChunkInStore(const JobState& job, int plane, uint32_t chunk) {
  return !job.SheetUnusable && plane >= 0 && plane < PlaneCount(job) && chunk < ChunkCount(job) &&
         chunk < uint32_t(kMaxChunks);
}

}  // namespace

void ReleasePlanes() {
  JobState& job = Job();
  for (int p = 0; p < kPlaneCount; ++p)
    ReleasePlane(job, p, job.Planes[0].ChunkSize, job.ReservedSize);
  std::memset(job.MirroredChunks, 0, sizeof job.MirroredChunks);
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
  job.PosterOverlap = ReadU16(settings, settings::PosterOverlap);
  job.Orientation = ReadU16(settings, settings::Orientation);
  job.Copies = ReadU16(settings, settings::Copies);

  const uint32_t oldChunkSize = job.Planes[0].ChunkSize;
  const uint32_t oldReserved = job.ReservedSize;
  const bool fits = DeriveGeometry() != 0;
  const uint32_t chunkSize = uint32_t(job.BytesPerRow) * job.RowsPerChunk;
  const uint32_t reserved = ChunkCount(job) * chunkSize;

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

  for (int p = 0; fits && p < PlaneCount(job); ++p) {
    if (!job.Planes[p].Region)
      job.Planes[p].Region = static_cast<uint8_t*>(platform::ReserveRegion(reserved));
    // Without address space the sheet cannot be drawn; it is still sent, blank.
    if (!job.Planes[p].Region) job.SheetUnusable = 1;
  }
  return 1;
}

uint8_t* CommitChunk(int plane, uint32_t chunk) {
  JobState& job = Job();
  if (!ChunkInStore(job, plane, chunk)) return nullptr;
  // Whatever draws into black alone, or into one colour plane, ends that plane's copy of
  // black first; a chunk whose copies cannot be given memory is not drawn at all, so the
  // copies stay true.
  if (job.MirroredChunks[chunk]) {
    const uint8_t planes = plane == 0 ? kColourBits : PlaneBit(plane);
    if (!Unmirror(job, chunk, planes)) return nullptr;
  }
  return CommitOwnChunk(job, plane, chunk);
}

const uint8_t* ChunkDots(int plane, uint32_t chunk) {
  const JobState& job = Job();
  if (plane < 0 || plane >= kPlaneCount || chunk >= uint32_t(kMaxChunks)) return nullptr;
  if (job.MirroredChunks[chunk] & PlaneBit(plane)) return job.Planes[0].ChunkAddress[chunk];
  return job.Planes[plane].ChunkAddress[chunk];
}

bool MirrorColourChunks(uint32_t first, uint32_t last) {
  JobState& job = Job();
  if (!MirroringAllowed || IsMono(job) || job.PosterTiles || first > last ||
      !ChunkInStore(job, 0, last) || uint32_t(job.RowsPerChunk) * job.BytesPerRow <= 4)
    return false;
  for (int p = 1; p < kPlaneCount; ++p)
    if (!job.Planes[p].Region) return false;
  for (uint32_t k = first; k <= last; ++k) {
    if (job.MirroredChunks[k] == kColourBits) continue;
    if (job.MirroredChunks[k] || job.Planes[0].Committed[k]) return false;
    for (int p = 1; p < kPlaneCount; ++p)
      if (job.Planes[p].Committed[k]) return false;
  }
  for (uint32_t k = first; k <= last; ++k) {
    if (job.MirroredChunks[k] == kColourBits) continue;
    if (!CommitOwnChunk(job, 0, k)) return false;  // nothing mirrored yet for this chunk
    for (int p = 1; p < kPlaneCount; ++p) job.Planes[p].Committed[k] = 1;
    job.MirroredChunks[k] = kColourBits;
  }
  return true;
}

void AllowMirroredChunks(bool allowed) { MirroringAllowed = allowed; }

uint16_t ClosePage(int16_t rowOrigin, int16_t columnOrigin, bool emit) {
  JobState& job = Job();
  if (job.FillCount) {
    InterpretDisplayList(rowOrigin, columnOrigin);
    job.FillCount = 0;
  }
  // The page is complete: the next one starts afresh, also when an early interpretation
  // left nothing for this one to interpret.
  job.ResumePending = 0;
  if (!emit) return 1;
  if (job.JobHeaderPending) {
    WriteJobHeader();
    job.JobHeaderPending = 0;
  }
  if (job.SheetUnusable) {
    // Nothing could be drawn; the sheet still reaches the printer, so no page goes missing.
    WritePageHeader();
    WritePageEnd();
  } else if (job.PosterTiles) {
    EmitPosterPage(job.PosterTiles);
  } else {
    WritePageHeader();
    EmitPage();
    WritePageEnd();
  }
  RetirePlanes();
  return 1;
}

uint16_t ReleaseJobResources() {
  JobState& job = Job();
  if (!job.MonoMode) CloseColourModule();
  ReleaseDisplayListCaches();
  ReleaseDrawingTiles();
  ReleasePlanes();
  platform::FreePages(job.DisplayList, kDisplayListBytes);
  job.DisplayList = nullptr;
  job.FillCount = 0;
  return 1;
}

uint16_t ReleaseAbortedJob() { return ReleaseJobResources(); }

}  // namespace tarn5
