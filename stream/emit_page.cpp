// An ordinary page: plane by plane (K, C, M, Y), every committed chunk as one band, with the
// black knock-out applied to the colour planes first (by the band sink, with the compression).

#include "stream/emit_page.h"
#include "include/job_state.h"
#include "page/plane_gate.h"
#include "platform/heap.h"
#include "stream/band_sink.h"
#include "stream/pjl.h"

namespace tarn5 {
namespace {

// Whether a colour plane after `plane` has memory of its own at chunk k: the black chunk must
// then be kept for that plane's knock-out.
bool LaterPlaneKnocksOut(JobState& job, int plane, int planes, uint32_t k) {
  for (int p = plane + 1; p < planes; ++p)
    if (OwnChunkDots(job, p, k)) return true;
  return false;
}

}  // namespace

// Every encoder writes each byte it hands on, so what an earlier page left in the area does
// not show.
uint8_t* JobBandWorkArea(JobState& job, size_t bytes) {
  if (job.BandWorkArea && job.BandWorkAreaSize >= bytes) return job.BandWorkArea;
  platform::FreeBlock(job.BandWorkArea);
  job.BandWorkArea = static_cast<uint8_t*>(platform::AllocZeroed(bytes));
  job.BandWorkAreaSize = job.BandWorkArea ? bytes : 0;
  return job.BandWorkArea;
}

void EmitPage() {
  JobState& job = Job();
  const uint16_t rowsPerBand = job.RowsPerChunk;
  const uint16_t bytesPerRow = job.BytesPerRow;
  const int planes = PlaneCount(job);
  uint32_t bands = SheetChunkCount(job);
  if (bands > uint32_t(kMaxChunks)) bands = kMaxChunks;
  const size_t bandBytes = size_t(rowsPerBand) * bytesPerRow;

  // Colour chunks committed by black drawing count too, even when the knock-out empties them:
  // the printer then gets all four plane lines.
  const bool colourPresent = ColourPlanesTouched(job);

  // Without a work area the plane lines still go out and the page prints blank, rather than
  // the stream losing its structure.
  BandSink sink(job, bandBytes, false);

  for (int p = 0; p < planes; ++p) {
    if (!IsMono(job) && (colourPresent || p == 0)) WritePlaneLine(colourPresent, p);
    if (!sink.Usable()) continue;
    for (uint32_t k = 0; k < bands; ++k) {
      // A colour chunk held as a copy of black has no memory of its own: the knock-out would
      // leave it white, so it is passed over like a band the knock-out empties.
      uint8_t* dots = OwnChunkDots(job, p, k);
      if (!dots) continue;
      SentBand band{dots, rowsPerBand, bytesPerRow, uint16_t(k)};
      band.inkRows = ChunkInkRows(job, p, k);
      // The black chunk goes when the last colour plane has taken its knock-out from it; every
      // other chunk as soon as it is sent. (A band the knock-out leaves white is dropped by its
      // compression, and its chunk is all zero already.) Also the last band carries all its
      // rows; those below the page are blank.
      const bool blackNeeded = LaterPlaneKnocksOut(job, p, planes, k);
      band.clearAfter = p > 0 || !blackNeeded;
      if (p > 0) {
        band.black = OwnChunkDots(job, 0, k);
        band.blackInkRows = ChunkInkRows(job, 0, k);
        band.clearBlack = band.black && !blackNeeded;
      }
      sink.Send(band);
      if (band.clearAfter) NoteChunkCleared(job, p, k);
      if (band.clearBlack) NoteChunkCleared(job, 0, k);
    }
    // The next plane line follows this plane's last block.
    sink.Flush();
  }
}

}  // namespace tarn5
