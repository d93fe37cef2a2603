// The one way into the planes of the current sheet. Writers ask it for the rows they draw
// into: it commits the chunks those rows lie in and keeps the colour planes' copies of black
// true. Readers ask it for a chunk's dots. Nothing else touches the chunks' memory.
//
// A colour chunk may be held as a copy of the black chunk, without memory of its own, while it
// has received exactly what black received since both were untouched; every write that would
// make it differ ends the copy first, and every read of it reads black.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/job_state.h"
#include "include/row_groups.h"

namespace tarn5 {

// What JobState::StaleChunks holds for a chunk.
inline constexpr uint8_t kStaleDirty = 1;  // memory of an earlier sheet, to be cleared
inline constexpr uint8_t kStaleClear = 2;  // memory left all zero by the emission
// What JobState::MirroredChunks holds for a chunk whose three colour chunks are copies of black.
inline constexpr uint8_t kMirroredColourPlanes = 0b1110;

// Chunks per plane of the current sheet's geometry.
uint32_t SheetChunkCount(const JobState& job);

// Address of chunk `chunk` of `plane`, committed and zeroed on first use, its copy of black
// ended first. Null when the sheet has no usable store or the chunk is outside it, or the
// memory cannot be had: the caller then draws nothing into it.
uint8_t* CommitChunk(JobState& job, int plane, uint32_t chunk);

// Rows first to last of `plane` for drawing: their chunks committed, the address of row
// `first`, rows `PlaneStride` bytes apart. Null, with nothing to be drawn into the plane, when
// a chunk cannot be had.
uint8_t* OpenPlaneRows(JobState& job, int plane, uint32_t first, uint32_t last);
inline uint16_t PlaneStride(const JobState& job) { return job.BytesPerRow; }

// For a block that every plane receives alike (the same raster operation, whose result does
// not depend on the tile), rows first to last: when each of their chunks is either untouched
// in all four planes or already held with its colour chunks as copies of black, the colour
// chunks become (or stay) copies and the black plane's rows are opened as OpenPlaneRows opens
// them; the caller then draws the black plane alone. Null when the block must be drawn plane
// by plane.
uint8_t* OpenRowsForAllPlanes(JobState& job, uint32_t first, uint32_t last);

// The rows of a block that black alone decides: OpenPlaneRows of black in a one-plane job,
// OpenRowsForAllPlanes in a colour one. Inline for the usual case of text, a block starting in
// the chunk the gate found last and ending there or in the next, with those chunks ready
// (black committed, with memory of its own and, in a colour job, the colour chunks held as its
// copies): its rows are only marked.
inline uint8_t* OpenBlackRows(JobState& job, uint32_t first, uint32_t last) {
  const uint32_t rows = job.RowsPerChunk, top = job.GateChunkTop, chunk = job.GateChunk;
  const bool mono = IsMono(job);
  const PlaneDescriptor& black = job.Planes[0];
  const auto ready = [&](uint32_t k) {
    return black.ChunkAddress[k] &&
           (mono ? !job.MirroredChunks[k] : job.MirroredChunks[k] == kMirroredColourPlanes);
  };
  const uint32_t below = last - top;
  const uint32_t next = below < rows ? 0 : 1;  // the chunk holding `last`, counted from `chunk`
  if (job.GateChunkRows == rows && first <= last && first - top < rows && below < 2 * rows &&
      !job.QuickDrawRefused && !job.SheetUnusable && chunk + next < uint32_t(kMaxChunks) &&
      (chunk + next) * rows < job.RowsPerPage && black.Region &&
      (mono || (!job.BlackCopiesRefused && !job.PosterTiles)) && ready(chunk) &&
      (!next || ready(chunk + 1))) {
    if (!next) {
      job.InkRows[0][chunk] |= RowGroupsOf(first - top, below, rows);
    } else {
      job.InkRows[0][chunk] |= RowGroupsOf(first - top, rows - 1, rows);
      job.InkRows[0][chunk + 1] |= RowGroupsOf(0, below - rows, rows);
    }
    return black.Region + std::size_t(first) * job.BytesPerRow;
  }
  return mono ? OpenPlaneRows(job, 0, first, last) : OpenRowsForAllPlanes(job, first, last);
}

// The dots of a chunk for reading: its own memory, the black chunk's while it is a copy of
// black, or null when it is not committed.
const uint8_t* ChunkDots(const JobState& job, int plane, uint32_t chunk);
// A chunk's own memory, which the emission may change in place (the knock-out); null when it
// is not committed or is held as a copy of black.
uint8_t* OwnChunkDots(JobState& job, int plane, uint32_t chunk);
// The emission has sent the chunk and left its own memory all zero: the next sheet of the same
// geometry takes it without clearing it again.
void NoteChunkCleared(JobState& job, int plane, uint32_t chunk);
// The row groups (include/row_groups.h) of a chunk that may hold ink: every other group's rows
// are white. kEveryRowGroup when the job ignores the marks.
uint64_t ChunkInkRows(const JobState& job, int plane, uint32_t chunk);
// Whether any colour plane has a committed chunk (its own or a copy of black).
bool ColourPlanesTouched(const JobState& job);

// Tests turn the copies off for a job to compare its printer stream with the plane-by-plane
// drawing.
void AllowMirroredChunks(JobState& job, bool allowed);
// Tests turn the row marks off to compare the stream with the one that reads every row.
void IgnoreInkRows(JobState& job, bool ignored);
// Tests turn the quick ways of small blocks off (the gate's memo of the chunk a row lies in,
// the one-chunk marks, the fill's black-only glyph draw) to compare the stream with the plain
// ways.
void AllowQuickDraw(JobState& job, bool allowed);

}  // namespace tarn5
