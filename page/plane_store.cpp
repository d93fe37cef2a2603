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

uint32_t ChunkCount(const JobState& job) {
  return job.RowsPerChunk ? (uint32_t(job.RowsPerPage) + job.RowsPerChunk - 1) / job.RowsPerChunk
                          : 0;
}

// Every plane, not only the job's: a monochrome job never reserves planes 1 to 3, so the
// loop finds nothing there, and a job whose MonoMode changed between sheets releases all.
void ReleasePlane(PlaneDescriptor& plane, uint32_t chunkSize, uint32_t reservedSize) {
  if (plane.Region) {
    for (int k = 0; k < kMaxChunks; ++k) {
      if (plane.Committed[k]) platform::DecommitRange(plane.ChunkAddress[k], chunkSize);
    }
    platform::ReleaseRegion(plane.Region, reservedSize);
  }
  std::memset(plane.Committed, 0, sizeof plane.Committed);
  std::memset(plane.ChunkAddress, 0, sizeof plane.ChunkAddress);
  plane.Region = nullptr;
}

}  // namespace

void ReleasePlanes() {
  JobState& job = Job();
  for (auto& plane : job.Planes) ReleasePlane(plane, job.Planes[0].ChunkSize, job.ReservedSize);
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

  // A region kept from an earlier page set-up holds chunks whose flags are about to be
  // forgotten, and after a change of paper or resolution it would have the wrong size: it is
  // given back and reserved afresh, so that every chunk reads as zero when first committed.
  for (auto& plane : job.Planes) ReleasePlane(plane, oldChunkSize, oldReserved);
  job.Planes[0].ChunkSize = chunkSize;
  job.ReservedSize = reserved;
  job.SheetUnusable = fits ? 0 : 1;

  for (int p = 0; fits && p < PlaneCount(job); ++p) {
    job.Planes[p].Region = static_cast<uint8_t*>(platform::ReserveRegion(reserved));
    // Without address space the sheet cannot be drawn; it is still sent, blank.
    if (!job.Planes[p].Region) job.SheetUnusable = 1;
  }
  return 1;
}

uint8_t* CommitChunk(int plane, uint32_t chunk) {
  JobState& job = Job();
  if (job.SheetUnusable || plane < 0 || plane >= PlaneCount(job) || chunk >= ChunkCount(job))
    return nullptr;
  PlaneDescriptor& desc = job.Planes[plane];
  if (!desc.Region) return nullptr;
  if (desc.Committed[chunk]) return desc.ChunkAddress[chunk];
  const uint32_t chunkSize = job.Planes[0].ChunkSize;
  uint8_t* address = desc.Region + std::size_t(chunk) * chunkSize;
  // Every region is reserved fresh for its sheet and chunks are only written once
  // committed, so a chunk reads as zero when it is first committed: no clearing needed.
  if (!platform::CommitRange(address, chunkSize)) return nullptr;
  desc.Committed[chunk] = 1;
  desc.ChunkAddress[chunk] = address;
  return address;
}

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
  ReleasePlanes();
  return 1;
}

uint16_t ReleaseJobResources() {
  JobState& job = Job();
  if (!job.MonoMode) CloseColourModule();
  ReleaseDisplayListCaches();
  ReleaseDrawingTiles();
  ReleasePlanes();
  platform::FreeBlock(job.DisplayList);
  job.DisplayList = nullptr;
  job.FillCount = 0;
  return 1;
}

uint16_t ReleaseAbortedJob() { return ReleaseJobResources(); }

}  // namespace tarn5
