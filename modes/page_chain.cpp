// The page chain of a page-indexed side file: one block per page begun, each opened by a
// length field that the next page's start (or the end of the recording) fills in, and the table
// of the blocks' offsets that the end of the job reaches every page by.
#include <algorithm>
#include <cstring>

#include "include/byte_order.h"
#include "include/job_failure.h"
#include "include/job_settings.h"
#include "modes/page_chain.h"
#include "modes/replay_caches.h"
#include "platform/directories.h"
#include "platform/files.h"
#include "platform/heap.h"

namespace tarn5 {
namespace {

bool WriteLength(FileHandle file, uint32_t value) {
  uint8_t field[4];
  StoreLe32(field, value);
  return platform::WriteFile(file, field, nullptr);
}

// The end of the file, or -1.
int64_t FileEnd(FileHandle file) {
  return platform::SetFilePointer(file, 0, platform::FileMove::End);
}

bool WriteLengthAt(FileHandle file, uint32_t offset, uint32_t value) {
  return platform::SetFilePointer(file, offset, platform::FileMove::Begin) == int64_t(offset) &&
         WriteLength(file, value);
}

// The system directory followed by `name`, or an empty path when it does not fit.
void BuildSidePath(const char16_t* name, char16_t* path) {
  const platform::DirectoryPath directory = platform::SystemDirectory();
  std::size_t nameUnits = 0;
  while (name[nameUnits]) ++nameUnits;
  path[0] = 0;
  if (directory.length == 0 || directory.length + nameUnits + 1 > std::size_t(kPathUnits)) return;
  std::memcpy(path, directory.units, directory.length * sizeof(char16_t));
  std::memcpy(path + directory.length, name, (nameUnits + 1) * sizeof(char16_t));
}

// Blocks of the sides are found by a walk over their length fields: a window of the file
// read at once serves every length field inside it.
constexpr uint32_t kLengthWindowBytes = 16384;

// The lengths of the file are lost (no memory, or a block whose length could not be written):
// the end of the job reads them from the file instead.
void DropBlockLengths(JobState& job, PageFile file) {
  const int f = int(file);
  platform::FreeBlock(job.BlockLengths[f]);
  job.BlockLengths[f] = nullptr;
  job.BlockLengthRoom[f] = 0;
  job.BlockLengthCount[f] = UINT32_MAX;
}

// Keeps the length of block `index` of the file, which must be the next one.
void KeepBlockLength(JobState& job, PageFile file, uint32_t index, uint32_t length) {
  const int f = int(file);
  if (index != job.BlockLengthCount[f]) return DropBlockLengths(job, file);
  if (index == job.BlockLengthRoom[f]) {
    const uint64_t room = std::max<uint64_t>(uint64_t(job.BlockLengthRoom[f]) * 2, 256);
    auto* grown =
        room <= UINT32_MAX ? static_cast<uint32_t*>(platform::AllocZeroed(room * 4)) : nullptr;
    if (!grown) return DropBlockLengths(job, file);
    if (job.BlockLengths[f]) std::memcpy(grown, job.BlockLengths[f], std::size_t(index) * 4);
    platform::FreeBlock(job.BlockLengths[f]);
    job.BlockLengths[f] = grown;
    job.BlockLengthRoom[f] = uint32_t(room);
  }
  job.BlockLengths[f][index] = length;
  ++job.BlockLengthCount[f];
}

void ForgetBlockLengths(JobState& job, PageFile file) {
  const int f = int(file);
  platform::FreeBlock(job.BlockLengths[f]);
  job.BlockLengths[f] = nullptr;
  job.BlockLengthCount[f] = job.BlockLengthRoom[f] = 0;
}

// The table from the kept lengths: false when they do not cover every page or do not fit the
// file, which is then walked instead.
bool OffsetsFromKeptLengths(const JobState& job, PageFile file, BlockOffsets& table,
                            uint32_t pages) {
  const int f = int(file);
  if (!job.BlockLengths[f] || job.BlockLengthCount[f] != pages) return false;
  uint64_t at = 0;
  for (uint32_t i = 0; i < pages; ++i) {
    const uint32_t length = job.BlockLengths[f][i];
    if (length < 4 || at + length > table.fileEnd) return false;
    table.offsets[i] = uint32_t(at);
    at += length;
  }
  return at == table.fileEnd;
}

}  // namespace

void ReleasePageBlockLengths(PageFile file) { ForgetBlockLengths(Job(), file); }

PageFileOf PageFileParts(JobState& job, PageFile file) {
  switch (file) {
    case PageFile::Duplex:
      return {job.DuplexFile, job.DuplexChain, job.SidePaths[0], u"/printhru.dux",
              settings::ManualDuplexMode};
    case PageFile::Order:
      return {job.OrderFile, job.OrderChain, job.SidePaths[1], u"/printhru.odr",
              settings::PageOrderMode};
    case PageFile::Booklet:
    default:
      return {job.BookletFile, job.BookletChain, job.SidePaths[4], u"/printhru.blk",
              settings::BookletMode};
  }
}

void NoteSideFileDamage(uint32_t field, uint64_t offset) {
  ++Job().SideFileDamage;
  NoteFailure(TARN5_FAILURE_SIDE_FILE, field, Saturated32(offset));
}

// The file is the job's own: two jobs of the same mode, on two threads or in two processes,
// each record into a file that no other can open, and nothing of it outlives the job, however
// the job ends. The path buffer keeps the file's name in the system directory, which the file
// stands for.
uint16_t OpenPageFile(PageFile file) {
  JobState& job = Job();
  PageFileOf parts = PageFileParts(job, file);
  if (parts.handle) (void)platform::CloseFile(parts.handle);
  parts.handle = 0;
  ForgetBlockLengths(job, file);
  BuildSidePath(parts.name, parts.path);
  const std::size_t units = std::char_traits<char16_t>::length(parts.path);
  parts.handle = units ? platform::CreateUnnamedFile(std::u16string_view(parts.path, units))
                       : platform::kInvalidFile;
  if (platform::IsValidFile(parts.handle)) return 1;
  NoteFailure(TARN5_FAILURE_SIDE_FILE, uint32_t(parts.modeField), units ? uint32_t(errno) : 0);
  return 0;
}

uint16_t BeginPageBlock(PageFile file) {
  JobState& job = Job();
  PageFileOf parts = PageFileParts(job, file);
  PageChain& chain = parts.chain;
  if (chain.PageCount == 0) {
    chain.BlockStart = 0;
    const int64_t end = FileEnd(parts.handle);
    if (end < 0) return 0;
    // Blocks that came before the first page already opened its block at offset 0.
    if (end > 0) return 1;
    return WriteLength(parts.handle, 0) ? 1 : 0;
  }
  const int64_t end = FileEnd(parts.handle);
  // The new block's length field must lie within 32-bit offsets.
  if (end < int64_t(chain.BlockStart) || uint64_t(end) + 4 > UINT32_MAX) return 0;
  chain.FileEnd = uint32_t(end);
  const uint32_t length = chain.FileEnd - chain.BlockStart;
  const uint32_t previous = chain.BlockStart;
  chain.BlockStart = chain.FileEnd;
  const bool closed = WriteLengthAt(parts.handle, previous, length);
  if (closed)
    KeepBlockLength(job, file, chain.PageCount - 1, length);
  else
    DropBlockLengths(job, file);
  // The new block's placeholder holds the same length until its own block is closed.
  const bool opened = FileEnd(parts.handle) == end && WriteLength(parts.handle, length);
  return closed && opened ? 1 : 0;
}

void FinishPageChain(PageFile file) {
  JobState& job = Job();
  PageFileOf parts = PageFileParts(job, file);
  PageChain& chain = parts.chain;
  if (chain.PageCount == 0) return;
  const int64_t end = FileEnd(parts.handle);
  // A file that ends before its last block began has lost that block: nothing is written
  // past its end.
  if (end < int64_t(chain.BlockStart) + 4 || uint64_t(end) > UINT32_MAX) return;
  chain.FileEnd = uint32_t(end);
  const uint32_t length = chain.FileEnd - chain.BlockStart;
  if (WriteLengthAt(parts.handle, chain.BlockStart, length))
    KeepBlockLength(job, file, chain.PageCount - 1, length);
}

// Every block must lie inside the file and hold at least its own length field: a length that
// could not be read, or that points outside, ends the table there, so that no page is reached
// at a wrong place and none twice. The reason names where the readable part ends.
BlockOffsets BuildBlockOffsets(PageFile file) {
  JobState& job = Job();
  PageFileOf parts = PageFileParts(job, file);
  BlockOffsets table;
  const uint32_t pages = parts.chain.PageCount;
  if (pages == 0) return table;
  table.offsets = static_cast<uint32_t*>(platform::AllocZeroed(std::size_t(pages) * 4));
  if (!table.offsets) {
    NoteFailure(TARN5_FAILURE_NO_MEMORY, 0, Saturated32(std::size_t(pages) * 4));
    return table;
  }
  const int64_t end = FileEnd(parts.handle);
  if (end < 4) {
    NoteSideFileDamage(uint32_t(parts.modeField), 0);
    ReleaseBlockOffsets(table);
    return table;
  }
  table.fileEnd = uint64_t(end);
  if (OffsetsFromKeptLengths(job, file, table, pages)) {
    table.count = pages;
    table.caches = MakeReplayCaches();
    return table;
  }
  uint8_t window[kLengthWindowBytes];
  uint64_t windowStart = 0;
  uint32_t windowBytes = 0;
  uint32_t found = 1;
  uint32_t lastLength = 0;
  for (; found < pages; ++found) {
    const uint64_t at = table.offsets[found - 1];
    if (at < windowStart || at + 4 > windowStart + windowBytes) {
      // Pages larger than the window gain nothing from it: their length field alone is read.
      const std::span<uint8_t> into(window,
                                    lastLength >= kLengthWindowBytes / 4 ? 4 : sizeof window);
      uint32_t read = 0;
      if (!platform::ReadFileAt(parts.handle, at, into, &read)) read = 0;
      windowStart = at;
      windowBytes = read;
      if (read < 4) break;
    }
    const uint32_t length = LoadLe32(window + (at - windowStart));
    if (length < 4 || at + length + 4 > table.fileEnd) break;
    lastLength = length;
    table.offsets[found] = uint32_t(at + length);
  }
  table.count = found;
  table.caches = MakeReplayCaches();
  if (found < pages) NoteSideFileDamage(uint32_t(parts.modeField), table.offsets[found - 1]);
  return table;
}

void ReleaseBlockOffsets(BlockOffsets& table) {
  ReleaseReplayCaches(table.caches);
  platform::FreeBlock(table.offsets);
  table = {};
}

// The file has no name: closing its last handle removes it.
uint16_t RemovePageFile(PageFile file) {
  JobState& job = Job();
  PageFileOf parts = PageFileParts(job, file);
  const FileHandle handle = parts.handle;
  parts.handle = 0;
  parts.chain.PageCount = 0;
  ForgetBlockLengths(job, file);
  return platform::IsValidFile(handle) && platform::CloseFile(handle) ? 1 : 0;
}

}  // namespace tarn5
