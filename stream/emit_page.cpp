// An ordinary page: plane by plane (K, C, M, Y), every committed chunk as one band, with the
// black knock-out applied to the colour planes first.
#include <cstring>

#include "include/job_state.h"
#include "include/row_groups.h"
#include "page/plane_gate.h"
#include "platform/heap.h"
#include "stream/band_scan.h"
#include "stream/band_sink.h"
#include "stream/emit_page.h"
#include "stream/pjl.h"

namespace tarn5 {
namespace {

// Knocks out one stretch: first looks whether it holds colour under black at all, and only
// then writes it. Returns whether colour is left in it.
bool KnockOutStretch(uint8_t* colour, const uint8_t* black, size_t bytes) {
  uint64_t under = 0, kept = 0;
  size_t j = 0;
  for (; j + 8 <= bytes; j += 8) {
    uint64_t c, k;
    std::memcpy(&c, colour + j, 8);
    std::memcpy(&k, black + j, 8);
    under |= c & k;
    kept |= c & ~k;
  }
  for (; j < bytes; ++j) {
    under |= colour[j] & black[j];
    kept |= colour[j] & uint8_t(~black[j]);
  }
  if (under) {
    for (j = 0; j + 8 <= bytes; j += 8) {
      uint64_t c, k;
      std::memcpy(&c, colour + j, 8);
      std::memcpy(&k, black + j, 8);
      c &= ~k;
      std::memcpy(colour + j, &c, 8);
    }
    for (; j < bytes; ++j) colour[j] &= uint8_t(~black[j]);
  }
  return kept != 0;
}

// Colour under black is not printed: every colour word becomes word AND NOT black-word.
// The chunk is taken a memory page at a time, and a page the knock-out leaves as it is (most
// of a page of text) is only read, so its memory stays untouched. Returns whether the colour
// chunk still holds ink.
bool KnockOut(uint8_t* colour, const uint8_t* black, size_t bytes) {
  constexpr size_t kPage = 4096;
  bool ink = false;
  size_t i = 0;
  while (i < bytes) {
    const size_t toBoundary = kPage - reinterpret_cast<uintptr_t>(colour + i) % kPage;
    const size_t n = toBoundary < bytes - i ? toBoundary : bytes - i;
    ink |= KnockOutStretch(colour + i, black + i, n);
    i += n;
  }
  return ink;
}

// The knock-out of the colour chunk's drawn rows: the others are white already.
bool KnockOutRows(uint8_t* colour, const uint8_t* black, uint16_t rows, uint16_t bytesPerRow,
                  uint64_t inkRows) {
  bool ink = false;
  ForEachRowGroupStretch(inkRows, rows, [&](uint32_t first, uint32_t count) {
    const size_t at = size_t(first) * bytesPerRow;
    ink |= KnockOut(colour + at, black + at, size_t(count) * bytesPerRow);
  });
  return ink;
}

// Whether a colour plane after `plane` has memory of its own at chunk k: the black chunk must
// then be kept for that plane's knock-out.
bool LaterPlaneKnocksOut(JobState& job, int plane, int planes, uint32_t k) {
  for (int p = plane + 1; p < planes; ++p)
    if (OwnChunkDots(job, p, k)) return true;
  return false;
}

// A sent chunk is cleared while it is still in cache, so that the next sheet can take its
// memory as it is instead of clearing it when it is committed again.
void ClearSentChunk(JobState& job, int plane, uint32_t k, uint8_t* dots) {
  ClearRowGroups(dots, job.RowsPerChunk, job.BytesPerRow, ChunkInkRows(job, plane, k));
  NoteChunkCleared(job, plane, k);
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
      // A band the knock-out leaves white would be dropped anyway.
      uint8_t* black = p > 0 ? OwnChunkDots(job, 0, k) : nullptr;
      const uint64_t inkRows = ChunkInkRows(job, p, k);
      bool send = true;
      if (black) {
        const bool ink = KnockOutRows(dots, black, rowsPerBand, bytesPerRow, inkRows);
        if (!ink && bandBytes > 4) send = false;
      }
      // The black chunk goes when the last colour plane has taken its knock-out from it; every
      // other chunk as soon as it is sent. (A colour chunk the knock-out left without ink is
      // all zero already.)
      const bool blackNeeded = LaterPlaneKnocksOut(job, p, planes, k);
      const bool clear = p > 0 || !blackNeeded;
      // Also the last band carries all its rows; those below the page are blank.
      if (send) sink.Send(dots, rowsPerBand, bytesPerRow, uint16_t(k), clear, inkRows);
      if (clear) NoteChunkCleared(job, p, k);
      // The black plane's blocks are all written before this plane's line: no one reads it.
      if (black && !blackNeeded) ClearSentChunk(job, 0, k, black);
    }
    // The next plane line follows this plane's last block.
    sink.Flush();
  }
}

}  // namespace tarn5
