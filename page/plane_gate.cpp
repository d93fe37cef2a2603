#include "page/plane_gate.h"

#include <cstddef>
#include <cstring>

#include "include/row_groups.h"
#include "page/plane_store.h"

namespace tarn5 {
namespace {

constexpr uint8_t PlaneBit(int plane) { return uint8_t(1u << plane); }
constexpr uint8_t kColourBits = PlaneBit(1) | PlaneBit(2) | PlaneBit(3);
static_assert(kColourBits == kMirroredColourPlanes);

// The chunk's own memory, committed (or, when stale, cleared) on first use in the sheet.
// A mirrored chunk has none yet; this gives it its own, which the caller fills.
uint8_t* CommitOwnChunk(JobState& job, int plane, uint32_t chunk) {
  PlaneDescriptor& desc = job.Planes[plane];
  if (!desc.Region) return nullptr;
  if (desc.ChunkAddress[chunk]) return desc.ChunkAddress[chunk];
  const uint32_t chunkSize = job.Planes[0].ChunkSize;
  uint8_t* address = desc.Region + std::size_t(chunk) * chunkSize;
  if (job.StaleChunks[plane][chunk]) {
    if (job.StaleChunks[plane][chunk] == kStaleDirty) std::memset(address, 0, chunkSize);
    job.StaleChunks[plane][chunk] = 0;
  } else if (!CommitFreshChunk(job, plane, chunk)) {
    // A fresh range reads as zero when first committed: no clearing needed. The sheet is
    // still sent, but its end reports the drawing it lost (no memory).
    job.SheetDrawingLost = 1;
    return nullptr;
  }
  desc.Committed[chunk] = 1;
  desc.ChunkAddress[chunk] = address;
  job.InkRows[plane][chunk] = 0;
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
    job.InkRows[p][chunk] = job.InkRows[0][chunk];
    job.MirroredChunks[chunk] &= uint8_t(~PlaneBit(p));
  }
  return true;
}

// chunk < SheetChunkCount without its division: chunk < ceil(rows / per chunk) exactly when
// chunk's first row is on the sheet (no overflow, as chunk < kMaxChunks is tested first).
bool ChunkInStore(const JobState& job, int plane, uint32_t chunk) {
  return !job.SheetUnusable && plane >= 0 && plane < PlaneCount(job) &&
         chunk < uint32_t(kMaxChunks) && job.RowsPerChunk &&
         chunk * job.RowsPerChunk < job.RowsPerPage;
}

// Rows of a plane are reached from its region's start whichever chunk holds them: the chunks
// of a plane lie one after the other there.
uint8_t* RowAddress(const JobState& job, int plane, uint32_t row) {
  uint8_t* base = job.Planes[plane].Region;
  return base ? base + std::size_t(row) * job.BytesPerRow : nullptr;
}

bool MirrorColourChunks(JobState& job, uint32_t first, uint32_t last) {
  if (job.BlackCopiesRefused || IsMono(job) || job.PosterTiles || first > last ||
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

}  // namespace

uint32_t SheetChunkCount(const JobState& job) {
  return job.RowsPerChunk ? (uint32_t(job.RowsPerPage) + job.RowsPerChunk - 1) / job.RowsPerChunk
                          : 0;
}

namespace {

// The commit behind CommitChunk and OpenPlaneRows, which mark the rows themselves.
uint8_t* CommitChunkRows(JobState& job, int plane, uint32_t chunk) {
  if (!ChunkInStore(job, plane, chunk)) return nullptr;
  // Whatever draws into black alone, or into one colour plane, ends that plane's copy of
  // black first; a chunk whose copies cannot be given memory is not drawn at all, so the
  // copies stay true.
  if (job.MirroredChunks[chunk]) {
    const uint8_t planes = plane == 0 ? kColourBits : PlaneBit(plane);
    if (!Unmirror(job, chunk, planes)) return nullptr;
  }
  // Most rows opened lie in a chunk the sheet has committed already.
  const PlaneDescriptor& desc = job.Planes[plane];
  if (desc.Region && desc.ChunkAddress[chunk]) return desc.ChunkAddress[chunk];
  return CommitOwnChunk(job, plane, chunk);
}

}  // namespace

uint8_t* CommitChunk(JobState& job, int plane, uint32_t chunk) {
  uint8_t* dots = CommitChunkRows(job, plane, chunk);
  // The caller may draw anywhere in the chunk.
  if (dots) job.InkRows[plane][chunk] = kEveryRowGroup;
  return dots;
}

namespace {

// The chunk holding row `row` and its first row, from the memo when the row lies in the chunk
// found last.
uint32_t ChunkOfRow(JobState& job, uint32_t row, uint32_t& top) {
  const uint32_t rows = job.RowsPerChunk;
  if (job.GateChunkRows == rows && row - job.GateChunkTop < rows) {
    top = job.GateChunkTop;
    return job.GateChunk;
  }
  const uint32_t chunk = row / rows;
  top = chunk * rows;
  job.GateChunk = chunk;
  job.GateChunkTop = top;
  job.GateChunkRows = uint16_t(rows);
  return chunk;
}

// The chunk holding row `last`, from the chunk `chunk` whose first row `top` is at or above
// it: a block reaches at most into the next chunk but for the tallest.
uint32_t ChunkOfLastRow(const JobState& job, uint32_t chunk, uint32_t top, uint32_t last) {
  const uint32_t rows = job.RowsPerChunk, below = last - top;
  return below < rows ? chunk : below < 2 * rows ? chunk + 1 : chunk + below / rows;
}

// The chunks rows first to last lie in, and the first chunk's first row. Blocks drawn one after
// another (glyphs along a line above all) mostly start in the chunk the last one started in, and
// reach at most into the next: found without a division, unless the quick ways are refused.
struct RowChunks {
  uint32_t first, top, last;
};
RowChunks ChunksOfRows(JobState& job, uint32_t first, uint32_t last) {
  if (job.QuickDrawRefused) {
    const uint32_t rows = job.RowsPerChunk;
    return {first / rows, first / rows * rows, last / rows};
  }
  uint32_t top;
  const uint32_t chunk = ChunkOfRow(job, first, top);
  return {chunk, top, ChunkOfLastRow(job, chunk, top, last)};
}

// Rows first to last of `plane` may hold ink from now on; `c` are their chunks.
void MarkInkRows(JobState& job, int plane, const RowChunks& c, uint32_t first, uint32_t last) {
  const uint32_t rows = job.RowsPerChunk;
  for (uint32_t chunk = c.first, top = c.top; chunk < uint32_t(kMaxChunks); ++chunk, top += rows) {
    const uint32_t from = first > top ? first - top : 0;
    const bool lastChunk = last - top < rows;
    job.InkRows[plane][chunk] |= RowGroupsOf(from, lastChunk ? last - top : rows - 1, rows);
    if (lastChunk) break;
  }
}

}  // namespace

uint8_t* OpenPlaneRows(JobState& job, int plane, uint32_t first, uint32_t last) {
  if (job.RowsPerChunk == 0 || first > last) return nullptr;
  const RowChunks chunks = ChunksOfRows(job, first, last);
  for (uint32_t k = chunks.first; k <= chunks.last; ++k)
    if (!CommitChunkRows(job, plane, k)) return nullptr;
  MarkInkRows(job, plane, chunks, first, last);
  return RowAddress(job, plane, first);
}

uint8_t* OpenRowsForAllPlanes(JobState& job, uint32_t first, uint32_t last) {
  if (job.RowsPerChunk == 0 || first > last) return nullptr;
  const RowChunks chunks = ChunksOfRows(job, first, last);
  // Chunks already held with their copies (this sheet's store, the copies allowed then and
  // now) need nothing more: the usual case of text after the first glyph in a band.
  bool held = !job.QuickDrawRefused && chunks.last - chunks.first < 2 &&
              ChunkInStore(job, 0, chunks.last) && !job.BlackCopiesRefused && !job.PosterTiles &&
              !IsMono(job) && job.MirroredChunks[chunks.first] == kColourBits;
  if (held && chunks.last != chunks.first) held = job.MirroredChunks[chunks.last] == kColourBits;
  if (!held && !MirrorColourChunks(job, chunks.first, chunks.last)) return nullptr;
  MarkInkRows(job, 0, chunks, first, last);
  return RowAddress(job, 0, first);
}

uint64_t ChunkInkRows(const JobState& job, int plane, uint32_t chunk) {
  if (job.InkRowsIgnored || plane < 0 || plane >= kPlaneCount || chunk >= uint32_t(kMaxChunks))
    return kEveryRowGroup;
  return job.MirroredChunks[chunk] & PlaneBit(plane) ? job.InkRows[0][chunk]
                                                     : job.InkRows[plane][chunk];
}

const uint8_t* ChunkDots(const JobState& job, int plane, uint32_t chunk) {
  if (plane < 0 || plane >= kPlaneCount || chunk >= uint32_t(kMaxChunks)) return nullptr;
  if (job.MirroredChunks[chunk] & PlaneBit(plane)) return job.Planes[0].ChunkAddress[chunk];
  return job.Planes[plane].ChunkAddress[chunk];
}

uint8_t* OwnChunkDots(JobState& job, int plane, uint32_t chunk) {
  if (plane < 0 || plane >= kPlaneCount || chunk >= uint32_t(kMaxChunks)) return nullptr;
  const PlaneDescriptor& desc = job.Planes[plane];
  return desc.Committed[chunk] ? desc.ChunkAddress[chunk] : nullptr;
}

void NoteChunkCleared(JobState& job, int plane, uint32_t chunk) {
  if (plane < 0 || plane >= kPlaneCount || chunk >= uint32_t(kMaxChunks)) return;
  if (job.Planes[plane].ChunkAddress[chunk]) job.StaleChunks[plane][chunk] = kStaleClear;
}

bool ColourPlanesTouched(const JobState& job) {
  // Only the sheet's own chunks can be committed, so only those are looked at.
  const uint32_t chunks =
      SheetChunkCount(job) < uint32_t(kMaxChunks) ? SheetChunkCount(job) : uint32_t(kMaxChunks);
  for (int p = 1; p < PlaneCount(job); ++p)
    for (uint32_t k = 0; k < chunks; ++k)
      if (job.Planes[p].Committed[k]) return true;
  return false;
}

void AllowMirroredChunks(JobState& job, bool allowed) { job.BlackCopiesRefused = allowed ? 0 : 1; }

void IgnoreInkRows(JobState& job, bool ignored) { job.InkRowsIgnored = ignored ? 1 : 0; }

void AllowQuickDraw(JobState& job, bool allowed) { job.QuickDrawRefused = allowed ? 0 : 1; }

}  // namespace tarn5
